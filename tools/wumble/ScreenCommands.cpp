/*
 * Carries out a script's commands on the running app and checks what the script expects of it. run
 * performs the actions and says why when one fails; holds tests an expectation silently, and
 * reportUnmet prints what was found instead. Both run and holds answer true for a kind they do not
 * handle. Sounds and messages are matched in order: m_played and m_messagesSeen remember what
 * earlier expectations have not used up, so a successful check of these two kinds changes what the
 * next one sees.
 */
#include "ScreenCommands.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>

#include "Command.h"
#include "Console.h"
#include "ReportingAudioBackend.h"
#include "SceneSnapshot.h"
#include "ScreenQuery.h"
#include "desktop/WebKitWebViewBackend.h"
#include "engine/core/Director.h"
#include "engine/core/GLView.h"
#include "engine/nodes/Node.h"
#include "engine/nodes/Scene.h"
#include "engine/ui/EditBox.h"
#include "engine/ui/MessageBox.h"
#include "engine/ui/WebView.h"
#include "home/MainScene.h"
#include "store/DataTableCard.h"
#include "store/DataTableCardAudio.h"
#include "store/DataTableFile.h"

namespace {

namespace fs = std::filesystem;

std::string joined(const std::vector<std::string>& names) {
    std::string line;
    for (const std::string& name : names) {
        line += (line.empty() ? "" : ", ") + name;
    }
    return line.empty() ? "nothing" : line;
}

// The names of the files card `number`'s audios are kept in on the device, and their URLs.
std::vector<std::string> filesOfCard(int number) {
    std::vector<std::string> names;
    const DataCardInfo card = DataTableCard::instance()->find(number);
    // An empty id means that no card has this number; the empty list then matches no sound.
    if (card.id.empty()) {
        return names;
    }
    for (const DataCardAudioInfo& audio : DataTableCardAudio::instance()->list(card.id)) {
        const DataFileInfo file = DataTableFile::instance()->findBySourceUrl(audio.fileUrl);
        if (!file.fileName.empty()) {
            names.push_back(file.fileName);
        }
        // The name in the URL is added even when the device has no file for it, so a sound played
        // under its source name is recognised too.
        names.push_back(fs::path(audio.fileUrl).filename().string());
    }
    // a module fetches a card's audio by itself: the sample's files are named after the card
    // ("animal-01-desc1.mp3"), as a catalogue folder's may be ("my-kitten.mp3")
    for (const DataFileInfo& file : DataTableFile::instance()->list()) {
        const fs::path sourcePath = fs::path(file.sourceUrl).filename();
        const std::string source = sourcePath.string();
        // The dash keeps similar ids apart: for the card "animal-01", "animal-01-desc1.mp3"
        // belongs to it and "animal-012.mp3" does not. The stem covers a file named by the id
        // alone, as "my-kitten.mp3" for "my-kitten".
        const bool named = source.rfind(card.id + "-", 0) == 0 || sourcePath.stem() == card.id;
        if (named && !file.fileName.empty()) {
            names.push_back(file.fileName);
        }
    }
    return names;
}

// The first web view shown in the tree below `node`.
engine::WebView* shownWebView(engine::Node* node) {
    // A hidden node hides everything below it, so its whole subtree is skipped. Null is accepted
    // because there may be no running scene.
    if (node == nullptr || !node->isVisible()) {
        return nullptr;
    }
    if (auto* view = dynamic_cast<engine::WebView*>(node)) {
        return view;
    }
    for (engine::Node* child : node->getChildren()) {
        if (engine::WebView* view = shownWebView(child)) {
            return view;
        }
    }
    return nullptr;
}

// A script literal of the text: nothing in it can end the string or the script.
std::string scriptString(const std::string& text) {
    std::string literal = "\"";
    for (const unsigned char c : text) {
        if (c < 0x20 || c == '"' || c == '\\' || c == '\'' || c == '<' || c == '>' || c == '&') {
            char escaped[8];
            std::snprintf(escaped, sizeof escaped, "\\u%04x", c);
            literal += escaped;
        } else {
            literal += static_cast<char>(c);
        }
    }
    return literal + "\"";
}

// Clicks the page's button (or link) whose text or label is, or holds, the name.
std::string pageTapScript(const std::string& name) {
    return "(function (name) {"
           "  var found = null;"
           "  document.querySelectorAll('button, a, [onclick], [role=button]').forEach(function "
           "(e) {"
           "    var text = (e.textContent || '').trim();"
           "    var label = e.getAttribute('aria-label') || e.getAttribute('title') || '';"
           "    if (found === null && !e.hidden && (label === name || text === name ||"
           "        text.indexOf(name) >= 0)) { found = e; }"
           "  });"
           "  if (found !== null) { found.click(); }"
           "  return found !== null;"
           "})(" +
           scriptString(name) + ")";
}

// Accepts a whole decimal number from 0 to 65535 and leaves number untouched otherwise. "12" is a
// card, "12a" is not because parsing stops at the 'a', and 70000 is out of range. A value too
// large for long is clamped by strtol and so fails the range test as well.
bool cardNumber(const std::string& text, int& number) {
    char* end = nullptr;
    const long parsed = std::strtol(text.c_str(), &end, 10);
    if (text.empty() || *end != '\0' || parsed < 0 || parsed > 65535) {
        return false;
    }
    number = static_cast<int>(parsed);
    return true;
}

}  // namespace

