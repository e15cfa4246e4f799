#include "kits/SmsSdk.h"

namespace smssdk {

namespace {

Initialisation g_initialisation;

}  // namespace

void SmsSdk::init(const std::string& appKey, const std::string& appSecret, bool readContacts) {
    g_initialisation = Initialisation{true, appKey, appSecret, readContacts};
}

const Initialisation& SmsSdk::initialisation() {
    return g_initialisation;
}

void SmsSdk::clearRecords() {
    g_initialisation = Initialisation();
}

}  // namespace smssdk
