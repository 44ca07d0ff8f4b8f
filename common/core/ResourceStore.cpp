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
View linkedPack() noexcept
{
    if (qor_resource_pack_begin == nullptr || qor_resource_pack_end == nullptr)
        return {};
    return { qor_resource_pack_begin, static_cast<std::size_t> (qor_resource_pack_end - qor_resource_pack_begin) };
}
} // namespace pack

namespace
{
struct Entry
{
    const std::uint8_t* data = nullptr;
    int unpackedSize = -1;
    int storedSize = -1;
};

std::int32_t readInt (const std::uint8_t* p) noexcept
{
    std::uint32_t v = 0;
    for (int i = 3; i >= 0; --i)
        v = (v << 8) | p[i];
    return static_cast<std::int32_t> (v);
}

Entry entryFor (int index) noexcept
{
    if (index < 1 || index > kResourceCount)
        return {};

    const auto view = pack::linkedPack();
    if (view.size < pack::kHeaderSize || std::memcmp (view.begin, pack::kMagic, 4) != 0)
        return {};

    const auto count = readInt (view.begin + 4);
    if (index > count || pack::kHeaderSize + static_cast<std::size_t> (count) * pack::kEntrySize > view.size)
        return {};

    const auto* row = view.begin + pack::kHeaderSize + static_cast<std::size_t> (index - 1) * pack::kEntrySize;
    Entry e;
    e.unpackedSize = readInt (row);
    e.storedSize = readInt (row + 4);
    const auto offset = static_cast<std::uint32_t> (readInt (row + 8));

    if (e.unpackedSize < 0 || e.storedSize < 0 || offset + static_cast<std::size_t> (e.storedSize) > view.size)
        return {};

    e.data = view.begin + offset;
    return e;
}
} // namespace

const void* getResourceData (int index) noexcept
{
    return entryFor (index).data;
}

int getResourceStoredSize (int index) noexcept
{
    const auto e = entryFor (index);
    return e.data != nullptr ? e.storedSize : -1;
}

int getResourceSize (int index) noexcept
{
    const auto e = entryFor (index);
    return e.data != nullptr ? e.unpackedSize : -1;
}

bool loadResource (int index, juce::MemoryBlock& dest)
{
    const auto e = entryFor (index);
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

    if (dest.getSize() < u)
        dest.setSize (u, false);

    juce::MemoryInputStream stored (e.data, static_cast<std::size_t> (e.storedSize), false);
    juce::GZIPDecompressorInputStream inflater (&stored, false, juce::GZIPDecompressorInputStream::zlibFormat,
                                                static_cast<juce::int64> (u));
    const auto got = inflater.read (dest.getData(), static_cast<int> (u));
    return got == static_cast<int> (u);
}
} // namespace cmn
