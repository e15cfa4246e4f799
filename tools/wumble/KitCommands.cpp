#include "KitCommands.h"

#include <chrono>
#include <filesystem>
#include <map>
#include <memory>
#include <mutex>
#include <sstream>
#include <thread>

#include "Console.h"
#include "account/DialogPersonalCenterLayer.h"
#include "account/LoginScene.h"
#include "app/TexturePackerDialog.h"
#include "cardgame/WumbleMainScene.h"
#include "cardgame/WumbleUpdateScene.h"
#include "engine/core/Director.h"
#include "engine/nodes/Scene.h"
#include "engine/nodes/Sprite.h"
#include "engine/render/CairoRenderer.h"
#include "engine/touch/TouchDispatcher.h"
#include "engine/ui/Button.h"
#include "engine/ui/EditBox.h"
#include "engine/ui/MenuItemFont.h"
#include "engine/ui/MessageBox.h"
#include "kits/ShareSdk.h"
#include "kits/SmsSdk.h"

namespace {

namespace fs = std::filesystem;

struct DemoIdentity {
    const char* name;
    sharesdk::Identity identity;
};

std::vector<DemoIdentity> demoIdentities(sharesdk::C2DXPlatType platform) {
    if (platform == sharesdk::kWeChat) {
        return {
            {"小明",
             {{{"openid", "wx-openid-xiaoming"}, {"nickname", "小明"}},
              {{"userID", "wx-openid-xiaoming"},
               {"token", "wx-token-xiaoming"},
               {"userName", "小明"},
               {"userIcon", ""},
               {"unionID", "wx-union-xiaoming"}}}},
            {"小红",
             {{{"openid", "wx-openid-xiaohong"}, {"nickname", "小红"}},
              {{"userID", "wx-openid-xiaohong"},
               {"token", "wx-token-xiaohong"},
               {"userName", "小红"},
               {"userIcon", ""},
               {"unionID", "wx-union-xiaohong"}}}},
        };
    }
    return {
        {"微博小明",
         {{{"idstr", "1000000001"}},
          {{"userID", "1000000001"},
           {"token", "wb-token-1"},
           {"userName", "微博小明"},
           {"userGender", "m"},
           {"userIcon", ""}}}},
        {"微博小红",
         {{{"idstr", "1000000002"}},
          {{"userID", "1000000002"},
           {"token", "wb-token-2"},
           {"userName", "微博小红"},
           {"userGender", "f"},
           {"userIcon", ""}}}},
    };
}

const char* platformName(sharesdk::C2DXPlatType platform) {
    return platform == sharesdk::kWeChat ? "WeChat" : "Weibo";
}

// The SMS service behind the kit: the local service's record, the text shown in the terminal.
class DesktopSmsProvider : public smssdk::SmsProvider {
public:
    explicit DesktopSmsProvider(const AccountCommands::Setup& setup)
        : m_issue(setup.issueCode), m_confirm(setup.confirmCode) {}

    bool sendCode(const std::string& phone, const std::string&, const std::string& templateCode,
                  std::string& result) override {
        const std::string code = m_issue(phone, templateCode);
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            m_lastCode[phone] = code;
        }
        say("SMS to " + phone + ": your verification code is " + code);
        result = "sent";
        return true;
    }
    bool verifyCode(const std::string& phone, const std::string&, const std::string& code,
                    std::string& result) override {
        const bool ok = m_confirm(phone, code);
        result = ok ? "verified" : "wrong code";
        say("SMS service: the code for " + phone + (ok ? " is right" : " is wrong"));
        return ok;
    }
    std::string lastCode(const std::string& phone) const {
        std::lock_guard<std::mutex> lock(m_mutex);
        auto it = m_lastCode.find(phone);
        return it != m_lastCode.end() ? it->second : std::string();
    }

private:
    std::function<std::string(const std::string&, const std::string&)> m_issue;
    std::function<bool(const std::string&, const std::string&)> m_confirm;
    mutable std::mutex m_mutex;
    std::map<std::string, std::string> m_lastCode;
};

AccountCommands::Setup g_setup;
std::shared_ptr<DesktopSmsProvider> g_sms;

engine::Director* director() {
    return engine::Director::getInstance();
}

