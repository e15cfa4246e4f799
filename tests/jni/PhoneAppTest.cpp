#include <gtest/gtest.h>

#include <cairo.h>

#include <unistd.h>
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "JavaVm.h"
#include "assetgen/AssetPaths.h"
#include "service/LocalService.h"
#include "support/Sanitizers.h"

// Built without the desktop program (the concurrency build), the tests are skipped anyway.
#ifndef WUMBLE_PROGRAM_PATH
#define WUMBLE_PROGRAM_PATH ""
#define WUMBLE_DESKTOP_SNAPSHOTS_SCRIPT ""
#endif

namespace {

namespace fs = std::filesystem;

using testsupport::kThreadSanitizer;

constexpr const char* kActivity = "org/quillmoor/jnitest/TestActivity";
constexpr int kWidth = 960;
constexpr int kHeight = 640;

// An RGBA picture, rows packed.
struct Picture {
    int width = 0;
    int height = 0;
    std::vector<std::uint8_t> rgba;
};

// How far two pictures of one size are apart.
struct Difference {
    long pixels = 0;  // pixels with any channel off by more than the tolerance
    int largest = 0;  // the largest difference of one channel
};

Difference compare(const Picture& a, const Picture& b, int tolerance) {
    Difference difference;
    if (a.width != b.width || a.height != b.height || a.rgba.size() != b.rgba.size()) {
        difference.pixels = -1;
        return difference;
    }
    for (size_t i = 0; i < a.rgba.size(); i += 4) {
        bool off = false;
        for (size_t c = 0; c < 4; ++c) {
            const int delta = std::abs(int(a.rgba[i + c]) - int(b.rgba[i + c]));
            difference.largest = std::max(difference.largest, delta);
            off = off || delta > tolerance;
        }
        difference.pixels += off;
    }
    return difference;
}

// Rows [from, to) of a picture.
Picture rowsOf(const Picture& picture, int from, int to) {
    Picture part;
    part.width = picture.width;
    part.height = to - from;
    const size_t row = static_cast<size_t>(picture.width) * 4;
    part.rgba.assign(picture.rgba.begin() + static_cast<std::ptrdiff_t>(row * from),
                     picture.rgba.begin() + static_cast<std::ptrdiff_t>(row * to));
    return part;
}

// A PNG as RGBA (premultiplied, as the frame buffer holds it).
Picture readPng(const std::string& path) {
    Picture picture;
    cairo_surface_t* surface = cairo_image_surface_create_from_png(path.c_str());
    if (cairo_surface_status(surface) == CAIRO_STATUS_SUCCESS) {
        picture.width = cairo_image_surface_get_width(surface);
        picture.height = cairo_image_surface_get_height(surface);
        const int stride = cairo_image_surface_get_stride(surface);
        const unsigned char* data = cairo_image_surface_get_data(surface);
        picture.rgba.resize(static_cast<size_t>(picture.width) * picture.height * 4);
        for (int y = 0; y < picture.height; ++y) {
            const auto* row = reinterpret_cast<const std::uint32_t*>(data + y * stride);
            for (int x = 0; x < picture.width; ++x) {
                std::uint8_t* out = &picture.rgba[(static_cast<size_t>(y) * picture.width + x) * 4];
                out[0] = static_cast<std::uint8_t>(row[x] >> 16);
                out[1] = static_cast<std::uint8_t>(row[x] >> 8);
                out[2] = static_cast<std::uint8_t>(row[x]);
                out[3] = static_cast<std::uint8_t>(row[x] >> 24);
            }
        }
    }
    cairo_surface_destroy(surface);
    return picture;
}

// Writes the RGBA picture as a PNG, to look at.
void writePng(const Picture& picture, const std::string& path) {
    cairo_surface_t* surface =
        cairo_image_surface_create(CAIRO_FORMAT_ARGB32, picture.width, picture.height);
    const int stride = cairo_image_surface_get_stride(surface);
    unsigned char* data = cairo_image_surface_get_data(surface);
    for (int y = 0; y < picture.height; ++y) {
        auto* row = reinterpret_cast<std::uint32_t*>(data + y * stride);
        for (int x = 0; x < picture.width; ++x) {
            const std::uint8_t* in =
                &picture.rgba[(static_cast<size_t>(y) * picture.width + x) * 4];
            row[x] = (std::uint32_t(in[3]) << 24) | (std::uint32_t(in[0]) << 16) |
                     (std::uint32_t(in[1]) << 8) | in[2];
        }
    }
    cairo_surface_mark_dirty(surface);
    cairo_surface_write_to_png(surface, path.c_str());
    cairo_surface_destroy(surface);
}

// Where the test leaves the frames it checked, to look at: phone-snapshots/ in the working
// folder.
std::string snapshotPath(const std::string& name) {
    std::error_code error;
    fs::create_directories("phone-snapshots", error);
    return (fs::path("phone-snapshots") / name).string();
}

// The folder of this test's own files, fresh.
fs::path testFolder(const std::string& name) {
    const fs::path folder =
        fs::temp_directory_path() / ("wumble-phone-" + std::to_string(getpid())) / name;
    std::error_code error;
    fs::remove_all(folder, error);
    fs::create_directories(folder, error);
    return folder;
}

// The desktop program's pictures of the login scene's entry and sign-in panels at the frame
// size, from a fresh data folder (nobody signed in), and of the card game's home once the
// sample account signed in; its script is desktop-snapshots.txt.
fs::path desktopSnapshots(const fs::path& folder) {
    const fs::path shots = folder / "desktop";
    const std::string command =
        "XDG_CONFIG_HOME='" + (folder / "desktop-config").string() +
        "' '" WUMBLE_PROGRAM_PATH "' --headless --quiet --fresh --password sample --data '" +
        (folder / "desktop-data").string() +
        "' --script '" WUMBLE_DESKTOP_SNAPSHOTS_SCRIPT "' --snapshots '" + shots.string() +
        "' --frame " + std::to_string(kWidth) + "x" + std::to_string(kHeight) +
        " --audio-sink fakesink > '" + (folder / "desktop.log").string() + "' 2>&1";
    const int status = std::system(command.c_str());
    EXPECT_EQ(0, status) << command;
    return shots;
}

// The app in libwumble.so, loaded by Java itself and driven by the Java test activity.
class PhoneApp : public ::testing::Test {
protected:
    void SetUp() override {
        if (kThreadSanitizer) {
            GTEST_SKIP() << "the library is loaded by Java, whose threads the sanitizer cannot see";
        }
        if (std::string(WUMBLE_PROGRAM_PATH).empty()) {
            GTEST_SKIP() << "built without the desktop program, whose pictures the frames match";
        }
        testing::internal::CaptureStdout();
        m_capturing = true;
        jnitest::javaVm();
        jnitest::callVoid("org/quillmoor/jnitest/Fire", "load", "(Ljava/lang/String;)V",
                          jnitest::asciiText(WUMBLE_LIBRARY_PATH).get());
        jnitest::callVoid("org/quillmoor/jnitest/Host", "reset", "()V");
        m_folder = testFolder(::testing::UnitTest::GetInstance()->current_test_info()->name());
    }