ScreenCommands::ScreenCommands(std::shared_ptr<ReportingAudioBackend> audio,
                               std::string snapshotFolder)
    : m_audio(std::move(audio)), m_snapshotFolder(std::move(snapshotFolder)) {}

bool ScreenCommands::run(const Command& command) {
    using Kind = Command::Kind;
    auto* touches = engine::Director::getInstance()->getTouchDispatcher();
    switch (command.kind) {
        case Kind::TapPoint:
            // The script gives frame pixels, while the dispatcher takes scene coordinates.
            touches->tap(ScreenQuery::frameToScene({command.x, command.y}));
            return true;
        case Kind::TapName:
            return tapName(command.text);
        case Kind::Type:
            if (!engine::EditBox::typeText(command.text)) {
                say("no edit box has the focus: tap one first");
                return false;
            }
            return true;
        case Kind::Key: {
            bool done = false;
            if (command.text == "return") {
                done = engine::EditBox::pressReturnOnFocused();
            } else if (command.text == "backspace") {
                done = engine::EditBox::deleteBackwardOnFocused();
            } else {
                // as many backspaces as the field has letters (bounded: a field keeps few)
                done = engine::EditBox::getFocused() != nullptr;
                // The focus is asked for again at each press, since deleting may run the app's own
                // code and the field may lose the focus on the way. The loop ends early once the
                // text is empty.
                for (int press = 0; press < 1000 && engine::EditBox::getFocused() != nullptr &&
                                    !engine::EditBox::getFocused()->getText().empty();
                     ++press) {
                    engine::EditBox::deleteBackwardOnFocused();
                }
            }
            if (!done) {
                say("no edit box has the focus: tap one first");
            }
            return done;
        }
        case Kind::Snapshot:
            return snapshot(command.text);
        case Kind::Locate:
            return locate(command.text);
        case Kind::Screenshot:
            return screenshot(command.text);
        case Kind::Home: {
            MainScene* menu = MainScene::create();
            if (menu == nullptr) {
                say("the home menu cannot be built");
                return false;
            }
            engine::Director::getInstance()->replaceScene(menu);
            say("home menu");
            return true;
        }
        case Kind::What: {
            const engine::Scene* scene = engine::Director::getInstance()->getRunningScene();
            say(ScreenQuery::sceneName(scene) + " shows " +
                joined(ScreenQuery::tappableNames(scene)));
            return true;
        }
        // Expectations and other kinds are not actions of this class, so they count as done here;
        // holds is where expectations are tested.
        default:
            return true;
    }
}

bool ScreenCommands::tapName(const std::string& name) {
    engine::Scene* scene = engine::Director::getInstance()->getRunningScene();
    const engine::Node* node = ScreenQuery::findTappable(scene, name);
    // The page is tried only when no node of the scene answers to the name, so the app's own
    // buttons win over a page's.
    engine::WebView* page = node == nullptr ? shownWebView(scene) : nullptr;
    if (page != nullptr) {
        // a button of the page, as a finger on it would press it
        say("tap \"" + name + "\" in the page " + page->getCurrentURL());
        if (dynamic_cast<desktop::WebKitWebViewBackend*>(page->getBackend()) == nullptr) {
            say("no display: the page is not shown by a browser, and its buttons do nothing "
                "(run under xvfb-run)");
        }
        // The script's own answer is not read: true here means that the tap was handed to the
        // page, not that a button was found.
        page->evaluateJS(pageTapScript(name));
        return true;
    }
    if (node == nullptr) {
        say("nothing on " + ScreenQuery::sceneName(scene) + " shows \"" + name + "\"; it shows " +
            joined(ScreenQuery::tappableNames(scene)));
        return false;
    }
    // where it shows, not where another button lies over it
    const engine::Vec2 point = ScreenQuery::uncoveredPoint(scene, node);
    const engine::GLView* view = engine::Director::getInstance()->getOpenGLView();
    engine::Vec2 at = point;
    if (view != nullptr) {
        const engine::Size frame = view->getFrameSize();
        const engine::Size design = view->getDesignResolutionSize();
        // Only the printed line uses this; the tap itself is sent in scene coordinates. The two
        // centres coincide and y is turned over, as frame pixels count downwards. With a design of
        // 1024 by 768, a frame of 1920 by 1080 and a scale of 1.5, the point 612, 484 gives 100 *
        // 1.5 + 960 = 1110 and 540 - 100 * 1.5 = 390.
        at = {(point.x - design.width / 2) * view->getScaleX() + frame.width / 2,
              frame.height / 2 - (point.y - design.height / 2) * view->getScaleY()};
    }
    say("tap \"" + name + "\" at " + std::to_string(static_cast<int>(at.x)) + ", " +
        std::to_string(static_cast<int>(at.y)));
    engine::Director::getInstance()->getTouchDispatcher()->tap(point);
    return true;
}

