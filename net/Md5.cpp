/*
 * Computes MD5 digests incrementally. The update calls count the input and feed it to transform in
 * blocks of 64 bytes, keeping an incomplete block in m_buffer for the next call; final pads the
 * message, appends its length and writes m_digest, which toString renders as hexadecimal text. The
 * order is therefore any number of updates, then final, then toString. Once final has run, further
 * input is ignored.
 */
#include "net/Md5.h"

#include <cstring>

namespace WS_TOOLS {

namespace {

// n must lie between 1 and 31, since shifting a 32-bit value by 32 is undefined; the steps below
// pass 4 to 23.
inline uint32_t rotateLeft(uint32_t x, int n) {
    return (x << n) | (x >> (32 - n));
}

// Assembling the word byte by byte gives little-endian order on any processor and needs no
// alignment: bytes 01 02 03 04 give 0x04030201. The casts come before the shifts so that a high
// top byte is not shifted into the sign bit of an int.
inline uint32_t load32(const uint8_t* p) {
    return uint32_t(p[0]) | (uint32_t(p[1]) << 8) | (uint32_t(p[2]) << 16) | (uint32_t(p[3]) << 24);
}

inline void store32(uint8_t* p, uint32_t v) {
    p[0] = uint8_t(v);
    p[1] = uint8_t(v >> 8);
    p[2] = uint8_t(v >> 16);
    p[3] = uint8_t(v >> 24);
}

// Three of the round functions; (b & c) | (~b & d) written with one operation less.
inline uint32_t f(uint32_t b, uint32_t c, uint32_t d) {
    return d ^ (b & (c ^ d));
}
inline uint32_t h(uint32_t b, uint32_t c, uint32_t d) {
    return b ^ c ^ d;
}
inline uint32_t i(uint32_t b, uint32_t c, uint32_t d) {
    return c ^ (b | ~d);
}

// the word and constant are added first, off the chain through b, c and d
#define WS_MD5_STEP(fn, a, b, c, d, x, s, t) \
    a += (x) + uint32_t(t);                  \
    a += fn(b, c, d);                        \
    a = rotateLeft(a, s) + b
// g's two terms share no bit, so they can be added one by one as they are ready
#define WS_MD5_STEP_G(a, b, c, d, x, s, t) \
    a += (x) + uint32_t(t);                \
    a += ~d & c;                           \
    a += d & b;                            \
    a = rotateLeft(a, s) + b

}  // namespace

md5::md5() : m_state{0x67452301u, 0xefcdab89u, 0x98badcfeu, 0x10325476u}, m_buffer{} {}

const uint8_t* md5::PADDING() {
    // The elements not named are zero, so this is 0x80 followed by 63 zero bytes, enough for the
    // longest padding final asks for (64).
    static const uint8_t padding[64] = {0x80};
    return padding;
}

const char* md5::HEX() {
    return "0123456789abcdef";
}

void md5::update(std::ifstream& in) {
    // A stream that failed to open adds nothing to the digest. The stream is closed on this path
    // as well as after reading.
    if (!in.good()) {
        in.close();
        return;
    }
    char block[kReadBlockSize];
    while (in) {
        in.read(block, sizeof block);
        // The last read usually comes up short and puts the stream in a failed state, yet its
        // bytes count; gcount tells how many there are before the loop tests the stream again.
        std::streamsize got = in.gcount();
        if (got > 0) {
            update(block, size_t(got));
        }
    }
    in.close();
}

void md5::update(const void* input, size_t length) {
    if (m_finished || length == 0) {
        return;
    }
    const auto* bytes = static_cast<const uint8_t*>(input);
    // Bytes already waiting in m_buffer, taken before the new length is counted: after 70 bytes
    // m_bitCount is 560, and 560 / 8 modulo 64 gives 6.
    size_t used = size_t((m_bitCount >> 3) & 63);
    m_bitCount += uint64_t(length) << 3;

    // A started block has to be filled first to keep the bytes in order. With 60 waiting and 10
    // coming in, 4 complete the block and the other 6 go on to the code below.
    if (used != 0) {
        size_t room = 64 - used;
        if (length < room) {
            std::memcpy(m_buffer + used, bytes, length);
            return;
        }
        std::memcpy(m_buffer + used, bytes, room);
        transform(m_buffer);
        bytes += room;
        length -= room;
    }
    // whole blocks straight from the input, without copying them
    for (; length >= 64; bytes += 64, length -= 64) {
        transform(bytes);
    }
    // Fewer than 64 bytes are left, possibly none; they go to the start of m_buffer, where the
    // next call expects them according to m_bitCount.
    std::memcpy(m_buffer, bytes, length);
}

void md5::transform(const uint8_t block[64]) {
    uint32_t x[16];
    for (int k = 0; k < 16; ++k) {
        x[k] = load32(block + 4 * k);
    }
    uint32_t a = m_state[0];
    uint32_t b = m_state[1];
    uint32_t c = m_state[2];
    uint32_t d = m_state[3];

    // Instead of moving values between variables, each step names them one place further round, so
    // four steps bring a, b, c and d back to their roles. The first round takes the words in
    // order.
    WS_MD5_STEP(f, a, b, c, d, x[0], 7, 0xd76aa478);
    WS_MD5_STEP(f, d, a, b, c, x[1], 12, 0xe8c7b756);
    WS_MD5_STEP(f, c, d, a, b, x[2], 17, 0x242070db);
    WS_MD5_STEP(f, b, c, d, a, x[3], 22, 0xc1bdceee);
    WS_MD5_STEP(f, a, b, c, d, x[4], 7, 0xf57c0faf);
    WS_MD5_STEP(f, d, a, b, c, x[5], 12, 0x4787c62a);
    WS_MD5_STEP(f, c, d, a, b, x[6], 17, 0xa8304613);
    WS_MD5_STEP(f, b, c, d, a, x[7], 22, 0xfd469501);
    WS_MD5_STEP(f, a, b, c, d, x[8], 7, 0x698098d8);
    WS_MD5_STEP(f, d, a, b, c, x[9], 12, 0x8b44f7af);
    WS_MD5_STEP(f, c, d, a, b, x[10], 17, 0xffff5bb1);
    WS_MD5_STEP(f, b, c, d, a, x[11], 22, 0x895cd7be);
    WS_MD5_STEP(f, a, b, c, d, x[12], 7, 0x6b901122);
    WS_MD5_STEP(f, d, a, b, c, x[13], 12, 0xfd987193);
    WS_MD5_STEP(f, c, d, a, b, x[14], 17, 0xa679438e);
    WS_MD5_STEP(f, b, c, d, a, x[15], 22, 0x49b40821);

    // From here the word index advances by 5 modulo 16, starting at 1: 1, 6, 11, 0 and so on.
    WS_MD5_STEP_G(a, b, c, d, x[1], 5, 0xf61e2562);
    WS_MD5_STEP_G(d, a, b, c, x[6], 9, 0xc040b340);
    WS_MD5_STEP_G(c, d, a, b, x[11], 14, 0x265e5a51);
    WS_MD5_STEP_G(b, c, d, a, x[0], 20, 0xe9b6c7aa);
    WS_MD5_STEP_G(a, b, c, d, x[5], 5, 0xd62f105d);
    WS_MD5_STEP_G(d, a, b, c, x[10], 9, 0x02441453);
    WS_MD5_STEP_G(c, d, a, b, x[15], 14, 0xd8a1e681);
    WS_MD5_STEP_G(b, c, d, a, x[4], 20, 0xe7d3fbc8);
    WS_MD5_STEP_G(a, b, c, d, x[9], 5, 0x21e1cde6);
    WS_MD5_STEP_G(d, a, b, c, x[14], 9, 0xc33707d6);
    WS_MD5_STEP_G(c, d, a, b, x[3], 14, 0xf4d50d87);
    WS_MD5_STEP_G(b, c, d, a, x[8], 20, 0x455a14ed);
    WS_MD5_STEP_G(a, b, c, d, x[13], 5, 0xa9e3e905);
    WS_MD5_STEP_G(d, a, b, c, x[2], 9, 0xfcefa3f8);
    WS_MD5_STEP_G(c, d, a, b, x[7], 14, 0x676f02d9);
    WS_MD5_STEP_G(b, c, d, a, x[12], 20, 0x8d2a4c8a);

    // The index now advances by 3 from 5.
    WS_MD5_STEP(h, a, b, c, d, x[5], 4, 0xfffa3942);
    WS_MD5_STEP(h, d, a, b, c, x[8], 11, 0x8771f681);
    WS_MD5_STEP(h, c, d, a, b, x[11], 16, 0x6d9d6122);
    WS_MD5_STEP(h, b, c, d, a, x[14], 23, 0xfde5380c);
    WS_MD5_STEP(h, a, b, c, d, x[1], 4, 0xa4beea44);
    WS_MD5_STEP(h, d, a, b, c, x[4], 11, 0x4bdecfa9);
    WS_MD5_STEP(h, c, d, a, b, x[7], 16, 0xf6bb4b60);
    WS_MD5_STEP(h, b, c, d, a, x[10], 23, 0xbebfbc70);
    WS_MD5_STEP(h, a, b, c, d, x[13], 4, 0x289b7ec6);
    WS_MD5_STEP(h, d, a, b, c, x[0], 11, 0xeaa127fa);
    WS_MD5_STEP(h, c, d, a, b, x[3], 16, 0xd4ef3085);
    WS_MD5_STEP(h, b, c, d, a, x[6], 23, 0x04881d05);
    WS_MD5_STEP(h, a, b, c, d, x[9], 4, 0xd9d4d039);
    WS_MD5_STEP(h, d, a, b, c, x[12], 11, 0xe6db99e5);
    WS_MD5_STEP(h, c, d, a, b, x[15], 16, 0x1fa27cf8);
    WS_MD5_STEP(h, b, c, d, a, x[2], 23, 0xc4ac5665);

    // The last round advances the index by 7 from 0.
    WS_MD5_STEP(i, a, b, c, d, x[0], 6, 0xf4292244);
    WS_MD5_STEP(i, d, a, b, c, x[7], 10, 0x432aff97);
    WS_MD5_STEP(i, c, d, a, b, x[14], 15, 0xab9423a7);
    WS_MD5_STEP(i, b, c, d, a, x[5], 21, 0xfc93a039);
    WS_MD5_STEP(i, a, b, c, d, x[12], 6, 0x655b59c3);
    WS_MD5_STEP(i, d, a, b, c, x[3], 10, 0x8f0ccc92);
    WS_MD5_STEP(i, c, d, a, b, x[10], 15, 0xffeff47d);
    WS_MD5_STEP(i, b, c, d, a, x[1], 21, 0x85845dd1);
    WS_MD5_STEP(i, a, b, c, d, x[8], 6, 0x6fa87e4f);
    WS_MD5_STEP(i, d, a, b, c, x[15], 10, 0xfe2ce6e0);
    WS_MD5_STEP(i, c, d, a, b, x[6], 15, 0xa3014314);
    WS_MD5_STEP(i, b, c, d, a, x[13], 21, 0x4e0811a1);
    WS_MD5_STEP(i, a, b, c, d, x[4], 6, 0xf7537e82);
    WS_MD5_STEP(i, d, a, b, c, x[11], 10, 0xbd3af235);
    WS_MD5_STEP(i, c, d, a, b, x[2], 15, 0x2ad7d2bb);
    WS_MD5_STEP(i, b, c, d, a, x[9], 21, 0xeb86d391);

    // The result is added to the previous state, modulo 2^32, rather than replacing it; this
    // chains each block to those before it.
    m_state[0] += a;
    m_state[1] += b;
    m_state[2] += c;
    m_state[3] += d;
}

#undef WS_MD5_STEP
#undef WS_MD5_STEP_G

void md5::final() {
    if (m_finished) {
        return;
    }
    // The length is saved before padding, because the update calls below add to m_bitCount too.
    uint8_t bits[8];
    store32(bits, uint32_t(m_bitCount));
    store32(bits + 4, uint32_t(m_bitCount >> 32));

    size_t used = size_t((m_bitCount >> 3) & 63);
    // Padding stops 8 bytes short of a block's end, to leave room for the length, and is at least
    // one byte. With 3 bytes used it is 53; with 60 used the length no longer fits, so 60 bytes
    // run on to position 56 of the next block.
    size_t padLength = used < 56 ? 56 - used : 120 - used;
    update(PADDING(), padLength);
    // These 8 bytes complete the block, so the last transform runs here and m_buffer is left with
    // nothing pending.
    update(bits, 8);

    for (int k = 0; k < 4; ++k) {
        store32(m_digest.data() + 4 * k, m_state[k]);
    }
    // Set only now, since update does nothing once it is true and the padding would be lost.
    m_finished = true;
}

std::string md5::toString() const {
    std::string text;
    text.reserve(32);
    // m_digest is filled by final, so that must run first. The high half of each byte comes first
    // and zeros are kept: 0x0a gives "0a", and the text has 32 characters for 16 bytes.
    for (uint8_t byte : m_digest) {
        text.push_back(HEX()[byte >> 4]);
        text.push_back(HEX()[byte & 0x0f]);
    }
    return text;
}

}  // namespace WS_TOOLS
