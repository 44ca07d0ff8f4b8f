#include "tests/effects/amps/GoldenRenders.h"

#include <gtest/gtest.h>

#include <cmath>

// Every amp model, cabinet, the user impulse, the reworked drive pedals and the modulation engines'
// models, at defaults and at both ends of every control, against the reference renders made by
// golden_render: the sound must not move by more than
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
    const auto rendered = render (c);
    ASSERT_GE (rendered.size(), (size_t) c.numSamples);
    ASSERT_EQ (golden.size(), rendered.size()) << fileName (c) << " missing or damaged";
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

// Played in large, odd and single-sample blocks, a model agrees with the reference made in
// 64-sample blocks: the convolution of the impulse effects, and the modulation engines' sweeps and
// glides, run per sample whatever the host's block.
void expectIndependentOfBlockSize (std::int32_t id, double rate, std::initializer_list<int> blocks)
{
    const auto all = cases();
    const auto c = *std::find_if (all.begin(), all.end(), [id, rate] (const Case& k) {
        return k.typeId == id && k.setting == Setting::Defaults && k.rate == rate;
    });
    const auto golden = readGolden (c);
    ASSERT_EQ (golden.size() % (size_t) c.numSamples, 0u);
    for (int block : blocks)
        EXPECT_LT (peakErrorDb (render (c, block), golden), maxErrorDb) << fileName (c) << " block " << block;
}

TEST (GoldenRenderBlocks, ImpulseEffectsIndependentOfBlockSize)
{
    for (auto id : { (std::int32_t) 0x00120100, (std::int32_t) qor::QorImpulseResponse::kTypeId })
        expectIndependentOfBlockSize (id, sampleRate, { 1, 37, 256, 1024 });
}

TEST (GoldenRenderBlocks, ModulationEffectsIndependentOfBlockSize)
{
    for (auto id : { 0x00080000, 0x00160000, 0x001E0000 })
        for (double rate : { sampleRate, 48000.0 })
            expectIndependentOfBlockSize (id, rate, { 1, 37, 256, 4096 });
}

// The drive pedals play the same in any host block: single-sample, odd, around the engine's
// 64-sample chunk and large blocks agree with the references made in 64-sample ones, at both
// rates and every setting.
TEST (GoldenRenderBlocks, DrivesIndependentOfBlockSize)
{
    for (const auto& c : cases())
    {
        if ((c.typeId >> 16) != 0x000B)
            continue;
        const auto golden = readGolden (c);
        ASSERT_EQ (golden.size(), (size_t) c.numSamples) << fileName (c);
        for (int block : { 1, 2, 37, 63, 65, 256, 1024, 4096 })
            EXPECT_LT (peakErrorDb (render (c, block), golden), maxErrorDb) << fileName (c) << " block " << block;
    }
}
} // namespace
