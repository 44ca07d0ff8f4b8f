/*
 * Checks a stereo two-voice doubling effect against formulas computed in the test, and its dither
 * generator against fixed integer sequences. The expected signal runs through a sine curve, picks
 * up the delayed voices and leaves through an arcsine scaled by the headroom. Tests that silence
 * the voices isolate the two curves, and tests that send an impulse, a step or silence isolate the
 * delay line and the dither. The last suite runs two models created by the registry on two threads
 * to show that instances don't influence one another.
 */
#include "effects/model/QorEffectDspRegistry.h"
#include "effects/stomps/StompRegistry.h"
#include "effects/stomps/sim/QorDblTrack.h"
#include "effects/stomps/sim/QorPhaseShifter.h"
#include "effects/stomps/sim/WidenerDither.h"
#include "tests/effects/support/EffectTestKit.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <thread>

namespace
{
using namespace qor;
using namespace qor::test;

// Parameters go in before prepare, so the chosen values hold from the first output sample; the
// tests that compare from sample 0 rely on this. The cast drops any fraction, so pass whole steps
// here and use setParameter for values such as 0.49.
std::unique_ptr<QorDblTrack> makeTracker (double rate, std::initializer_list<std::pair<int, float>> values = {})
{
    auto m = std::make_unique<QorDblTrack> (rate);
    for (const auto& [index, value] : values)
        m->setParameterSteps (index, (int) value);
    m->prepare (4096, rate);
    return m;
}

/** The tracker with both voices silent, computed on its own: the sine curve and the arcsine. */
double curvesOnly (double x, double h, double outGain)
{
    // The limit is the square root of pi / 2, where v * |v| reaches pi / 2 and the sine peaks at
    // 1. Beyond it the curve stays flat instead of folding back. Zero is handled apart because the
    // quotient would be 0 / 0.
    const long double v = std::clamp ((long double) x / h, -1.2533141373154999L, 1.2533141373154999L);
    const long double y = v == 0.0L ? 0.0L : std::sin (v * std::abs (v)) / std::abs (v);
    return (double) (std::asin (std::clamp (y, -1.0L, 1.0L)) * h * outGain);
}

TEST (WidenerDither, FollowsTheRecurrence)
{
    // Values worked out by hand-checked arbitrary-precision arithmetic, in units of 1e-16.
    WidenerDither left (0), right (QorDblTrack::rightSeed), wrapping (1700020);
    const int leftUnits[] = { 1, 2, 15, 16, 8, 4, 16, 13, 2, 9, 15, 15 };
    const int rightUnits[] = { 0, 15, 2, 0, 8, 0, 2, 15, 0, 1, 0, 2 };
    for (size_t i = 0; i < std::size (leftUnits); ++i)
    {
        EXPECT_DOUBLE_EQ (left.next(), leftUnits[i] * 1.0e-16) << i;
        EXPECT_DOUBLE_EQ (right.next(), rightUnits[i] * 1.0e-16) << i;
    }
    // Twelve calls from seed 0 leave the counter at 12, so it advances by one per value.
    EXPECT_EQ (left.getSeed(), 12);
    // The counter wraps from 1700021 back to 1.
    EXPECT_DOUBLE_EQ (wrapping.next(), 15.0e-16);
    // After the wrap the counter is 1, as it is after the first call from seed 0, so the value
    // equals leftUnits[0].
    EXPECT_DOUBLE_EQ (wrapping.next(), 1.0e-16);
    EXPECT_EQ (wrapping.getSeed(), 1);
}

// With headroom 0 the scale h is 0 and x / h has no finite value, so curvesOnly can't supply the
// expectation. The output must be exactly 0, without even the dither.
TEST (QorDblTrack, HeadroomZeroSilencesTheOutput)
{
    auto m = makeTracker (44100.0, { { QorDblTrack::Headroom, 0.0f } });
    const auto y = runModel (*m, mono (noise (10000, 0.8, 1)), 512);
    EXPECT_EQ (maxAbs (y.left), 0.0f);
    EXPECT_EQ (maxAbs (y.right), 0.0f);
}

TEST (QorDblTrack, SilentVoicesLeaveTheCurvesAlone)
{
    struct Case
    {
        float headroom, out;
        double outGain;
    };
    // The output gain rises as out / 50 and stops at 1: 10 gives 0.2, 25 gives 0.5, and both 50
    // and 100 give 1.
    for (const auto c : { Case { 100, 50, 1.0 }, Case { 100, 100, 1.0 }, Case { 100, 25, 0.5 }, Case { 40, 10, 0.2 },
                          Case { 100, 0, 0.0 } })
        for (const double rate : { 44100.0, 48000.0 })
        {
            auto m = makeTracker (rate, { { QorDblTrack::Lev1, 0 }, { QorDblTrack::Lev2, 0 },
                                          { QorDblTrack::Headroom, c.headroom }, { QorDblTrack::Out, c.out } });
            StereoSignal x (6000);
            x.left = noise (x.size(), 1.0, 2);
            x.right = sine (440.0, 0.02, x.size(), rate);
            const auto y = runModel (*m, x, 97);
            // Headroom 40 gives h = 0.5088, so inputs beyond about 0.638 (1.2533 x h) meet the
            // clamp; at 100 that point lies at about 1.594, above full scale.
            const double h = 1.272 * c.headroom / 100.0;
            for (size_t i = 0; i < x.size(); ++i)
            {
                ASSERT_NEAR (y.left[i], curvesOnly (x.left[i], h, c.outGain), 2.0e-7) << "sample " << i;
                ASSERT_NEAR (y.right[i], curvesOnly (x.right[i], h, c.outGain), 2.0e-7) << "sample " << i;
                // Small signals come back nearly as they went in.
                ASSERT_NEAR (y.right[i], c.outGain * x.right[i], 1.0e-5) << "sample " << i;
            }
        }
}

TEST (QorDblTrack, VoiceDelaysJumpAndThenGlide)
{
    auto m = makeTracker (44100.0);
    runModel (*m, mono (std::vector<float> (1, 0.0f)), 1);
    EXPECT_DOUBLE_EQ (m->getVoiceDelay (0), 299.375);   // 0.5^4 x 4790
    EXPECT_DOUBLE_EQ (m->getVoiceDelay (1), 299.375);

    m->setParameter (QorDblTrack::Dly1, 60.0f);
    m->setParameter (QorDblTrack::Dly2, 100.0f);
    runModel (*m, mono (std::vector<float> (1000, 0.0f)), 4096);
    const double target = std::pow ((double) 0.6f, 4.0) * 4790.0;
    // The target is about 620.8, only 321 samples away, so the voice glides and closes 0.1% of the
    // distance per sample. After 1000 samples 36.8% is left, which puts the delay near 502.6.
    EXPECT_NEAR (m->getVoiceDelay (0), target + (299.375 - target) * std::pow (0.999, 1000.0), 1.0e-9);
    EXPECT_DOUBLE_EQ (m->getVoiceDelay (1), 4790.0);   // more than 1000 samples away: a jump
}

TEST (QorDblTrack, VoiceReadsTheInterpolatedPastWithItsPolarity)
{
    // One voice in phase at full level (+0.5), the other silent: an impulse comes back at the
    // voice's delay as the two-sample sum with its second-difference correction.
    for (const bool inPhase : { true, false })
        for (const int block : { 1, 64, 4096 })
        {
            auto m = makeTracker (44100.0, { { QorDblTrack::Lev1, 100 }, { QorDblTrack::Phs1, inPhase ? 1.0f : 0.0f },
                                             { QorDblTrack::Lev2, 0 } });
            const float a = 0.01f;
            const auto y = runModel (*m, mono (impulse (400, a, 10)), block).left;
            const double h = 1.272, f = 0.375, sign = inPhase ? 0.5 : -0.5;
            const long double v = (long double) a / h;
            const double y0 = (double) (std::sin (v * v) / v);
            EXPECT_NEAR (y[10], curvesOnly (a, h, 1.0), 1.0e-9);
            // A delay of 299.375 moves the impulse from 10 to 309.375, hence f = 0.375.
            // Interpolating there and one sample later gives 0.625, 1 and 0.375; the correction
            // adds -0.02, 0.04 and -0.02. The weights sum to 2, so a voice at 0.5 returns a steady
            // signal at unity.
            const std::pair<size_t, double> taps[] = { { 309, 1.0 - f - 0.02 }, { 310, 1.04 }, { 311, f - 0.02 } };
            for (const auto& [at, weight] : taps)
                EXPECT_NEAR (y[at], std::asin (sign * weight * y0) * h, 1.0e-9) << "sample " << at << ", block " << block;
            // The neighbours of the three taps may hold dither only, which is far below this
            // bound.
            EXPECT_LT (std::abs (y[308]), 1.0e-13f);
            EXPECT_LT (std::abs (y[312]), 1.0e-13f);
        }
}

TEST (QorDblTrack, DefaultsAddTheDelayedSignalInverted)
{
    // Both voices at -0.25 on the same delay: a step comes back as about -1.0 times itself
    // once the delay has passed.
    auto m = makeTracker (44100.0);
    std::vector<float> x (1000, 0.0f);
    std::fill (x.begin() + 100, x.end(), 0.02f);
    const auto y = runModel (*m, mono (x), 256).left;
    EXPECT_NEAR (y[200], 0.02, 1.0e-5);
    // Two voices, each reading a two-sample sum at -0.25, add up to -1 times the step, which
    // leaves 0.
    EXPECT_NEAR (y[900], 0.02 * (1.0 - 2.0 * 2.0 * 0.25), 1.0e-5);   // the step cancels
    EXPECT_NEAR (y[450], 0.0, 1.0e-5);
}

TEST (QorDblTrack, SilenceGivesOnlyTheDither)
{
    auto m = makeTracker (44100.0);
    const auto y = runModel (*m, StereoSignal (20000), 1024);
    EXPECT_GT (maxAbs (y.left), 0.0f);
    EXPECT_GT (maxAbs (y.right), 0.0f);
    EXPECT_LT (maxAbs (y.left), 1.0e-14f);
    EXPECT_LT (maxAbs (y.right), 1.0e-14f);
    EXPECT_NE (y.left, y.right);   // each channel has its own generator
}

// Values below 0.5 mean inverted and the rest in phase, even outside 0 to 1. The reported state
// runs the other way round: 1 stands for inverted.
TEST (QorDblTrack, PolaritySwitchesTakeAnyValue)
{
    auto m = makeTracker (44100.0);
    for (const auto& [value, inverted] : { std::pair { -3.0f, 1.0f }, std::pair { 0.49f, 1.0f }, std::pair { 0.5f, 0.0f },
                                           std::pair { 7.0f, 0.0f } })
    {
        m->setParameter (QorDblTrack::Phs2, value);
        EXPECT_EQ (m->getParamState (QorDblTrack::Phs2), inverted) << value;
    }
}

class WidenerTwins : public ::testing::TestWithParam<std::int32_t>
{
};

// Any mutable state shared between instances, such as a common dither counter, would make the two
// outputs differ. Each thread writes its own result, and both are joined before the comparison.
TEST_P (WidenerTwins, TwoInstancesOnTwoThreadsGiveTheSameOutput)
{
    registerStompModels();
    auto a = QorEffectDspRegistry::create (GetParam(), 44100.0);
    auto b = QorEffectDspRegistry::create (GetParam(), 44100.0);
    a->prepare (4096, 44100.0);
    b->prepare (4096, 44100.0);
    StereoSignal x (44100);
    x.left = noise (x.size(), 0.5, 3);
    x.right = noise (x.size(), 0.5, 4);
    std::fill (x.left.begin() + 1000, x.left.begin() + 3000, 0.0f);   // silence: the dither alone
    StereoSignal ya, yb;
    std::thread ta ([&] { ya = runModel (*a, x, 64); });
    std::thread tb ([&] { yb = runModel (*b, x, 64); });
    ta.join();
    tb.join();
    EXPECT_EQ (ya.left, yb.left);
    EXPECT_EQ (ya.right, yb.right);
    // A fresh instance run alone afterwards agrees as well.
    auto c = QorEffectDspRegistry::create (GetParam(), 44100.0);
    c->prepare (4096, 44100.0);
    // The block size changes from 64 to 333 as well, so this also requires output that doesn't
    // depend on how the host splits the signal.
    EXPECT_EQ (runModel (*c, x, 333).left, ya.left);
}

INSTANTIATE_TEST_SUITE_P (Wideners, WidenerTwins, ::testing::Values (QorDblTrack::kTypeId, QorPhaseShifter::kTypeId));
} // namespace
