#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <map>
#include <mutex>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "JniFixture.h"
#include "bridge/BlueDeviceListener.h"
#include "bridge/HostCallbacks.h"
#include "bridge/HostCalls.h"
#include "bridge/NFCDeviceListener.h"
#include "engine/core/Director.h"
#include "host/Host.h"
#include "host/NativeMethods.h"
#include "net/Http.h"

namespace {

using namespace std::string_literals;
using jnitest::JniTest;
namespace natives = host::natives;

const host::NativeMethod* const kAllNatives[] = {
    &natives::kNetStateChange,
    &natives::kPhoneStateChange,
    &natives::kNFCStateChange,
    &natives::kScanCard,
    &natives::kScanedDevice,
    &natives::kRecvData,
    &natives::kConnectDeviceStateChange,
    &natives::kHttpResponse,
    &natives::kHttpDownloadStart,
    &natives::kHttpDownloadRate,
    &natives::kHttpDownloadEnd,
    &natives::kHttpDownloadFinal,
};

// What Java's Fire sends from thread `t` in round `r`, written here from its code units.
int number(int t, int r) {
    return t * 10000 + r;
}
std::string text(int t, int r) {
    std::string text = "t";
    text.append(std::to_string(t)).append("-").append(std::to_string(r));
    return text.append(" 卡片🐱\0end"s);
}

// The arguments each native is called with by Fire.once(t, r), as the native side reads them.
host::NativeArguments expectedArguments(const host::NativeMethod& method, int t, int r) {
    const std::string name = method.name;
    const int n = number(t, r);
    const std::string s = text(t, r);
    if (name == "scanedDevice") {
        return {s, "name " + s};
    }
    if (name == "recvData" || name == "HttpDownloadEnd") {
        return {s};
    }
    if (name == "HttpResponse") {
        return {n, s, "ignored " + s, "body " + s};
    }
    if (name == "HttpDownloadStart") {
        return {s, n};
    }
    if (name == "HttpDownloadRate") {
        return {s, static_cast<float>(n) + 0.5f};
    }
    if (name == "HttpDownloadFinal") {
        return {s, "message " + s};
    }
    return {n};
}

class Callback : public JniTest {
protected:
    struct Arrival {
        host::NativeArguments arguments;
        std::thread::id thread;
    };

    // Every native replaced by one that notes what it was called with.
    void recordEveryNative() {
        for (const host::NativeMethod* method : kAllNatives) {
            const std::string name = method->name;
            ASSERT_TRUE(host::registerNative(*method, [this, name](const host::NativeArguments& a) {
                std::lock_guard<std::mutex> lock(m_mutex);
                m_arrivals[name].push_back({a, std::this_thread::get_id()});
            }));
        }
    }
    void TearDown() override {
        // the core's own natives again, for whatever runs next in this process
        hostcallbacks::registerAll();
        Http::registerHostCallbacks();
        JniTest::TearDown();
    }

    std::vector<Arrival> arrivals(const std::string& name) {
        std::lock_guard<std::mutex> lock(m_mutex);
        return m_arrivals[name];
    }

