// Any thread.
#pragma once

#include <optional>
#include <string>

// Where a web module's pages live and what they may be told.
namespace webmodule {

// The app's own pages are packed below this.
inline constexpr const char* kAssetRoot = "file:///android_asset/";

struct ModuleDirectory {
    std::string directory;
    // the page a card opens, and the route inside it ("" for none)
    std::string detailPage;
    std::string route;
};

// The module of a card group; none for a group the app has no module for.
std::optional<ModuleDirectory> directoryForGroup(const std::string& batchId);

// The module's start page; with a card id, the group's detail page on that card.
std::string indexPageUrl(const std::string& dir);
std::string detailPageUrl(const ModuleDirectory& module, const std::string& cardId);

// The app's own pages and the web service's pages: the only ones the signed-in user's token
// and the service's address are given to. An asset page is judged by its decoded path, the
// file the web view serves for it.
bool isTrustedPage(const std::string& url, const std::string& serviceBaseUrl);

// A text with its percent escapes decoded, as a browser reports what a page wrote ("%E5%B0%8F"
// → "小"). A "%" that starts no escape stays as it is; when the decoded text would be no
// UTF-8, the text stays as it came.
std::string decodedText(const std::string& text);

// The globals every trusted page is given when it has finished loading; the address and the
// token are written as script strings, whatever they hold.
std::string injectedGlobals(const std::string& serviceBaseUrl, const std::string& token);

// A function a page names for us to call: a plain script identifier ("onEnd") or a dotted path
// of them ("app.audio.onEnd"). Nothing else may reach a script we run.
bool isCallbackName(const std::string& name);

// `text` as a JavaScript string literal, double-quoted.
std::string quoted(const std::string& text);
// An answer as a JavaScript argument: JSON as the value it spells, anything else (also JSON
// nested too deep, or holding a raw NUL) as text.
std::string answerArgument(const std::string& answer);

}  // namespace webmodule
