#include "tests/effects/amps/GoldenRenders.h"

#include <gtest/gtest.h>

#include <cmath>

// Every amp model, cabinet, the user impulse and the reworked drive pedals, at defaults and at both ends of every control,
// against the reference renders made by golden_render: the sound must not move by more than
// -90 dB peak, against full scale or, for a render that goes above full scale (every control at
// its maximum drives some models to +14 dBFS and the user impulse to +36 dBFS), against its own
// peak: float rounding grows with the level, so a hot signal's rounding is hot too.
namespace
{
using namespace qor::golden;

constexpr double maxErrorDb = -90.0;

std::vector<float> readGolden (const Case& c)
{
    return qor::goldenfiles::read (juce::File (juce::String (QOR_GOLDEN_DIR)).getChildFile (fileName (c)));
}

double peakErrorDb (const std::vector<float>& rendered, const std::vector<float>& reference)
{
    return qor::goldenfiles::peakErrorDb (rendered, reference, true);
}

class GoldenRender : public ::testing::TestWithParam<Case>
{
};

TEST_P (GoldenRender, MatchesTheReference)
{
    const auto& c = GetParam();
    const auto golden = readGolden (c);
    ASSERT_EQ (golden.size(), (size_t) c.numSamples) << fileName (c) << " missing or damaged";

    const auto rendered = render (c);
    ASSERT_EQ (rendered.size(), golden.size());
    for (float v : rendered)
        ASSERT_TRUE (std::isfinite (v));
    EXPECT_LT (peakErrorDb (rendered, golden), maxErrorDb) << fileName (c);
}

// A reference that pins nothing would pass any change: each one at defaults or with every
// control at its maximum must carry signal (at the minimum some models are muted).
TEST (GoldenRenderReferences, CarrySignal)
{
    for (const auto& c : cases())
    {
        if (c.setting == Setting::AllMin && c.typeId != qor::QorImpulseResponse::kTypeId)
            continue;
        const auto golden = readGolden (c);
        ASSERT_FALSE (golden.empty()) << fileName (c);
        float peak = 0.0f;
        for (float v : golden)
            peak = std::max (peak, std::abs (v));
        EXPECT_GT (peak, 1.0e-3f) << fileName (c);
    }
}

std::string caseName (const ::testing::TestParamInfo<Case>& info)
{
    return qor::goldenfiles::caseName (fileName (info.param));
}

INSTANTIATE_TEST_SUITE_P (AllModels, GoldenRender, ::testing::ValuesIn (cases()), caseName);

// The convolution is the same at any host block: the impulse effects played in large and in odd
// blocks agree with the reference made in small ones.
TEST (GoldenRenderBlocks, ImpulseEffectsIndependentOfBlockSize)
{
    for (auto id : { (std::int32_t) 0x00120100, (std::int32_t) qor::QorImpulseResponse::kTypeId })
    {
        for (int block : { 1, 37, 256, 1024 })
        {
            const auto all = cases();
            const auto c = *std::find_if (all.begin(), all.end(), [id] (const Case& k) { return k.typeId == id && k.setting == Setting::Defaults; });
            const auto golden = readGolden (c);
            ASSERT_EQ (golden.size(), (size_t) c.numSamples);
            EXPECT_LT (peakErrorDb (render (c, block), golden), maxErrorDb) << std::hex << id << std::dec << " block " << block;
        }
    }
}

// The drive pedals play the same in any host block: single-sample, odd and large blocks agree
// with the references made in 64-sample ones, at both rates and every setting.
TEST (GoldenRenderBlocks, DrivesIndependentOfBlockSize)
{
    for (const auto& c : cases())
    {
        if ((c.typeId >> 16) != 0x000B)
            continue;
        const auto golden = readGolden (c);
        ASSERT_EQ (golden.size(), (size_t) c.numSamples) << fileName (c);
        for (int block : { 1, 37, 1024 })
            EXPECT_LT (peakErrorDb (render (c, block), golden), maxErrorDb) << fileName (c) << " block " << block;
    }
}
} // namespace
