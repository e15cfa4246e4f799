// Main thread only.
#pragma once

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "JavaVm.h"
#include "engine/core/Log.h"
#include "host/Host.h"
#include "jni/JniLibrary.h"
#include "support/LogLines.h"

namespace jnitest {

inline constexpr const char* kHostClass = "org/quillmoor/jnitest/Host";
inline constexpr const char* kFireClass = "org/quillmoor/jnitest/Fire";

// One host method call as the Java test host recorded it: its texts as code units.
struct JavaCall {
    std::string method;              // "Android.httpPost"
    std::vector<std::string> units;  // each argument's UTF-16 code units
    std::string thread;              // the Java name of the calling thread
};

// The JNI host wired to the test process's virtual machine, as the library's JNI_OnLoad does,
// over an empty Java test host.
class JniTest : public ::testing::Test {
protected:
    void SetUp() override {
        // the machine's JNI checker writes its warnings to standard output
        testing::internal::CaptureStdout();
        ASSERT_EQ(JNI_VERSION_1_6, jni::JniLibrary::onLoad(javaVm()));
        callVoid(kHostClass, "reset", "()V");
        engine::LogBuffer::clear();
    }
    void TearDown() override {
        callInt(kHostClass, "waitIdle", "()I");
        // Java's join is invisible to ThreadSanitizer; taking the log's lock after it orders
        // the Java threads' last log lines before the process's exit-time destructors.
        engine::LogBuffer::clear();
        jni::JniLibrary::onUnload();
        const std::string output = testing::internal::GetCapturedStdout();
        std::fputs(output.c_str(), stdout);
        // a pending exception used, a frame outgrowing its local references, a bad argument
        EXPECT_EQ(std::string::npos, output.find("WARNING in native method")) << output;
        EXPECT_EQ(std::string::npos, output.find("JNI local refs")) << output;
        EXPECT_EQ(std::string::npos, output.find("FATAL ERROR in native method")) << output;
    }

    static std::vector<JavaCall> javaCalls() {
        std::vector<JavaCall> calls;
        const int count = callInt(kHostClass, "count", "()I");
        for (int i = 0; i < count; ++i) {
            JavaCall call;
            call.method = ascii(callTextUnits(kHostClass, "method", "(I)Ljava/lang/String;", i));
            const int arguments = callInt(kHostClass, "argumentCount", "(I)I", i);
            for (int j = 0; j < arguments; ++j) {
                call.units.push_back(
                    callTextUnits(kHostClass, "argument", "(II)Ljava/lang/String;", i, j));
            }
            call.thread = ascii(callTextUnits(kHostClass, "thread", "(I)Ljava/lang/String;", i));
            calls.push_back(call);
        }
        return calls;
    }

    // Code units of plain ASCII ("41 62") as the text ("Ab").
    static std::string ascii(const std::string& units) {
        std::string text;
        size_t at = 0;
        while (at < units.size()) {
            size_t end = units.find(' ', at);
            if (end == std::string::npos) {
                end = units.size();
            }
            text.push_back(static_cast<char>(std::stoi(units.substr(at, end - at), nullptr, 16)));
            at = end + 1;
        }
        return text;
    }

    static void setFlag(const char* method, bool value) {
        callVoid(kHostClass, "setFlag", "(Ljava/lang/String;Z)V", asciiText(method).get(),
                 static_cast<jboolean>(value));
    }

    static bool exceptionPending() { return env()->ExceptionCheck() == JNI_TRUE; }

    static int logCount(const std::string& text) { return testsupport::logCount(text); }
};

}  // namespace jnitest