    void TearDown() override {
        if (!m_capturing) {
            return;
        }
        jnitest::callVoid(kActivity, "finish", "()V");
        if (!HasFailure()) {
            std::error_code error;
            fs::remove_all(m_folder, error);
        }
        const std::string output = testing::internal::GetCapturedStdout();
        std::fputs(output.c_str(), stdout);
        EXPECT_EQ(std::string::npos, output.find("WARNING in native method")) << output;
        EXPECT_EQ(std::string::npos, output.find("JNI local refs")) << output;
        EXPECT_EQ(std::string::npos, output.find("FATAL ERROR in native method")) << output;
        EXPECT_EQ(std::string::npos, output.find("handler modified")) << output;
    }

    bool launch(const std::string& data) {
        return jnitest::callBoolean(
            kActivity, "launch", "(Ljava/lang/String;Ljava/lang/String;IIF)Z",
            jnitest::asciiText(data).get(), jnitest::asciiText(assetgen::kAppAssetsDir).get(),
            kWidth, kHeight, 2.0f);
    }

    static int awaitFrames(int count) {
        return jnitest::callInt(kActivity, "awaitFrames", "(IJ)I", count, jlong{60000});
    }

    // A frame the activity kept ("firstFrame", "lastChangedFrame") as a picture.
    static Picture frame(const char* which) {
        JNIEnv* env = jnitest::env();
        auto cls = jnitest::testClass(kActivity);
        jmethodID method = env->GetStaticMethodID(cls.get(), which, "()[B");
        jni::LocalRef<jbyteArray> bytes(
            env, static_cast<jbyteArray>(env->CallStaticObjectMethod(cls.get(), method)));
        Picture picture;
        if (env->ExceptionCheck() || !bytes) {
            env->ExceptionClear();
            ADD_FAILURE() << "no frame " << which;
            return picture;
        }
        picture.rgba.resize(static_cast<size_t>(env->GetArrayLength(bytes.get())));
        picture.width = std::string(which) == "lastChangedFrame"
                            ? jnitest::callInt(kActivity, "lastChangedWidth", "()I")
                            : kWidth;
        picture.height = static_cast<int>(picture.rgba.size() / 4 / std::max(1, picture.width));
        env->GetByteArrayRegion(bytes.get(), 0, static_cast<jsize>(picture.rgba.size()),
                                reinterpret_cast<jbyte*>(picture.rgba.data()));
        return picture;
    }

