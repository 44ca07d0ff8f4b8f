/*
 * Checks the delay models from the outside: their parameter tables, the coefficients their setters
 * produce, where and how loud their echoes come, how the dry signal ducks them, and that Mix 0
 * leaves the input alone. Most tests build a fresh model, set its parameters, run a generated
 * stereo signal through runModel and take the echo part with wetOf. An impulse then shows each tap
 * as one sample index, while noise or tones are compared with a reference or by level. Fixtures
 * hold no state, so each case depends only on its parameters.
 */
#include "effects/time/delay/QorCrossDelay.h"
#include "effects/time/delay/QorHoldDelay.h"
#include "effects/time/delay/QorMultiHeadDelay.h"
#include "effects/time/delay/QorReverseDelay.h"
#include "effects/time/delay/QorRhythmDelay.h"
#include "effects/time/delay/QorStereoDelay.h"
#include "effects/time/delay/QorTwoTapDelay.h"
#include "tests/effects/time/DelayModelTestKit.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

namespace
{
using namespace qor;
using namespace qor::test;

TEST (QorDelayBase, ParameterTablesAsDefined)
{
    // The second column counts the whole values from the fourth column to the fifth, so a range of
    // 10 to 1000 gives 991 and 0 to 3999 gives 4000. Changing a range means changing its count
    // too. The stereo and cross models must match this same table.
    const char* stereo = R"(
        Time         | 4 | 4000 | 1 | 0  | 3999 | 755 | 0 1 1
        Feedback     | 0 | 101  | 1 | 0  | 100  | 44  | 1 0 0
        Tone         | 0 | 101  | 1 | 0  | 100  | 76  | 1 0 0
        Ducking      | 0 | 101  | 1 | 0  | 100  | 0   | 1 0 0
        Mix          | 0 | 101  | 1 | 0  | 100  | 68  | 1 0 0
        Spare        | 1 | 12   | 1 | 0  | 11   | 6   | 0 0 0
        Level        | 0 | 101  | 1 | 0  | 100  | 100 | 1 0 0
        Detector cut | 8 | 991  | 1 | 10 | 1000 | 200 | 0 0 0
        Release      | 4 | 3991 | 1 | 10 | 4000 | 500 | 0 0 0)";
    EXPECT_TRUE (tableMatches (*makeDelayModel<QorStereoDelay>(), stereo));
    EXPECT_TRUE (tableMatches (*makeDelayModel<QorCrossDelay>(), stereo));
    // Pattern stands before Mix, so Mix and the rows after it sit one place lower than in the
    // stereo table. The default Time also differs: 503 instead of 755.
    EXPECT_TRUE (tableMatches (*makeDelayModel<QorRhythmDelay>(), R"(
        Time         | 4 | 4000 | 1 | 0  | 3999 | 503 | 0 1 1
        Feedback     | 0 | 101  | 1 | 0  | 100  | 44  | 1 0 0
        Tone         | 0 | 101  | 1 | 0  | 100  | 76  | 1 0 0
        Ducking      | 0 | 101  | 1 | 0  | 100  | 0   | 1 0 0
        Pattern      | 1 | 11   | 1 | 0  | 10   | 5   | 0 0 0
        Mix          | 0 | 101  | 1 | 0  | 100  | 68  | 1 0 0
        Spare        | 1 | 12   | 1 | 0  | 11   | 6   | 0 0 0
        Level        | 0 | 101  | 1 | 0  | 100  | 100 | 1 0 0
        Detector cut | 8 | 991  | 1 | 10 | 1000 | 200 | 0 0 0
        Release      | 4 | 3991 | 1 | 10 | 4000 | 500 | 0 0 0)"));
    // Tap Ratio takes the place that Pattern has in the rhythm table; the other rows equal the
    // stereo ones.
    EXPECT_TRUE (tableMatches (*makeDelayModel<QorTwoTapDelay>(), R"(
        Time         | 4 | 4000 | 1 | 0  | 3999 | 755 | 0 1 1
        Feedback     | 0 | 101  | 1 | 0  | 100  | 44  | 1 0 0
        Tone         | 0 | 101  | 1 | 0  | 100  | 76  | 1 0 0
        Ducking      | 0 | 101  | 1 | 0  | 100  | 0   | 1 0 0
        Tap Ratio    | 0 | 101  | 1 | 0  | 100  | 50  | 0 0 0
        Mix          | 0 | 101  | 1 | 0  | 100  | 68  | 1 0 0
        Spare        | 1 | 12   | 1 | 0  | 11   | 6   | 0 0 0
        Level        | 0 | 101  | 1 | 0  | 100  | 100 | 1 0 0
        Detector cut | 8 | 991  | 1 | 10 | 1000 | 200 | 0 0 0
        Release      | 4 | 3991 | 1 | 10 | 4000 | 500 | 0 0 0)"));
}

// Pins the mapping from parameter values to coefficients. Time is stored one below its
// milliseconds, so 755 means 756 ms, and the result is rounded to whole samples.
TEST (QorDelayBase, SettersFollowTheirFormulas)
{
    auto model = makeDelayModel<QorStereoDelay>();
    // Defaults: 756 ms, Feedback 44, Tone 76, Mix 68, Level 100, 200 Hz, 500 ms.
    EXPECT_EQ (model->getDelaySamples(), 33340);  // 44100 x 0.756 = 33339.6
    // Feedback and Mix are squared fractions: 44 gives 0.1936 and 68 gives 0.4624.
    EXPECT_FLOAT_EQ (model->getFeedbackTarget(), 0.44f * 0.44f);
    // The pole of a 500 Hz low-pass, about 0.9312 at 44100 Hz, is scaled by 1 - 0.5776 to about
    // 0.393. At Tone 100 the factor is zero and the filter passes its input unchanged, which the
    // impulse tests below depend on.
    EXPECT_NEAR (model->getToneTarget(), std::exp (-std::numbers::pi * 1000.0 / 44100.0) * (1.0 - 0.76 * 0.76), 1.0e-6);
    EXPECT_FLOAT_EQ (model->getWetTarget(), 0.68f * 0.68f);
    EXPECT_FLOAT_EQ (model->getLevelTarget(), 0.5f);
    EXPECT_NEAR (model->getDetectorPole(), std::exp (-2.0 * std::numbers::pi * 200.0 / 44100.0), 1.0e-7);
    // -60 dB after 500 ms of samples.
    EXPECT_NEAR (std::pow ((double) model->getDuckSmoothing(), 22050.0), 0.001, 1.0e-5);

    // Times, cut and release are limited to their ranges on entry.
    model->setParameter (QorStereoDelay::Time, 1.0e9f);
    // The entry is limited to 3999, which means 4000 ms, or 4 x 44100 samples.
    EXPECT_EQ (model->getDelaySamples(), 176400);
    model->setParameter (QorStereoDelay::Time, -50.0f);
    // Limited to 0, which still means 1 ms: 44.1 samples, rounded to 44.
    EXPECT_EQ (model->getDelaySamples(), 44);  // 1 ms
    model->setParameter (QorStereoDelay::Release, 0.0f);
    const float release10 = model->getDuckSmoothing();
    // Release 0 is raised to the minimum of 10 ms, which is 441 samples, and the coefficient must
    // decay to 0.001 over that span.
    EXPECT_NEAR (std::pow ((double) release10, 441.0), 0.001, 1.0e-6);
    model->setParameter (QorStereoDelay::Release, -1.0e9f);
    // Exact equality works here because both entries are limited to the same 10 ms before the
    // coefficient is computed.
    EXPECT_EQ (model->getDuckSmoothing(), release10);
    model->setParameter (QorStereoDelay::DetectorCut, 1.0e9f);
    EXPECT_NEAR (model->getDetectorPole(), std::exp (-2.0 * std::numbers::pi * 1000.0 / 44100.0), 1.0e-7);
}

// Runs its tests once for each rate and block size in kRatesAndBlocks, so echo positions may not
// depend on how the signal is cut into blocks.
class CrossDelayImpulse : public ::testing::TestWithParam<RateAndBlock>
{
};

TEST_P (CrossDelayImpulse, EachSideEchoesOnlyOnTheOtherAtItsTime)
{
    // Each side gets its own model, so no echo of the first impulse is left in the delay line for
    // the second.
    for (const int side : { 0, 1 })
    {
        auto model = makeDelayModel<QorCrossDelay> (GetParam().rate);
        // 100 means 101 ms, or 4454.1 samples at 44100 Hz. The rounded 4454 is even, so half of it
        // is exactly 2227.
        model->setParameter (QorCrossDelay::Time, 100.0f);
        model->setParameter (QorCrossDelay::Feedback, 0.0f);
        // Tone 100 keeps the impulse one sample wide. A lower value would smear it over the
        // following samples and break the single-index checks.
        model->setParameter (QorCrossDelay::Tone, 100.0f);
        model->setParameter (QorCrossDelay::Mix, 100.0f);
        // The positions below are written for this count, so a different one stops the test here.
        ASSERT_EQ (model->getDelaySamples(), 4454);

        StereoSignal s (settle + 12000);
        (side == 0 ? s.left : s.right)[settle] = 0.5f;
        const auto out = runModel (*model, s, GetParam().block);
        // Both wet signals start at settle, so index 0 is the impulse itself and an echo's index
        // is its delay.
        const auto wetL = wetOf (out.left, s.left, settle), wetR = wetOf (out.right, s.right, settle);

        // A left input returns on the right after D/2; a right input on the left after D.
        const auto& echoSide = side == 0 ? wetR : wetL;
        const auto& quietSide = side == 0 ? wetL : wetR;
        const size_t expected = side == 0 ? 2227 + 2 : 4454 + 2;
        // The whole list of indices is compared, so a stray repeat fails as surely as a misplaced
        // echo.
        EXPECT_EQ (indicesAbove (echoSide, 1.0e-6f), std::vector<size_t> { expected }) << "side " << side;
        EXPECT_NEAR (echoSide[expected], 0.5f, 1.0e-4f);
        // Exactly zero, not merely small: nothing may leak to the side that should stay silent.
        EXPECT_EQ (maxAbs (quietSide), 0.0f) << "side " << side;
    }
}

TEST_P (CrossDelayImpulse, WithFeedbackTheRepeatsAlternateSides)
{
    auto model = makeDelayModel<QorCrossDelay> (GetParam().rate);
    model->setParameter (QorCrossDelay::Time, 100.0f);
    model->setParameter (QorCrossDelay::Feedback, 50.0f);  // 0.25 per pass
    model->setParameter (QorCrossDelay::Tone, 100.0f);
    model->setParameter (QorCrossDelay::Mix, 100.0f);
    // The echoes fall at 2229, 6685 and 8914. The next left one would come at 13370, past the
    // 12000 samples, so the lists below are complete.
    StereoSignal s (settle + 12000);
    s.left[settle] = 0.5f;
    const auto out = runModel (*model, s, GetParam().block);
    const auto wetL = wetOf (out.left, s.left, settle), wetR = wetOf (out.right, s.right, settle);
    // Each pass adds its tap's time plus two samples: right at D/2, then the right echo fed back
    // into the left ring channel returns on the left after D, and crosses back after D/2 more.
    const size_t right1 = 2227 + 2, left1 = right1 + 4454 + 2, right2 = left1 + 2227 + 2;
    EXPECT_EQ (indicesAbove (wetR, 1.0e-6f), (std::vector<size_t> { right1, right2 }));
    EXPECT_EQ (indicesAbove (wetL, 1.0e-6f), std::vector<size_t> { left1 });
    // The first echo has not been through the feedback path. Each later one is multiplied by 0.25
    // once more: 0.5, 0.125, 0.03125.
    EXPECT_NEAR (wetL[left1], 0.5f * 0.25f, 1.0e-4f);
    EXPECT_NEAR (wetR[right2], 0.5f * 0.25f * 0.25f, 1.0e-4f);
}

INSTANTIATE_TEST_SUITE_P (RatesAndBlocks, CrossDelayImpulse, ::testing::ValuesIn (kRatesAndBlocks), rateAndBlockName);

// One row of the pattern table: the main tap at the full time and a second tap at a fraction of
// it, each with its own gain.
struct PatternCase
{
    int pattern;
    double ratio;   // the fractional tap's place as a fraction of the time
    float weightA;  // main tap
    float weightB;  // fractional tap
};

class RhythmPattern : public ::testing::TestWithParam<PatternCase>
{
};

TEST_P (RhythmPattern, BothOutputsCarryThePatternsTaps)
{
    const auto& c = GetParam();
    auto model = makeDelayModel<QorRhythmDelay>();
    model->setParameter (QorRhythmDelay::Time, 99.0f);  // D = 4410
    model->setParameter (QorRhythmDelay::Feedback, 0.0f);
    model->setParameter (QorRhythmDelay::Tone, 100.0f);
    model->setParameter (QorRhythmDelay::Mix, 100.0f);
    model->setParameter (QorRhythmDelay::Pattern, (float) c.pattern);
    const size_t d = 4410;
    // Truncated, not rounded: a quarter of 4410 is 1102.5 and gives 1102, three quarters is 3307.5
    // and gives 3307.
    const auto t2 = static_cast<size_t> (c.ratio * (double) d);

    StereoSignal s (settle + 6000);
    s.left[settle] = 0.8f;  // the mono line takes the average: 0.4
    s.right[settle] = 0.0f;
    const auto out = runModel (*model, s, 64);
    const auto wetL = wetOf (out.left, s.left, settle), wetR = wetOf (out.right, s.right, settle);

    // The right output carries the taps two samples after their times, the left one sample later.
    std::vector<float> expectedR (wetR.size(), 0.0f), expectedL (wetL.size(), 0.0f);
    expectedR[d + 2] += 0.4f * c.weightA;
    // Adding matters for pattern 0, whose ratio of 1 puts both taps on the same sample. Plain
    // assignment would overwrite the main tap with its zero-weighted partner.
    expectedR[t2 + 2] += 0.4f * c.weightB;
    expectedL[d + 3] += 0.4f * c.weightA;
    expectedL[t2 + 3] += 0.4f * c.weightB;
    // Comparing every sample also catches echoes at places where the pattern has none.
    for (size_t i = 0; i < wetR.size(); ++i)
    {
        ASSERT_NEAR (wetR[i], expectedR[i], 1.0e-4f) << "right, sample " << i;
        ASSERT_NEAR (wetL[i], expectedL[i], 1.0e-4f) << "left, sample " << i;
    }
}

// Pattern 0 is the main tap alone, 1 to 5 add a tap at 1/4, 1/3, 1/2, 2/3 or 3/4 of the time, and
// 6 to 10 repeat those fractions without the main tap.
INSTANTIATE_TEST_SUITE_P (AllPatterns, RhythmPattern,
                          ::testing::Values (PatternCase { 0, 1.0, 1, 0 }, PatternCase { 1, 0.25, 1, 1 },
                                             PatternCase { 2, 1.0 / 3.0, 1, 1 }, PatternCase { 3, 0.5, 1, 1 },
                                             PatternCase { 4, 2.0 / 3.0, 1, 1 }, PatternCase { 5, 0.75, 1, 1 },
                                             PatternCase { 6, 0.25, 0, 1 }, PatternCase { 7, 1.0 / 3.0, 0, 1 },
                                             PatternCase { 8, 0.5, 0, 1 }, PatternCase { 9, 2.0 / 3.0, 0, 1 },
                                             PatternCase { 10, 0.75, 0, 1 }),
                          [] (const auto& info) { return "Pattern" + std::to_string (info.param.pattern); });

class TwoTapTone : public ::testing::TestWithParam<RateAndBlock>
{
};

// With a ratio of zero the right tap has no delay of its own, so the right wet output is the
// low-passed mono mix plus the fixed two samples and can be compared with a filter computed here.
TEST_P (TwoTapTone, TapRatioZeroPutsTheFilteredMonoSignalOnTheRightTwoSamplesLate)
{
    const double sr = GetParam().rate;
    auto model = makeDelayModel<QorTwoTapDelay> (sr);
    model->setParameter (QorTwoTapDelay::TapRatio, 0.0f);
    model->setParameter (QorTwoTapDelay::Feedback, 0.0f);
    model->setParameter (QorTwoTapDelay::Tone, 50.0f);
    model->setParameter (QorTwoTapDelay::Mix, 100.0f);
    model->setParameter (QorTwoTapDelay::Time, 999.0f);  // the main tap stays beyond the signal

    const size_t n = 8000;
    StereoSignal s (settle + n);
    const auto a = noise (n, 0.5, 7), b = noise (n, 0.5, 8);
    std::copy (a.begin(), a.end(), s.left.begin() + settle);
    std::copy (b.begin(), b.end(), s.right.begin() + settle);
    const auto out = runModel (*model, s, GetParam().block);
    const auto wetR = wetOf (out.right, s.right, settle);

    // An independent one-pole low-pass of the mono mix: 500 Hz pole scaled by 1 - 0.5^2.
    const double c = std::exp (-std::numbers::pi * 1000.0 / sr) * 0.75;
    double lp = 0.0;
    // Two samples longer than the input, since the loop writes up to index n + 1. Only the first n
    // are compared.
    std::vector<double> reference (n + 2, 0.0);
    for (size_t i = 0; i < n; ++i)
    {
        // The two weights sum to one, so the filter has unity gain for a constant input.
        lp = (1.0 - c) * (0.5 * a[i] + 0.5 * b[i]) + c * lp;
        reference[i + 2] = lp;
    }
    for (size_t i = 0; i < n; ++i)
        ASSERT_NEAR (wetR[i], reference[i], 1.0e-4) << "sample " << i;
}

INSTANTIATE_TEST_SUITE_P (RatesAndBlocks, TwoTapTone, ::testing::ValuesIn (kRatesAndBlocks), rateAndBlockName);

TEST (QorTwoTapDelay, RightTapSitsAtTheRatioOfTheTime)
{
    for (const float ratio : { 10.0f, 50.0f, 100.0f })
    {
        auto model = makeDelayModel<QorTwoTapDelay>();
        model->setParameter (QorTwoTapDelay::Time, 99.0f);
        model->setParameter (QorTwoTapDelay::TapRatio, ratio);
        model->setParameter (QorTwoTapDelay::Feedback, 0.0f);
        model->setParameter (QorTwoTapDelay::Tone, 100.0f);
        model->setParameter (QorTwoTapDelay::Mix, 100.0f);
        StereoSignal s (settle + 6000);
        s.left[settle] = s.right[settle] = 0.5f;
        const auto out = runModel (*model, s, 128);
        // Gives 441, 2205 and 4410. The order of the float steps matters because the cast
        // truncates: 0.1f lies slightly above a tenth, so the first product stays at 441 and does
        // not drop to 440.
        const auto expected = static_cast<size_t> (4410.0 * (double) (0.5f * (ratio / 100.0f)) * 2.0);
        EXPECT_EQ (indicesAbove (wetOf (out.right, s.right, settle), 1.0e-6f), std::vector<size_t> { expected + 2 }) << ratio;
        EXPECT_EQ (indicesAbove (wetOf (out.left, s.left, settle), 1.0e-6f), std::vector<size_t> { 4410 + 2 }) << ratio;
    }
}

/** Runs a StereoDelay echoing a steady 440 Hz tone while the dry key carries keySignal; returns
    the left wet output. */
std::vector<float> duckedWet (float ducking, const std::vector<float>& key)
{
    auto model = makeDelayModel<QorStereoDelay>();
    model->setParameter (QorStereoDelay::Time, 99.0f);
    model->setParameter (QorStereoDelay::Feedback, 0.0f);
    model->setParameter (QorStereoDelay::Tone, 100.0f);
    model->setParameter (QorStereoDelay::Mix, 100.0f);
    model->setParameter (QorStereoDelay::Ducking, ducking);
    StereoSignal s (key.size());
    s.left = s.right = sine (440.0, 0.3, key.size());
    // Only the dry signal differs between calls with the same ducking. The echoed tone is the
    // same, so a change in the result comes from the key.
    s.dry = key;
    const auto out = runModel (*model, s, 256);
    // No offset is passed, so positions in the result match positions in the key.
    return wetOf (out.left, s.left);
}

TEST (QorStereoDelay, LoudDryInputDucksTheEchoesUntilTheReleaseHasPassed)
{
    // Seven seconds in all, with the key sounding from second 1 to second 3.
    const size_t n = 7 * 44100, keyFrom = 44100, keyTo = 3 * 44100;
    std::vector<float> key (n, 0.0f);
    const auto loud = sine (1000.0, 0.8, keyTo - keyFrom);
    std::copy (loud.begin(), loud.end(), key.begin() + keyFrom);

    const auto free = duckedWet (100.0f, std::vector<float> (n, 0.0f));
    const double level = rms (free, keyFrom, keyTo);
    // A sine of peak 0.3 has an rms of about 0.212. This confirms the echoes are present at full
    // level before the relative limits below use it.
    ASSERT_GT (level, 0.2);

    // Ducking 0: the key changes nothing at all.
    EXPECT_EQ (duckedWet (0.0f, key), free);

    // The duck itself glides with the Release time (500 ms to -60 dB): silent after one second.
    const auto ducked = duckedWet (100.0f, key);
    // Measured from one second after the key starts, to leave the glide out.
    EXPECT_LT (rms (ducked, keyFrom + 44100, keyTo), 0.01 * level);
    // The envelope releases in about 0.3 s and the smoother in 0.5 s: half-way back soon after,
    // whole again within two seconds.
    EXPECT_LT (rms (ducked, keyTo, keyTo + 4410), 0.5 * level);
    EXPECT_NEAR (rms (ducked, keyTo + 2 * 44100, n), level, 0.005 * level);
}

// The constant 0.9 is higher than the 0.8 peak that ducks in the test above, yet the level must
// stay within half a percent. Only the second half is measured, which leaves out the jump at the
// start.
TEST (QorStereoDelay, ConstantDryInputIsRemovedByTheDetectorAndDoesNotDuck)
{
    const size_t n = 4 * 44100;
    const auto free = duckedWet (100.0f, std::vector<float> (n, 0.0f));
    const auto dc = duckedWet (100.0f, std::vector<float> (n, 0.9f));
    const double level = rms (free, n / 2, n);
    EXPECT_NEAR (rms (dc, n / 2, n), level, 0.005 * level);
}

/** Every model of this family with its Mix index. */
struct MixCase
{
    std::int32_t id;
    // Kept per model because extra parameters before Mix shift its index.
    int mixIndex;
};

class MixZero : public ::testing::TestWithParam<MixCase>
{
};

TEST_P (MixZero, LeavesBothInputsUnchangedAfterTheFlushAndTheLimit)
{
    // Has to come before create, which finds the model by its type id.
    ensureTimeModelsRegistered();
    for (const double sr : { 44100.0, 48000.0 })
    {
        auto model = QorEffectDspRegistry::create (GetParam().id, sr);
        ASSERT_NE (model, nullptr);
        model->prepare (4096, sr);
        model->setParameter (GetParam().mixIndex, 0.0f);
        StereoSignal s (3 * 44100);
        // Peaks beyond 1 make the limit act on part of the samples.
        s.left = noise (s.size(), 1.5, 11);
        s.right = noise (s.size(), 1.5, 12);
        s.dry = noise (s.size(), 1.0, 13);
        s.left[100] = 1.0e-12f;  // below the flush threshold
        s.right[200] = -3.0e-10f;
        const auto out = runModel (*model, s, 1000);
        for (size_t i = 0; i < s.size(); ++i)
        {
            // The threshold 2^-31 is about 4.66e-10, so the planted 1e-12 and -3e-10 must both
            // come out as zero. Other samples must come back bit for bit, or held at -1 or 1.
            const auto expect = [] (float x) { return std::clamp (std::abs (x) < 0x1p-31f ? 0.0f : x, -1.0f, 1.0f); };
            ASSERT_EQ (out.left[i], expect (s.left[i])) << "left " << i;
            ASSERT_EQ (out.right[i], expect (s.right[i])) << "right " << i;
        }
    }
}

// Tests are named by their place in this list, so reordering the rows renames them.
INSTANTIATE_TEST_SUITE_P (EveryModel, MixZero,
                          ::testing::Values (MixCase { QorStereoDelay::kTypeId, QorStereoDelay::Mix },
                                             MixCase { QorCrossDelay::kTypeId, QorCrossDelay::Mix },
                                             MixCase { QorRhythmDelay::kTypeId, QorRhythmDelay::Mix },
                                             MixCase { QorTwoTapDelay::kTypeId, QorTwoTapDelay::Mix },
                                             MixCase { QorHoldDelay::kTypeId, QorHoldDelay::Mix },
                                             MixCase { QorReverseDelay::kTypeId, QorReverseDelay::Mix },
                                             MixCase { QorMultiHeadDelay::kTypeId, QorMultiHeadDelay::Mix }),
                          [] (const auto& info) { return std::to_string (info.index); });
} // namespace
