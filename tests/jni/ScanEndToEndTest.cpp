#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "JniFixture.h"
#include "app/Helpers.h"
#include "assetgen/AssetPaths.h"
#include "bridge/HostCallbacks.h"
#include "bridge/PlayManager.h"
#include "cardgame/WumbleMainScene.h"
#include "engine/audio/AudioEngine.h"
#include "engine/audio/HeadlessAudioBackend.h"
#include "engine/core/Director.h"
#include "engine/core/FileUtils.h"
#include "net/Http.h"
#include "net/WorkerThreads.h"
#include "store/DataBase.h"
#include "store/DataTableCard.h"
#include "store/DataTableCardAudio.h"
#include "store/DataTableFile.h"
#include "store/DataTableKeyValue.h"
#include "store/DataTableWebServiceDataCache.h"
#include "support/FakeAppRoutes.h"
#include "support/FreshTables.h"
#include "support/WavFile.h"

namespace {

using namespace std::string_literals;
using jnitest::JniTest;
using jnitest::unitsOf;

constexpr const char* kBase = "http://service.test:8080";
constexpr double kStart = 1'700'000'000.25;

// The scan flow with the JNI host over the Java test host: every report comes from a Java
// thread, every request and download goes to Java, every answer comes back from Java.
class ScanEndToEnd : public JniTest {
protected:
    void SetUp() override {
        JniTest::SetUp();
        setFlag("Android.whetherSupportNFC", true);
        hostcallbacks::registerAll();
        Http::registerHostCallbacks();
        Http::setServiceBaseUrl(kBase);
        Http::token.set("");
        ASSERT_TRUE(testsupport::freshTables(testsupport::ScanTables{}));

        m_backend = std::make_shared<engine::HeadlessAudioBackend>(30);
        engine::AudioEngine::setBackend(m_backend);
        auto* files = engine::FileUtils::getInstance();
        m_searchPaths = files->getSearchPaths();
        files->setSearchPaths({assetgen::kAppAssetsDir, writeFilePath()});

        WumbleMainScene::resetScanState();
        WumbleMainScene::setClock([] { return kStart; });
        WumbleMainScene::setRandomSource(nullptr);
        WumbleMainScene::registerScanListeners();

        fire("netStateChange", 1);    // connected
        fire("phoneStateChange", 0);  // idle
        settle();
        jnitest::callVoid(jnitest::kHostClass, "reset", "()V");
        setFlag("Android.whetherSupportNFC", true);
    }

    void TearDown() override {
        settle();
        engine::AudioEngine::stopAll();
        PlayManager::StopAll();
        engine::Director::getInstance()->runFrames(2);
        engine::AudioEngine::setBackend(nullptr);
        engine::FileUtils::getInstance()->setSearchPaths(m_searchPaths);
        WumbleMainScene::setClock(nullptr);
        JniTest::TearDown();
    }

    // One native call from a new Java thread, waited for.
    static void fire(const char* callback, int number) {
        EXPECT_FALSE(jnitest::callBoolean(jnitest::kFireClass, "onNewThread",
                                          "(Ljava/lang/String;I)Z",
                                          jnitest::asciiText(callback).get(), number));
    }

    // Runs Java's deliveries, the workers and the main thread until none owes the flow anything.
    static void settle() {
        for (int round = 0; round < 500; ++round) {
            int delivered = jnitest::callInt(jnitest::kHostClass, "waitIdle", "()I");
            net::WorkerThreads::waitUntilIdle();
            engine::Director::getInstance()->mainLoop();
            // what the main thread handed to Java just now counts as well
            delivered += jnitest::callInt(jnitest::kHostClass, "waitIdle", "()I");
            if (delivered == 0 && WumbleMainScene::pendingEntries() == 0 &&
                net::WorkerThreads::running() == 0) {
                return;
            }
        }
        FAIL() << "the scan flow kept handing itself work";
    }

    static void answer(const std::string& url, const std::string& body,
                       const std::u16string& answerText) {
        jnitest::callVoid(jnitest::kHostClass, "answer",
                          "(Ljava/lang/String;Ljava/lang/String;Ljava/lang/String;)V",
                          jnitest::asciiText(url).get(), jnitest::asciiText(body).get(),
                          jnitest::javaText(unitsOf(answerText)).get());
    }

