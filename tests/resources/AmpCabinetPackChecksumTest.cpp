// The amp images, the cabinet images and speaker taps and the synthesised impulses of the built
// resource pack, pinned by checksum: a change to their generators shows here and must be made on
// purpose (with the voicing tests, the golden renders and the factory presets' levels looked at
// again). The pins hold for every compiler: a generator whose output depends on one (an unspecified
// evaluation order, say) fails here in the build that differs.
#include "common/core/ResourceStore.h"

#include <gtest/gtest.h>

#include <cstdint>

namespace
{
/** 64-bit FNV-1a over the bytes of resources first..last, each preceded by its size. */
std::uint64_t packChecksum (int first, int last)
{
    std::uint64_t h = 14695981039346656037ull;
    auto add = [&h] (std::uint8_t byte) {
        h ^= byte;
        h *= 1099511628211ull;
    };
    for (int n = first; n <= last; ++n)
    {
        juce::MemoryBlock block;
        EXPECT_TRUE (cmn::loadResource (n, block)) << n;
        const auto size = (std::uint32_t) block.getSize();
        for (int shift = 0; shift < 32; shift += 8)
            add ((std::uint8_t) (size >> shift));
        for (size_t i = 0; i < block.getSize(); ++i)
            add (static_cast<const std::uint8_t*> (block.getData())[i]);
    }
    return h;
}

TEST (AmpCabinetPack, ImagesTapsAndImpulsesArePinned)
{
    struct Range { int first, last; std::uint64_t checksum; };
    for (const auto& r : { Range { 1414, 1439, 0x74ba82577e876b52ull },      // the 26 amp images
                           Range { 1440, 1463, 0x934af3b2ff669922ull },      // 12 cabinet images, each with its taps
                           Range { 340, 978, 0x5cf2235c9faba40aull },        // the cabinet impulses
                           Range { 1280, 1285, 0x23c25be25fe33158ull } })    // the store's cabinet samples and room tails
        EXPECT_EQ (packChecksum (r.first, r.last), r.checksum) << "resources " << r.first << " to " << r.last;
}
} // namespace
