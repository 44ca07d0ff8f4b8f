#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

namespace cmn
{
/**
    MD5 digest (RFC 1321) fed incrementally: add bytes in pieces of any size, then finish into the
    16-byte digest. The same bytes give the same digest however they were split. After finish the
    generator starts over, as after reset. Not for security: it names files by their content. [any]
*/
class MD5Generator
{
public:
    using Digest = std::array<std::uint8_t, 16>;

    MD5Generator() noexcept { reset(); }
    virtual ~MD5Generator() = default;

    /** Forgets everything added so far. */
    void reset() noexcept;
    void addBytes (const void* data, std::size_t numBytes) noexcept;
    /** Pads, returns the digest of all bytes added since the last reset, and resets. */
    Digest finish() noexcept;

    /** The digest as 32 lower-case hexadecimal digits, byte by byte, high nibble first. */
    static std::array<char, 33> toHex (const Digest& digest) noexcept;

private:
    void processBlock (const std::uint8_t* block) noexcept;

    std::array<std::uint32_t, 4> state {};
    std::uint64_t totalBytes = 0;
    std::array<std::uint8_t, 64> pending {};
    std::size_t numPending = 0;
};
} // namespace cmn
