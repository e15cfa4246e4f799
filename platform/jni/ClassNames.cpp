/*
 * Translates the host's class names into the configured Java ones through a fixed table, and turns
 * slashes into dots for names that go to a class loader.
 */
#include "jni/ClassNames.h"

#include <algorithm>

#include "host/NativeMethods.h"
#include "jni/JniSettings.h"

namespace jni {

namespace {

// With an empty package the bare class name comes back; a leading slash would make it an invalid
// JNI name.
std::string inPackage(const char* package, const char* simpleName) {
    std::string name = package;
    if (!name.empty()) {
        name += '/';
    }
    return name + simpleName;
}

}  // namespace

std::string javaClassName(const std::string& hostClass) {
    struct Entry {
        const char* hostClass;
        std::string javaClass;
    };
    // Built once, on the first call, and only read afterwards; the language makes that first
    // initialization safe when several threads arrive together.
    static const Entry kEntries[] = {
        {host::kAndroidClass, inPackage(settings::kAppPackage, "Android")},
        {host::kBluePackageClass, inPackage(settings::kHostLibraryPackage, "BluePackage")},
        {host::kActivityClass, settings::kActivityClass},
        {host::kNetBroadcastReceiverClass,
         inPackage(settings::kAppPackage, "NetBroadcastReceiver")},
        {host::kPhoneBroadcastReceiverClass,
         inPackage(settings::kAppPackage, "PhoneBroadcastReceiver")},
        {host::kNfcUtilsClass, inPackage(settings::kAppPackage, "NfcUtils")},
        {host::kHttpClass, inPackage(settings::kAppPackage, "Http")},
    };
    for (const Entry& entry : kEntries) {
        if (hostClass == entry.hostClass) {
            return entry.javaClass;
        }
    }
    return hostClass;
}

std::string dottedClassName(const std::string& jniClassName) {
    std::string dotted = jniClassName;
    // A nested class keeps its dollar sign: "a/B$C" becomes "a.B$C", as loadClass expects.
    std::replace(dotted.begin(), dotted.end(), '/', '.');
    return dotted;
}

}  // namespace jni
