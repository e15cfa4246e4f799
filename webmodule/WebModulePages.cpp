/*
 * Decides which page URLs are trusted, takes bridge URLs apart and writes the script text that
 * pages are given. A bridge URL is split into commands, then parts, then name and value, and
 * percent escapes are decoded only at that last step. Trust takes one of two paths: a name below
 * the asset root is decoded and checked by segment, while any other URL must share the service's
 * origin and lie under its path. Nothing is remembered between calls.
 */
#include "webmodule/WebModulePages.h"

#include <rapidjson/document.h>

#include <array>
#include <cctype>
#include <cstdio>

#include "app/Helpers.h"
#include "base/BoundedJson.h"
#include "engine/text/Utf8.h"
#include "net/UrlOrigin.h"
#include "store/DataCardBatchInfo.h"

namespace {

using ModuleDirectory = WebModulePages::ModuleDirectory;

// indexed like the first six groups of DataCardBatchInfo::s_batchIdList
const std::array<ModuleDirectory, 6>& moduleDirectories() {
    // Built on the first call, which C++ makes thread-safe. An entry's position is its only link
    // to a group, so reordering one list without the other pairs groups with the wrong modules.
    static const std::array<ModuleDirectory, 6> directories = {{
        {"Web_Animal", "/details.html", ""},
        {"Web_ABC", "/ting.html", ""},
        {"Web_Astronomy", "/details.html", ""},
        {"Web_Earth", "/index.html", "#/details"},
        {"Web_WorldHistory", "/lunboNew.html", ""},
        {"Web_HistoryChronology", "/details.html", ""},
    }};
    return directories;
}

// The path of a URL: what comes before its query and its fragment.
std::string pathPart(const std::string& url, size_t from) {
    const size_t end = url.find_first_of("?#", from);
    return url.substr(from, end == std::string::npos ? std::string::npos : end - from);
}

// A path that could climb out of where it starts, or hide how it does.
bool mayLeaveFolder(const std::string& path) {
    // Refused outright instead of decoded, since "%2e%2e" would hide a "..". This also turns away
    // ordinary escapes such as "%20".
    if (path.find('\\') != std::string::npos || path.find('%') != std::string::npos) {
        return true;
    }
    size_t start = 0;
    for (;;) {
        const size_t slash = path.find('/', start);
        const std::string segment =
            path.substr(start, slash == std::string::npos ? std::string::npos : slash - start);
        // Whole segments are compared: "/a/../b" is caught at its third segment, while "/a..b"
        // passes. Empty segments pass as well.
        if (segment == "." || segment == "..") {
            return true;
        }
        if (slash == std::string::npos) {
            return false;
        }
        start = slash + 1;
    }
}

// Every escape decoded. A malformed one: nullopt, or kept as it stands when `lenient`.
std::optional<std::string> percentDecoded(const std::string& text, bool lenient = false) {
    std::string out;
    out.reserve(text.size());
    for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] != '%') {
            out += text[i];
            continue;
        }
        // Both digits must lie inside the text. `low` stays -1 when `high` failed, so the single
        // test below covers a cut-off escape and a bad digit in either place.
        const int high = i + 2 < text.size() ? hexDigitValue(text[i + 1]) : -1;
        const int low = high >= 0 ? hexDigitValue(text[i + 2]) : -1;
        if (low < 0) {
            if (!lenient) {
                return std::nullopt;
            }
            // Only the percent sign is copied and the next character is examined afresh, so a
            // lenient "%%41" becomes "%A".
            out += text[i];
            continue;
        }
        // "%E5" gives 14 * 16 + 5 = 229, one byte of the result. The loop's own step then passes
        // the third character of the escape.
        out += static_cast<char>(high * 16 + low);
        i += 2;
    }
    return out;
}

// The name of an asset page (its path below the asset root) as the web view serves it:
// decoded, and only when it names a file inside the asset folders.
bool isServedAssetName(const std::string& escapedName) {
    // Looked for before decoding, because afterwards an escaped slash could not be told from a
    // real separator.
    if (escapedName.find("%2F") != std::string::npos ||
        escapedName.find("%2f") != std::string::npos) {
        return false;
    }
    std::optional<std::string> name = percentDecoded(escapedName);
    // A NUL would end the name early for code that reads it as a C string.
    if (!name || name->empty() || name->find('\0') != std::string::npos ||
        name->find('\\') != std::string::npos) {
        return false;
    }
    size_t start = 0;
    for (;;) {
        const size_t slash = name->find('/', start);
        const std::string segment =
            name->substr(start, slash == std::string::npos ? std::string::npos : slash - start);
        // Stricter than mayLeaveFolder: an empty segment is refused too, so a leading, doubled or
        // trailing slash fails.
        if (segment.empty() || segment == "." || segment == "..") {
            return false;
        }
        if (slash == std::string::npos) {
            return true;
        }
        start = slash + 1;
    }
}