    static void serve(const std::string& url, const std::string& bytes) {
        JNIEnv* env = jnitest::env();
        jni::LocalRef<jbyteArray> array(env, env->NewByteArray(static_cast<jsize>(bytes.size())));
        env->SetByteArrayRegion(array.get(), 0, static_cast<jsize>(bytes.size()),
                                reinterpret_cast<const jbyte*>(bytes.data()));
        jnitest::callVoid(jnitest::kHostClass, "serve", "(Ljava/lang/String;[B)V",
                          jnitest::asciiText(url).get(), array.get());
    }

    // The calls to Java's transport, without the ids asked for on the way.
    static std::vector<jnitest::JavaCall> transportCalls() {
        std::vector<jnitest::JavaCall> calls;
        for (auto& call : javaCalls()) {
            if (call.method == "Android.createUUID") {
                EXPECT_EQ("wumble-native", call.thread);
            } else {
                calls.push_back(call);
            }
        }
        return calls;
    }

    // no web module is open to be stopped
    testsupport::FakeAppRoutes m_routes;
    std::shared_ptr<engine::HeadlessAudioBackend> m_backend;
    std::vector<std::string> m_searchPaths;
};

// NFC report from Java → the card's audio list asked of Java's httpPost → the answer from a
// Java thread → the file downloaded by Java's httpDownload → the audio starts.
TEST_F(ScanEndToEnd, ACardLaidOnThePhonePlaysItsAudioThroughJava) {
    ASSERT_TRUE(DataTableCard::instance()->insert(DataCardInfo("ABC-02", "ABC", 102, "", "")));
    const std::string fileUrl = std::string(kBase) + "/files/audio/abc02-1.mp3";
    // the answer's message carries CJK, an emoji and an escaped NUL: JSON from Java, intact
    answer(std::string(kBase) + "/api/card/app/get.do", "RFID=102",
           u"{\"success\":true,\"code\":0,\"msg\":\"卡片\U0001F431\\u0000\",\"data\":{"
           u"\"cardId\":\"ABC-02\",\"audios\":[{\"attUrl\":\"/files/audio/abc02-1.mp3\","
           u"\"md5\":\"md5-abc02\"}]}}");
    serve(fileUrl, testsupport::wavBytes(2.0));

    fire("scanCard", 102);
    settle();

    const auto calls = transportCalls();
    ASSERT_EQ(2u, calls.size());
    EXPECT_EQ("Android.httpPost", calls[0].method);
    ASSERT_EQ(4u, calls[0].units.size());
    EXPECT_EQ(unitsOf(u"http://service.test:8080/api/card/app/get.do"), calls[0].units[0]);
    EXPECT_EQ(unitsOf(u"RFID=102"), calls[0].units[1]);
    EXPECT_EQ("Android.httpDownload", calls[1].method);
    ASSERT_EQ(3u, calls[1].units.size());
    EXPECT_EQ(unitsOf(u"http://service.test:8080/files/audio/abc02-1.mp3"), calls[1].units[1]);

    const auto stored = DataTableCardAudio::instance()->list("ABC-02");
    ASSERT_EQ(1u, stored.size());
    EXPECT_EQ(fileUrl, stored[0].fileUrl);
    const DataFileInfo file = DataTableFile::instance()->findBySourceUrl(fileUrl);
    ASSERT_FALSE(file.fileId.empty());

    const auto started = m_backend->started();
    ASSERT_EQ(1u, started.size());
    EXPECT_EQ(fullFilePath(file.fileName), started[0].path);
    EXPECT_DOUBLE_EQ(2.0, started[0].length);  // the file Java wrote, read from its header

    // laid again: it plays from the device, and Java is asked nothing more
    fire("scanCard", 102);
    settle();
    EXPECT_EQ(2u, transportCalls().size());
    EXPECT_EQ(2u, m_backend->started().size());
}

// A card laid during a call plays nothing and asks Java nothing.
TEST_F(ScanEndToEnd, ACardLaidDuringACallIsIgnored) {
    ASSERT_TRUE(DataTableCard::instance()->insert(DataCardInfo("ABC-02", "ABC", 102, "", "")));
    fire("phoneStateChange", 2);
    fire("scanCard", 102);
    settle();
    EXPECT_TRUE(transportCalls().empty());
    EXPECT_TRUE(m_backend->started().empty());
}

}  // namespace
