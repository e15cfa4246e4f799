#include "kits/ShareSdk.h"

#include "engine/core/Value.h"

namespace sharesdk {

namespace {

Registration g_registration;

}  // namespace

void ShareSdk::registerAppAndSetPlatformConfig(const std::string& appKey,
                                               const std::string& appSecret,
                                               engine::Dictionary* config) {
    Registration registration;
    registration.registered = true;
    registration.appKey = appKey;
    registration.appSecret = appSecret;
    if (config != nullptr) {
        for (const auto& [platformType, value] : config->entries()) {
            PlatformConfig platform{platformType, {}};
            if (auto* settings = dynamic_cast<engine::Dictionary*>(value)) {
                for (const auto& [key, setting] : settings->entries()) {
                    auto* text = dynamic_cast<engine::String*>(setting);
                    platform.settings.emplace_back(key, text != nullptr ? text->getString() : "");
                }
            }
            registration.platforms.push_back(std::move(platform));
        }
    }
    g_registration = std::move(registration);
}

const Registration& ShareSdk::registration() {
    return g_registration;
}

void ShareSdk::clearRecords() {
    g_registration = Registration();
}

}  // namespace sharesdk
