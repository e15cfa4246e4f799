// The scan flow's card and resource answers: a card is laid, the service answers with the
// input, the flow reads the answer, stores its audio list and plays from it.
#include <optional>
#include <string>

#include "FuzzHarness.h"
#include "ScanFlowSetup.h"
#include "cardgame/WumbleCardAudioAnswer.h"
#include "cardgame/WumbleMainScene.h"
#include "host/TestHost.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    ScanFlowSetup::setUp();
    ScanFlowSetup::beginInput();
    host::TestHost& testHost = FuzzHarness::testHost();
    const std::string body = FuzzHarness::text(data, size);
    testHost.answerRequestsWith([body](const host::TestHost::Request&) {
        return std::optional<host::TestHost::HttpAnswer>(host::TestHost::HttpAnswer{true, body});
    });

    // an answer naming a resource answers the first group's card, any other a card
    const bool firstGroup = body.find("resourceId") != std::string::npos;
    WumbleMainScene::scanCard(firstGroup ? ScanFlowSetup::kFirstGroupCard
                                         : ScanFlowSetup::kOtherGroupCard);
    FuzzHarness::settle();
    // the kind of answer the flow did not ask for, read the same way
    WumbleCardAudioAnswer other =
        firstGroup ? WumbleCardAudioAnswer::fromCardAnswer(body, ScanFlowSetup::kBase)
                   : WumbleCardAudioAnswer::fromResourceAnswer(body, ScanFlowSetup::kBase);
    if (other.successful) {
        other.store();
    }
    ScanFlowSetup::endInput();
    return 0;
}