bool ScreenCommands::locate(const std::string& name) {
    int x = 0;
    int y = 0;
    const std::string control = "control ";
    // The prefix is reserved for the window's controls, so a button of the app whose name begins
    // with "control " cannot be located by that name.
    if (name.rfind(control, 0) == 0) {
        const std::string which = name.substr(control.size());
        if (!m_locator.control || !m_locator.control(which, x, y)) {
            say("no control \"" + which + "\" is shown");
            return false;
        }
        say("control \"" + which + "\" is at " + std::to_string(x) + ", " + std::to_string(y) +
            " on the screen");
        return true;
    }
    engine::Vec2 at;
    float pixelX = 0;
    float pixelY = 0;
    char end = 0;
    // The trailing %c catches anything after the second number, so exactly 2 means two numbers and
    // nothing else: "120 45" is a pixel, "120 45px" gives 3 and "3 bears" gives 1, and both of
    // these are looked up as names.
    if (std::sscanf(name.c_str(), "%f %f%c", &pixelX, &pixelY, &end) == 2) {
        at = {pixelX, pixelY};  // a frame pixel
    } else {
        const engine::Scene* scene = engine::Director::getInstance()->getRunningScene();
        const engine::Node* node = ScreenQuery::findTappable(scene, name);
        if (node == nullptr) {
            say("nothing on " + ScreenQuery::sceneName(scene) + " shows \"" + name + "\"");
            return false;
        }
        at = ScreenQuery::nodeToFrame(node);
    }
    // Without a position on the screen the frame pixel is printed instead, and the command still
    // succeeds.
    if (m_locator.framePixel && m_locator.framePixel(at, x, y)) {
        say("\"" + name + "\" is at " + std::to_string(x) + ", " + std::to_string(y) +
            " on the screen");
    } else {
        say("\"" + name + "\" is at the frame pixel " + std::to_string(static_cast<int>(at.x)) +
            ", " + std::to_string(static_cast<int>(at.y)));
    }
    return true;
}

std::string ScreenCommands::inFolder(const std::string& file) const {
    fs::path path(file);
    // An absolute path is kept as given. With the folder "out", "a/b.png" becomes out/a/b.png and
    // out/a is created.
    if (path.is_relative() && !m_snapshotFolder.empty()) {
        path = fs::path(m_snapshotFolder) / path;
    }
    // A folder that cannot be created is not reported here; writing the file fails afterwards and
    // says so.
    std::error_code error;
    if (path.has_parent_path()) {
        fs::create_directories(path.parent_path(), error);
    }
    return path.string();
}

bool ScreenCommands::screenshot(const std::string& file) {
    const std::string path = inFolder(file);
    // The locator may have no way to picture a window; this is tested first because calling an
    // empty function would throw.
    if (!m_locator.windowPng) {
        say("no window to take a picture of: snapshot writes the phone's screen");
        return false;
    }
    if (!m_locator.windowPng(path)) {
        say("cannot write the window's picture " + path);
        return false;
    }
    say("screenshot " + path);
    return true;
}

bool ScreenCommands::snapshot(const std::string& file) {
    const std::string path = inFolder(file);
    std::string error;
    if (!SceneSnapshot::write(path, error)) {
        say("cannot write the snapshot " + path + ": " + error);
        return false;
    }
    // Counts only the snapshots that were written.
    ++m_snapshots;
    say("snapshot " + path);
    return true;
}

