#include <gtest/gtest.h>

#include "JniFixture.h"
#include "host/NativeMethods.h"
#include "support/Sanitizers.h"

namespace {

using testsupport::kThreadSanitizer;

// libwumble.so loaded by Java itself: its JNI_OnLoad binds every native of the contract to
// the Java classes (an unbound one throws UnsatisfiedLinkError in Java), and each then runs
// the library's own core from several Java threads at once.
TEST(SharedLibrary, JavaLoadsItAndEveryNativeIsBound) {
    if (kThreadSanitizer) {
        // Java's Thread.join orders the library's writes on Java threads before its exit-time
        // destructors, but the machine is not instrumented, so the sanitizer cannot see it.
        GTEST_SKIP() << "the library's own core is checked in process, not loaded by Java";
    }
    if (!jni::JniLibrary::lastRegistration().registered.empty()) {
        GTEST_SKIP() << "this process bound the natives itself already";
    }
    jnitest::javaVm();
    jnitest::callVoid(jnitest::kFireClass, "load", "(Ljava/lang/String;)V",
                      jnitest::asciiText(WUMBLE_LIBRARY_PATH).get());
    for (const char* callback :
         {"netStateChange", "phoneStateChange", "NFCStateChange", "scanCard", "scanedDevice",
          "recvData", "connectDeviceStateChange", "HttpResponse", "HttpDownloadStart",
          "HttpDownloadRate", "HttpDownloadEnd", "HttpDownloadFinal"}) {
        SCOPED_TRACE(callback);
        EXPECT_EQ(0, jnitest::callInt(jnitest::kFireClass, "fromThreads", "(Ljava/lang/String;II)I",
                                      jnitest::asciiText(callback).get(), 3, 4));
    }
    EXPECT_FALSE(jnitest::env()->ExceptionCheck());
}

}  // namespace
