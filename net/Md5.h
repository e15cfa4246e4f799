// Any thread; one object per digest, used by one thread at a time.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <fstream>
#include <string>

namespace WS_TOOLS {

// MD5 (RFC 1321) over a file stream or bytes.
class md5 {
public:
    static constexpr size_t kReadBlockSize = 1024;

    md5();

    // Reads the stream to its end in blocks of 1024 bytes, then closes it. A stream
    // that has already failed or reached its end adds nothing.
    void update(std::ifstream& in);
    void update(const void* input, size_t length);

    // One 64-byte block through the compression step.
    void transform(const uint8_t block[64]);

    // Pads and produces the digest; later calls (and updates) change nothing.
    void final();

    bool finished() const { return m_finished; }
    const std::array<uint8_t, 16>& digest() const { return m_digest; }
    // 32 lower-case hexadecimal digits; meaningful once final() ran.
    std::string toString() const;

    static const uint8_t* PADDING();
    static const char* HEX();

private:
    uint32_t m_state[4];
    uint64_t m_bitCount = 0;
    uint8_t m_buffer[64];
    std::array<uint8_t, 16> m_digest{};
    bool m_finished = false;
};

}  // namespace WS_TOOLS
