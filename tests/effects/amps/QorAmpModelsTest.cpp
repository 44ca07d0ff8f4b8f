/*
 * Pins down the numbers behind the amp models: tone coefficients, parameter tables and the
 * two-channel amp built from two of them. The tone tests set a parameter on a fresh engine and
 * read the resulting coefficients from its image through slot offsets. The table tests compare
 * defaults, ranges and step numbers with fixed values. The last group checks that the two-channel
 * amp passes parameters to both channels and outputs the selected one at a fixed gain.
 */
#include "AmpTestHelpers.h"

#include "effects/amps/QorAmpFourteen.h"
#include "effects/amps/QorAmpFourteenBlue.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

namespace
{
using namespace qor;
using namespace qor::test;
namespace S = AmpSlot;

// Coefficients of the first tone section as the bass control leaves them. The b1 term is not read,
// so no test here covers it.
struct BassA
{
    float b0, b2, a1, a2;
};

// Builds a new engine for each reading, so no earlier setting carries over. The bass value is
// passed as given, even outside 0 to 100, because the tests rely on how each table kind treats
// such values.
BassA bassSection (std::int32_t id, float bass)
{
    auto amp = makeEngine (id);
    amp->setParameter (4, bass);
    const auto img = amp->getImage();
    return { img.f32 (S::toneSectionA + S::kB0), img.f32 (S::toneSectionA + S::kB2), img.f32 (S::toneSectionA + S::kA1),
             img.f32 (S::toneSectionA + S::kA2) };
}

void expectRow (const BassA& got, double b0, double a1, double a2, const char* what)
{
    // The tolerance has an absolute part for the all-zero rows and a relative part for the small
    // b0 values.
    EXPECT_NEAR (got.b0, b0, 1e-7 + 1e-6 * std::abs (b0)) << what;
    // The section is antisymmetric by construction: b2 is exactly the negated b0, also after
    // interpolation, so no tolerance is allowed.
    EXPECT_EQ (got.b2, -got.b0) << what;
    EXPECT_NEAR (got.a1, a1, 1e-6) << what;
    EXPECT_NEAR (got.a2, a2, 1e-6) << what;
}

TEST (AmpBassTables, FineTableInterpolation)
{
    // FourteenRed and FdDeluxe share one table: 0 at breakpoint 0, the given row at 2.
    for (auto id : { 0x000E0700, 0x000D0300 })
    {
        expectRow (bassSection (id, 0.0f), 0.0, 0.0, 0.0, "bass 0");
        // Bass 1 is halfway between the zero row at 0 and the row at 2, so half of that row is
        // expected.
        expectRow (bassSection (id, 1.0f), 0.00081533002 / 2, 0.073253393 / 2, 0.92254841 / 2, "bass 1");
        expectRow (bassSection (id, 100.0f), 0.020733019, 1.9337716, -0.93381399, "bass 100");
        expectRow (bassSection (id, 84.0f), 0.020648802, 1.9259049, -0.92596459, "bass 84");
        // 92 is the midpoint of 84 and 100, so the result is the mean of those two rows; for b0
        // that is about 0.0206909.
        expectRow (bassSection (id, 92.0f), (0.020648802 + 0.020733019) / 2, (1.9259049 + 1.9337716) / 2,
                   (-0.92596459 - 0.93381399) / 2, "bass 92");
        // Past the last breakpoint this kind does not hold the row for 100: the whole section
        // drops to zero.
        expectRow (bassSection (id, 101.0f), 0.0, 0.0, 0.0, "bass 101");
    }
}

TEST (AmpBassTables, CoarseTableInterpolation)
{
    for (auto id : { 0x000E0200, 0x000D0F00 })
    {
        const double r0[] = { 0.0133594, 1.8810602, -0.88243735 }, r16[] = { 0.013685569, 1.927493, -0.92814499 };
        // The first two breakpoints are 0 and 16, so bass 15 lies 15/16 = 0.9375 of the way along;
        // b0 becomes about 0.0136652.
        const double t = 15.0 / 16.0;
        expectRow (bassSection (id, 15.0f), r0[0] + t * (r16[0] - r0[0]), r0[1] + t * (r16[1] - r0[1]),
                   r0[2] + t * (r16[2] - r0[2]), "bass 15");
        expectRow (bassSection (id, 16.0f), r16[0], r16[1], r16[2], "bass 16");
        expectRow (bassSection (id, 100.0f), 0.013964934, 1.9672621, -0.96729308, "bass 100");
        expectRow (bassSection (id, 101.0f), 0.0, 0.0, 0.0, "bass 101");
        // Below the minimum the first segment is extended.
        const double tn = -2.0 / 16.0;
        // With a fraction of -2/16 = -0.125 the line continues below its first point, and b0 falls
        // to about 0.0133186, under its value at 0. The lower end is thus extended while the upper
        // end cuts to zero.
        expectRow (bassSection (id, -2.0f), r0[0] + tn * (r16[0] - r0[0]), r0[1] + tn * (r16[1] - r0[1]),
                   r0[2] + tn * (r16[2] - r0[2]), "bass -2");
    }
}

TEST (AmpBassTables, ClampedAndTop100Kinds)
{
    const auto at100 = bassSection (0x000D0500, 100.0f);
    expectRow (at100, 0.005007341, 1.987412, -0.98741448, "FdBassman 100");
    // This kind holds its end rows instead: 130 must give the very same coefficients as 100, hence
    // the exact comparisons.
    const auto above = bassSection (0x000D0500, 130.0f);
    EXPECT_EQ (above.b0, at100.b0);
    EXPECT_EQ (above.a1, at100.a1);
    expectRow (bassSection (0x000D0500, -5.0f), 0.0048785629, 1.9362352, -0.93633473, "FdBassman below");

    for (auto id : { 0x000E0C00, 0x000D1100 })
    {
        // The nonzero value at 100 shows that 100 still belongs to the table and that the cut
        // comes just above it.
        EXPECT_NE (bassSection (id, 100.0f).b0, 0.0f);
        expectRow (bassSection (id, 101.0f), 0.0, 0.0, 0.0, "top-100 kind at 101");
    }
}

TEST (AmpToneMapping, PresenceIsReversedInTheVxModels)
{
    for (auto id : ampTypeIds())
    {
        // This id is the two-channel amp, which wraps two engines, so it is left out of checks on
        // a single engine.
        if (id == 0x000E0800)
            continue;
        auto amp = makeEngine (id);
        // The reversed models form one contiguous id range, 0x000D0600 to 0x000D0900. For them
        // position 0 gives the full amount 1 and position 100 gives 0.
        const bool reversed = id >= 0x000D0600 && id <= 0x000D0900;
        amp->setParameter (6, 0.0f);
        EXPECT_EQ (amp->getImage().f32 (S::presenceAmount), reversed ? 1.0f : 0.0f) << std::hex << id;
        amp->setParameter (6, 100.0f);
        EXPECT_EQ (amp->getImage().f32 (S::presenceAmount), reversed ? 0.0f : 1.0f) << std::hex << id;
        amp->setParameter (6, 50.0f);
        // The midpoint is 0.5 in either direction, so one expectation serves both groups.
        EXPECT_FLOAT_EQ (amp->getParamState (6), 0.5f);
    }
}

TEST (AmpToneMapping, MiddleTaperPerKind)
{
    struct Case { std::int32_t id; float weight; };
    // At position 50 a weight of 0.5 is linear, while 0.25 equals 0.5 squared. The split does not
    // follow the presence grouping: 0x000D0900 reverses its presence like 0x000D0600 to 0x000D0800
    // but has the linear weight.
    const Case cases[] = {
        { 0x000D0100, 0.25f }, { 0x000E0700, 0.25f }, { 0x000D0600, 0.25f }, { 0x000D0700, 0.25f }, { 0x000D0800, 0.25f },
        { 0x000D0900, 0.5f }, { 0x000D0500, 0.5f }, { 0x000D0A00, 0.5f }, { 0x000E0200, 0.5f }, { 0x000E0C00, 0.5f },
    };
    for (const auto& c : cases)
    {
        auto amp = makeEngine (c.id);
        amp->setParameter (3, 50.0f);
        EXPECT_EQ (amp->getImage().f32 (S::middleWeight), c.weight) << std::hex << c.id;
    }
}

TEST (AmpToneMapping, AnalyticModelsDesignTheirToneSections)
{
    auto amp = makeEngine (0x000D1300);
    const auto img = amp->getImage();
    EXPECT_NE (img.i32 (S::toneSumFlag), 0);
    // The image is a live view of the engine, so this value is copied out before the treble
    // changes; the later reads through the same image see the new coefficients.
    const float trebleAtHalf = img.f32 (S::toneSectionC + S::kB0);
    amp->setParameter (2, 100.0f);
    EXPECT_GT (img.f32 (S::toneSectionC + S::kB0), trebleAtHalf);
    EXPECT_FLOAT_EQ (amp->getParamState (2), 1.0f);
    // The design is repeated with the positions now in force: treble at 1.0, the other two at 0.5.
    // In its result, index 3 of a section holds a1 and index 0 holds b0.
    const auto s = AmpVoicing::designToneSections (AmpVoicing::findModelVoice (0x000D1300)->components, 1.0, 0.5, 0.5, 44100.0);
    EXPECT_EQ (img.f32 (S::toneSectionA + S::kA1), s.a[3]);
    EXPECT_EQ (img.f32 (S::toneSectionB + S::kB0), s.b[0]);
}

//==============================================================================
TEST (AmpTables, JcCleanDefaultsAreItsColumn)
{
    const float column[58] = { 50, 50, 50, 50, 50, 50, 50, 20, 0, 130, 1, 64, 240, 0, 25, 7324, 0, 10, -15, 135,
                               0, 10, 695, 0, 5, 1687, 60, 10, 5117, 40, 12, 1545, 120, 80, 0, 0, 0, 17, 137, 1373,
                               -38, 40, 0, 240, 0, 7, 1000, 0, 7, 3800, 0, 7, 18000, 0, 0, 0, 50, 0 };
    auto amp = makeEngine (0x000D0100);
    ASSERT_EQ (amp->getParamCount(), 58);
    for (int i = 0; i < 58; ++i)
        EXPECT_EQ (amp->getValue (i), column[i]) << "index " << i;
}

TEST (AmpTables, RowsAndStepNumbers)
{
    for (auto id : ampTypeIds())
    {
        if (id == 0x000E0800)
            continue;
        auto amp = makeEngine (id);
        const auto* table = amp->getParamTable();
        for (int i = 0; i < 58; ++i)
        {
            // Both ends of a range count as values, hence the added 1.
            EXPECT_EQ (table[i].valueCount, (table[i].max - table[i].min) / table[i].step + 1.0f);
            EXPECT_GE (table[i].defaultValue, table[i].min) << std::hex << id << " " << std::dec << i;
            EXPECT_LE (table[i].defaultValue, table[i].max) << std::hex << id << " " << std::dec << i;
        }
        EXPECT_EQ (table[38].valueCount, id == 0x000D0900 ? 139.0f : 151.0f);
        EXPECT_EQ (table[14].valueCount, 100.0f);
        EXPECT_EQ (table[32].valueCount, 781.0f);
        EXPECT_EQ (table[9].valueCount, 1991.0f);
    }

    auto clean = makeEngine (0x000D0100);
    // Step numbers count from the minimum, not from zero: the default 130 at index 9 is step 120,
    // and the default 0 at index 13 is step 180.
    EXPECT_EQ (clean->getParameterSteps (9), 120);
    EXPECT_EQ (clean->getParameterSteps (13), 180);

    auto vx = makeEngine (0x000D0900), other = makeEngine (0x000D0800);
    vx->setParameterSteps (38, 150);
    other->setParameterSteps (38, 150);
    // A step number past the end is held at the count minus one: 139 values allow 138 here, while
    // 151 values let 150 through unchanged.
    EXPECT_EQ (vx->getParameterSteps (38), 138);
    EXPECT_EQ (other->getParameterSteps (38), 150);
}

TEST (AmpTables, PerModelSwitchDefaults)
{
    struct Case { std::int32_t id; float p8, p10, p34, p35, p36, p37, p38, p39, p40, p55, p56, p57; };
    const Case cases[] = {
        { 0x000D0400, 0, 4, 1, 0, 1, 20, 61, 2282, 35, 0, 50, 0 },
        { 0x000D0C00, 1, 3, 1, 1, 1, 20, 115, 1373, -16, 0, 50, 0 },
        { 0x000E0200, 1, 7, 1, 1, 0, 37, 115, 1426, 22, -10, 45, 32 },
        { 0x000E0C00, 1, 7, 1, 1, 1, 20, 115, 3602, -34, 6, 44, 35 },
    };
    for (const auto& c : cases)
    {
        auto amp = makeEngine (c.id);
        const float expected[] = { c.p8, c.p10, c.p34, c.p35, c.p36, c.p37, c.p38, c.p39, c.p40, c.p55, c.p56, c.p57 };
        // Both arrays must keep the same order, since an expected value is matched to its
        // parameter index by position.
        const int indices[] = { 8, 10, 34, 35, 36, 37, 38, 39, 40, 55, 56, 57 };
        for (int i = 0; i < 12; ++i)
            EXPECT_EQ (amp->getValue (indices[i]), expected[i]) << std::hex << c.id << std::dec << " index " << indices[i];
    }
    EXPECT_EQ (makeEngine (0x000E0200)->getValue (5), 60.0f);
}

//==============================================================================
TEST (AmpFourteen, ChannelSwitchThroughTheStepInterfaceOnly)
{
    auto amp = std::dynamic_pointer_cast<QorAmpFourteen> (makeAmp (0x000E0800));
    ASSERT_NE (amp, nullptr);
    EXPECT_EQ (amp->getChannel(), 0);
    // The channel selector sits at 1024, far beyond the 58 table parameters, and a plain value set
    // there is ignored.
    amp->setParameter (1024, 1.0f);
    EXPECT_EQ (amp->getChannel(), 0);
    amp->setParameterSteps (1024, 1);
    EXPECT_EQ (amp->getChannel(), 1);
    EXPECT_EQ (amp->getParameterSteps (1024), 1);
    amp->setParameterSteps (1024, 0);
    EXPECT_EQ (amp->getChannel(), 0);
    // Channel 1 is selected first so that the return to 0 after the negative step is a visible
    // change.
    amp->setParameterSteps (1024, 1);
    amp->setParameterSteps (1024, -3);
    EXPECT_EQ (amp->getParameterSteps (1024), 0);
}

TEST (AmpFourteen, ParametersReachBothChannels)
{
    auto amp = std::dynamic_pointer_cast<QorAmpFourteen> (makeAmp (0x000E0800));
    EXPECT_EQ (amp->getParameterSteps (5), 50);          // the blue channel's own default
    // Position 50 gives a state of 0.58 and not 0.5, so the parameter at index 5 is not mapped
    // linearly.
    EXPECT_FLOAT_EQ (amp->getBlueChannel().getParamState (5), 0.58f);
    EXPECT_FLOAT_EQ (amp->getRedChannel().getParamState (5), 0.58f);
    amp->setParameterSteps (3, 80);
    EXPECT_EQ (amp->getBlueChannel().getValue (3), 80.0f);
    EXPECT_EQ (amp->getRedChannel().getValue (3), 80.0f);
    EXPECT_EQ (amp->getParameterSteps (3), 80);
    // 58 is the first index past the table, and an unknown index reads as 0.
    EXPECT_EQ (amp->getParameterSteps (58), 0);
}

TEST (AmpFourteen, OutputIsSevenTenthsOfTheSelectedChannel)
{
    std::vector<float> x (4096);
    // 147 Hz at 44100 samples per second gives exactly 300 samples per period, so the run covers
    // over 13 periods.
    for (size_t i = 0; i < x.size(); ++i)
        x[i] = 0.3f * (float) std::sin (2.0 * std::numbers::pi * 147.0 * (double) i / 44100.0);

    for (int channel : { 0, 1 })
    {
        auto amp = std::dynamic_pointer_cast<QorAmpFourteen> (makeAmp (0x000E0800));
        auto alone = makeEngine (channel == 0 ? 0x000E0600 : 0x000E0700);
        // The first eight parameters are copied because the engine built alone starts from its own
        // defaults, which need not match those of the two-channel amp.
        for (int i = 0; i < 8; ++i)
            alone->setParameter (i, amp->getValue (i));
        amp->setParameterSteps (1024, channel);
        // Both channels get the seed of the engine built alone, so whichever one is selected draws
        // the same noise.
        amp->getBlueChannel().setNoiseSeed (4242u);
        amp->getRedChannel().setNoiseSeed (4242u);
        alone->setNoiseSeed (4242u);
        amp->prepare (256, 44100.0);
        alone->prepare (256, 44100.0);

        const auto both = runBlocks (*amp, x, 256);
        const auto single = runBlocks (*alone, x, 256);
        // The comparison is exact, so the 0.7 must be applied to the finished channel output as
        // one single-precision multiplication.
        for (size_t i = 0; i < x.size(); ++i)
            ASSERT_EQ (both[i], single[i] * 0.7f) << "channel " << channel << " sample " << i;
    }
}
} // namespace