LoginScene* loginScene() {
    return dynamic_cast<LoginScene*>(director()->getRunningScene());
}

// Lets the app run for a moment: a button's click comes 0.05 s after the finger lifts.
void runFor(double seconds) {
    const int frames = static_cast<int>(seconds / director()->getAnimationInterval()) + 1;
    director()->runFrames(frames);
}

void tap(const engine::Node* node) {
    director()->getTouchDispatcher()->tapNode(node);
    runFor(0.1);
}

void typeInto(engine::EditBox* field, const std::string& text) {
    director()->getTouchDispatcher()->tapNode(field);
    field->setText("");
    engine::EditBox::typeText(text);
}

bool goToPanel(LoginScene* scene, LoginScene::Panel panel) {
    while (scene->panel() != LoginScene::EntryPanel && scene->panel() != panel) {
        tap(scene->backButton());
    }
    if (panel == LoginScene::EntryPanel || scene->panel() == panel) {
        return true;
    }
    tap(scene->entryButton(2));
    if (panel == LoginScene::RegisterPanel) {
        scene->toPhoneRegister(nullptr);
    } else if (panel == LoginScene::ResetPanel) {
        scene->toForgetPassword(nullptr);
    }
    return scene->panel() == panel;
}

// Runs the app until the catalogue update has handed over to the card game's home, whose
// first showing starts the card scanning; a card laid before it would reach no listener.
void awaitCardGame() {
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (std::chrono::steady_clock::now() < until) {
        director()->mainLoop();
        engine::Scene* running = director()->getRunningScene();
        if (dynamic_cast<WumbleMainScene*>(running) != nullptr) {
            say("now on the card game home");
            return;
        }
        if (dynamic_cast<WumbleUpdateScene*>(running) == nullptr) {
            return;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    if (auto* update = dynamic_cast<WumbleUpdateScene*>(director()->getRunningScene())) {
        say("still on the update scene: " + update->statusText());
    }
}

// Runs the app until the sign-in has left the login scene or a message was shown.
void awaitSignIn() {
    const size_t shown = engine::MessageBox::getShown().size();
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (std::chrono::steady_clock::now() < until) {
        director()->mainLoop();
        if (loginScene() == nullptr) {
            say("signed in; now on " +
                std::string(LoginScene::isLogined() ? "the update scene" : "another scene"));
            if (g_setup.signedIn) {
                g_setup.signedIn();
            }
            awaitCardGame();
            return;
        }
        if (engine::MessageBox::getShown().size() != shown) {
            return;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    say("no answer to the sign-in yet");
}

bool needsLoginScene(LoginScene*& scene) {
    scene = loginScene();
    if (scene == nullptr) {
        say("the login scene is not showing");
        return false;
    }
    return true;
}

}  // namespace

void AccountCommands::install(Setup setup) {
    g_setup = std::move(setup);
    if (g_setup.issueCode && g_setup.confirmCode) {
        g_sms = std::make_shared<DesktopSmsProvider>(g_setup);
        smssdk::SmsSdk::setProvider(g_sms);
    }
    sharesdk::ShareSdk::setPromptListener([](const sharesdk::PendingAuthorisation& asked) {
        std::string line = std::string(platformName(asked.platform)) + " asks who signs in:";
        int number = 1;
        for (const DemoIdentity& demo : demoIdentities(asked.platform)) {
            line += " pick " + std::to_string(number++) + " (" + demo.name + "),";
        }
        say(line + " or pick cancel");
    });
}

void AccountCommands::uninstall() {
    sharesdk::ShareSdk::setPromptListener(nullptr);
    smssdk::SmsSdk::setProvider(nullptr);
    sharesdk::ShareSdk::waitIdle();
    smssdk::SmsSdk::waitIdle();
    g_sms.reset();
    g_setup = Setup();
}

std::string AccountCommands::echo(const std::string& line) {
    std::istringstream stream(line);
    std::vector<std::string> w;
    for (std::string word; stream >> word;) {
        w.push_back(word);
    }
    size_t secret = 0;  // the index of the password word, if any
    if (w.size() == 3 && w[0] == "login") {
        secret = 2;
    } else if (w.size() == 2 && (w[0] == "register" || w[0] == "reset")) {
        secret = 1;
    }
    if (secret == 0) {
        return line;
    }
    std::string masked;
    for (size_t i = 0; i < w.size(); ++i) {
        if (i > 0) {
            masked += ' ';
        }
        masked += i == secret ? std::string("***") : w[i];
    }
    return masked;
}

bool AccountCommands::isAccountVerb(const std::string& verb) {
    for (const char* known :
         {"login", "sendcode", "verify", "register", "reset", "wechat", "weibo", "pick", "back"}) {
        if (verb == known) {
            return true;
        }
    }
    return false;
}

bool AccountCommands::check(const std::vector<std::string>& w, std::string& error) {
    const std::string& verb = w[0];
    bool ok = true;
    if (verb == "login") {
        ok = (w.size() == 2 && w[1] == "demo") || w.size() == 3;
        error = "login demo, or login PHONE PASSWORD";
    } else if (verb == "sendcode") {
        ok = w.size() == 3 && (w[1] == "register" || w[1] == "reset");
        error = "sendcode register PHONE, or sendcode reset PHONE";
    } else if (verb == "verify") {
        ok = w.size() <= 2;
        error = "verify, or verify CODE";
    } else if (verb == "register" || verb == "reset") {
        ok = w.size() == 2;
        error = verb + " PASSWORD";
    } else if (verb == "pick") {
        ok = w.size() == 2;
        error = "pick N, or pick cancel";
    } else {
        ok = w.size() == 1;
        error = "\"" + verb + "\" takes no arguments";
    }
    if (ok) {
        error.clear();
    }
    return ok;
}

void AccountCommands::run(const std::vector<std::string>& w) {
    const std::string& verb = w[0];
    LoginScene* scene = nullptr;
    if (verb == "pick") {
        const auto pending = sharesdk::ShareSdk::pending();
        if (pending.empty()) {
            say("the sign-in kit asks nobody now");
            return;
        }
        const sharesdk::PendingAuthorisation asked = pending.back();
        if (w[1] == "cancel") {
            sharesdk::ShareSdk::refuse(asked.requestId);
            return;
        }
        const auto identities = demoIdentities(asked.platform);
        const size_t number = static_cast<size_t>(std::atoi(w[1].c_str()));
        if (number < 1 || number > identities.size()) {
            say("pick 1 to " + std::to_string(identities.size()) + ", or pick cancel");
            return;
        }
        say("signing in to " + std::string(platformName(asked.platform)) + " as " +
            identities[number - 1].name);
        sharesdk::ShareSdk::approve(asked.requestId, identities[number - 1].identity);
        awaitSignIn();
        return;
    }
    if (!needsLoginScene(scene)) {
        return;
    }
    if (verb == "back") {
        tap(scene->backButton());
    } else if (verb == "login") {
        const bool demo = w.size() == 2;
        goToPanel(scene, LoginScene::SignInPanel);
        typeInto(scene->loginPhoneField(), demo ? g_setup.demoMobile : w[1]);
        typeInto(scene->loginPasswordField(), demo ? g_setup.demoPassword : w[2]);
        tap(scene->actionButton(LoginScene::SignInPanel));
        awaitSignIn();
    } else if (verb == "sendcode") {
        const bool registering = w[1] == "register";
        goToPanel(scene, registering ? LoginScene::RegisterPanel : LoginScene::ResetPanel);
        typeInto(registering ? scene->registerPhoneField() : scene->resetPhoneField(), w[2]);
        tap(registering ? scene->registerSendItem() : scene->resetSendItem());
        smssdk::SmsSdk::waitIdle();
    } else if (verb == "verify") {
        const bool registering = scene->panel() == LoginScene::RegisterPanel;
        if (!registering && scene->panel() != LoginScene::ResetPanel) {
            say("verify works on the registration or the reset panel");
            return;
        }
        engine::EditBox* phone =
            registering ? scene->registerPhoneField() : scene->resetPhoneField();
        engine::EditBox* code = registering ? scene->registerCodeField() : scene->resetCodeField();
        std::string text = w.size() == 2 ? w[1] : std::string();
        if (text.empty() && g_sms) {
            text = g_sms->lastCode(phone->getText().substr(
                phone->getText().size() > 11 ? phone->getText().size() - 11 : 0));
        }
        typeInto(code, text);
        engine::EditBox::pressReturnOnFocused();
        smssdk::SmsSdk::waitIdle();
    } else if (verb == "register" || verb == "reset") {
        const bool registering = verb == "register";
        goToPanel(scene, registering ? LoginScene::RegisterPanel : LoginScene::ResetPanel);
        typeInto(registering ? scene->registerPasswordField() : scene->resetPasswordField(), w[1]);
        tap(scene->actionButton(registering ? LoginScene::RegisterPanel : LoginScene::ResetPanel));
        const size_t shown = engine::MessageBox::getShown().size();
        const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(5);
        while (LoginScene::m_requesting && std::chrono::steady_clock::now() < until) {
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        runFor(0.05);
        if (engine::MessageBox::getShown().size() == shown) {
            say("no message");
        }
    } else if (verb == "wechat" || verb == "weibo") {
        goToPanel(scene, LoginScene::EntryPanel);
        tap(scene->entryButton(verb == "wechat" ? 0 : 1));
    }
}

bool AccountCommands::writeSnapshots(engine::Director& director, const std::string& folder) {
    LoginScene* scene = dynamic_cast<LoginScene*>(director.getRunningScene());
    const bool signedIn = scene == nullptr;
    std::error_code code;
    fs::create_directories(folder, code);
    director.setRenderer(std::make_unique<engine::CairoRenderer>());
    bool written = true;
    auto shoot = [&](const std::string& name) {
        const std::string path = (fs::path(folder) / (name + ".png")).string();
        const bool ok = director.snapshot(path);
        say(ok ? "snapshot " + path : "cannot write the snapshot " + path);
        written = written && ok;
    };
    struct Shot {
        LoginScene::Panel panel;
        const char* name;
    } shots[] = {{LoginScene::EntryPanel, "LoginScene-entry"},
                 {LoginScene::SignInPanel, "LoginScene-signin"},
                 {LoginScene::RegisterPanel, "LoginScene-register"},
                 {LoginScene::ResetPanel, "LoginScene-reset"}};
    if (scene != nullptr) {
        scene->loginPhoneField()->setText("13800138000");
        scene->loginPasswordField()->setText("secret");
        scene->registerPhoneField()->setText("13900139000");
    }
    for (const Shot& shot : shots) {
        if (scene == nullptr) {
            break;
        }
        while (scene->panel() != LoginScene::EntryPanel) {
            scene->loginBack();
        }
        if (shot.panel != LoginScene::EntryPanel) {
            scene->loginPhone(nullptr);
        }
        if (shot.panel == LoginScene::RegisterPanel) {
            scene->toPhoneRegister(nullptr);
        } else if (shot.panel == LoginScene::ResetPanel) {
            scene->toForgetPassword(nullptr);
        }
        director.runFrames(1);
        shoot(shot.name);
    }

    // the personal centre over a plain backdrop, as the home scenes show it
    TexturePacker::Dialog::addSpriteFramesToCache();
    auto* home = engine::Scene::create();
    const engine::Vec2 origin = director.getVisibleOrigin();
    const engine::Size visible = director.getVisibleSize();
    if (engine::Sprite* background = engine::Sprite::create("BackgroundImage.png")) {
        background->setPosition(origin.x + visible.width / 2, origin.y + visible.height / 2);
        background->setScale(visible.width / background->getContentSize().width,
                             visible.height / background->getContentSize().height);
        home->addChild(background);
    }
    if (auto* dialog = DialogPersonalCenterLayer::create()) {
        dialog->setPosition(origin.x + visible.width / 2, origin.y + visible.height / 2);
        home->addChild(dialog, 10);
        director.replaceScene(home);
        director.runFrames(2);
        dialog->show();
        director.advance(0.5);
        shoot("PersonalCenter");
    } else {
        written = false;
    }
    // the app goes on where it was
    engine::Scene* again =
        signedIn ? static_cast<engine::Scene*>(WumbleUpdateScene::create()) : LoginScene::create();
    director.replaceScene(again);
    director.runFrames(2);
    director.setRenderer(nullptr);
    return written;
}