// Where the path of an absolute http(s) URL starts ("" paths start at the end).
size_t pathStart(const std::string& url) {
    const size_t scheme = url.find("://");
    if (scheme == std::string::npos) {
        return std::string::npos;
    }
    const size_t end = url.find_first_of("/?#", scheme + 3);
    return end == std::string::npos ? url.size() : end;
}

bool isUnderService(const std::string& url, const std::string& serviceBaseUrl) {
    if (!net::sameOrigin(url, serviceBaseUrl)) {
        return false;
    }
    std::string basePath = pathPart(serviceBaseUrl, pathStart(serviceBaseUrl));
    // Trailing slashes go so that "/api" and "/api/" mean the same base; a base of "/" becomes
    // empty and covers the whole origin.
    while (!basePath.empty() && basePath.back() == '/') {
        basePath.pop_back();
    }
    const std::string path = pathPart(url, pathStart(url));
    // Must come before the prefix test: "/api/../x" begins with "/api/" yet leads out of it.
    if (mayLeaveFolder(path)) {
        return false;
    }
    // The added slash ends the match at a whole segment: with the base "/api", "/api/a" passes and
    // "/apix" does not.
    return basePath.empty() || path == basePath || path.rfind(basePath + "/", 0) == 0;
}

}  // namespace

std::optional<ModuleDirectory> WebModulePages::directoryForGroup(const std::string& batchId) {
    const std::vector<std::string>& groups = DataCardBatchInfo::s_batchIdList;
    // The shorter list ends the search, so a group beyond the table's six entries has no module.
    for (size_t index = 0; index < groups.size() && index < moduleDirectories().size(); ++index) {
        if (groups[index] == batchId) {
            return moduleDirectories()[index];
        }
    }
    return std::nullopt;
}

std::string WebModulePages::indexPageUrl(const std::string& dir) {
    return std::string(kAssetRoot) + "Web/" + dir + "/index.html";
}

std::string WebModulePages::detailPageUrl(const ModuleDirectory& module,
                                          const std::string& cardId) {
    // The route stands before the query, so for Web_Earth and card 7 the URL ends in
    // "index.html#/details?resourceId=7" and the id lies in the fragment. The id is written
    // unescaped and must already be fit for a URL.
    return std::string(kAssetRoot) + "Web/" + module.directory + module.detailPage + module.route +
           "?resourceId=" + cardId;
}

bool WebModulePages::isTrustedPage(const std::string& url, const std::string& serviceBaseUrl) {
    const std::string assetRoot = kAssetRoot;
    if (url.rfind(assetRoot, 0) == 0) {
        // Below the asset root this answer is final: a refused name is not tried against the
        // service. Query and fragment are cut off first and play no part.
        return isServedAssetName(pathPart(url, assetRoot.size()));
    }
    return isUnderService(url, serviceBaseUrl);
}

std::string WebModulePages::urlRepair(const std::string& url) {
    // Tested first, because "://" itself holds the "//" searched for below and would be given a
    // second colon.
    if (url.find("://") != std::string::npos) {
        return url;
    }
    const size_t slashes = url.find("//");
    if (slashes != std::string::npos) {
        // In "http//x" the slashes are at 4: "http", "://" and "x" are joined.
        return url.substr(0, slashes) + "://" + url.substr(slashes + 2);
    }
    return "https://" + url;
}

std::optional<std::vector<std::string>> WebModulePages::bridgeCommands(const std::string& url) {
    const std::string prefix = kSchemePrefix;
    // Matches at the very start only and minds upper and lower case. Nullopt tells the caller that
    // this is no bridge URL at all.
    if (url.rfind(prefix, 0) != 0) {
        return std::nullopt;
    }
    return split(url.substr(prefix.size()), ";");
}

std::vector<std::string> WebModulePages::commandParts(const std::string& command) {
    return split(command, ",");
}

