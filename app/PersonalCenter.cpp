#include "app/PersonalCenter.h"

#include <utility>

namespace {

// set once at start-up on the main thread
PersonalCenter::Creator& creator() {
    static auto* installed = new PersonalCenter::Creator();
    return *installed;
}

}  // namespace

void PersonalCenter::setCreator(Creator installed) { creator() = std::move(installed); }

PersonalCenter* PersonalCenter::create() {
    const Creator& make = creator();
    return make ? make() : nullptr;
}
