// Frames of the Bluetooth card reader, as the host reports them (hexadecimal text), one
// report per line, through the reader listener into the scan flow.
#include <optional>
#include <string>

#include "FuzzHarness.h"
#include "ScanFlowSetup.h"
#include "app/Helpers.h"
#include "host/NativeMethods.h"
#include "host/TestHost.h"

namespace {

// what the service says of the two cards: one audio each, downloaded on the first report
constexpr const char* kCardAnswer =
    R"({"success":true,"code":null,"msg":null,"data":{"cardId":"card-other",)"
    R"("audios":[{"attUrl":"/files/audio/a.mp3","md5":"0123456789abcdef0123456789abcdef"}]}})";
constexpr const char* kResourceAnswer =
    R"({"success":true,"code":null,"msg":null,"data":{"resourceId":"card-first",)"
    R"("audios":[],"descAudio":[{"attUrl":"files/audio/d.mp3","md5":"00"}]}})";

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    ScanFlowSetup::setUp();
    ScanFlowSetup::beginInput();
    host::TestHost& testHost = FuzzHarness::testHost();
    testHost.setDefaultAnswer(host::TestHost::HttpAnswer{true, kCardAnswer});
    testHost.answerRequest(std::string(ScanFlowSetup::kBase) + "/api/card/res/get.do",
                           host::TestHost::HttpAnswer{true, kResourceAnswer});

    for (const std::string& report : split(FuzzHarness::text(data, size), '\n')) {
        testHost.fire(host::natives::kRecvData, {report});
        FuzzHarness::settle();
    }
    ScanFlowSetup::endInput();
    return 0;
}
