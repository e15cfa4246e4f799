/*
 * Turns an answer of the web service into a signed-in app, and runs the WeChat and Weibo steps
 * that lead to such an answer. An external sign-in starts on the main thread, comes back from the
 * kit on another one, returns to the main thread to build the request, and ends in complete() with
 * the service's answer. complete() parses the answer, stores the user and token, asks for the next
 * scene and, if needed, starts the download of the head picture. A mutex keeps the store, token
 * and scene steps of two sign-ins from mixing.
 */
#include "account/LoginCompletion.h"

#include <rapidjson/document.h>

#include <mutex>

#include "account/AccountRows.h"
#include "account/SignInAnswer.h"
#include "app/Helpers.h"
#include "base/BoundedJson.h"
#include "bridge/NetWorkStateListener.h"
#include "cardgame/WumbleMainScene.h"
#include "cardgame/WumbleUpdateScene.h"
#include "engine/core/Director.h"
#include "engine/core/Log.h"
#include "engine/core/Value.h"
#include "engine/ui/MessageBox.h"
#include "net/Http.h"
#include "store/DataTableFile.h"

std::atomic<bool> LoginCompletion::sm_requesting{false};
std::atomic<int> LoginCompletion::sm_loginType{DataUserInfo::Phone};

namespace {

void tell(const std::string& message) {
    engine::MessageBox::show(message, "");
}

// A member that is missing or is not a string counts as empty, so a number sent as an id comes out
// as "".
std::string textOf(const rapidjson::Value& object, const char* name) {
    auto member = object.FindMember(name);
    if (member == object.MemberEnd() || !member->value.IsString()) {
        return {};
    }
    // Built with the length, so a zero character inside the text does not cut it short.
    return {member->value.GetString(), member->value.GetStringLength()};
}

// {"k": "v", "k2": "v2"}: keys and values as JSON strings, one space after each colon.
std::string dataText(const std::vector<std::pair<std::string, std::string>>& members) {
    std::string text = "{";
    for (size_t i = 0; i < members.size(); ++i) {
        if (i != 0) {
            text += ", ";
        }
        text += jsonQuoted(members[i].first) + ": " + jsonQuoted(members[i].second);
    }
    return text + "}";
}

// Becomes part of the request's path, as in /user/auth/weixin/access.do. Every platform other than
// WeChat counts as Weibo here and in loginTypeOf.
const char* platformWord(sharesdk::C2DXPlatType platform) {
    return platform == sharesdk::kWeChat ? "weixin" : "weibo";
}

DataUserInfo::LoginType loginTypeOf(sharesdk::C2DXPlatType platform) {
    return platform == sharesdk::kWeChat ? DataUserInfo::WeChat : DataUserInfo::SinaWeibo;
}

// Held from storing a completed sign-in to handing its scene change to the main thread, so
// that the last user stored is also the last token set and the last scene opened.
std::mutex& completionMutex() {
    static std::mutex mutex;
    return mutex;
}

// Fetches the head picture into the stored user's row once it is on the device. A picture
// that never comes leaves the user signed in without one.
void fetchHead(const std::string& userId, const std::string& url) {
    Http::DownloadFile(
        url, "png",
        [userId](Http*, DataFileInfo file) { AccountRows::setHeadImg(userId, file.fileId); },
        [](Http*, DataFileInfo file) {
            engine::logf(engine::LogPriority::Error, "main",
                         "------>the head picture was not downloaded: %s", file.sourceUrl.c_str());
        },
        nullptr);
}

// Chooses the scene inside the main-thread function, so s_updateed is read when the change happens
// and not when the sign-in completes. If the scene cannot be made, the current one stays.
void leaveForTheGame() {
    engine::Director::getInstance()->getScheduler()->performFunctionInMainThread([] {
        // the catalogue is checked once per run of the app; the update scene then hands over
        // to the card game itself
        engine::Scene* next = WumbleUpdateScene::s_updateed
                                  ? static_cast<engine::Scene*>(WumbleMainScene::create())
                                  : static_cast<engine::Scene*>(WumbleUpdateScene::create());
        if (next != nullptr) {
            engine::Director::getInstance()->replaceScene(next);
        }
    });
}

}  // namespace

// Does nothing while a phone request is in flight, and reports a missing network before the kit is
// asked. The answer arrives in externalUserAnswered.
void LoginCompletion::startExternalSignIn(sharesdk::C2DXPlatType platform) {
    if (sm_requesting) {
        return;
    }
    const auto network = getNetWorkState();
    if (network != NetWorkStateListener::NetConnected &&
        network != NetWorkStateListener::NetConnectedOther) {
        tell("网络异常");
        return;
    }
    sm_loginType = loginTypeOf(platform);
    // An authorisation left from an earlier sign-in is dropped first, so the request below does
    // not run on it.
    if (sharesdk::ShareSdk::isAuthorizedValid(platform)) {
        sharesdk::ShareSdk::cancelAuthorize(platform);
    }
    sharesdk::ShareSdk::getUserInfo(platform, &externalUserAnswered);
}

