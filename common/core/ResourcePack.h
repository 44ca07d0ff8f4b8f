#pragma once

#include <juce_core/juce_core.h>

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
// An empty entry has both sizes -1 and offset 0. An entry whose two sizes are equal holds its
// content as it is; otherwise its stored bytes are a zlib stream (with header) of the content.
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

/** One entry of a pack; data is nullptr for an empty entry, a number outside the pack, or an
    entry whose bytes would lie outside the pack. */
struct Entry
{
    const std::uint8_t* data = nullptr;
    int unpackedSize = -1;
    int storedSize = -1;
};

Entry findEntry (const View& pack, int number) noexcept;

/** Puts the content of an entry into dest (inflating a compressed one). Returns false, leaving
    dest as it was, for a missing entry or a stream that does not inflate to the full content. */
bool loadEntry (const View& pack, int number, juce::MemoryBlock& dest);
} // namespace cmn::pack
