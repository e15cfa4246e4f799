// Any thread.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace assetgen {

// One sound: a tone gliding from one pitch to another.
struct Note {
    double startHz;
    double endHz;
    double seconds;
};

// Renders notes as 16-bit mono PCM and wraps it as a WAV file.
class ToneSynth {
public:
    static constexpr int kSampleRate = 22050;

    // The notes one after another, each shaped so that it starts and ends without a click.
    static std::vector<std::int16_t> render(const std::vector<Note>& notes, double gapSeconds);
    static std::string wav(const std::vector<std::int16_t>& samples);
};

}  // namespace assetgen