std::optional<std::pair<std::string, std::string>> WebModulePages::serviceParameter(
    const std::string& part) {
    const std::vector<std::string> pair = split(part, ":");
    // A raw ":" inside the value gives a third piece and the parameter is refused; the page has to
    // send it as "%3A".
    if (pair.size() != 2) {
        return std::nullopt;
    }
    // the browser escapes what is no plain ASCII; decoded only now, an escaped separator
    // stays inside its name or value
    return std::make_pair(decodedText(pair[0]), decodedText(pair[1]));
}

std::string WebModulePages::decodedText(const std::string& text) {
    if (text.find('%') == std::string::npos) {
        return text;
    }
    std::optional<std::string> decoded = percentDecoded(text, true);
    // Lenient decoding returns a text in every case, so the dereference holds. A lone "%E5"
    // decodes to a byte that is not well-formed UTF-8, and the text is returned undecoded.
    return engine::isWellFormedUtf8(*decoded) ? *decoded : text;
}

std::string WebModulePages::injectedGlobals(const std::string& serviceBaseUrl,
                                            const std::string& token) {
    // quillmoorInit is called last, so it can already read the address and the token, and only if
    // the page has defined it.
    return "window.quillmoorGame = true;"
           "window.domainName = " +
           quoted(serviceBaseUrl) +
           ";"
           "window.quillmoorToken=function(){return " +
           quoted(token) + ";};if(window.quillmoorInit){ window.quillmoorInit();}";
}

bool WebModulePages::isCallbackName(const std::string& name) {
    // words that are no identifier: "import(...)" would load a script, "new" and the like
    // change what the call does
    static const char* const kReserved[] = {
        "await",    "break",   "case",       "catch",     "class",    "const",  "continue",
        "debugger", "default", "delete",     "do",        "else",     "enum",   "export",
        "extends",  "false",   "finally",    "for",       "function", "if",     "implements",
        "import",   "in",      "instanceof", "interface", "let",      "new",    "null",
        "package",  "private", "protected",  "public",    "return",   "static", "super",
        "switch",   "this",    "throw",      "true",      "try",      "typeof", "var",
        "void",     "while",   "with",       "yield",
    };
    // ASCII only, whatever the locale says a letter is
    auto startsName = [](char c) {
        return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '_' || c == '$';
    };
    auto continuesName = [&](char c) { return startsName(c) || (c >= '0' && c <= '9'); };
    const std::vector<std::string> segments = split(name, ".");
    for (const std::string& segment : segments) {
        // Emptiness is tested first, which keeps segment[0] valid. A digit may follow but not
        // begin a segment: "a9" passes, "9a" does not.
        if (segment.empty() || !startsName(segment[0])) {
            return false;
        }
        for (char c : segment) {
            if (!continuesName(c)) {
                return false;
            }
        }
    }
    // Only the first segment is compared, because after a dot a reserved word is an ordinary
    // property name: "app.delete" passes, "delete.app" does not.
    for (const char* word : kReserved) {
        if (segments[0] == word) {
            return false;
        }
    }
    return true;
}

std::string WebModulePages::quoted(const std::string& text) {
    return jsonQuoted(text);
}

std::string WebModulePages::answerArgument(const std::string& answer) {
    rapidjson::Document document;
    // An answer that does not parse, such as a bare word, is handed over as a string; one that
    // parses keeps its own spelling apart from the escapes below.
    if (!base::parseBoundedJson(document, answer)) {
        return quoted(answer);
    }
    // valid JSON is a script expression once the two separators inside its texts are escaped
    std::string out;
    out.reserve(answer.size());
    for (size_t i = 0; i < answer.size(); ++i) {
        // E2 80 A8 and E2 80 A9 are the UTF-8 bytes of U+2028 and U+2029, which older JavaScript
        // takes for line ends inside a string literal. Valid JSON can hold them only within
        // strings, so the escape leaves the value unchanged.
        if (static_cast<unsigned char>(answer[i]) == 0xE2 && i + 2 < answer.size() &&
            static_cast<unsigned char>(answer[i + 1]) == 0x80 &&
            (static_cast<unsigned char>(answer[i + 2]) == 0xA8 ||
             static_cast<unsigned char>(answer[i + 2]) == 0xA9)) {
            out += static_cast<unsigned char>(answer[i + 2]) == 0xA8 ? "\\u2028" : "\\u2029";
            // Together with the loop's own step this passes all three bytes of the separator.
            i += 2;
        } else {
            out += answer[i];
        }
    }
    return out;
}
