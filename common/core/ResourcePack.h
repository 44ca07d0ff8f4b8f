#pragma once

#include <cstddef>
#include <cstdint>

// Layout of the resource pack the generator writes and the program image embeds.
// All integers are little-endian.
//
//   char   magic[4]        "QRP1"
//   int32  count           number of entries (resource numbers 1..count)
//   entry  table[count]    { int32 unpackedSize; int32 storedSize; uint32 offset; }
//   bytes  data            stored bytes, each entry at its offset from the start of the pack
//
// An empty entry has both sizes -1 and offset 0.
namespace cmn::pack
{
inline constexpr char kMagic[4] = { 'Q', 'R', 'P', '1' };
inline constexpr std::size_t kHeaderSize = 8;
inline constexpr std::size_t kEntrySize = 12;

struct View
{
    const std::uint8_t* begin = nullptr;
    std::size_t size = 0;
};

/** The pack linked into this program, or an empty view when none is (the generator itself). */
View linkedPack() noexcept;
} // namespace cmn::pack
