// One thread at a time in a process: the synthesizer library keeps its state in globals.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace assetgen {

// Speaks texts with the espeak-ng library's voices (Mandarin for "zh", English for "en")
// into 16-bit mono PCM at its own sample rate.
class SpeechSynth {
public:
    // Null, with `error` set, when the library or its voices cannot be loaded.
    static std::unique_ptr<SpeechSynth> open(std::string* error);
    ~SpeechSynth();

    SpeechSynth(const SpeechSynth&) = delete;
    SpeechSynth& operator=(const SpeechSynth&) = delete;

    int sampleRate() const { return m_sampleRate; }

    // the silence the generated files put before and after the speech: 50 ms at 22050 Hz
    static constexpr int kPaddingSamples = 1102;

    // The samples of `text` said in `language`, without the silence around it; empty with
    // `error` set when it cannot be said.
    std::vector<std::int16_t> say(const std::string& text, const std::string& language,
                                  std::string* error);

private:
    explicit SpeechSynth(int sampleRate) : m_sampleRate(sampleRate) {}
    int m_sampleRate;
    std::string m_voice;
};

}  // namespace assetgen