    // The names the asset reader was asked for, one a line, with a line break before and after.
    static std::string askedAssets() {
        JNIEnv* env = jnitest::env();
        auto cls = jnitest::testClass(kActivity);
        jmethodID method = env->GetStaticMethodID(cls.get(), "askedAssets", "()Ljava/lang/String;");
        jni::LocalRef<jstring> text(
            env, static_cast<jstring>(env->CallStaticObjectMethod(cls.get(), method)));
        if (env->ExceptionCheck() || !text) {
            env->ExceptionClear();
            return "";
        }
        const char* chars = env->GetStringUTFChars(text.get(), nullptr);
        std::string out = "\n" + std::string(chars) + "\n";
        env->ReleaseStringUTFChars(text.get(), chars);
        return out;
    }

    static void touch(int action, float x, float y) {
        jnitest::callVoid(kActivity, "touchFromUiThread", "(IIFF)V", action, 0, x, y);
    }

    static void tap(float x, float y) {
        touch(0, x, y);
        touch(2, x, y);
    }

    static void type(const std::string& text) {
        jnitest::callVoid(kActivity, "typeFromUiThread", "(Ljava/lang/String;)V",
                          jnitest::asciiText(text).get());
    }

    // A Java string of plain ASCII as text.
    static std::string ascii(jstring text) {
        JNIEnv* env = jnitest::env();
        if (text == nullptr) {
            return "";
        }
        const char* chars = env->GetStringUTFChars(text, nullptr);
        std::string out = chars;
        env->ReleaseStringUTFChars(text, chars);
        return out;
    }

    // The host methods Java recorded so far, each as "Class.method argument ...".
    static std::vector<std::string> hostCalls() {
        JNIEnv* env = jnitest::env();
        auto host = jnitest::testClass("org/quillmoor/jnitest/Host");
        jmethodID describe =
            env->GetStaticMethodID(host.get(), "describeCalls", "()Ljava/lang/String;");
        jni::LocalRef<jstring> text(
            env, static_cast<jstring>(env->CallStaticObjectMethod(host.get(), describe)));
        if (env->ExceptionCheck()) {
            env->ExceptionClear();
            ADD_FAILURE() << "the test host threw";
            return {};
        }
        std::vector<std::string> calls;
        const std::string all = ascii(text.get());
        size_t at = 0;
        while (at < all.size()) {
            const size_t end = all.find('\n', at);
            calls.push_back(all.substr(at, end - at));
            at = end == std::string::npos ? all.size() : end + 1;
        }
        return calls;
    }

    static int countCalls(const std::string& prefix) {
        int found = 0;
        for (const std::string& call : hostCalls()) {
            found += call.rfind(prefix, 0) == 0;
        }
        return found;
    }

    // Runs frames until `done` holds (checked every few frames) or a minute of frames passed.
    template <typename Done>
    static bool framesUntil(Done done) {
        for (int round = 0; round < 600; ++round) {
            awaitFrames(jnitest::callInt(kActivity, "frames", "()I") + 6);
            if (done()) {
                return true;
            }
        }
        return false;
    }

    static void fire(const char* callback, int number) {
        EXPECT_FALSE(jnitest::callBoolean("org/quillmoor/jnitest/Fire", "onNewThread",
                                          "(Ljava/lang/String;I)Z",
                                          jnitest::asciiText(callback).get(), number));
    }

    static service::LocalService::Options localServiceOptions() {
        service::LocalService::Options options;
        options.filesDir = assetgen::kServiceFilesDir;
        return options;
    }

    static bool startService(service::LocalService& local) { return local.start(); }

