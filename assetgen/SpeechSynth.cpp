/*
 * Starts the espeak-ng library, has it speak a text and returns the samples with the quiet ends
 * cut off. open() prepares the library for synchronous output and registers collect(); say() then
 * passes the address of its own vector as user data, and collect() fills that vector while say()
 * waits. The chosen voice lives in the library and is remembered in m_voice, so it is set only
 * when the language changes.
 */
#include "SpeechSynth.h"

#include <espeak-ng/speak_lib.h>

#include <cstdlib>

namespace assetgen {

namespace {

// a child listens: English a little slower than the default of 175 words a minute; the
// Mandarin voice counts each character as a word
constexpr int kEnglishWordsPerMinute = 150;
constexpr int kMandarinWordsPerMinute = 190;
// quieter than this is silence when the ends are trimmed
constexpr int kSilence = 64;

// A null `samples` is how espeak-ng marks the end of synthesis, so it adds nothing; returning 0
// lets the synthesis go on.
int collect(short* samples, int count, espeak_EVENT* events) {
    auto* out = static_cast<std::vector<std::int16_t>*>(events->user_data);
    if (samples != nullptr && out != nullptr) {
        out->insert(out->end(), samples, samples + count);
    }
    return 0;
}

}  // namespace

std::unique_ptr<SpeechSynth> SpeechSynth::open(std::string* error) {
    int rate = espeak_Initialize(AUDIO_OUTPUT_SYNCHRONOUS, 0, nullptr, espeakINITIALIZE_DONT_EXIT);
    if (rate <= 0) {
        *error = "cannot start the espeak-ng synthesizer (its data not installed?)";
        return nullptr;
    }
    espeak_SetSynthCallback(collect);
    return std::unique_ptr<SpeechSynth>(new SpeechSynth(rate));
}

SpeechSynth::~SpeechSynth() {
    espeak_Terminate();
}

std::vector<std::int16_t> SpeechSynth::say(const std::string& text, const std::string& language,
                                           std::string* error) {
    // Every language other than "en" gets the Mandarin voice.
    const std::string voice = language == "en" ? "en" : "cmn";
    if (voice != m_voice) {
        if (espeak_SetVoiceByName(voice.c_str()) != EE_OK) {
            *error = "espeak-ng has no voice " + voice;
            return {};
        }
        // a new voice takes the default rate again
        espeak_SetParameter(espeakRATE,
                            voice == "en" ? kEnglishWordsPerMinute : kMandarinWordsPerMinute, 0);
        // Stored only after the voice was accepted, so a failed change is tried again on the next
        // call.
        m_voice = voice;
    }
    std::vector<std::int16_t> samples;
    // The size counts the closing zero byte too, hence the + 1.
    espeak_ERROR result = espeak_Synth(text.c_str(), text.size() + 1, 0, POS_CHARACTER, 0,
                                       espeakCHARS_UTF8, nullptr, &samples);
    if (result != EE_OK || espeak_Synchronize() != EE_OK) {
        *error = "espeak-ng cannot say \"" + text + "\"";
        return {};
    }
    std::size_t first = 0;
    // Quiet samples between louder ones stay: 0, 10, -80, 5, 90, 3 gives first = 2 and end = 5,
    // keeping -80, 5, 90. If all are quiet, both indices meet at the size.
    while (first < samples.size() && std::abs(samples[first]) < kSilence) {
        ++first;
    }
    std::size_t end = samples.size();
    while (end > first && std::abs(samples[end - 1]) < kSilence) {
        --end;
    }
    if (first == end) {
        *error = "espeak-ng said nothing for \"" + text + "\"";
        return {};
    }
    return std::vector<std::int16_t>(samples.begin() + static_cast<std::ptrdiff_t>(first),
                                     samples.begin() + static_cast<std::ptrdiff_t>(end));
}

}  // namespace assetgen
