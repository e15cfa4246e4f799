#include <gtest/gtest.h>

#include <string>
#include <thread>
#include <vector>

#include "JniFixture.h"
#include "app/AppOrientation.h"
#include "bridge/BlueDeviceListener.h"
#include "bridge/HostCalls.h"
#include "host/Host.h"
#include "jni/JniHost.h"

namespace {

using namespace std::string_literals;
using jnitest::JniTest;
using jnitest::unitsOf;

class CallOut : public JniTest {};

struct Expected {
    std::string method;
    std::vector<std::u16string> arguments;
};

// Each call-out, made the way the native side makes it, reaches the Java method declared
// with its signature. A signature that differs from the Java declaration finds no method:
// the call is not recorded and the test fails.
TEST_F(CallOut, EveryCallOutReachesItsJavaMethodWithItsArguments) {
    const std::string text = "卡片🐱\0end"s;  // CJK, an emoji, a NUL
    const std::u16string javaText = u"卡片\U0001F431\0end"s;

    BlueDeviceListener::listen();
    BlueDeviceListener::scan();
    BlueDeviceListener::cancelScan();
    BlueDeviceListener::connect(text);
    BlueDeviceListener::deconnect();
    openNFC();
    EXPECT_TRUE(hostHttpGet("https://s.test/a?x=" + text, "tok", "id-1"));
    EXPECT_TRUE(hostHttpPost("https://s.test/b", "RFID=104&n=" + text, "", "id-2"));
    EXPECT_TRUE(hostHttpDownload("task-3", "https://s.test/f.mp3", "/tmp/" + text));
    setAppOrientation(true);
    setAppOrientation(false);
    EXPECT_FALSE(exceptionPending());
    // every request and download is answered, on Java threads; wait for them
    jnitest::callInt(jnitest::kHostClass, "waitIdle", "()I");

    const std::vector<Expected> expected = {
        {"BluePackage.listen", {}},
        {"BluePackage.openDevice", {}},
        {"BluePackage.stopScan", {}},
        {"BluePackage.connect", {javaText}},
        {"BluePackage.deconnect", {}},
        {"Android.openNFC", {}},
        {"Android.httpGet", {u"https://s.test/a?x=" + javaText, u"tok", u"id-1"}},
        {"Android.httpPost", {u"https://s.test/b", u"RFID=104&n=" + javaText, u"", u"id-2"}},
        {"Android.httpDownload", {u"task-3", u"https://s.test/f.mp3", u"/tmp/" + javaText}},
        {"AppActivity.ChangePort", {}},
        {"AppActivity.ChangeLand", {}},
    };
    const auto calls = javaCalls();
    ASSERT_EQ(expected.size(), calls.size());
    for (size_t i = 0; i < expected.size(); ++i) {
        SCOPED_TRACE(expected[i].method);
        EXPECT_EQ(expected[i].method, calls[i].method);
        ASSERT_EQ(expected[i].arguments.size(), calls[i].units.size());
        for (size_t j = 0; j < expected[i].arguments.size(); ++j) {
            EXPECT_EQ(unitsOf(expected[i].arguments[j]), calls[i].units[j]);
        }
    }
}

TEST_F(CallOut, YesNoQuestionsAndTheIdAnswerWhatJavaAnswers) {
    EXPECT_FALSE(whetherSupportNFC());
    EXPECT_FALSE(whetherOpenNFC());
    setFlag("Android.whetherSupportNFC", true);
    EXPECT_TRUE(whetherSupportNFC());
    EXPECT_FALSE(whetherOpenNFC());
    setFlag("Android.whetherOpenNFC", true);
    EXPECT_TRUE(whetherOpenNFC());

    // an id with CJK, an emoji and a NUL, made by Java from its code units
    jnitest::callVoid(jnitest::kHostClass, "setText", "(Ljava/lang/String;Ljava/lang/String;)V",
                      jnitest::asciiText("Android.createUUID").get(),
                      jnitest::javaText("5361 7247 d83d dc31 0 2d 31").get());
    EXPECT_EQ("卡片🐱\0-1"s, createUUID());
    // Java's own random id when the table has none
    jnitest::callVoid(jnitest::kHostClass, "reset", "()V");
    const std::string id = createUUID();
    EXPECT_EQ(36u, id.size());
    EXPECT_NE(id, createUUID());

    // createUUID asks from a thread of its own, attached for the call
    const auto calls = javaCalls();
    ASSERT_EQ(2u, calls.size());
    EXPECT_EQ("wumble-native", calls[0].thread);
    EXPECT_FALSE(exceptionPending());
}

// A Java string the host answers with a lone surrogate never reaches the native side as such.
TEST_F(CallOut, AMalformedJavaAnswerArrivesWithReplacementCharacters) {
    jnitest::callVoid(jnitest::kHostClass, "setText", "(Ljava/lang/String;Ljava/lang/String;)V",
                      jnitest::asciiText("Android.createUUID").get(),
                      jnitest::javaText("61 d800 62 dc00").get());
    EXPECT_EQ(
        "a\xEF\xBF\xBD"
        "b\xEF\xBF\xBD",
        createUUID());
}

struct Lookup {
    const char* name;
    const char* className;
    const char* method;
    const char* signature;
};

// A lookup that fails skips the call and leaves no exception pending.
TEST_F(CallOut, AFailedLookupIsSkippedWithNothingPending) {
    const Lookup kLookups[] = {
        {"no such class", "org/quillmoor/wumble/Missing", "openNFC", "()V"},
        {"no such method", host::kAndroidClass, "closeNFC", "()V"},
        {"answer differs", host::kAndroidClass, "whetherSupportNFC", "()V"},
        {"arguments differ", host::kBluePackageClass, "connect", "()V"},
        {"one text too many", host::kAndroidClass, "httpGet",
         "(Ljava/lang/String;Ljava/lang/String;Ljava/lang/String;Ljava/lang/String;)V"},
        {"an instance method", "java/lang/String", "isEmpty", "()Z"},
        {"not a text argument", host::kAndroidClass, "openNFC", "(I)V"},
        {"malformed", host::kAndroidClass, "openNFC", "()"},
        {"malformed class name", "org/quillmoor//wumble;", "openNFC", "()V"},
    };
    setFlag("Android.whetherSupportNFC", true);
    for (const Lookup& lookup : kLookups) {
        SCOPED_TRACE(lookup.name);
        const host::CallResult result = host::callStatic(lookup.className, lookup.method,
                                                         lookup.signature, {"x", "y", "z", "w"});
        EXPECT_FALSE(result.found);
        EXPECT_FALSE(result.boolean);
        EXPECT_FALSE(exceptionPending());
    }
    EXPECT_TRUE(javaCalls().empty());
    // the host still answers afterwards
    EXPECT_TRUE(whetherSupportNFC());
}

// An exception that a host method throws is cleared and logged; the call answers false or "".
TEST_F(CallOut, AnExceptionFromTheHostIsClearedAndLogged) {
    setFlag("Android.whetherSupportNFC", true);
    for (const char* method : {"Android.whetherSupportNFC", "Android.createUUID",
                               "BluePackage.listen", "Android.httpPost"}) {
        jnitest::callVoid(jnitest::kHostClass, "throwFrom", "(Ljava/lang/String;)V",
                          jnitest::asciiText(method).get());
    }
    EXPECT_FALSE(whetherSupportNFC());
    EXPECT_FALSE(exceptionPending());
    // the host answers no id (the app then makes one of its own)
    EXPECT_EQ("", host::callStatic(host::kAndroidClass, "createUUID", "()Ljava/lang/String;").text);
    BlueDeviceListener::listen();
    EXPECT_FALSE(exceptionPending());
    hostHttpPost("https://s.test/b", "a=1", "secret-token", "id-9");
    EXPECT_FALSE(exceptionPending());

    EXPECT_EQ(1, logCount("E/main: -------> host org/quillmoor/wumble/Android.whetherSupportNFC "
                          "threw java.lang.IllegalStateException: host refused "
                          "Android.whetherSupportNFC"));
    EXPECT_EQ(1, logCount("Android.createUUID threw java.lang.IllegalStateException"));
    EXPECT_EQ(1, logCount("BluePackage.listen threw java.lang.IllegalStateException"));
    EXPECT_EQ(1, logCount("Android.httpPost threw java.lang.IllegalStateException"));
    EXPECT_EQ(0, logCount("secret-token"));
    // the host goes on answering
    EXPECT_FALSE(whetherOpenNFC());
    EXPECT_EQ(5u, javaCalls().size());
}

// Native threads are attached for their calls and detached again, however many call at once.
TEST_F(CallOut, NativeThreadsAttachForTheirCallsAndDetachAfterwards) {
    auto activeJavaThreads = [] {
        return jnitest::callInt("java/lang/Thread", "activeCount", "()I");
    };
    const int before = activeJavaThreads();
    constexpr int kThreads = 8;
    constexpr int kCalls = 40;
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t) {
        threads.emplace_back([t] {
            for (int i = 0; i < kCalls; ++i) {
                BlueDeviceListener::connect("设备-" + std::to_string(t) + "-" + std::to_string(i));
                EXPECT_FALSE(createUUID().empty());
            }
        });
    }
    for (auto& thread : threads) {
        thread.join();
    }
    EXPECT_EQ(before, activeJavaThreads());