    // Launches the app against the local service and signs in through the phone panel.
    void signIn(service::LocalService& local) {
        jnitest::callVoid("org/quillmoor/jnitest/Host", "forward",
                          "(Ljava/lang/String;Ljava/lang/String;)V",
                          jnitest::asciiText("https://service.wumble.invalid").get(),
                          jnitest::asciiText(local.baseUrl()).get());
        jnitest::callVoid("org/quillmoor/jnitest/Host", "setFlag", "(Ljava/lang/String;Z)V",
                          jnitest::asciiText("Android.whetherSupportNFC").get(), jboolean{true});
        ASSERT_TRUE(launch((m_folder / "data").string()));
        fire("netStateChange", 1);
        fire("phoneStateChange", 0);
        ASSERT_GE(awaitFrames(2), 2);

        tap(720, 315);  // the phone button
        awaitFrames(jnitest::callInt(kActivity, "frames", "()I") + 10);
        tap(480, 288);  // the phone field
        type("13800138000");
        tap(480, 341);  // the password field
        type(local.samplePassword());
        tap(480, 473);  // 登陆
    }

    // The same, until the card game's home shows.
    void signInToHome(service::LocalService& local, const Picture& home, const Picture& update) {
        ASSERT_NO_FATAL_FAILURE(signIn(local));
        const long limit = kWidth * kHeight / 20;
        long offHome = -1;
        const bool reached = framesUntil([&] {
            const Picture shown = frame("lastChangedFrame");
            offHome = compare(shown, home, 8).pixels;
            return offHome >= 0 && offHome < limit;
        });
        const Picture shown = frame("lastChangedFrame");
        writePng(shown, snapshotPath("phone-home.png"));
        ASSERT_TRUE(reached) << offHome << " pixels off the home; "
                             << compare(shown, update, 8).pixels << " off the update scene";
    }

