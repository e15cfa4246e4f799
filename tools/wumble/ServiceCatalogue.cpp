#include "ServiceCatalogue.h"

#include <rapidjson/document.h>

#include <chrono>
#include <future>
#include <memory>
#include <optional>

#include "base/BoundedJson.h"
#include "net/Http.h"
#include "store/DataCardBatchInfo.h"
#include "store/DataTableCard.h"
#include "store/DataTableUser.h"

namespace {

// a guard against a service that never answers
constexpr auto kAnswerWait = std::chrono::seconds(30);

// The answer's "data" when it parsed and "success" is true.
const rapidjson::Value* successfulData(rapidjson::Document& parsed, const std::string& body,
                                       std::string& message) {
    if (!base::parseBoundedJson(parsed, body) || !parsed.IsObject()) {
        message = "the answer is not JSON";
        return nullptr;
    }
    // read through a const view: clang finds mixed member iterators ambiguous in C++20
    const rapidjson::Document& document = parsed;
    auto success = document.FindMember("success");
    if (success == document.MemberEnd() || !success->value.IsBool() || !success->value.GetBool()) {
        auto msg = document.FindMember("msg");
        message = msg != document.MemberEnd() && msg->value.IsString() ? msg->value.GetString()
                                                                       : "refused";
        return nullptr;
    }
    auto data = document.FindMember("data");
    if (data == document.MemberEnd()) {
        message = "the answer has no data";
        return nullptr;
    }
    return &data->value;
}

std::optional<std::string> post(const std::string& path, const Http::Parameters& parameters,
                                std::string& message) {
    auto answer = std::make_shared<std::promise<std::optional<std::string>>>();
    auto error = std::make_shared<std::string>();
    Http::Post(
        Http::serviceBaseUrl() + path, &parameters,
        [answer](Http*, std::string body) { answer->set_value(std::move(body)); },
        [answer, error](Http*, std::string text) {
            *error = std::move(text);
            answer->set_value(std::nullopt);
        },
        false);
    auto future = answer->get_future();
    if (future.wait_for(kAnswerWait) != std::future_status::ready) {
        message = "no answer from " + path;
        return std::nullopt;
    }
    std::optional<std::string> body = future.get();
    if (!body) {
        message = path + " failed: " + *error;
    }
    return body;
}

std::string text(const rapidjson::Value& object, const char* name) {
    auto member = object.FindMember(name);
    return member != object.MemberEnd() && member->value.IsString() ? member->value.GetString()
                                                                    : std::string();
}

void storeCard(const std::string& id, const std::string& group, int rfid) {
    const DataTableCard* cards = DataTableCard::instance();
    DataCardInfo card(id, group, rfid, "", "");
    if (cards->find(id).id.empty()) {
        cards->insert(card);
    } else {
        cards->update(card);
    }
}

}  // namespace

bool ServiceCatalogue::signIn(const std::string& mobile, const std::string& password,
                              std::string& message) {
    std::optional<std::string> body =
        post("/user/jwt/access.do", {{"userMobile", mobile}, {"userPwd", password}}, message);
    if (!body) {
        return false;
    }
    rapidjson::Document document;
    const rapidjson::Value* data = successfulData(document, *body, message);
    if (data == nullptr) {
        return false;
    }
    if (!data->IsObject() || text(*data, "token").empty()) {
        message = "the answer has no token";
        return false;
    }
    Http::token.set(text(*data, "token"));
    // recorded as the signed-in user, as the app's sign-in does: the card game reads it
    const auto user = data->FindMember("user");
    if (user != data->MemberEnd() && user->value.IsObject()) {
        auto* users = DataTableUser::instance();
        users->logout();
        const std::string userId = text(user->value, "userId");
        users->remove(userId);
        users->insert(DataUserInfo(userId, text(user->value, "userName"),
                                   text(user->value, "loginName"), 2, "", "",
                                   text(*data, "token"), DataUserInfo::Phone, true));
    }
    return true;
}

bool ServiceCatalogue::loadCards(std::map<std::string, int>& cardsPerGroup, std::string& message) {
    const std::string& firstGroup = DataCardBatchInfo::s_batchIdList.front();
    for (const std::string& group : DataCardBatchInfo::s_batchIdList) {
        const bool first = group == firstGroup;
        std::optional<std::string> body =
            first ? post("/api/card/res/list.do", {}, message)
                  : post("/api/card/app/list.do", {{"cardType", group}}, message);
        if (!body) {
            return false;
        }
        rapidjson::Document document;
        const rapidjson::Value* data = successfulData(document, *body, message);
        if (data == nullptr || !data->IsArray()) {
            message = "the card list of " + group + ": " + (data ? "not a list" : message);
            return false;
        }
        int count = 0;
        for (const rapidjson::Value& item : data->GetArray()) {
            if (!item.IsObject() || !item.HasMember("rfId") || !item["rfId"].IsInt()) {
                continue;
            }
            const std::string id = text(item, first ? "resourceId" : "cardId");
            if (!id.empty()) {
                storeCard(id, group, item["rfId"].GetInt());
                ++count;
            }
        }
        cardsPerGroup[group] = count;
    }
    return true;
}