bool ScreenCommands::isPlaying(const std::string& what) {
    // The new starts are moved over before matching, so a sound too short to be still playing at
    // the time of the check is found all the same.
    std::vector<std::string> started = m_audio->takeStarted();
    m_played.insert(m_played.end(), started.begin(), started.end());
    int number = -1;
    // Digits are always read as a card's number, never as a file name. Anything else is matched as
    // a file name or as the full path.
    const std::vector<std::string> names =
        cardNumber(what, number) ? filesOfCard(number) : std::vector<std::string>{what};
    auto matches = [&names](const std::string& path) {
        const std::string file = fs::path(path).filename().string();
        return std::any_of(names.begin(), names.end(),
                           [&](const std::string& name) { return file == name || path == name; });
    };
    // what was heard up to the audio expected is used up; what came after it stays
    auto heard = std::find_if(m_played.begin(), m_played.end(), matches);
    if (heard != m_played.end()) {
        // With a, b and c heard, expecting b removes a and b and leaves c, so a later expectation
        // of a fails unless a is still playing.
        m_played.erase(m_played.begin(), heard + 1);
        return true;
    }
    // A sound that goes on, such as looped music, still matches here after its start has been used
    // up.
    const std::vector<std::string> playing = m_audio->playing();
    return std::any_of(playing.begin(), playing.end(), matches);
}

// Meant to be asked again until it holds: a failed check uses nothing up. A successful check for a
// sound or a message does, so it should not be repeated for the same command.
bool ScreenCommands::holds(const Command& command) {
    const engine::Scene* scene = engine::Director::getInstance()->getRunningScene();
    switch (command.kind) {
        case Command::Kind::ExpectScene:
            return ScreenQuery::sceneName(scene) == command.text;
        case Command::Kind::ExpectText:
            return ScreenQuery::showsText(scene, command.text);
        case Command::Kind::ExpectPlaying:
            return isPlaying(command.text);
        case Command::Kind::ExpectMessage:
            return hasShownMessage(command.text);
        case Command::Kind::ExpectShown:
            return ScreenQuery::showsAtRest(scene, command.text);
        default:
            return true;
    }
}

bool ScreenCommands::hasShownMessage(const std::string& text) {
    const std::vector<engine::MessageBox::Shown> shown = engine::MessageBox::getShown();
    // the messages up to the one expected are used up
    for (size_t i = std::min(m_messagesSeen, shown.size()); i < shown.size(); ++i) {
        if (shown[i].message.find(text) != std::string::npos) {
            m_messagesSeen = i + 1;
            return true;
        }
    }
    return false;
}

void ScreenCommands::reportUnmet(const Command& command) {
    const engine::Scene* scene = engine::Director::getInstance()->getRunningScene();
    switch (command.kind) {
        case Command::Kind::ExpectScene:
            say("expected the scene " + command.text + "; the running scene is " +
                ScreenQuery::sceneName(scene));
            break;
        case Command::Kind::ExpectText:
            say("expected a text showing \"" + command.text + "\" on " +
                ScreenQuery::sceneName(scene));
            break;
        case Command::Kind::ExpectShown:
            // Two cases are told apart: the name is not on the scene at all, or it is there but
            // has not met the at-rest test of showsAtRest.
            say(ScreenQuery::findTappable(scene, command.text) == nullptr
                    ? "expected \"" + command.text + "\" to show; " +
                          ScreenQuery::sceneName(scene) + " shows " +
                          joined(ScreenQuery::tappableNames(scene))
                    : "\"" + command.text + "\" shows but does not come to rest");
            break;
        case Command::Kind::ExpectMessage: {
            std::vector<std::string> messages;
            const std::vector<engine::MessageBox::Shown> shown = engine::MessageBox::getShown();
            // Starts where hasShownMessage does, so it lists just the messages that the failed
            // check looked through.
            for (size_t i = std::min(m_messagesSeen, shown.size()); i < shown.size(); ++i) {
                messages.push_back("\"" + shown[i].message + "\"");
            }
            say("expected a message box showing \"" + command.text + "\"; it showed " +
                joined(messages));
            break;
        }
        case Command::Kind::ExpectPlaying: {
            // Lists what isPlaying searched: the sounds playing now and the starts not yet used
            // up, so one still playing may be named twice. It does not collect new starts itself
            // and relies on the check made before it.
            std::vector<std::string> heard = m_audio->playing();
            heard.insert(heard.end(), m_played.begin(), m_played.end());
            for (std::string& path : heard) {
                path = fs::path(path).filename().string();
            }
            say("expected " + command.text + " to play; heard " + joined(heard));
            break;
        }
        default:
            break;
    }
}
