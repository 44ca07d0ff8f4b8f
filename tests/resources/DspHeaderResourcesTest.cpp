// The two parts of the common head of every DSP memory block, byte for byte as the models read them.
#include "common/core/ResourceStore.h"

#include <gtest/gtest.h>

#include <cmath>
#include <bit>
#include <cstring>
#include <set>

namespace
{
// Checks packed DSP resources against fixed byte offsets. The two readers copy four bytes out of a
// block, one as a float and the other as raw bits. They do no bounds check, so the tests that use
// them first assert the exact block size. Raw bits serve where a float comparison would be too
// loose or meaningless, and the last test needs no reader because it looks at single bytes.
float floatAt (const juce::MemoryBlock& b, size_t offset)
{
    float v;
    std::memcpy (&v, static_cast<const char*> (b.getData()) + offset, 4);
    return v;
}

std::uint32_t bitsAt (const juce::MemoryBlock& b, size_t offset)
{
    std::uint32_t v;
    std::memcpy (&v, static_cast<const char*> (b.getData()) + offset, 4);
    return v;
}

TEST (DspHeaderResources, LaneConstants)
{
    juce::MemoryBlock b;
    ASSERT_TRUE (cmn::loadResource (1521, b));
    ASSERT_EQ (b.getSize(), 192u);

    const float values[] = { 0.0f, 1.0f, -1.0f, 0.5f, -0.5f, 2.0f, -2.0f };
    // Each constant fills 16 bytes with four equal lanes, so constant 3 in lane 2 sits at 3 * 16 +
    // 2 * 4 = 56 and must be 0.5. Comparing bits also rejects -0.0 where 0.0 is expected.
    for (size_t c = 0; c < 7; ++c)
        for (size_t lane = 0; lane < 4; ++lane)
            EXPECT_EQ (bitsAt (b, c * 16 + lane * 4), std::bit_cast<std::uint32_t> (values[c])) << c << " " << lane;

    for (size_t lane = 0; lane < 4; ++lane)
    {
        // As floats these two masks are a NaN, which equals nothing, and -0.0, which equals 0.0,
        // so only the bits can be tested.
        EXPECT_EQ (bitsAt (b, 112 + lane * 4), 0x7FFFFFFFu);
        EXPECT_EQ (bitsAt (b, 128 + lane * 4), 0x80000000u);
        EXPECT_EQ (floatAt (b, 144 + lane * 4), 0.01f);
        EXPECT_EQ (floatAt (b, 160 + lane * 4), 2147483648.0f);
        EXPECT_EQ (floatAt (b, 176 + lane * 4), 1.0f / 2147483648.0f);
        EXPECT_NEAR (floatAt (b, 176 + lane * 4), 4.656613e-10f, 1e-16);
    }
}

TEST (DspHeaderResources, SharedSettings)
{
    juce::MemoryBlock b;
    ASSERT_TRUE (cmn::loadResource (1522, b));
    ASSERT_EQ (b.getSize(), 324u);

    // Offsets in the memory block; the resource starts at 192.
    const auto at = [&b] (size_t blockOffset) { return floatAt (b, blockOffset - 192); };
    EXPECT_NEAR (at (192), 0.9960917f, 1e-7f);
    // Multiplying by this factor 1764 times brings a value down to 0.001.
    EXPECT_EQ (at (192), (float) std::pow (0.001, 1.0 / 1764.0));
    EXPECT_EQ (at (196), 0.0f);
    EXPECT_EQ (at (200), 1.0f);
    EXPECT_EQ (at (204), 0.7777778f);
    EXPECT_EQ (at (208), 0.7777778f);
    EXPECT_EQ (at (212), 1.0f);
    for (size_t o : { 228, 232, 236, 240, 484, 488, 492, 496 })
        EXPECT_EQ (at (o), 0.995f) << o;
    EXPECT_EQ (at (260), 44100.0f);
    EXPECT_EQ (bitsAt (b, 264 - 192), 256u);
    EXPECT_EQ (at (272), 120.0f);
    for (size_t o : { 392, 396, 420, 424, 428, 432, 436, 440, 444, 448 })
        EXPECT_EQ (at (o), 0.5f) << o;

    // Everything else is zero.
    const std::set<size_t> set { 192, 200, 204, 208, 212, 228, 232, 236, 240, 260, 264, 272, 392, 396,
                                 420, 424, 428, 432, 436, 440, 444, 448, 484, 488, 492, 496 };
    // The resource covers block offsets 192 to 515, since 192 + 324 = 516.
    for (size_t o = 192; o < 516; o += 4)
        EXPECT_TRUE (set.count (o) != 0 || bitsAt (b, o - 192) == 0) << o;
}

TEST (DspHeaderResources, ZeroImages)
{
    for (int n : { 1486, 1489, 1507 })
    {
        juce::MemoryBlock b;
        ASSERT_TRUE (cmn::loadResource (n, b));
        // An empty block would pass the loop below without one comparison.
        ASSERT_GT (b.getSize(), 0u);
        for (size_t i = 0; i < b.getSize(); ++i)
            ASSERT_EQ (b[i], 0) << n << " " << i;
    }
}
} // namespace
