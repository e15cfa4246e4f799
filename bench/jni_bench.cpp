// libwumble.so as a phone's activity drives it, loaded by a Java virtual machine made here:
//   jni_frame_1080p_ms        one frame (a main-loop turn and the login scene drawn into a
//                             direct Java buffer of 1920 x 1080 RGBA), median and p99
//   jni_frame_1080p_unchanged_ms  the frames of that run whose picture did not change (the
//                             drifting clouds move less than a pixel in most frames): the
//                             scene is still drawn, then found equal and not copied
//   jni_frame_1080p_paused_ms the app paused: a turn with no drawing
//   jni_touch_to_frame_ms     a touch sent from a Java UI thread until the frame that shows
//                             its effect, with the activity's frame thread at 60 Hz (960 x 640:
//                             a finger down on the phone button until the button shows grown
//                             by its press feedback), median and p99
//   jni_tap_to_panel_ms       the same button tapped (down and up) until the sign-in panel
//                             shows: the press feedback's shrink runs before the click
#include <jni.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "Percentile.h"
#include "assetgen/AssetPaths.h"

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

JNIEnv* g_env = nullptr;

void fail(const char* what) {
    if (g_env != nullptr && g_env->ExceptionCheck()) {
        g_env->ExceptionDescribe();
    }
    std::fprintf(stderr, "jni_bench: %s\n", what);
    std::exit(1);
}

jclass findClass(const char* name) {
    jclass cls = g_env->FindClass(name);
    if (cls == nullptr) {
        fail(name);
    }
    return cls;
}

jmethodID staticMethod(jclass cls, const char* name, const char* signature) {
    jmethodID id = g_env->GetStaticMethodID(cls, name, signature);
    if (id == nullptr) {
        fail(name);
    }
    return id;
}

void check(const char* what) {
    if (g_env->ExceptionCheck()) {
        fail(what);
    }
}

std::string freshFolder(const std::string& name) {
    const char* base = std::getenv("WUMBLE_BENCH_DIR");
    const fs::path folder =
        fs::path(base != nullptr ? base : fs::temp_directory_path().string()) / name;
    std::error_code error;
    fs::remove_all(folder, error);
    fs::create_directories(folder, error);
    return folder.string();
}

double ms(Clock::duration duration) {
    return std::chrono::duration<double, std::milli>(duration).count();
}

void frames1080p() {
    constexpr int kWidth = 1920;
    constexpr int kHeight = 1080;
    jclass app = findClass("org/quillmoor/wumble/WumbleApp");
    jclass readerClass = findClass("org/quillmoor/jnitest/FolderAssetReader");
    jobject reader = g_env->NewObject(
        readerClass, g_env->GetMethodID(readerClass, "<init>", "(Ljava/lang/String;)V"),
        g_env->NewStringUTF(assetgen::kAppAssetsDir));
    check("the asset reader");
    const jboolean started = g_env->CallStaticBooleanMethod(
        app, staticMethod(app, "start", "(Ljava/lang/String;Ljava/lang/Object;IIF)Z"),
        g_env->NewStringUTF(freshFolder("jni-frame-data").c_str()), reader, kWidth, kHeight, 3.0f);
    check("start");
    if (!started) {
        fail("the app did not start");
    }
    std::vector<unsigned char> pixels(static_cast<size_t>(kWidth) * kHeight * 4);
    jobject buffer = g_env->NewDirectByteBuffer(pixels.data(), static_cast<jlong>(pixels.size()));
    jmethodID frame = staticMethod(app, "frame", "(Ljava/nio/ByteBuffer;I)Z");
    auto oneFrame = [&](bool& changed) {
        const Clock::time_point start = Clock::now();
        changed = g_env->CallStaticBooleanMethod(app, frame, buffer, kWidth * 4) == JNI_TRUE;
        const Clock::time_point end = Clock::now();
        check("frame");
        return ms(end - start);
    };
    bool changed = false;
    for (int i = 0; i < 10; ++i) {
        oneFrame(changed);
    }
    std::vector<double> all;
    std::vector<double> unchanged;
    int changedCount = 0;
    for (int i = 0; i < 300; ++i) {
        const double taken = oneFrame(changed);
        all.push_back(taken);
        if (changed) {
            ++changedCount;
        } else {
            unchanged.push_back(taken);
        }
    }
    g_env->CallStaticVoidMethod(app, staticMethod(app, "pause", "()V"));
    std::vector<double> paused;
    for (int i = 0; i < 100; ++i) {
        paused.push_back(oneFrame(changed));
    }
    g_env->CallStaticVoidMethod(app, staticMethod(app, "resume", "()V"));
    g_env->CallStaticVoidMethod(app, staticMethod(app, "stop", "()V"));
    check("stop");
    std::printf("Frames timed: %zu, %d of them changed\n", all.size(), changedCount);
    std::printf("jni_frame_1080p_ms: %.3f\n", bench::median(all));
    std::printf("jni_frame_1080p_p99_ms: %.3f\n", bench::percentile(all, 0.99));
    std::printf("jni_frame_1080p_unchanged_ms: %.3f\n", bench::median(unchanged));
    std::printf("jni_frame_1080p_paused_ms: %.4f\n", bench::median(paused));
}

