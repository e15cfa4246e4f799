// Any thread.
#pragma once

#include <optional>
#include <string>
#include <utility>
#include <vector>

// The rules of a web module's pages: where they live, which of them are trusted with who is
// signed in, what they may be told, and the grammar of the bridge URLs they navigate to.
// Pure functions of their arguments (and of the card group list).
class WebModulePages {
public:
    // The app's own pages are packed below this.
    static constexpr const char* kAssetRoot = "file:///android_asset/";
    // The bridge's scheme, and what a bridge URL begins with.
    static constexpr const char* kScheme = "quillmoor";
    static constexpr const char* kSchemePrefix = "quillmoor://";

    struct ModuleDirectory {
        std::string directory;
        // the page a card opens, and the route inside it ("" for none)
        std::string detailPage;
        std::string route;
    };

    WebModulePages() = delete;

    // The module of a card group; none for a group the app has no module for.
    static std::optional<ModuleDirectory> directoryForGroup(const std::string& batchId);

    // The module's start page; with a card id, the group's detail page on that card.
    static std::string indexPageUrl(const std::string& dir);
    static std::string detailPageUrl(const ModuleDirectory& module, const std::string& cardId);

    // The app's own pages and the web service's pages: the only ones the signed-in user's
    // token and the service's address are given to. An asset page is judged by its decoded
    // path, the file the web view serves for it.
    static bool isTrustedPage(const std::string& url, const std::string& serviceBaseUrl);

    // A URL as the page may write it, made absolute: "x" → "https://x", "http//x" →
    // "http://x"; one holding "://" stays as it is.
    static std::string urlRepair(const std::string& url);

    // The commands of a bridge URL, in order (split at ";"); none when the URL is not of the
    // bridge's scheme.
    static std::optional<std::vector<std::string>> bridgeCommands(const std::string& url);
    // A command's parts (split at ","): its name first, never none.
    static std::vector<std::string> commandParts(const std::string& command);
    // A service call's parameter "name:value", decoded; none unless it holds exactly one ":".
    static std::optional<std::pair<std::string, std::string>> serviceParameter(
        const std::string& part);

    // A text with its percent escapes decoded, as a browser reports what a page wrote
    // ("%E5%B0%8F" → "小"). A "%" that starts no escape stays as it is; when the decoded text
    // would be no UTF-8, the text stays as it came.
    static std::string decodedText(const std::string& text);

    // The globals every trusted page is given when it has finished loading; the address and
    // the token are written as script strings, whatever they hold.
    static std::string injectedGlobals(const std::string& serviceBaseUrl, const std::string& token);

    // A function a page names for us to call: a plain script identifier ("onEnd") or a dotted
    // path of them ("app.audio.onEnd"). Nothing else may reach a script we run.
    static bool isCallbackName(const std::string& name);

    // `text` as a JavaScript string literal, double-quoted.
    static std::string quoted(const std::string& text);
    // An answer as a JavaScript argument: JSON as the value it spells, anything else (also
    // JSON nested too deep, or holding a raw NUL) as text.
    static std::string answerArgument(const std::string& answer);
};
