// Any thread.
#pragma once

#include <cstdint>
#include <fstream>
#include <string>

namespace bridgetest {

// A 16-bit mono PCM WAV file of silence lasting `seconds`.
inline std::string wavBytes(double seconds, uint32_t sampleRate = 8000) {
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
    bytes.append(dataBytes, '\0');
    return bytes;
}

inline std::string writeFile(const std::string& path, const std::string& bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    return path;
}

}  // namespace bridgetest