void touchToFrame() {
    jclass activity = findClass("org/quillmoor/jnitest/TestActivity");
    const jboolean launched = g_env->CallStaticBooleanMethod(
        activity, staticMethod(activity, "launch", "(Ljava/lang/String;Ljava/lang/String;IIF)Z"),
        g_env->NewStringUTF(freshFolder("jni-touch-data").c_str()),
        g_env->NewStringUTF(assetgen::kAppAssetsDir), 960, 640, 2.0f);
    check("launch");
    if (!launched) {
        fail("the activity did not start");
    }
    jmethodID awaitFrames = staticMethod(activity, "awaitFrames", "(IJ)I");
    jmethodID frames = staticMethod(activity, "frames", "()I");
    jmethodID touch = staticMethod(activity, "touchFromUiThread", "(IIFF)V");
    jmethodID watch = staticMethod(activity, "watch", "(IIII)V");
    jmethodID awaitChange = staticMethod(activity, "awaitWatchedChange", "(J)J");
    auto settle = [&](int count) {
        const int now = g_env->CallStaticIntMethod(activity, frames);
        g_env->CallStaticIntMethod(activity, awaitFrames, now + count, jlong{10000});
        check("frames");
    };
    auto sent = [&](jint action, float x, float y) {
        g_env->CallStaticVoidMethod(activity, touch, action, 0, x, y);
        check("touch");
    };
    auto changed = [&](const char* what) {
        const jlong nanos = g_env->CallStaticLongMethod(activity, awaitChange, jlong{5000});
        check("watching");
        if (nanos < 0) {
            fail(what);
        }
        return static_cast<double>(nanos) / 1e6;
    };
    settle(10);
    std::vector<double> down;
    std::vector<double> panel;
    for (int round = 0; round < 30; ++round) {
        // the phone button and its surroundings: the grown button covers more of them
        g_env->CallStaticVoidMethod(activity, watch, 660, 250, 120, 130);
        sent(0, 720, 315);
        down.push_back(changed("the button did not grow"));
        // the password field's place: sky on the entry panel, the field on the sign-in panel
        g_env->CallStaticVoidMethod(activity, watch, 470, 336, 20, 10);
        sent(2, 720, 315);
        panel.push_back(changed("the sign-in panel did not show"));
        settle(3);
        g_env->CallStaticVoidMethod(activity, watch, 470, 336, 20, 10);
        sent(0, 67, 67);  // the back arrow: the entry panel again
        sent(2, 67, 67);
        changed("the entry panel did not come back");
        settle(3);
    }
    g_env->CallStaticVoidMethod(activity, staticMethod(activity, "finish", "()V"));
    check("finish");
    std::printf("Touches timed: %zu\n", down.size());
    std::printf("jni_touch_to_frame_ms: %.3f\n", bench::median(down));
    std::printf("jni_touch_to_frame_p99_ms: %.3f\n", bench::percentile(down, 0.99));
    std::printf("jni_tap_to_panel_ms: %.3f\n", bench::median(panel));
}

}  // namespace

int main() {
#ifndef WUMBLE_JNI_BENCH_CLASSES
    std::printf("jni_bench: built without the JNI test classes (other Java packages)\n");
    return 0;
#else
    std::string classPath = std::string("-Djava.class.path=") + WUMBLE_JNI_BENCH_CLASSES;
    std::vector<std::string> texts = {classPath, "-Xrs", "-Xmx512m", "-XX:+UseSerialGC"};
    std::vector<JavaVMOption> options(texts.size());
    for (size_t i = 0; i < texts.size(); ++i) {
        options[i].optionString = texts[i].data();
        options[i].extraInfo = nullptr;
    }
    JavaVMInitArgs args{};
    args.version = JNI_VERSION_1_8;
    args.nOptions = static_cast<jint>(options.size());
    args.options = options.data();
    JavaVM* vm = nullptr;
    void* env = nullptr;
    if (JNI_CreateJavaVM(&vm, &env, &args) != JNI_OK) {
        fail("no Java virtual machine");
    }
    g_env = static_cast<JNIEnv*>(env);
    jclass fire = findClass("org/quillmoor/jnitest/Fire");
    g_env->CallStaticVoidMethod(fire, staticMethod(fire, "load", "(Ljava/lang/String;)V"),
                                g_env->NewStringUTF(WUMBLE_LIBRARY_PATH));
    check("loading the library");
    frames1080p();
    touchToFrame();
    // the machine is left to the process's end, as an app's is
    std::fflush(stdout);
    std::_Exit(0);
#endif
}
