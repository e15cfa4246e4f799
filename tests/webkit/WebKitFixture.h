// Main thread only.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "desktop/WebKitWebViewBackend.h"
#include "engine/core/Director.h"

namespace webkittest {

inline constexpr double kWaitSeconds = 30;

// What a page told its backend.
class RecordingClient : public engine::WebViewBackend::Client {
public:
    bool shouldStartLoading(const std::string& url) override {
        asked.push_back(url);
        return url.rfind("quillmoor:", 0) != 0;
    }
    void didFinishLoading(const std::string& url) override { finished.push_back(url); }

    std::vector<std::string> asked;
    std::vector<std::string> finished;
};

inline bool waitFor(const std::function<bool()>& done) {
    return desktop::WebKitWebViewBackend::runUntil(
        done, kWaitSeconds, [] { engine::Director::getInstance()->runFrames(1); });
}

// The value of `script` in the page, as String() spells it; nullopt when it throws.
inline std::optional<std::string> evaluate(desktop::WebKitWebViewBackend& page,
                                           const std::string& script) {
    bool answered = false;
    std::optional<std::string> value;
    page.evaluateJS(script, [&](bool ok, const std::string& text) {
        answered = true;
        if (ok) {
            value = text;
        }
    });
    EXPECT_TRUE(waitFor([&] { return answered; })) << script;
    return value;
}

// Until `script` spells `expected` in the page.
inline bool waitForValue(desktop::WebKitWebViewBackend& page, const std::string& script,
                         const std::string& expected) {
    return waitFor([&] { return evaluate(page, script) == expected; });
}

}  // namespace webkittest
