/*
 * Works out a playing time from the first 256 KiB of a file, its size and its last 128 bytes,
 * without decoding any sound. Both public functions gather these three pieces and hand them to
 * lengthOf, which tries WAV first and then MP3. A WAV gives data bytes divided by bytes per
 * second. An MP3 gives a stored frame count times the frame duration or, where no count is found,
 * its audio bytes divided by the bit rate.
 */
#include "engine/audio/AudioFileLength.h"

#include <algorithm>
#include <cstdint>
#include <fstream>

namespace engine::audio {

namespace {

// An MP3's frame count lies in its first frames; the rest of its length follows from the
// file size. A WAV's header says everything.
constexpr size_t kHeaderBytes = 256 * 1024;

// Needs at + count within the string and a count of at most 4. The bytes 44 AC 00 00 give 0xAC44,
// which is 44100.
uint32_t littleEndian(const std::string& bytes, size_t at, size_t count) {
    uint32_t value = 0;
    for (size_t i = 0; i < count; ++i) {
        value |= static_cast<uint32_t>(static_cast<uint8_t>(bytes[at + i])) << (8 * i);
    }
    return value;
}

uint32_t bigEndian(const std::string& bytes, size_t at) {
    uint32_t value = 0;
    for (size_t i = 0; i < 4; ++i) {
        // The cast to an unsigned byte matters: a negative char would be sign-extended and set the
        // upper bits.
        value = (value << 8) | static_cast<uint8_t>(bytes[at + i]);
    }
    return value;
}

struct FrameHeader {
    int bitrateKbps = 0;
    int sampleRate = 0;
    int samplesPerFrame = 0;
    bool mpeg1 = false;
    bool mono = false;
    size_t length = 0;  // bytes of the whole frame
};

// Answers nothing unless four bytes are there, the eleven sync bits are set and no field has a
// reserved value. Bit rate index 0 (free format) is refused as well, because the frame length
// could not be computed from it.
std::optional<FrameHeader> readFrameHeader(const std::string& bytes, size_t at) {
    if (at + 4 > bytes.size()) {
        return std::nullopt;
    }
    const auto b1 = static_cast<uint8_t>(bytes[at + 1]);
    const auto b2 = static_cast<uint8_t>(bytes[at + 2]);
    const auto b3 = static_cast<uint8_t>(bytes[at + 3]);
    if (static_cast<uint8_t>(bytes[at]) != 0xff || (b1 & 0xe0) != 0xe0) {
        return std::nullopt;
    }
    const int version = (b1 >> 3) & 3;  // 3 MPEG-1, 2 MPEG-2, 0 MPEG-2.5
    const int layer = (b1 >> 1) & 3;    // 3 layer I, 2 layer II, 1 layer III
    const int bitrateIndex = b2 >> 4;
    const int rateIndex = (b2 >> 2) & 3;
    if (version == 1 || layer == 0 || bitrateIndex == 0 || bitrateIndex == 15 || rateIndex == 3) {
        return std::nullopt;
    }
    static const int kBitrates[5][15] = {
        {0, 32, 64, 96, 128, 160, 192, 224, 256, 288, 320, 352, 384, 416, 448},  // 1, I
        {0, 32, 48, 56, 64, 80, 96, 112, 128, 160, 192, 224, 256, 320, 384},     // 1, II
        {0, 32, 40, 48, 56, 64, 80, 96, 112, 128, 160, 192, 224, 256, 320},      // 1, III
        {0, 32, 48, 56, 64, 80, 96, 112, 128, 144, 160, 176, 192, 224, 256},     // 2, I
        {0, 8, 16, 24, 32, 40, 48, 56, 64, 80, 96, 112, 128, 144, 160},          // 2, II/III
    };
    static const int kRates[3] = {44100, 48000, 32000};
    FrameHeader header;
    header.mpeg1 = version == 3;
    // The layer bits count backwards: MPEG-1 layer III has the value 1 and lands in row 3 - 1 = 2.
    // The later versions share one row for layers II and III.
    const int row = header.mpeg1 ? 3 - layer : (layer == 3 ? 3 : 4);
    header.bitrateKbps = kBitrates[row][bitrateIndex];
    // MPEG-2 halves the rate and MPEG-2.5 quarters it: 44100 becomes 22050 or 11025.
    header.sampleRate = kRates[rateIndex] >> (version == 3 ? 0 : version == 2 ? 1 : 2);
    header.mono = (b3 >> 6) == 3;
    const int padding = (b2 >> 1) & 1;
    if (layer == 3) {
        header.samplesPerFrame = 384;
        header.length =
            static_cast<size_t>((12 * header.bitrateKbps * 1000 / header.sampleRate + padding) * 4);
    } else {
        header.samplesPerFrame = (layer == 1 && !header.mpeg1) ? 576 : 1152;
        // At 128 kbps and 44100 Hz, 1152 / 8 * 128 * 1000 / 44100 gives 417 bytes, or 418 with
        // padding. Integer division is wanted here, as frames have whole bytes.
        header.length = static_cast<size_t>(
            header.samplesPerFrame / 8 * header.bitrateKbps * 1000 / header.sampleRate + padding);
    }
    return header;
}

// `head` is the start of a file of `fileSize` bytes.
std::optional<double> wavLength(const std::string& head, uint64_t fileSize) {
    if (head.size() < 12 || head.compare(0, 4, "RIFF") != 0 || head.compare(8, 4, "WAVE") != 0) {
        return std::nullopt;
    }
    uint32_t byteRate = 0;
    size_t at = 12;
    while (at + 8 <= head.size()) {
        const uint32_t size = littleEndian(head, at + 4, 4);
        const size_t body = at + 8;
        if (head.compare(at, 4, "fmt ") == 0) {
            // The byte rate is the four bytes at offset 8 of the format chunk, hence the 12
            // needed.
            if (body + 12 > head.size()) {
                return std::nullopt;
            }
            byteRate = littleEndian(head, body + 8, 4);
        } else if (head.compare(at, 4, "data") == 0) {
            // The format chunk has to come before the data; without its byte rate there is nothing
            // to divide by.
            if (byteRate == 0 || body > fileSize) {
                return std::nullopt;
            }
            // a header written before the length was known claims more than the file holds
            const uint64_t available = fileSize - body;
            const uint64_t dataBytes = size > available ? available : size;
            // 352800 data bytes at 176400 bytes per second make 2 seconds.
            return static_cast<double>(dataBytes) / byteRate;
        }
        // RIFF chunks are padded to an even length: a body of 5 bytes is followed by one filler
        // byte.
        at = body + size + (size & 1);
    }
    return std::nullopt;
}

size_t id3v2Size(const std::string& head) {
    if (head.size() < 10 || head.compare(0, 3, "ID3") != 0) {
        return 0;
    }
    const auto syncsafe = [&](size_t i) { return static_cast<size_t>(head[i] & 0x7f); };
    const size_t footer = (head[5] & 0x10) ? 10 : 0;
    // Each size byte carries seven bits and the size leaves out the ten-byte header. Size bytes 0,
    // 0, 2, 1 mean 2 * 128 + 1 = 257, so the tag takes 267 bytes, or 277 with a footer.
    return 10 + footer + (syncsafe(6) << 21 | syncsafe(7) << 14 | syncsafe(8) << 7 | syncsafe(9));
}

// `tail` is the file's last 128 bytes, or less when it is shorter.
std::optional<double> mp3Length(const std::string& head, uint64_t fileSize,
                                const std::string& tail) {
    size_t start = id3v2Size(head);
    std::optional<FrameHeader> header;
    for (; start + 4 <= head.size(); ++start) {
        header = readFrameHeader(head, start);
        // a sync pattern inside other data is no frame: a frame fits in the file, and another
        // frame follows it unless it is the last
        const size_t next = header ? start + header->length : 0;
        // When fewer than four bytes of the head remain after the candidate, its successor cannot
        // be checked and the candidate is accepted as it is.
        if (header && next <= head.size() &&
            (next + 4 > head.size() || readFrameHeader(head, next))) {
            break;
        }
        header.reset();
    }
    if (!header) {
        return std::nullopt;
    }
    const double secondsPerFrame =
        static_cast<double>(header->samplesPerFrame) / header->sampleRate;

    // a variable-bit-rate file counts its frames in a Xing/Info or VBRI header in frame one
    const size_t sideInfo = header->mpeg1 ? (header->mono ? 17 : 32) : (header->mono ? 9 : 17);
    const size_t xing = start + 4 + sideInfo;
    // The lowest flag bit says that a frame count is present; it follows the tag and the flags, at
    // offset 8.
    if (xing + 12 <= head.size() &&
        (head.compare(xing, 4, "Xing") == 0 || head.compare(xing, 4, "Info") == 0) &&
        (bigEndian(head, xing + 4) & 1)) {
        return bigEndian(head, xing + 8) * secondsPerFrame;
    }
    // VBRI sits at a fixed 32 bytes after the frame header, whatever the channel count.
    const size_t vbri = start + 4 + 32;
    if (vbri + 18 <= head.size() && head.compare(vbri, 4, "VBRI") == 0) {
        return bigEndian(head, vbri + 14) * secondsPerFrame;
    }

    // constant bit rate: the frames fill the file after the tag, less a trailing ID3v1 tag
    uint64_t audioBytes = fileSize - start;
    if (tail.size() == 128 && tail.compare(0, 3, "TAG") == 0 && audioBytes >= 128) {
        audioBytes -= 128;
    }
    // 1,600,000 bytes at 128 kbps make 100 seconds.
    return static_cast<double>(audioBytes) * 8.0 / (header->bitrateKbps * 1000.0);
}

std::optional<double> lengthOf(const std::string& head, uint64_t fileSize,
                               const std::string& tail) {
    // WAV goes first because its signature is exact, while the MP3 search scans for a bit pattern
    // that sound samples may contain by chance.
    if (auto wav = wavLength(head, fileSize)) {
        return wav;
    }
    return mp3Length(head, fileSize, tail);
}

}  // namespace

std::optional<double> audioLength(const std::string& bytes) {
    const std::string tail = bytes.size() >= 128 ? bytes.substr(bytes.size() - 128) : "";
    return lengthOf(bytes.substr(0, kHeaderBytes), bytes.size(), tail);
}

std::optional<double> audioFileLength(const std::string& path) {
    // Opened at the end, so that tellg() gives the size.
    std::ifstream in(path, std::ios::binary | std::ios::ate);
    if (!in) {
        return std::nullopt;
    }
    const std::streamoff size = in.tellg();
    if (size <= 0) {
        return std::nullopt;
    }
    const auto fileSize = static_cast<uint64_t>(size);
    std::string head(static_cast<size_t>(std::min<uint64_t>(fileSize, kHeaderBytes)), '\0');
    in.seekg(0);
    in.read(head.data(), static_cast<std::streamsize>(head.size()));
    head.resize(static_cast<size_t>(in.gcount()));
    std::string tail;
    if (fileSize >= 128) {
        tail.resize(128);
        // A short read of the head sets the stream's fail bit, and the seek would then do nothing.
        in.clear();
        in.seekg(size - 128);
        in.read(tail.data(), 128);
        tail.resize(static_cast<size_t>(in.gcount()));
    }
    return lengthOf(head, fileSize, tail);
}

}  // namespace engine::audio
