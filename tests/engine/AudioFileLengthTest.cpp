/*
 * Builds small WAV and MP3 byte strings and checks the length in seconds read from them, once from
 * memory and once from a file with the same bytes. The helpers make the MP3 pieces, which the
 * table of cases joins into whole files. A negative length in the table means that no length may
 * be reported.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "engine/audio/AudioFileLength.h"
#include "support/TestEnvironment.h"
#include "support/WavFile.h"

namespace {

using engine::audio::audioFileLength;
using engine::audio::audioLength;

// MPEG-1 layer III, 128 kbit/s, 44.1 kHz, joint stereo: frames of 417 bytes.
std::string mp3Frame(const std::string& payload = "") {
    std::string frame = "\xff\xfb\x90\x44";
    frame += payload;
    // 144 * 128000 / 44100 is 417.96, rounded down because the header sets no padding bit. The
    // next frame has to start at exactly this distance for the sync to hold.
    frame.resize(417, '\0');
    return frame;
}

std::string xingFrame(uint32_t frames) {
    std::string payload(32, '\0');  // side information
    payload += "Xing";
    // The explicit length keeps the zero bytes, at which a plain literal would end.
    payload += std::string("\0\0\0\x01", 4);  // flags: frame count present
    // Highest byte first: 1000 is written as 00 00 03 E8.
    for (int shift = 24; shift >= 0; shift -= 8) {
        payload.push_back(static_cast<char>((frames >> shift) & 0xff));
    }
    return mp3Frame(payload);
}

std::string id3Tag(size_t size) {
    std::string tag = "ID3\x03";
    tag += std::string("\0\0", 2);
    // The size takes seven bits a byte, leaving the high bit clear: 300 becomes 00 00 02 2C, as 2
    // * 128 + 44 = 300. Sizes from 2^28 on do not fit.
    tag.push_back(static_cast<char>((size >> 21) & 0x7f));
    tag.push_back(static_cast<char>((size >> 14) & 0x7f));
    tag.push_back(static_cast<char>((size >> 7) & 0x7f));
    tag.push_back(static_cast<char>(size & 0x7f));
    tag.append(size, '\xff');  // a tag body full of false sync patterns
    return tag;
}

std::string frames(int count) {
    std::string all;
    for (int i = 0; i < count; ++i) {
        all += mp3Frame();
    }
    return all;
}

TEST(AudioFileLength, ReadsWavAndMp3Headers) {
    // 0.0260625 s, counted from bytes. Counting samples would give 1152 / 44100 = 0.0261224 s, a
    // difference that the tolerance of 1e-6 does not let pass.
    const double cbr = 417.0 * 8 / 128000;  // seconds of one frame's bytes at 128 kbit/s
    // 3 + 125 = 128 bytes, the fixed size of such a tag. Taken for audio, they would add 0.008 s.
    const std::string id3v1 = "TAG" + std::string(125, ' ');
    std::string truncatedWav = testsupport::wavBytes(2.0);
    truncatedWav.resize(44 + 8000);  // the header still claims 2 s: 0.5 s is all there is
    // In the Xing case the header's count decides: 1000 * 1152 / 44100 is about 26.12 s, although
    // just three plain frames follow.
    struct {
        const char* what;
        std::string bytes;
        double seconds;  // < 0: unknown
    } cases[] = {
        {"wav 0.5 s", testsupport::wavBytes(0.5), 0.5},
        {"wav 2 s at 44.1 kHz", testsupport::wavBytes(2.0, 44100), 2.0},
        {"wav cut short", truncatedWav, 0.5},
        {"cbr mp3", frames(100), 100 * cbr},
        {"cbr mp3 after an id3v2 tag", id3Tag(300) + frames(50), 50 * cbr},
        {"cbr mp3 before an id3v1 tag", frames(20) + id3v1, 20 * cbr},
        {"vbr mp3 with a Xing header", xingFrame(1000) + frames(3), 1000 * 1152 / 44100.0},
        {"text", "just some words, not audio at all", -1},
        {"empty", "", -1},
        {"a lone sync pattern", "abc\xff\xfb\x90\x44xyz", -1},
        {"riff but not wave", std::string("RIFF\x04\0\0\0AVI LIST", 16), -1},
    };
    const std::string dir = testsupport::makeTempDir("lengths");
    // Names the files 0, 1, 2 and so on without an extension, so their kind can be told from the
    // bytes alone.
    int index = 0;
    for (const auto& c : cases) {
        const auto fromMemory = audioLength(c.bytes);
        const auto fromFile =
            audioFileLength(testsupport::writeFile(dir + "/" + std::to_string(index++), c.bytes));
        if (c.seconds < 0) {
            EXPECT_FALSE(fromMemory.has_value()) << c.what;
            EXPECT_FALSE(fromFile.has_value()) << c.what;
            continue;
        }
        // Ends the test on failure, because the values are dereferenced below.
        ASSERT_TRUE(fromMemory.has_value()) << c.what;
        ASSERT_TRUE(fromFile.has_value()) << c.what;
        EXPECT_NEAR(c.seconds, *fromMemory, 1e-6) << c.what;
        EXPECT_NEAR(c.seconds, *fromFile, 1e-6) << c.what;
    }
    EXPECT_FALSE(audioFileLength(dir + "/missing.wav").has_value());
}

}  // namespace
