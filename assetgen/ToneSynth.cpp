/*
 * Turns a list of notes into 16-bit samples and wraps samples in a WAV header. render() and wav()
 * are independent and keep no state, but share kSampleRate: wav() writes it into the header, so
 * samples from elsewhere must have that rate too.
 */
#include "ToneSynth.h"

#include <algorithm>
#include <cmath>

namespace assetgen {

namespace {

// Lowest byte first: the value 22050 (0x5622) in 2 bytes becomes 22 56 in hex.
void appendLittleEndian(std::string& out, std::uint32_t value, int bytes) {
    for (int i = 0; i < bytes; ++i) {
        out += static_cast<char>((value >> (8 * i)) & 0xff);
    }
}

}  // namespace

std::vector<std::int16_t> ToneSynth::render(const std::vector<Note>& notes, double gapSeconds) {
    std::vector<std::int16_t> samples;
    const double kTwoPi = 6.283185307179586;
    const double kFade = 0.015;
    for (const Note& note : notes) {
        // A note of 0.5 seconds has 11025 samples; a fraction of a sample is dropped.
        auto count = static_cast<std::size_t>(note.seconds * kSampleRate);
        double phase = 0;
        for (std::size_t i = 0; i < count; ++i) {
            double t = static_cast<double>(i) / kSampleRate;
            double progress = static_cast<double>(i) / static_cast<double>(count);
            double hz = note.startHz + (note.endHz - note.startHz) * progress;
            // The phase is summed step by step because the pitch may change with each sample; a
            // sine of hz * t would run through the wrong pitches during a glide.
            phase += kTwoPi * hz / kSampleRate;
            // Rises over the first 15 ms and falls over the last 15 ms; a note shorter than 30 ms
            // does not reach full loudness.
            double envelope = std::min({1.0, t / kFade, (note.seconds - t) / kFade});
            // a touch of the octave makes it sound less like a test tone
            double value = std::sin(phase) * 0.8 + std::sin(2 * phase) * 0.2;
            // The two sines add up to at most 1, so the peak stays within 12000 and fits 16 bits.
            samples.push_back(static_cast<std::int16_t>(value * envelope * 12000));
        }
        // The gap follows the last note as well.
        samples.insert(samples.end(), static_cast<std::size_t>(gapSeconds * kSampleRate), 0);
    }
    return samples;
}

std::string ToneSynth::wav(const std::vector<std::int16_t>& samples) {
    auto dataBytes = static_cast<std::uint32_t>(samples.size() * 2);
    std::string out("RIFF");
    // The size counts what comes after this field: 4 bytes of "WAVE", 24 of the format chunk and 8
    // of the data chunk's header, 36 in all, plus the samples.
    appendLittleEndian(out, 36 + dataBytes, 4);
    out += "WAVEfmt ";
    appendLittleEndian(out, 16, 4);               // format chunk size
    appendLittleEndian(out, 1, 2);                // PCM
    appendLittleEndian(out, 1, 2);                // mono
    appendLittleEndian(out, kSampleRate, 4);      // samples per second
    appendLittleEndian(out, kSampleRate * 2, 4);  // bytes per second
    appendLittleEndian(out, 2, 2);                // block align
    appendLittleEndian(out, 16, 2);               // bits per sample
    out += "data";
    appendLittleEndian(out, dataBytes, 4);
    for (std::int16_t sample : samples) {
        appendLittleEndian(out, static_cast<std::uint16_t>(sample), 2);
    }
    return out;
}

}  // namespace assetgen
