/*
 * Reads numbered entries out of a binary pack held in memory. The resource functions check the
 * number against kResourceCount, take the view from linkedPack and go through findEntry, directly
 * or by way of loadEntry. findEntry does the bounds checks, and a null data pointer is how it
 * reports failure to its callers. Nothing is cached, so each lookup parses the header and table
 * row again.
 */
#include "common/core/ResourceStore.h"
#include "common/core/ResourcePack.h"

#include <cstring>

// The pack is linked in by the resources_pack library. The generator program builds the pack and
// so cannot contain it: the symbols are weak, and a program without them has no resources.
extern "C" const std::uint8_t qor_resource_pack_begin[] __attribute__ ((weak));
extern "C" const std::uint8_t qor_resource_pack_end[] __attribute__ ((weak));

namespace cmn
{
namespace pack
{
namespace
{
std::int32_t readInt (const std::uint8_t* p) noexcept
{
    std::uint32_t v = 0;
    // Starts at the highest byte, so bytes 01 02 00 00 give 0x0201, which is 513, whatever the
    // machine's own byte order.
    for (int i = 3; i >= 0; --i)
        v = (v << 8) | p[i];
    return static_cast<std::int32_t> (v);
}
} // namespace

View linkedPack() noexcept
{
    if (qor_resource_pack_begin == nullptr || qor_resource_pack_end == nullptr)
        return {};
    return { qor_resource_pack_begin, static_cast<std::size_t> (qor_resource_pack_end - qor_resource_pack_begin) };
}

Entry findEntry (const View& pack, int number) noexcept
{
    if (number < 1 || pack.begin == nullptr || pack.size < kHeaderSize || std::memcmp (pack.begin, kMagic, 4) != 0)
        return {};

    const auto count = readInt (pack.begin + 4);
    // As number is at least 1 here, the first test also turns away a zero or negative count before
    // the cast to size_t.
    if (number > count || kHeaderSize + static_cast<std::size_t> (count) * kEntrySize > pack.size)
        return {};

    const auto* row = pack.begin + kHeaderSize + static_cast<std::size_t> (number - 1) * kEntrySize;
    const auto unpackedSize = readInt (row);
    const auto storedSize = readInt (row + 4);
    const auto offset = static_cast<std::size_t> (static_cast<std::uint32_t> (readInt (row + 8)));

    // Subtracting from the size avoids a sum of offset and length that could wrap; with size 100
    // and offset 90, a storedSize of 11 is refused. Sizes of -1 end here too.
    if (unpackedSize < 0 || storedSize < 0 || offset > pack.size || static_cast<std::size_t> (storedSize) > pack.size - offset)
        return {};

    return { pack.begin + offset, unpackedSize, storedSize };
}

bool loadEntry (const View& pack, int number, juce::MemoryBlock& dest)
{
    const auto e = findEntry (pack, number);
    if (e.data == nullptr)
        return false;

    const auto u = static_cast<std::size_t> (e.unpackedSize);

    if (e.storedSize == e.unpackedSize)
    {
        if (u == 0)
            dest.reset();
        else
            dest.replaceAll (e.data, u);
        return true;
    }

    // Inflated into a block of its own, so that a damaged stream leaves dest as it was.
    juce::MemoryBlock content (u, false);
    juce::MemoryInputStream stored (e.data, static_cast<std::size_t> (e.storedSize), false);
    juce::GZIPDecompressorInputStream inflater (&stored, false, juce::GZIPDecompressorInputStream::zlibFormat,
                                                static_cast<juce::int64> (u));
    // A short read means failure; a size of 0 skips the read and yields an empty block.
    if (u > 0 && inflater.read (content.getData(), static_cast<int> (u)) != static_cast<int> (u))
        return false;

    dest.swapWith (content);
    return true;
}
} // namespace pack

const void* getResourceData (int index) noexcept
{
    if (index < 1 || index > kResourceCount)
        return nullptr;
    return pack::findEntry (pack::linkedPack(), index).data;
}

int getResourceStoredSize (int index) noexcept
{
    if (index < 1 || index > kResourceCount)
        return -1;
    const auto e = pack::findEntry (pack::linkedPack(), index);
    // An entry of length 0 has non-null data and returns 0, so -1 stays distinct.
    return e.data != nullptr ? e.storedSize : -1;
}

int getResourceSize (int index) noexcept
{
    if (index < 1 || index > kResourceCount)
        return -1;
    const auto e = pack::findEntry (pack::linkedPack(), index);
    return e.data != nullptr ? e.unpackedSize : -1;
}

bool loadResource (int index, juce::MemoryBlock& dest)
{
    if (index < 1 || index > kResourceCount)
        return false;
    return pack::loadEntry (pack::linkedPack(), index, dest);
}
} // namespace cmn
