// A web-service answer, as the host delivers it for a request sent through Http: cached
// when it says "success", a sign-out when it rejects the token, handed to the callbacks.
#include <optional>
#include <string>

#include "FuzzHarness.h"
#include "host/TestHost.h"
#include "net/Http.h"
#include "store/DataTableWebServiceDataCache.h"

namespace {

constexpr const char* kBase = FuzzHarness::kServiceBase;

void setUpOnce() {
    static bool done = false;
    if (done) {
        return;
    }
    done = true;
    FuzzHarness::setUpApp();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    setUpOnce();
    host::TestHost& testHost = FuzzHarness::beginInput();
    const std::string body = FuzzHarness::text(data, size);
    testHost.answerRequestsWith([&body](const host::TestHost::Request&) {
        return std::optional<host::TestHost::HttpAnswer>(host::TestHost::HttpAnswer{true, body});
    });
    Http::token.set("token-1");

    const std::string url = std::string(kBase) + "/api/card/app/list.do";
    const Http::Parameters parameters{{"cardType", "1"}};
    size_t delivered = 0;
    auto count = [&delivered](Http*, std::string text) { delivered += text.size(); };
    Http::Get(url, &parameters, count, count, true);
    Http::Post(url, &parameters, count, count, false);
    FuzzHarness::settle();

    // the next input asks the service again
    DataTableWebServiceDataCache::instance()->remove(Http::cacheKey(url, &parameters));
    return 0;
}
