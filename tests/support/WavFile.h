// Any thread.
#pragma once

#include <cmath>
#include <cstdint>
#include <fstream>
#include <string>

namespace testsupport {

// A 16-bit mono PCM WAV file lasting `seconds`: silence, or a 440 Hz tone at `amplitude`
// (0 to 1).
inline std::string wavBytes(double seconds, uint32_t sampleRate = 8000, double amplitude = 0) {
    const auto samples = static_cast<uint32_t>(seconds * sampleRate);
    const uint32_t dataBytes = samples * 2;
    std::string bytes;
    auto put = [&](uint32_t value, int count) {
        for (int i = 0; i < count; ++i) {
            bytes.push_back(static_cast<char>((value >> (8 * i)) & 0xff));
        }
    };
    bytes += "RIFF";
    put(36 + dataBytes, 4);
    bytes += "WAVEfmt ";
    put(16, 4);
    put(1, 2);  // PCM
    put(1, 2);  // mono
    put(sampleRate, 4);
    put(sampleRate * 2, 4);  // byte rate
    put(2, 2);               // block align
    put(16, 2);              // bits per sample
    bytes += "data";
    put(dataBytes, 4);
    if (amplitude == 0) {
        bytes.append(dataBytes, '\0');
        return bytes;
    }
    for (uint32_t i = 0; i < samples; ++i) {
        const double value = amplitude * std::sin(2 * M_PI * 440.0 * i / sampleRate);
        put(static_cast<uint16_t>(static_cast<int16_t>(value * 32767)), 2);
    }
    return bytes;
}

// Writes `bytes` as the whole file at `path`; answers the path.
inline std::string writeFile(const std::string& path, const std::string& bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    return path;
}

}  // namespace testsupport
