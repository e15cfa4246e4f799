/*
 * Turns the web service's callbacks into plain calls that block: a request is posted, its answer
 * awaited through a promise, and the body unwrapped to its data or a reason. Signing in keeps the
 * token and records the user; loading goes through the card groups in turn and writes their cards
 * to the card table. The caller's message is meaningful only after a false.
 */
#include "ServiceCatalogue.h"

#include <chrono>
#include <future>
#include <memory>
#include <optional>

#include "base/JsonMembers.h"
#include "net/Http.h"
#include "net/ServiceEnvelope.h"
#include "store/DataCardBatchInfo.h"
#include "store/DataTableCard.h"
#include "store/DataTableUser.h"

namespace {

// a guard against a service that never answers
constexpr auto kAnswerWait = std::chrono::seconds(30);

// The answer's "data" when it parsed and "success" is true.
const rapidjson::Value* successfulData(const net::ServiceEnvelope& envelope, std::string& message) {
    // The value returned belongs to the envelope, so callers keep that alive while reading it.
    if (!envelope.object()) {
        message = "the answer is not JSON";
        return nullptr;
    }
    if (!envelope.success()) {
        message = envelope.msg("refused");
        return nullptr;
    }
    const rapidjson::Value* data = envelope.data();
    if (data == nullptr) {
        message = "the answer has no data";
    }
    return data;
}

std::optional<std::string> post(const std::string& path, const Http::Parameters& parameters,
                                std::string& message) {
    // Shared with the callbacks, because after a timeout this function returns while the request
    // may still finish: a late answer then sets a promise that still exists.
    auto answer = std::make_shared<std::promise<std::optional<std::string>>>();
    auto error = std::make_shared<std::string>();
    Http::Post(
        Http::serviceBaseUrl() + path, &parameters,
        [answer](Http*, std::string body) { answer->set_value(std::move(body)); },
        [answer, error](Http*, std::string text) {
            *error = std::move(text);
            // The text is stored before the value is set, so the waiting thread, which reads it
            // after get(), sees it complete without a lock.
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

using base::textMember;

// find answers a record with an empty id for an unknown card, which decides between insert and
// update.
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
    const net::ServiceEnvelope envelope(*body);
    const rapidjson::Value* data = successfulData(envelope, message);
    if (data == nullptr) {
        return false;
    }
    if (!data->IsObject() || textMember(*data, "token").empty()) {
        message = "the answer has no token";
        return false;
    }
    Http::token.set(textMember(*data, "token"));
    // recorded as the signed-in user, as the app's sign-in does: the card game reads it
    if (const rapidjson::Value* user = base::objectMember(*data, "user")) {
        auto* users = DataTableUser::instance();
        // The earlier user is logged out before the new row goes in, and a row with the same id is
        // removed so that signing in again does not leave two.
        users->logout();
        const std::string userId = textMember(*user, "userId");
        users->remove(userId);
        users->insert(DataUserInfo(userId, textMember(*user, "userName"),
                                   textMember(*user, "loginName"), 2, "", "",
                                   textMember(*data, "token"), DataUserInfo::Phone, true));
    }
    // Reached without a "user" member too: the token alone is enough.
    return true;
}

// Stops at the first list that fails; groups loaded before it stay stored and counted.
bool ServiceCatalogue::loadCards(std::map<std::string, int>& cardsPerGroup, std::string& message) {
    const std::string& firstGroup = DataCardBatchInfo::s_batchIdList.front();
    for (const std::string& group : DataCardBatchInfo::s_batchIdList) {
        // The first group has its own request without a card type, and names its cards by
        // "resourceId" instead of "cardId".
        const bool first = group == firstGroup;
        std::optional<std::string> body =
            first ? post("/api/card/res/list.do", {}, message)
                  : post("/api/card/app/list.do", {{"cardType", group}}, message);
        if (!body) {
            return false;
        }
        const net::ServiceEnvelope envelope(*body);
        const rapidjson::Value* data = successfulData(envelope, message);
        if (data == nullptr || !data->IsArray()) {
            // With no data, `message` already holds successfulData's reason, which is kept behind
            // the group's name.
            message = "the card list of " + group + ": " + (data ? "not a list" : message);
            return false;
        }
        int count = 0;
        for (const rapidjson::Value& item : data->GetArray()) {
            const rapidjson::Value* rfId = base::member(item, "rfId");
            // Entries without an integer rfId or without an id are passed over uncounted: three
            // entries with one such give 2.
            if (rfId == nullptr || !rfId->IsInt()) {
                continue;
            }
            const std::string id = textMember(item, first ? "resourceId" : "cardId");
            if (!id.empty()) {
                storeCard(id, group, rfId->GetInt());
                ++count;
            }
        }
        cardsPerGroup[group] = count;
    }
    return true;
}