    const auto calls = javaCalls();
    ASSERT_EQ(static_cast<size_t>(2 * kThreads * kCalls), calls.size());
    int connects = 0;
    for (const auto& call : calls) {
        EXPECT_EQ("wumble-native", call.thread);
        connects += call.method == "BluePackage.connect" ? 1 : 0;
    }
    EXPECT_EQ(kThreads * kCalls, connects);
}

// Calls from the one thread that stays attached (here the test's main thread) leave no local
// reference behind: the machine's checker warns when a frame outgrows its capacity, and the
// fixture fails the test on any warning of the checker.
TEST_F(CallOut, CallsLeaveNoLocalReferenceBehind) {
    JNIEnv* env = jnitest::env();
    setFlag("Android.whetherSupportNFC", true);
    ASSERT_EQ(0, env->PushLocalFrame(16));
    for (int i = 0; i < 200; ++i) {
        EXPECT_TRUE(whetherSupportNFC());
        BlueDeviceListener::connect("卡" + std::to_string(i));
        host::callStatic("org/quillmoor/wumble/Missing", "openNFC", "()V");
        host::callStatic(host::kAndroidClass, "closeNFC", "()V");
    }
    jnitest::callVoid(jnitest::kHostClass, "throwFrom", "(Ljava/lang/String;)V",
                      jnitest::asciiText("Android.whetherOpenNFC").get());
    for (int i = 0; i < 50; ++i) {
        EXPECT_FALSE(whetherOpenNFC());
    }
    env->PopLocalFrame(nullptr);
}

}  // namespace