    std::mutex m_mutex;
    std::map<std::string, std::vector<Arrival>> m_arrivals;
};

TEST_F(Callback, EveryNativeIsBoundToItsJavaClass) {
    const jni::NativeRegistration registration = jni::JniLibrary::lastRegistration();
    EXPECT_TRUE(registration.missing.empty());
    std::set<std::string> bound(registration.registered.begin(), registration.registered.end());
    EXPECT_EQ((std::set<std::string>{
                  "org/quillmoor/wumble/NetBroadcastReceiver.netStateChange",
                  "org/quillmoor/wumble/PhoneBroadcastReceiver.phoneStateChange",
                  "org/quillmoor/wumble/NfcUtils.NFCStateChange",
                  "org/quillmoor/wumble/AppActivity.scanCard",
                  "org/quillmoor/bluetooth/BluePackage.scanedDevice",
                  "org/quillmoor/bluetooth/BluePackage.recvData",
                  "org/quillmoor/bluetooth/BluePackage.connectDeviceStateChange",
                  "org/quillmoor/wumble/Http.HttpResponse",
                  "org/quillmoor/wumble/Http.HttpDownloadStart",
                  "org/quillmoor/wumble/Http.HttpDownloadRate",
                  "org/quillmoor/wumble/Http.HttpDownloadEnd",
                  "org/quillmoor/wumble/Http.HttpDownloadFinal",
              }),
              bound);
}

// Each native, called from four Java threads at once, arrives every time with exactly the
// arguments Java sent (texts with CJK, an emoji and a NUL), on the Java thread that called.
TEST_F(Callback, EachNativeArrivesFromSeveralJavaThreadsAtOnce) {
    recordEveryNative();
    constexpr int kThreads = 4;
    constexpr int kRounds = 25;
    for (const host::NativeMethod* method : kAllNatives) {
        SCOPED_TRACE(method->name);
        EXPECT_EQ(0, jnitest::callInt(jnitest::kFireClass, "fromThreads", "(Ljava/lang/String;II)I",
                                      jnitest::asciiText(method->name).get(), kThreads, kRounds));
        const auto got = arrivals(method->name);
        ASSERT_EQ(static_cast<size_t>(kThreads * kRounds), got.size());

        std::set<std::thread::id> threads;
        std::vector<std::vector<host::NativeValue>> values;
        for (const auto& arrival : got) {
            threads.insert(arrival.thread);
            values.push_back(arrival.arguments.values());
        }
        EXPECT_EQ(static_cast<size_t>(kThreads), threads.size());
        EXPECT_EQ(0u, threads.count(std::this_thread::get_id()));

        std::vector<std::vector<host::NativeValue>> expected;
        for (int t = 0; t < kThreads; ++t) {
            for (int r = 0; r < kRounds; ++r) {
                expected.push_back(expectedArguments(*method, t, r).values());
            }
        }
        std::sort(values.begin(), values.end());
        std::sort(expected.begin(), expected.end());
        EXPECT_EQ(expected, values);
    }
    EXPECT_FALSE(exceptionPending());
}

// A Java string with unpaired surrogates, or none at all, reaches the native side as UTF-8 with
// U+FFFD in place, or as "".
TEST_F(Callback, MalformedAndNullJavaTextsArriveAsValidUtf8) {
    recordEveryNative();
    JNIEnv* env = jnitest::env();
    auto blue = jnitest::testClass("org/quillmoor/bluetooth/BluePackage");
    jmethodID scanned = env->GetStaticMethodID(blue.get(), "scanedDevice",
                                               "(Ljava/lang/String;Ljava/lang/String;)V");
    ASSERT_NE(nullptr, scanned);
    env->CallStaticVoidMethod(blue.get(), scanned, jnitest::javaText("d83d 41").get(),
                              jnitest::javaText("5361 dc31").get());
    EXPECT_FALSE(exceptionPending());
    env->CallStaticVoidMethod(blue.get(), scanned, nullptr, nullptr);
    EXPECT_FALSE(exceptionPending());

    const auto got = arrivals("scanedDevice");
    ASSERT_EQ(2u, got.size());
    EXPECT_EQ(
        "\xEF\xBF\xBD"
        "A",
        got[0].arguments.text(0));
    EXPECT_EQ("卡\xEF\xBF\xBD", got[0].arguments.text(1));
    EXPECT_EQ("", got[1].arguments.text(0));
    EXPECT_EQ("", got[1].arguments.text(1));
}

// With the core's own natives: card reports from several Java threads reach every NFC
// listener; scanned devices reach the Bluetooth listeners on the main thread, names intact;
// answers for requests nobody made are dropped.
TEST_F(Callback, TheCoresListenersHearJavaThreads) {
    hostcallbacks::registerAll();
    Http::registerHostCallbacks();
    std::atomic<int> cards{0};
    std::atomic<long long> sum{0};
    NFCDeviceListener nfc(nullptr, [&](int number) {
        ++cards;
        sum += number;
    });
    std::vector<std::pair<std::string, std::string>> devices;
    BlueDeviceListener blue(nullptr, nullptr, [&](const std::string& id, std::string name) {
        devices.emplace_back(id, name);
    });

    EXPECT_EQ(0, jnitest::callInt(jnitest::kFireClass, "fromThreads", "(Ljava/lang/String;II)I",
                                  jnitest::asciiText("scanCard").get(), 4, 50));
    EXPECT_EQ(200, cards.load());
    long long expectedSum = 0;
    for (int t = 0; t < 4; ++t) {
        for (int r = 0; r < 50; ++r) {
            expectedSum += number(t, r);
        }
    }
    EXPECT_EQ(expectedSum, sum.load());

    EXPECT_EQ(0, jnitest::callInt(jnitest::kFireClass, "fromThreads", "(Ljava/lang/String;II)I",
                                  jnitest::asciiText("scanedDevice").get(), 3, 2));
    EXPECT_TRUE(devices.empty());  // handed to the main thread, which has not run yet
    engine::Director::getInstance()->mainLoop();
    ASSERT_EQ(6u, devices.size());
    std::sort(devices.begin(), devices.end());
    EXPECT_EQ(text(0, 0), devices[0].first);
    EXPECT_EQ("name " + text(0, 0), devices[0].second);

    EXPECT_EQ(0, jnitest::callInt(jnitest::kFireClass, "fromThreads", "(Ljava/lang/String;II)I",
                                  jnitest::asciiText("HttpResponse").get(), 3, 5));
    EXPECT_EQ(0, jnitest::callInt(jnitest::kFireClass, "fromThreads", "(Ljava/lang/String;II)I",
                                  jnitest::asciiText("HttpDownloadEnd").get(), 3, 5));
    EXPECT_FALSE(exceptionPending());
}

// A host whose classes lack natives: those are skipped and logged, the rest bound, and the
// call-outs to the missing classes are skipped (a yes/no is false, the id empty).
TEST(CallbackPartialHost, MissingClassesAndNativesAreSkipped) {
    jnitest::javaVm(WUMBLE_JNI_TEST_PARTIAL_CLASSES);
    if (jnitest::javaVmClassPath() != WUMBLE_JNI_TEST_PARTIAL_CLASSES) {
        GTEST_SKIP() << "the process's machine was made with the full test host";
    }
    engine::LogBuffer::clear();
    ASSERT_EQ(JNI_VERSION_1_6, jni::JniLibrary::onLoad(jnitest::javaVm()));
    const jni::NativeRegistration registration = jni::JniLibrary::lastRegistration();
    EXPECT_EQ(std::vector<std::string>{"org/quillmoor/wumble/AppActivity.scanCard"},
              registration.registered);
    EXPECT_EQ(11u, registration.missing.size());
    EXPECT_EQ(1, std::count(registration.missing.begin(), registration.missing.end(),
                            "org/quillmoor/wumble/NfcUtils.NFCStateChange"));
    int logged = 0;
    for (const auto& line : engine::LogBuffer::lines()) {
        logged +=
            line.find("-------> no Java native org/quillmoor/wumble/NfcUtils.NFCStateChange(I)V") !=
            std::string::npos;
    }
    EXPECT_EQ(1, logged);

    JNIEnv* env = jnitest::env();
    EXPECT_FALSE(env->ExceptionCheck());
    // the host answers no id; the app then makes one of its own
    EXPECT_EQ("", host::callStatic(host::kAndroidClass, "createUUID", "()Ljava/lang/String;").text);
    EXPECT_FALSE(createUUID().empty());
    EXPECT_FALSE(whetherSupportNFC());
    EXPECT_FALSE(env->ExceptionCheck());

    // the one bound native works
    hostcallbacks::registerAll();
    std::vector<int> cards;
    NFCDeviceListener nfc(nullptr, [&](int number) { cards.push_back(number); });
    auto activity = jni::LocalRef<jclass>(env, env->FindClass("org/quillmoor/wumble/AppActivity"));
    ASSERT_TRUE(activity);
    env->CallStaticVoidMethod(activity.get(),
                              env->GetStaticMethodID(activity.get(), "scanCard", "(I)V"), 104);
    EXPECT_FALSE(env->ExceptionCheck());
    EXPECT_EQ(std::vector<int>{104}, cards);
    jni::JniLibrary::onUnload();
}

}  // namespace
