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
#include "engine/core/Director.h"
#include "engine/nodes/Node.h"
#include "engine/nodes/Scene.h"
#include "engine/ui/EditBox.h"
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
    if (card.id.empty()) {
        return names;
    }
    for (const DataCardAudioInfo& audio : DataTableCardAudio::instance()->list(card.id)) {
        const DataFileInfo file = DataTableFile::instance()->findBySourceUrl(audio.fileUrl);
        if (!file.fileName.empty()) {
            names.push_back(file.fileName);
        }
        names.push_back(fs::path(audio.fileUrl).filename().string());
    }
    return names;
}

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
            const bool done = command.text == "return" ? engine::EditBox::pressReturnOnFocused()
                                                       : engine::EditBox::deleteBackwardOnFocused();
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
        default:
            return true;
    }
}

bool ScreenCommands::tapName(const std::string& name) {
    const engine::Scene* scene = engine::Director::getInstance()->getRunningScene();
    const engine::Node* node = ScreenQuery::findTappable(scene, name);
    if (node == nullptr) {
        say("nothing on " + ScreenQuery::sceneName(scene) + " shows \"" + name +
            "\"; it shows " + joined(ScreenQuery::tappableNames(scene)));
        return false;
    }
    const engine::Vec2 at = ScreenQuery::nodeToFrame(node);
    say("tap \"" + name + "\" at " + std::to_string(static_cast<int>(at.x)) + ", " +
        std::to_string(static_cast<int>(at.y)));
    engine::Director::getInstance()->getTouchDispatcher()->tapNode(node);
    return true;
}

bool ScreenCommands::locate(const std::string& name) {
    int x = 0;
    int y = 0;
    const std::string control = "control ";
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
    if (path.is_relative() && !m_snapshotFolder.empty()) {
        path = fs::path(m_snapshotFolder) / path;
    }
    std::error_code error;
    if (path.has_parent_path()) {
        fs::create_directories(path.parent_path(), error);
    }
    return path.string();
}

bool ScreenCommands::screenshot(const std::string& file) {
    const std::string path = inFolder(file);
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
    ++m_snapshots;
    say("snapshot " + path);
    return true;
}

bool ScreenCommands::isPlaying(const std::string& what) {
    std::vector<std::string> started = m_audio->takeStarted();
    m_played.insert(m_played.end(), started.begin(), started.end());
    std::vector<std::string> heard = m_audio->playing();
    heard.insert(heard.end(), m_played.begin(), m_played.end());
    int number = -1;
    const std::vector<std::string> names =
        cardNumber(what, number) ? filesOfCard(number) : std::vector<std::string>{what};
    for (const std::string& path : heard) {
        const std::string file = fs::path(path).filename().string();
        for (const std::string& name : names) {
            if (file == name || path == name) {
                m_played.clear();
                return true;
            }
        }
    }
    return false;
}

bool ScreenCommands::holds(const Command& command) {
    const engine::Scene* scene = engine::Director::getInstance()->getRunningScene();
    switch (command.kind) {
        case Command::Kind::ExpectScene:
            return ScreenQuery::sceneName(scene) == command.text;
        case Command::Kind::ExpectText:
            return ScreenQuery::showsText(scene, command.text);
        case Command::Kind::ExpectPlaying:
            return isPlaying(command.text);
        default:
            return true;
    }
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
        case Command::Kind::ExpectPlaying: {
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
