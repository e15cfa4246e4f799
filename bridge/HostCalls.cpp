#include "bridge/HostCalls.h"

#include <atomic>
#include <cstdint>
#include <random>
#include <thread>

#include "host/Host.h"

namespace {

// An id of our own, in the host's form, for when the host gives none: random bits chosen once
// per process plus a counter, so that no two ids of one process are alike and ids of two
// processes differ as random UUIDs do.
std::string localUniqueId() {
    static const std::pair<std::uint64_t, std::uint64_t> processBits = [] {
        std::random_device device;
        auto word = [&device] { return (std::uint64_t(device()) << 32) | device(); };
        return std::make_pair(word(), word());
    }();
    static std::atomic<std::uint64_t> counter{0};
    std::uint64_t high = processBits.first;
    std::uint64_t low = processBits.second + counter.fetch_add(1, std::memory_order_relaxed);
    high = (high & ~0xf000ull) | 0x4000ull;      // version 4
    low = (low & ~(3ull << 62)) | (2ull << 62);  // RFC 4122 variant
    static const char* kDigits = "0123456789abcdef";
    std::string text;
    text.reserve(36);
    for (int nibble = 0; nibble < 32; ++nibble) {
        if (nibble == 8 || nibble == 12 || nibble == 16 || nibble == 20) {
            text.push_back('-');
        }
        const std::uint64_t word = nibble < 16 ? high : low;
        text.push_back(kDigits[(word >> (60 - 4 * (nibble % 16))) & 15]);
    }
    return text;
}

}  // namespace

std::string createUUID() {
    std::string id;
    std::thread asking([&id] {
        host::CallResult result =
            host::callStatic(host::kAndroidClass, "createUUID", "()Ljava/lang/String;");
        if (result.found) {
            id = result.text;
        }
    });
    asking.join();
    // pending requests and downloads are filed under their id: an empty one would overwrite
    return id.empty() ? localUniqueId() : id;
}

bool whetherSupportNFC() {
    host::CallResult result = host::callStatic(host::kAndroidClass, "whetherSupportNFC", "()Z");
    return result.found && result.boolean;
}

bool whetherOpenNFC() {
    host::CallResult result = host::callStatic(host::kAndroidClass, "whetherOpenNFC", "()Z");
    return result.found && result.boolean;
}

void openNFC() {
    host::callStatic(host::kAndroidClass, "openNFC", "()V");
}

namespace {

// A host method that is missing or threw will not answer what it was asked.
bool taken(const host::CallResult& result) {
    return result.found && !result.threw;
}

}  // namespace

bool hostHttpGet(const std::string& url, const std::string& token, const std::string& requestId) {
    return taken(host::callStatic(host::kAndroidClass, "httpGet",
                                  "(Ljava/lang/String;Ljava/lang/String;Ljava/lang/String;)V",
                                  {url, token, requestId}));
}

bool hostHttpPost(const std::string& url, const std::string& formBody, const std::string& token,
                  const std::string& requestId) {
    return taken(host::callStatic(
        host::kAndroidClass, "httpPost",
        "(Ljava/lang/String;Ljava/lang/String;Ljava/lang/String;Ljava/lang/String;)V",
        {url, formBody, token, requestId}));
}

bool hostHttpDownload(const std::string& taskId, const std::string& url,
                      const std::string& localPath) {
    return taken(host::callStatic(host::kAndroidClass, "httpDownload",
                                  "(Ljava/lang/String;Ljava/lang/String;Ljava/lang/String;)V",
                                  {taskId, url, localPath}));
}