    fs::path m_folder;
    bool m_capturing = false;
};

// The first frame the library draws is the login scene as the desktop program draws it; every
// asset came through the asset reader. The program pictures its entry panel a few frames after
// its start, when the clouds have drifted by a pixel or two: below the clouds (the buttons,
// their names and the hills) the two are the same to the byte, and above them only the
// clouds' edges may differ.
TEST_F(PhoneApp, TheFirstFrameIsTheDesktopProgramsLoginScene) {
    const fs::path shots = desktopSnapshots(m_folder);
    const Picture desktop = readPng((shots / "LoginScene-entry.png").string());
    ASSERT_EQ(kWidth, desktop.width);

    ASSERT_TRUE(launch((m_folder / "data").string()));
    ASSERT_GE(awaitFrames(3), 3);
    const Picture first = frame("firstFrame");
    ASSERT_EQ(desktop.rgba.size(), first.rgba.size());
    writePng(first, snapshotPath("phone-first-frame.png"));
    const int cloudsEnd = kHeight * 3 / 8;
    const Difference below =
        compare(rowsOf(first, cloudsEnd, kHeight), rowsOf(desktop, cloudsEnd, kHeight), 0);
    const Difference above = compare(rowsOf(first, 0, cloudsEnd), rowsOf(desktop, 0, cloudsEnd), 0);
    std::printf("first frame: %ld pixels differ below the clouds, %ld among them\n", below.pixels,
                above.pixels);
    EXPECT_EQ(0, below.pixels);
    EXPECT_LT(above.pixels, kWidth * cloudsEnd / 100);

    const std::string asked = askedAssets();
    for (const char* name : {"Login.plist", "Login.png", "fonts/HuaKangFangYuanTIW7-GB_0.ttf"}) {
        EXPECT_NE(std::string::npos, asked.find(std::string("\n") + name + "\n")) << asked;
    }
}

// A touch from the UI thread on the phone entry button opens the sign-in panel on a later
// frame: that frame is the desktop program's sign-in panel but for what its fields hold and
// where the clouds drifted.
TEST_F(PhoneApp, ATouchOnThePhoneButtonOpensTheSignInPanel) {
    const fs::path shots = desktopSnapshots(m_folder);
    const Picture entry = readPng((shots / "LoginScene-entry.png").string());
    const Picture signIn = readPng((shots / "LoginScene-signin.png").string());
    ASSERT_EQ(kWidth, signIn.width);

    ASSERT_TRUE(launch((m_folder / "data").string()));
    ASSERT_GE(awaitFrames(2), 2);
    // the phone button's centre in the entry panel's picture
    touch(0, 720, 315);
    touch(2, 720, 315);
    const int touchedAt = jnitest::callInt(kActivity, "frames", "()I");
    ASSERT_GE(awaitFrames(touchedAt + 30), touchedAt + 30);
    const Picture after = frame("lastChangedFrame");
    writePng(after, snapshotPath("phone-after-touch.png"));
    const Difference fromSignIn = compare(after, signIn, 8);
    const Difference fromEntry = compare(after, entry, 8);
    std::printf("after the touch: %ld pixels off the sign-in panel, %ld off the entry panel\n",
                fromSignIn.pixels, fromEntry.pixels);
    EXPECT_LT(fromSignIn.pixels * 4, fromEntry.pixels);
}

// Paused, frames change nothing (the clouds stop); resumed, they drift on.
TEST_F(PhoneApp, PauseStopsTheAnimationAndResumeGoesOn) {
    ASSERT_TRUE(launch((m_folder / "data").string()));
    ASSERT_GE(awaitFrames(30), 30);
    // the clouds drift (by less than a pixel in some frames)
    EXPECT_GE(jnitest::callInt(kActivity, "changedFrames", "()I"), 5);

    jnitest::callVoid(kActivity, "pause", "()V");
    const int pausedAt = jnitest::callInt(kActivity, "frames", "()I");
    const int changedWhenPaused = jnitest::callInt(kActivity, "changedFrames", "()I");
    ASSERT_GE(awaitFrames(pausedAt + 30), pausedAt + 30);
    EXPECT_EQ(changedWhenPaused, jnitest::callInt(kActivity, "changedFrames", "()I"));

    jnitest::callVoid(kActivity, "resume", "()V");
    const int resumedAt = jnitest::callInt(kActivity, "frames", "()I");
    ASSERT_GE(awaitFrames(resumedAt + 30), resumedAt + 30);
    EXPECT_GE(jnitest::callInt(kActivity, "changedFrames", "()I"), changedWhenPaused + 5);
}

// After stop a frame draws nothing and touches nothing; the app then starts again in the same
// process, on a new frame thread, and shows its login scene.
TEST_F(PhoneApp, AfterStopNothingRunsAndTheAppStartsAgain) {
    const fs::path shots = desktopSnapshots(m_folder);
    const Picture entry = readPng((shots / "LoginScene-entry.png").string());
    ASSERT_TRUE(launch((m_folder / "data").string()));
    ASSERT_GE(awaitFrames(5), 5);
    jnitest::callVoid(kActivity, "finish", "()V");
    touch(0, 720, 315);
    EXPECT_TRUE(jnitest::callBoolean(kActivity, "frameChangesNothing", "(II)Z", kWidth, kHeight));

    ASSERT_TRUE(launch((m_folder / "data").string()));
    ASSERT_GE(awaitFrames(5), 5);
    const Picture again = frame("firstFrame");
    writePng(again, snapshotPath("phone-started-again.png"));
    // the same entry panel; only the clouds stand elsewhere (their drift goes on from the
    // first run)
    const Difference difference = compare(again, entry, 8);
    std::printf("started again: %ld pixels off the entry panel\n", difference.pixels);
    EXPECT_GE(difference.pixels, 0);
    EXPECT_LT(difference.pixels, kWidth * kHeight / 50);
    // the touch sent while stopped was dropped: the entry panel still shows
    const Picture later = frame("lastChangedFrame");
    EXPECT_LT(compare(later, entry, 8).pixels, kWidth * kHeight / 50);
}

// Signed in through the phone panel against the local web service, the app updates its
// catalogue and reaches the card game's home; a card laid on the phone plays its audio, which
// pauses and resumes with the app.
TEST_F(PhoneApp, SigningInReachesTheHomeAndACardPlaysItsAudio) {
    const fs::path shots = desktopSnapshots(m_folder);
    const Picture home = readPng((shots / "WumbleMainScene.png").string());
    // the desktop program passes its update scene by too fast to picture: told if it shows
    const Picture update = readPng((shots / "WumbleUpdateScene.png").string());
    ASSERT_EQ(kWidth, home.width);

    service::LocalService local(localServiceOptions());
    ASSERT_TRUE(startService(local));
    ASSERT_NO_FATAL_FAILURE(signInToHome(local, home, update));
    EXPECT_GT(countCalls("Android.httpPost"), 1);

    fire("scanCard", 104);
    ASSERT_TRUE(framesUntil([] { return countCalls("AppActivity.playAudio") > 0; }));
    std::string played;
    for (const std::string& call : hostCalls()) {
        if (call.rfind("AppActivity.playAudio", 0) == 0) {
            played = call;
        }
    }
    std::printf("card 104: %s\n", played.c_str());
    // "AppActivity.playAudio <id> <the downloaded file> 0 <volume>"
    EXPECT_NE(std::string::npos, played.find(" " + (m_folder / "data").string() + "/")) << played;
    EXPECT_NE(std::string::npos, played.find(".mp3 0 ")) << played;

    jnitest::callVoid(kActivity, "pause", "()V");
    EXPECT_GE(countCalls("AppActivity.pauseAudio"), 1);
    jnitest::callVoid(kActivity, "resume", "()V");
    EXPECT_GE(countCalls("AppActivity.resumeAudio"), 1);
    local.stop();
}

// A card laid on the phone while the app is stopped hands its scan to the main thread; the next
// start drops it: the app plays only what is scanned after it started again.
TEST_F(PhoneApp, AScanWhileStoppedPlaysNothingWhenTheAppStartsAgain) {
    service::LocalService local(localServiceOptions());
    ASSERT_TRUE(startService(local));
    ASSERT_NO_FATAL_FAILURE(signIn(local));
    // the card game's home asks for NFC when it registers the scan listeners
    ASSERT_TRUE(framesUntil([] { return countCalls("Android.whetherSupportNFC") > 0; }));
    fire("scanCard", 104);
    ASSERT_TRUE(framesUntil([] { return countCalls("AppActivity.playAudio") > 0; }));
    const int played = countCalls("AppActivity.playAudio");

    jnitest::callVoid(kActivity, "finish", "()V");
    fire("scanCard", 104);  // its audio is on the phone now: a scan run would play it at once
    ASSERT_TRUE(launch((m_folder / "data").string()));
    ASSERT_GE(awaitFrames(10), 10);
    EXPECT_EQ(played, countCalls("AppActivity.playAudio"));

    // the scan listeners stay for the process: a card laid now plays, once
    fire("scanCard", 104);
    ASSERT_TRUE(framesUntil([&] { return countCalls("AppActivity.playAudio") > played; }));
    awaitFrames(jnitest::callInt(kActivity, "frames", "()I") + 10);
    EXPECT_EQ(played + 1, countCalls("AppActivity.playAudio"));
    local.stop();
}

// A card's page opened from the card list: the back key leaves the module and the card list
// shows again.
TEST_F(PhoneApp, TheBackKeyOnAModuleReturnsToTheCardList) {
    const fs::path shots = desktopSnapshots(m_folder);
    const Picture home = readPng((shots / "WumbleMainScene.png").string());
    // the desktop program passes its update scene by too fast to picture: told if it shows
    const Picture update = readPng((shots / "WumbleUpdateScene.png").string());
    service::LocalService local(localServiceOptions());
    ASSERT_TRUE(startService(local));
    ASSERT_NO_FATAL_FAILURE(signInToHome(local, home, update));

    tap(155, 228);  // the animal group
    awaitFrames(jnitest::callInt(kActivity, "frames", "()I") + 90);
    const Picture list = frame("lastChangedFrame");
    writePng(list, snapshotPath("phone-card-list.png"));

    tap(136, 270);  // the first card
    awaitFrames(jnitest::callInt(kActivity, "frames", "()I") + 60);
    const Picture module = frame("lastChangedFrame");
    writePng(module, snapshotPath("phone-module.png"));
    const long moduleOffList = compare(module, list, 8).pixels;

    jnitest::callVoid(kActivity, "backFromUiThread", "()V");
    awaitFrames(jnitest::callInt(kActivity, "frames", "()I") + 60);
    const Picture back = frame("lastChangedFrame");
    writePng(back, snapshotPath("phone-back-to-list.png"));
    std::printf("module %dx%d; back: %ld pixels off the list\n", module.width, module.height,
                compare(back, list, 8).pixels);
    // the module turned the phone to portrait, and leaving it turned it back
    EXPECT_EQ(kHeight, module.width);
    EXPECT_EQ(-1, moduleOffList);
    EXPECT_EQ(1, countCalls("AppActivity.ChangePort"));
    EXPECT_EQ(1, countCalls("AppActivity.ChangeLand"));
    ASSERT_EQ(kWidth, back.width);
    // the card list again (its covers may have come in meanwhile)
    EXPECT_LT(compare(back, list, 8).pixels, kWidth * kHeight / 4);
    local.stop();
}

}  // namespace