// An answer other than success, such as a cancelled sign-in, ends here without a message.
// Otherwise the platform and user fields are copied into the function for the main thread, since
// the reference need not outlive this call.
void LoginCompletion::externalUserAnswered(int, sharesdk::C2DXResponseState state,
                                           sharesdk::C2DXPlatType platform,
                                           const sharesdk::Fields& userInfo) {
    if (state != sharesdk::kResponseSuccess) {
        sm_requesting = false;
        return;
    }
    // the engine's dictionaries live on the main thread
    engine::Director::getInstance()->getScheduler()->performFunctionInMainThread(
        [platform, userInfo] {
            auto* dictionary = engine::Dictionary::create();
            for (const auto& [key, value] : userInfo) {
                dictionary->setObject(engine::String::create(value), key);
            }
            const std::string data = externalData(platform, toString(*dictionary),
                                                  sharesdk::ShareSdk::getAuthInfo(platform));
            // The kit's user information could not be read as an object, so no request is sent.
            if (data.empty()) {
                sm_requesting = false;
                return;
            }
            const Http::Parameters form{{"userType", "GAME_USER"}, {"data", data}};
            // the answer is this platform's, whichever button was pressed since
            auto answered = [type = loginTypeOf(platform)](Http*, std::string body) {
                complete(body, type);
            };
            Http::Post(
                Http::serviceBaseUrl() + "/user/auth/" + platformWord(platform) + "/access.do",
                &form, answered, [](Http*, std::string) { tell("网络异常"); }, false);
        });
}

// Chooses the members each platform's request needs. For WeChat the openid comes from the user
// information and the other values from the authorisation. For Weibo all values come from the
// authorisation, yet the user information must still be a JSON object, or the result is empty.
std::string LoginCompletion::externalData(sharesdk::C2DXPlatType platform,
                                          const std::string& userInfoJson,
                                          const sharesdk::Fields& authInfo) {
    rapidjson::Document userInfo;
    if (!base::parseBoundedJson(userInfo, userInfoJson) || !userInfo.IsObject()) {
        return {};
    }
    auto auth = [&](const char* key) { return sharesdk::fieldOf(authInfo, key); };
    if (platform == sharesdk::kWeChat) {
        return dataText({
            {"openid", textOf(userInfo, "openid")},
            {"token", auth("token")},
            {"refresh_token", ""},
            {"expiresIn", "0"},
            {"headimgurl", auth("userIcon")},
            {"unionid", auth("unionID")},
        });
    }
    return dataText({
        {"userID", auth("userID")},
        {"token", auth("token")},
        {"userName", auth("userName")},
        {"userGender", auth("userGender")},
        {"userIcon", auth("userIcon")},
    });
}

// An ignored answer ends silently and a refused one shows its message, if it has one; neither
// touches the row, the token or the scene.
void LoginCompletion::complete(const std::string& answer, DataUserInfo::LoginType loginType) {
    SignInAnswer parsed = SignInAnswer::parse(answer, loginType);
    if (parsed.outcome == SignInAnswer::Outcome::Ignored) {
        return;
    }
    if (parsed.outcome == SignInAnswer::Outcome::Refused) {
        if (!parsed.message.empty()) {
            tell(parsed.message);
        }
        return;
    }
    DataUserInfo& user = parsed.user;
    const std::string url = headImageUrl(parsed.headImg, Http::serviceBaseUrl());
    bool fetch = false;
    if (!url.empty()) {
        // A picture already fetched from this address is reused: its file id goes into the row
        // before the row is stored, and no download starts.
        const DataFileInfo recorded = DataTableFile::instance()->findBySourceUrl(url);
        if (!recorded.fileId.empty()) {
            user.headImg = recorded.fileId;
        } else {
            fetch = true;
        }
    }
    {
        // the row first: the download's answer may come at once and updates it
        std::lock_guard<std::mutex> lock(completionMutex());
        // Takes the row mutex inside the completion mutex. Code that holds the row mutex must
        // therefore not call complete(), or the two locks could wait for each other.
        AccountRows::storeSignedIn(user);
        Http::token.set(user.token);
        leaveForTheGame();
    }
    // Started outside the completion mutex, so the download's start does not hold up another
    // sign-in.
    if (fetch) {
        fetchHead(user.userId, url);
    }
}
