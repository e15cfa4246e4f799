// Main thread only.
#pragma once

#include <string>

#include "FuzzHarness.h"

// The scan flow as a phone runs it, on the fuzz harness: its listeners registered, the
// network usable, the phone idle, and two cards in the store, one of the first group
// (answered with a resource answer) and one of another group (a card answer).
class ScanFlowSetup {
public:
    static constexpr const char* kBase = FuzzHarness::kServiceBase;
    static constexpr int kFirstGroupCard = 7;
    static constexpr int kOtherGroupCard = 41;

    // Once per process.
    static void setUp();
    // Before each input: the flow's state and the card audio, file, freshness and cache
    // rows are forgotten; the cards stay. Installs a fresh test host, which serves the
    // audio files "<base>/files/audio/{a,b,s,d,p}.mp3".
    static void beginInput();
    // After each input: every audio stopped and the audio engine's last tick run.
    static void endInput();

    ScanFlowSetup() = delete;
};
