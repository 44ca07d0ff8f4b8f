/*
 * Checks a volume and balance pedal by feeding it a constant 1, so that the output samples are the
 * gains themselves. Values set before prepare() act at once, while a change made afterwards glides
 * linearly over 50 ms, which is why the tests take care over the order of prepare() and
 * setParameter(). The ramp position persists between runModel calls, and several tests rely on
 * that to change a parameter in the middle of a ramp.
 */
#include "effects/stomps/dynamics/QorVolumePedal.h"
#include "tests/effects/support/EffectTestKit.h"

#include <gtest/gtest.h>

#include <cmath>

namespace
{
using namespace qor;
using namespace qor::test;
using Pedal = QorVolumePedal;

/** A constant 1 on both channels: the output is the gain itself. */
StereoSignal ones (size_t n)
{
    StereoSignal s (n);
    std::fill (s.left.begin(), s.left.end(), 1.0f);
    std::fill (s.right.begin(), s.right.end(), 1.0f);
    return s;
}

TEST (QorVolumePedal, BeforePrepareTheDefaultsApplyAtOnce)
{
    Pedal model (44100.0);
    // No ramp length exists before prepare(), so the default position of 50 must give 0.5 from the
    // very first sample.
    EXPECT_EQ (model.getRampLength(), 0);
    const auto y = runModel (model, ones (256), 256);
    for (size_t i = 0; i < y.size(); ++i)
    {
        ASSERT_EQ (y.left[i], 0.5f) << i;
        ASSERT_EQ (y.right[i], 0.5f) << i;
    }
}

struct RiseCase
{
    double rate;
    int rampLength;
    int blockSize;
};

class QorVolumePedalRise : public ::testing::TestWithParam<RiseCase>
{
};

TEST_P (QorVolumePedalRise, PositionZeroToFullRisesLinearlyOverFiftyMilliseconds)
{
    const auto c = GetParam();
    Pedal model (c.rate);
    model.setParameter (Pedal::PedalPosition, 0.0f);
    model.prepare (4096, c.rate);
    EXPECT_EQ (model.getRampLength(), c.rampLength);

    // Set after prepare(), so the gain has to travel from 0 to 1 instead of jumping. The 300 extra
    // samples show that it stays there.
    model.setParameter (Pedal::PedalPosition, 100.0f);
    const auto y = runModel (model, ones ((size_t) c.rampLength + 300), c.blockSize);
    for (int k = 0; k < c.rampLength; ++k)
    {
        // Float steps accumulate a rounding error far below one step (1/2205).
        ASSERT_NEAR (y.left[(size_t) k], (k + 1.0) / c.rampLength, 4.0e-5) << k;
        ASSERT_EQ (y.right[(size_t) k], y.left[(size_t) k]) << k;
    }
    // The last ramp sample must be exactly 1, not a sum of rounded steps, and this range overlaps
    // the loop above by that one sample.
    for (size_t k = (size_t) c.rampLength - 1; k < y.size(); ++k)
        ASSERT_EQ (y.left[k], 1.0f) << k;
}

INSTANTIATE_TEST_SUITE_P (Table, QorVolumePedalRise,
                          ::testing::Values (RiseCase { 44100.0, 2205, 1 }, RiseCase { 44100.0, 2205, 96 },
                                             RiseCase { 44100.0, 2205, 4096 }, RiseCase { 48000.0, 2400, 235 },
                                             RiseCase { 48000.0, 2400, 4096 }));

struct PanCase
{
    float pan;   // 0..200, shown as -100..+100
    float left, right;
};

class QorVolumePedalPan : public ::testing::TestWithParam<PanCase>
{
};

TEST_P (QorVolumePedalPan, PanTurnsTheFarSideDownAndKeepsTheNearSideAtThePedalGain)
{
    const auto c = GetParam();
    Pedal model (48000.0);
    model.setParameter (Pedal::PedalPosition, 70.0f);
    model.setParameter (Pedal::Pan, c.pan);
    model.prepare (4096, 48000.0);
    const auto y = runModel (model, ones (64), 64);
    // Left is min(1, (200 - pan)/100) and right is min(1, pan/100), both times the pedal gain. Pan
    // 50 at position 70 gives 0.7 and 0.35; -40 and 900 are clamped to the ends.
    EXPECT_NEAR (y.left.back(), 0.7f * c.left, 1.0e-6f);
    EXPECT_NEAR (y.right.back(), 0.7f * c.right, 1.0e-6f);
}

INSTANTIATE_TEST_SUITE_P (Table, QorVolumePedalPan,
                          ::testing::Values (PanCase { 0, 1, 0 }, PanCase { 200, 0, 1 }, PanCase { 100, 1, 1 },
                                             PanCase { 50, 1, 0.5f }, PanCase { 150, 0.5f, 1 },
                                             PanCase { -40, 1, 0 }, PanCase { 900, 0, 1 }));

TEST (QorVolumePedal, SettingTheSameValueAgainDoesNotRestartTheRamp)
{
    Pedal once (44100.0), twice (44100.0);
    for (auto* p : { &once, &twice })
    {
        p->prepare (4096, 44100.0);
        p->setParameter (Pedal::PedalPosition, 100.0f);
    }
    // 1000 samples are less than half of the 2205-sample ramp, so the repeated values below arrive
    // while it is still moving.
    const auto a1 = runModel (once, ones (1000), 100);
    const auto b1 = runModel (twice, ones (1000), 100);
    twice.setParameter (Pedal::PedalPosition, 100.0f);
    twice.setParameter (Pedal::Pan, 100.0f);   // the same balance: neither target moves
    const auto a2 = runModel (once, ones (2000), 100);
    const auto b2 = runModel (twice, ones (2000), 100);
    EXPECT_EQ (a1.left, b1.left);
    EXPECT_EQ (a2.left, b2.left);
    EXPECT_EQ (a2.right, b2.right);
    EXPECT_EQ (b2.left[1204], 1.0f);   // 2205 samples after the change
    EXPECT_LT (b2.left[1203], 1.0f);
}

TEST (QorVolumePedal, AnExpressionPedalSweepMovesTheGainWithoutSteps)
{
    // A controller sends one position step per 256-sample block, 0 to 100 and back: without
    // the ramp each step would be a jump of 0.01 in the gain, a zipper at the block rate.
    for (const double rate : { 44100.0, 48000.0 })
    {
        Pedal model (rate);
        model.setParameter (Pedal::PedalPosition, 0.0f);
        model.prepare (4096, rate);

        std::vector<float> gain;
        const auto block = ones (256);
        for (int step = 0; step <= 200; ++step)
        {
            // A triangle: step 150 gives position 50 on the way down.
            model.setParameter (Pedal::PedalPosition, (float) (step <= 100 ? step : 200 - step));
            const auto y = runModel (model, block, 256);
            gain.insert (gain.end(), y.left.begin(), y.left.end());
        }
        // A tenth of a second is two ramp lengths, enough for the last ramp to end at exactly 0.
        const auto tail = runModel (model, ones ((size_t) rate / 10), 256);

        float largestStep = 0.0f;
        size_t peak = 0;
        for (size_t i = 1; i < gain.size(); ++i)
        {
            largestStep = std::max (largestStep, std::abs (gain[i] - gain[i - 1]));
            if (gain[i] > gain[peak])
                peak = i;
        }
        EXPECT_LT (largestStep, 1.0e-4f) << rate;   // a hundredth of one controller step
        for (size_t i = 1; i <= peak; ++i)
            ASSERT_GE (gain[i], gain[i - 1]) << "rises without a dip, sample " << i;
        for (size_t i = peak + 1; i < gain.size(); ++i)
            ASSERT_LE (gain[i], gain[i - 1]) << "falls without a bump, sample " << i;
        // A new target arrives after 256 samples, long before a 50 ms ramp can finish, so the gain
        // trails the position and turns back before it reaches 1.
        EXPECT_GT (gain[peak], 0.85f);
        EXPECT_EQ (tail.left.back(), 0.0f);
    }
}
} // namespace
