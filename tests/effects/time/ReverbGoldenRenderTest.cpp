#include "tests/effects/time/ReverbGoldenRenders.h"

#include <gtest/gtest.h>

#include <cmath>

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
    return qor::goldenfiles::read (juce::File (juce::String (QOR_REVERB_GOLDEN_DIR)).getChildFile (fileName (c)));
}

double reverbPeakErrorDb (const std::vector<float>& rendered, const std::vector<float>& reference)
{
    return qor::goldenfiles::peakErrorDb (rendered, reference, false);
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
    return qor::goldenfiles::caseName (fileName (info.param));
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