namespace {

// A thread attached from native code finds only the class path's classes with FindClass (on
// the phone, only the system's); the host then asks the app's class loader it was given.
TEST_F(CallOut, AClassOnlyTheAppsLoaderFindsIsFoundFromNativeThreads) {
    JNIEnv* env = jnitest::env();
    auto fire = jnitest::testClass(jnitest::kFireClass);
    jmethodID loaderFor = env->GetStaticMethodID(fire.get(), "loaderFor",
                                                 "(Ljava/lang/String;)Ljava/lang/ClassLoader;");
    ASSERT_NE(nullptr, loaderFor);
    jni::LocalRef<jobject> loader(
        env, env->CallStaticObjectMethod(fire.get(), loaderFor,
                                         jnitest::asciiText(WUMBLE_JNI_TEST_HIDDEN_CLASSES).get()));
    ASSERT_FALSE(exceptionPending());
    ASSERT_TRUE(loader);

    jni::JniHost withLoader(jnitest::javaVm(), env, loader.get());
    jni::JniHost without(jnitest::javaVm(), env, nullptr);
    host::CallResult found;
    host::CallResult missed;
    std::thread native([&] {
        found = withLoader.callStatic("org/quillmoor/hidden/Hidden", "reachable", "()Z", {});
        missed = without.callStatic("org/quillmoor/hidden/Hidden", "reachable", "()Z", {});
    });
    native.join();
    EXPECT_TRUE(found.found);
    EXPECT_TRUE(found.boolean);
    EXPECT_FALSE(missed.found);
    EXPECT_FALSE(missed.boolean);
}

}  // namespace
