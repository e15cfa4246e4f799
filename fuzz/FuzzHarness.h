// Main thread only.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

namespace host {
class TestHost;
}

// What every fuzz target shares: the engine made on the thread that feeds the inputs, a
// private data folder, the test host, and a way to let every thread finish one input's
// work before the next input starts.
class FuzzHarness {
public:
    // The service the app's requests go to: the test host answers them.
    static constexpr const char* kServiceBase = "http://service.test:8080";

    // Once per process; later calls do nothing. The data folder goes at exit.
    static void setUp();
    // setUp(), then the app's store opened with every table, its requests sent to
    // kServiceBase at a fixed time, and no routes up to the scenes.
    static void setUpApp();

    // Starts one input: the kept log lines go, and a new test host is installed in place
    // of the last one (a host keeps every call it was asked, so each input gets its own).
    static host::TestHost& beginInput();
    // The host installed last.
    static host::TestHost& testHost();

    // Runs the host thread, the workers and the main-thread queue until none owes
    // anything. Work that keeps handing itself more aborts: a hang the fuzzer reports.
    static void settle();

    // The private data folder, ending in "/".
    static const std::string& dataDir();

    static std::string text(const std::uint8_t* data, std::size_t size) {
        return std::string(reinterpret_cast<const char*>(data), size);
    }

    FuzzHarness() = delete;
};

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size);
