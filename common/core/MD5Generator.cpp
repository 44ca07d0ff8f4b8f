/*
 * Computes an MD5 digest over a stream of bytes while holding back less than one 64-byte block
 * between calls. addBytes passes each full block to processBlock, which mixes it into the four
 * state words, and keeps the rest in pending. finish sends its padding through the same addBytes,
 * so the last block takes the ordinary path, then writes out the state and resets. An object holds
 * one running digest and has no lock, so calls on it must not overlap.
 */
#include "common/core/MD5Generator.h"

#include <algorithm>
#include <cstring>

namespace cmn
{
namespace
{
// Per-round shift amounts and the sine-derived constants of RFC 1321, section 3.4.
constexpr std::uint32_t md5Shifts[64] = {
    7, 12, 17, 22, 7, 12, 17, 22, 7, 12, 17, 22, 7, 12, 17, 22,
    5, 9,  14, 20, 5, 9,  14, 20, 5, 9,  14, 20, 5, 9,  14, 20,
    4, 11, 16, 23, 4, 11, 16, 23, 4, 11, 16, 23, 4, 11, 16, 23,
    6, 10, 15, 21, 6, 10, 15, 21, 6, 10, 15, 21, 6, 10, 15, 21,
};

constexpr std::uint32_t md5Constants[64] = {
    0xd76aa478, 0xe8c7b756, 0x242070db, 0xc1bdceee, 0xf57c0faf, 0x4787c62a, 0xa8304613, 0xfd469501,
    0x698098d8, 0x8b44f7af, 0xffff5bb1, 0x895cd7be, 0x6b901122, 0xfd987193, 0xa679438e, 0x49b40821,
    0xf61e2562, 0xc040b340, 0x265e5a51, 0xe9b6c7aa, 0xd62f105d, 0x02441453, 0xd8a1e681, 0xe7d3fbc8,
    0x21e1cde6, 0xc33707d6, 0xf4d50d87, 0x455a14ed, 0xa9e3e905, 0xfcefa3f8, 0x676f02d9, 0x8d2a4c8a,
    0xfffa3942, 0x8771f681, 0x6d9d6122, 0xfde5380c, 0xa4beea44, 0x4bdecfa9, 0xf6bb4b60, 0xbebfbc70,
    0x289b7ec6, 0xeaa127fa, 0xd4ef3085, 0x04881d05, 0xd9d4d039, 0xe6db99e5, 0x1fa27cf8, 0xc4ac5665,
    0xf4292244, 0x432aff97, 0xab9423a7, 0xfc93a039, 0x655b59c3, 0x8f0ccc92, 0xffeff47d, 0x85845dd1,
    0x6fa87e4f, 0xfe2ce6e0, 0xa3014314, 0x4e0811a1, 0xf7537e82, 0xbd3af235, 0x2ad7d2bb, 0xeb86d391,
};

constexpr std::uint32_t rotateLeft (std::uint32_t x, std::uint32_t n) noexcept
{
    // n must be 1 to 31, since a shift by 32 is undefined; the shift table stays within 4 to 23.
    return (x << n) | (x >> (32 - n));
}
} // namespace

void MD5Generator::reset() noexcept
{
    state = { 0x67452301, 0xefcdab89, 0x98badcfe, 0x10325476 };
    totalBytes = 0;
    numPending = 0;
}

void MD5Generator::processBlock (const std::uint8_t* block) noexcept
{
    // Words are assembled low byte first by shifts, so the digest does not depend on the machine's
    // byte order and block needs no alignment.
    std::uint32_t words[16];
    for (int i = 0; i < 16; ++i)
        words[i] = (std::uint32_t) block[i * 4] | ((std::uint32_t) block[i * 4 + 1] << 8)
                   | ((std::uint32_t) block[i * 4 + 2] << 16) | ((std::uint32_t) block[i * 4 + 3] << 24);

    auto a = state[0], b = state[1], c = state[2], d = state[3];
    for (int i = 0; i < 64; ++i)
    {
        // f mixes b, c and d, and g picks the message word. Each group of 16 steps uses every word
        // once in its own order: steps 16, 17 and 18 take words 1, 6 and 11.
        std::uint32_t f;
        int g;
        if (i < 16)      { f = (b & c) | (~b & d); g = i; }
        else if (i < 32) { f = (d & b) | (~d & c); g = (5 * i + 1) % 16; }
        else if (i < 48) { f = b ^ c ^ d;          g = (3 * i + 5) % 16; }
        else             { f = c ^ (b | ~d);       g = (7 * i) % 16; }

        const auto next = d;
        d = c;
        c = b;
        b = b + rotateLeft (a + f + md5Constants[i] + words[g], md5Shifts[i]);
        a = next;
    }
    state[0] += a;
    state[1] += b;
    state[2] += c;
    state[3] += d;
}

void MD5Generator::addBytes (const void* data, std::size_t numBytes) noexcept
{
    auto* bytes = static_cast<const std::uint8_t*> (data);
    totalBytes += numBytes;

    // A partly filled block must be completed first, or the bytes would be hashed out of order.
    // With 60 pending and 10 new bytes, 4 complete the block and 6 go on to the code below.
    if (numPending > 0)
    {
        const auto take = std::min (numBytes, pending.size() - numPending);
        std::memcpy (pending.data() + numPending, bytes, take);
        numPending += take;
        bytes += take;
        numBytes -= take;
        if (numPending < pending.size())
            return;
        processBlock (pending.data());
        numPending = 0;
    }

    for (; numBytes >= 64; bytes += 64, numBytes -= 64)
        processBlock (bytes);

    // No earlier bytes are pending here and fewer than 64 remain, so the rest goes to the start of
    // the buffer.
    if (numBytes > 0)
        std::memcpy (pending.data(), bytes, numBytes);
    numPending = numBytes;
}

MD5Generator::Digest MD5Generator::finish() noexcept
{
    // Taken before the padding is added, because addBytes raises totalBytes for the padding as
    // well.
    const auto bitLength = totalBytes * 8;

    // A one bit, zeros up to 56 bytes into the block, then the length in bits, low byte first.
    std::uint8_t padding[72] = { 0x80 };
    // The length needs the last 8 bytes of a block. With 10 pending, 46 bytes of padding reach 56;
    // with 60 pending, 60 bytes run through to 56 in the next block. The longest case, 56 pending,
    // fills all 72 bytes of the array.
    const auto padLength = (numPending < 56 ? 56 : 120) - numPending;
    for (int i = 0; i < 8; ++i)
        padding[padLength + (std::size_t) i] = (std::uint8_t) (bitLength >> (8 * i));
    addBytes (padding, padLength + 8);

    Digest digest;
    for (std::size_t i = 0; i < 4; ++i)
        for (std::size_t j = 0; j < 4; ++j)
            digest[i * 4 + j] = (std::uint8_t) (state[i] >> (8 * j));

    reset();
    return digest;
}

std::array<char, 33> MD5Generator::toHex (const Digest& digest) noexcept
{
    static constexpr char digits[] = "0123456789abcdef";
    // Zero-filled, so the 33rd character ends the text as a C string.
    std::array<char, 33> text {};
    for (std::size_t i = 0; i < digest.size(); ++i)
    {
        text[i * 2] = digits[digest[i] >> 4];
        text[i * 2 + 1] = digits[digest[i] & 15];
    }
    return text;
}
} // namespace cmn
