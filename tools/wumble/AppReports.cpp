/*
 * Watches the running scene once a frame and says a line when something changes. look() compares
 * the scene with flags kept from the last frame, so a sign-in, a failed update or an arrival on
 * the card game home is told once, at the change. Problem texts come from the shared transport,
 * card counts from the store through reportCards().
 */
#include "AppReports.h"

#include <algorithm>
#include <optional>
#include <string>
#include <vector>

#include "Console.h"
#include "ReportingTransport.h"
#include "account/LoginScene.h"
#include "cardgame/WumbleMainScene.h"
#include "cardgame/WumbleUpdateScene.h"
#include "engine/core/Director.h"
#include "store/DataCardBatchInfo.h"
#include "store/DataTableCard.h"

AppReports::AppReports(std::shared_ptr<ReportingTransport> network)
    : m_network(std::move(network)) {
    engine::Director::getInstance()->getScheduler()->scheduleUpdate(this,
                                                                    [this](float) { look(); });
}

AppReports::~AppReports() {
    // The scheduled lambda holds a bare this, so it has to go before the members do.
    engine::Director::getInstance()->getScheduler()->unscheduleUpdate(this);
}

void AppReports::look() {
    engine::Scene* running = engine::Director::getInstance()->getRunningScene();
    const bool onLogin = dynamic_cast<LoginScene*>(running) != nullptr;
    if (m_onLogin && !onLogin && running != nullptr) {
        say("signed in; now on " +
            std::string(LoginScene::isLogined() ? "the update scene" : "another scene"));
    }
    m_onLogin = onLogin;

    auto* update = dynamic_cast<WumbleUpdateScene*>(running);
    if (update == nullptr) {
        // a problem outside the update is none of the catalogue's
        m_network->takeProblem();
        // Cleared while off the update scene, so a later visit can tell its own failure.
        m_failureSaid = false;
    } else if (!m_failureSaid) {
        // the update's first request that failed, or the failure it shows
        std::optional<std::string> problem = m_network->takeProblem();
        if (problem || update->waitingForRetry()) {
            say("the card catalogue is not up to date: " +
                (problem ? *problem : update->statusText()));
            m_failureSaid = true;
        }
    }
    // m_onUpdate still holds the last frame's answer here, so it may be set only after this test.
    if (m_onUpdate && update == nullptr && dynamic_cast<WumbleMainScene*>(running) != nullptr) {
        say("now on the card game home");
        reportCards();
    }
    // With no running scene the flag stays, so an empty frame between the update and the home does
    // not lose the change.
    if (running != nullptr) {
        m_onUpdate = update != nullptr;
    }
}

void AppReports::reportCards() {
    for (const std::string& group : DataCardBatchInfo::s_batchIdList) {
        const std::vector<DataCardInfo> cards = DataTableCard::instance()->list(group);
        if (cards.empty()) {
            continue;
        }
        // The empty check above makes both iterators safe to read. Tags 12, 7 and 30 give "3, tag
        // numbers 7 to 30".
        auto [low, high] = std::minmax_element(
            cards.begin(), cards.end(),
            [](const DataCardInfo& a, const DataCardInfo& b) { return a.rfid < b.rfid; });
        say("cards of " + group + ": " + std::to_string(cards.size()) + ", tag numbers " +
            std::to_string(low->rfid) + " to " + std::to_string(high->rfid));
    }
}
