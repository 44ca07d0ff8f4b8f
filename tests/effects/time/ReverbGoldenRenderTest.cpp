#include "tests/effects/time/ReverbGoldenRenders.h"

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstring>

// Every model of the shared reverb engine at defaults, at both ends of every control and with an
// edit while the tank rings, against the reference renders made by reverb_golden_render: the
// sound must not move by more than -90 dB peak against full scale (the outputs are limited to
// [-1, 1]). Played in other block sizes as well: the engine's output does not depend on them.
namespace
{
using namespace qor::reverbgolden;

constexpr double maxErrorDb = -90.0;

std::vector<float> readReverbGolden (const Case& c)
{
    static_assert (std::endian::native == std::endian::little, "the renders are stored little-endian");
    const auto file = juce::File (juce::String (QOR_REVERB_GOLDEN_DIR)).getChildFile (fileName (c));
    juce::MemoryBlock data;
    if (! file.loadFileAsData (data) || data.getSize() % sizeof (float) != 0)
        return {};
    std::vector<float> samples (data.getSize() / sizeof (float));
    std::memcpy (samples.data(), data.getData(), data.getSize());
    return samples;
}

double reverbPeakErrorDb (const std::vector<float>& rendered, const std::vector<float>& reference)
{
    double error = 0.0;
    for (size_t i = 0; i < rendered.size(); ++i)
        error = std::max (error, std::abs ((double) rendered[i] - (double) reference[i]));
    return error > 0.0 ? 20.0 * std::log10 (error) : -400.0;
}

class ReverbGoldenRender : public ::testing::TestWithParam<Case>
{
};

TEST_P (ReverbGoldenRender, MatchesTheReference)
{
    const auto& c = GetParam();
    const auto golden = readReverbGolden (c);
    ASSERT_EQ (golden.size(), (size_t) numSamples * 2) << fileName (c) << " missing or damaged";

    const auto rendered = render (c);
    ASSERT_EQ (rendered.size(), golden.size());
    for (float v : rendered)
        ASSERT_TRUE (std::isfinite (v));
    EXPECT_LT (reverbPeakErrorDb (rendered, golden), maxErrorDb) << fileName (c);
}

std::string reverbCaseName (const ::testing::TestParamInfo<Case>& info)
{
    const auto name = fileName (info.param);
    return name.substr (0, name.size() - 4);
}

INSTANTIATE_TEST_SUITE_P (AllModels, ReverbGoldenRender, ::testing::ValuesIn (cases()), reverbCaseName);

// A reference that pins nothing would pass any change: each one must carry the reverb, that is
// differ from the dry input well above the tolerance on both sides.
TEST (ReverbGoldenReferences, CarryTheReverb)
{
    const auto left = leftInput(), right = rightInput();
    for (const auto& c : cases())
    {
        const auto golden = readReverbGolden (c);
        ASSERT_EQ (golden.size(), (size_t) numSamples * 2) << fileName (c);
        for (int side = 0; side < 2; ++side)
        {
            const auto& dry = side == 1 && c.stereoIn ? right : left;
            float wet = 0.0f;
            for (int i = 0; i < numSamples; ++i)
                wet = std::max (wet, std::abs (golden[(size_t) (side * numSamples + i)] - dry[(size_t) i]));
            EXPECT_GT (wet, 1.0e-3f) << fileName (c) << " side " << side;
        }
    }
}

// The block size changes nothing: odd, single-sample and large blocks, with the edit falling
// inside a block, agree with the reference made in 64-sample blocks.
TEST (ReverbGoldenBlocks, IndependentOfBlockSize)
{
    for (const auto& c : cases())
    {
        if (c.typeId != 0x350000 && c.typeId != 0x380000)
            continue;
        const auto golden = readReverbGolden (c);
        ASSERT_EQ (golden.size(), (size_t) numSamples * 2);
        for (int block : { 1, 37, 1024 })
            EXPECT_LT (reverbPeakErrorDb (render (c, block), golden), maxErrorDb) << fileName (c) << " block " << block;
    }
}
} // namespace
