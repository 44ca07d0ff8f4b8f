/*
 * Checks two dry-keyed dynamics models by comparing their output with gains worked out in the
 * tests. The reducer scales its input by a floor gain plus an opening that grows with the dry
 * level, while the gate runs attack, hold and release, or switches to the reducer's algorithm.
 * Most tests build a fresh model, set parameters, feed a constant own signal with a separate
 * constant key through runModel, and read the gain from the output. The last group changes a floor
 * parameter mid-signal and compares the result with a reference glide computed sample by sample.
 */
#include "effects/stomps/dynamics/QorNoiseGate.h"
#include "effects/stomps/dynamics/QorNoiseReduction.h"
#include "effects/model/kit/ModelKit.h"
#include "tests/effects/support/EffectTestKit.h"

#include <gtest/gtest.h>

#include <cmath>

namespace
{
using namespace qor;
using namespace qor::test;

struct FloorCase
{
    // The expected floors follow 0.99997 * (1 - sens/100) squared for mode 0 and to the fourth
    // power for mode 1: Sens 50 gives 0.25 and 0.0625, Sens 100 gives 0 in both.
    float sens, mode;
    float floorGain;
    double openingDb;  // level of dry input at which the gain is fully open
};

class NoiseReducerFloor : public ::testing::TestWithParam<FloorCase>
{
};

TEST_P (NoiseReducerFloor, SensitivitySetsFloorAndOpeningLevel)
{
    const auto c = GetParam();
    QorNoiseReduction model (44100.0);
    model.setParameter (QorNoiseReduction::Sens, c.sens);
    model.setParameter (QorNoiseReduction::Mode, c.mode);
    EXPECT_NEAR (model.getFloorGain(), c.floorGain, 2.0e-5);
    // 4096 * level * openScale reaches 1 at the opening level, so its reciprocal converts the
    // scale back to an input level. For -60.8 dB that level is about 0.00091.
    EXPECT_NEAR (20.0 * std::log10 (1.0 / (4096.0 * model.getOpenScale())), c.openingDb, 0.05);
}

INSTANTIATE_TEST_SUITE_P (Table, NoiseReducerFloor,
                          ::testing::Values (FloorCase { 0, 0, 0.99997f, -72.2 }, FloorCase { 50, 0, 0.25f, -60.8 },
                                             FloorCase { 50, 1, 0.0625f, -50.9 }, FloorCase { 100, 0, 0.0f, -40.2 },
                                             FloorCase { 100, 1, 0.0f, -40.2 }));

/** Runs the reducer on a constant 0.5 with a constant dry key and returns the last output. */
float settledOutput (QorNoiseReduction& model, float keyLevel)
{
    // One second at 44.1 kHz gives the gain glide time to settle, so the last sample shows the
    // target gain and not a point on the way.
    StereoSignal s (44100);
    std::fill (s.left.begin(), s.left.end(), 0.5f);
    std::fill (s.right.begin(), s.right.end(), 0.5f);
    std::fill (s.dry.begin(), s.dry.end(), keyLevel);
    return runModel (model, s, 256).left.back();
}

TEST (QorNoiseReduction, OpensFullyAboveTheOpeningLevelAndHalfwayAtHalfOfIt)
{
    QorNoiseReduction model (44100.0);  // Sens 50, Soft
    const float threshold = 1.0f / (4096.0f * model.getOpenScale());
    // Five percent above the opening level the sum of floor and opening would be 0.25 + 1.05. An
    // output equal to the 0.5 input shows that the gain is capped at unity.
    EXPECT_FLOAT_EQ (settledOutput (model, threshold * 1.05f), 0.5f);

    // Settled, the glided gain equals its target 4096 * level * openScale = 0.5 above the floor.
    QorNoiseReduction half (44100.0);
    // With the floor at 0.25 the settled gain is 0.75, so the constant 0.5 comes out as 0.375. A
    // second model is used so that no open gain is carried over from the first check.
    EXPECT_NEAR (settledOutput (half, threshold * 0.5f), 0.5f * (half.getFloorGain() + 0.5f), 1.0e-4);
}

TEST (QorNoiseReduction, WithoutDryInputAppliesTheFloorOnly)
{
    QorNoiseReduction model (48000.0);
    model.setParameter (QorNoiseReduction::Sens, 1.0f);
    model.setParameter (QorNoiseReduction::Mode, 1.0f);
    // Sens 1 leaves 0.99 of the range; it is squared for the floor and squared again by the hard
    // mode: 0.99 to the fourth power is 0.960596, and times 0.99997 it gives 0.96057.
    const float expectedFloor = 0.999969602f * std::pow (0.99f * 0.99f, 2.0f);
    EXPECT_NEAR (model.getFloorGain(), expectedFloor, 1.0e-6);
    EXPECT_NEAR (model.getFloorGain(), 0.9606f, 1.0e-4);

    auto x = sine (440.0, 0.8, 4096);
    std::vector<float> y (x.size());
    // The slots are left, right and dry. Only left is connected here, so process must accept null
    // for the right input, the key and the right output.
    const float* in[] = { x.data(), nullptr, nullptr };
    float* out[] = { y.data(), nullptr };
    model.process (nullptr, in, out, (int) x.size());
    // The product is formed in double and rounded once to float, in step with the expected path,
    // and the input passes through flushInput because the model zeroes very small samples before
    // the gain.
    for (size_t i = 0; i < x.size(); ++i)
        ASSERT_FLOAT_EQ (y[i], (float) ((double) kit::flushInput (x[i]) * model.getFloorGain())) << i;
}

TEST (QorNoiseReduction, LoudOwnInputDoesNotOpenIt)
{
    QorNoiseReduction model (44100.0);
    StereoSignal s (8192);
    // Full-scale noise on both sides would open a reducer keyed by its own input. The output must
    // stay at the floor gain from the first sample on.
    s.left = s.right = noise (8192, 1.0, 3);
    const auto out = runModel (model, s, 128);  // dry key silent
    for (size_t i = 0; i < s.size(); ++i)
        ASSERT_FLOAT_EQ (out.left[i], (float) ((double) s.left[i] * model.getFloorGain()));
}

TEST (QorNoiseReduction, TinyInputsAreFlushedToZero)
{
    QorNoiseReduction model (44100.0);
    // Sens 0 puts the floor at about 0.99997, so a zero output can come only from flushing the
    // input and not from the attenuation.
    model.setParameter (QorNoiseReduction::Sens, 0.0f);
    StereoSignal s (512);
    std::fill (s.left.begin(), s.left.end(), 1.0e-10f);
    std::fill (s.right.begin(), s.right.end(), -1.0e-10f);
    const auto out = runModel (model, s, 512);
    EXPECT_EQ (maxAbs (out.left), 0.0f);
    EXPECT_EQ (maxAbs (out.right), 0.0f);
}

//==============================================================================
StereoSignal constantWithKey (size_t n, float own, float key)
{
    StereoSignal s (n);
    std::fill (s.left.begin(), s.left.end(), own);
    std::fill (s.right.begin(), s.right.end(), own);
    std::fill (s.dry.begin(), s.dry.end(), key);
    return s;
}

struct ThresholdCase
{
    // The opening level falls linearly by 0.64 dB per unit: threshold 0 gives -6 dB, 50 gives -38
    // dB and 100 gives -70 dB.
    float threshold;
    double openDb;
};

class NoiseGateThreshold : public ::testing::TestWithParam<ThresholdCase>
{
};

TEST_P (NoiseGateThreshold, OpensJustAboveAndStaysClosedJustBelow)
{
    const auto c = GetParam();
    // The two keys lie 0.1 dB either side of the level, for example -37.9 and -38.1 dB at
    // threshold 50. The gate is built anew for each, since one already open could hold through the
    // quieter key.
    for (const double offsetDb : { 0.1, -0.1 })
    {
        QorNoiseGate gate (44100.0);
        gate.setParameter (QorNoiseGate::Threshold, c.threshold);
        // Without an attack ramp the gate can be fully open within the 256 samples, which the
        // exact comparison with 0.5 relies on.
        gate.setParameter (QorNoiseGate::Attack, 0.0f);
        const auto key = (float) std::pow (10.0, (c.openDb + offsetDb) / 20.0);
        const auto out = runModel (gate, constantWithKey (256, 0.5f, key), 64);
        if (offsetDb > 0)
            EXPECT_EQ (out.left.back(), 0.5f) << c.threshold;
        else
            EXPECT_LT (out.left.back(), 0.5f * 0.01f) << c.threshold;  // Range 50: -55 dB
    }
}

INSTANTIATE_TEST_SUITE_P (Table, NoiseGateThreshold,
                          ::testing::Values (ThresholdCase { 0.0f, -6.0 }, ThresholdCase { 100.0f, -70.0 },
                                             ThresholdCase { 50.0f, -38.0 }));

TEST (QorNoiseGate, RangeSetsTheClosedFloor)
{
    struct Case
    {
        float range, rangeDb, floor;
    };
    // Range maps to -20 - 0.7 * range decibels. Range 50 gives -55 dB, which is a gain of
    // 10^(-55/20) = 0.00178.
    for (const auto c : { Case { 100.0f, -90.0f, 0.0f }, Case { 0.0f, -20.0f, 0.1f }, Case { 50.0f, -55.0f, 0.0017782794f } })
    {
        QorNoiseGate gate (44100.0);
        gate.setParameter (QorNoiseGate::Range, c.range);
        EXPECT_FLOAT_EQ (gate.getRangeDb(), c.rangeDb);
        const auto out = runModel (gate, constantWithKey (64, 0.5f, 0.0f), 64);
        // The bottom of the range means silence, not a gain of -90 dB: that would leave about
        // 1.6e-5 of the 0.5 input, so the comparison with zero is exact.
        if (c.floor == 0.0f)
            EXPECT_EQ (maxAbs (out.left), 0.0f);
        else
            EXPECT_NEAR (out.left.back(), 0.5f * c.floor, 1.0e-6f);
    }
}

TEST (QorNoiseGate, HoldKeepsItOpenThenReleases)
{
    QorNoiseGate gate (44100.0);
    gate.setParameter (QorNoiseGate::Attack, 0.0f);
    gate.setParameter (QorNoiseGate::Hold, 500.0f);
    gate.setParameter (QorNoiseGate::Release, 5.0f);

    // Hold 500 ms is 22050 samples at 44.1 kHz. It counts from the end of the burst, so the output
    // stays at 0.5 through sample 23049 and has begun to fall at 23050.
    const size_t burst = 1000, holdSamples = 22050;
    auto s = constantWithKey (burst + holdSamples + 2000, 0.5f, 0.0f);
    std::fill (s.dry.begin(), s.dry.begin() + (long) burst, 0.5f);
    const auto out = runModel (gate, s, 100);

    for (size_t i = 0; i < burst + holdSamples; ++i)
        ASSERT_EQ (out.left[i], 0.5f) << i;
    EXPECT_LT (out.left[burst + holdSamples], 0.5f);
    // Release 5 ms: 220.5 samples down to the floor.
    EXPECT_LT (out.left[burst + holdSamples + 300], 0.5f * 0.01f);
}

TEST (QorNoiseGate, AttackRampsLinearlyFromTheFloor)
{
    QorNoiseGate gate (44100.0);
    gate.setParameter (QorNoiseGate::Range, 100.0f);  // floor 0
    gate.setParameter (QorNoiseGate::Attack, 10.0f);  // 441 samples
    // The own input is 1, so the output is the gain itself. Blocks of 37 do not divide the
    // 441-sample ramp, which therefore has to continue across block borders.
    const auto out = runModel (gate, constantWithKey (1000, 1.0f, 1.0f), 37);
    // The ramp moves on the first sample already: index 0 reads 1/441 and index 440 reads 441/441.
    for (int i : { 0, 100, 220, 440 })
        EXPECT_NEAR (out.left[(size_t) i], (float) (i + 1) / 441.0f, 1.0e-4f) << i;
    EXPECT_EQ (out.left[500], 1.0f);
}

TEST (QorNoiseGate, KeySourceChoosesDryOrOwnInput)
{
    for (const float source : { 0.0f, 1.0f })
    {
        QorNoiseGate gate (44100.0);
        gate.setParameter (QorNoiseGate::KeySource, source);
        gate.setParameter (QorNoiseGate::Range, 100.0f);
        gate.setParameter (QorNoiseGate::Attack, 0.0f);
        // The own input is loud and the dry input silent, so the two key sources give opposite
        // results: source 0 listens to dry and stays shut, source 1 listens to the input and
        // opens.
        const auto out = runModel (gate, constantWithKey (512, 0.9f, 0.0f), 512);
        EXPECT_EQ (out.left.back(), source < 1.0f ? 0.0f : 0.9f) << source;
    }
}

TEST (QorNoiseGate, ReducerAlgorithmUsesTheHardCurve)
{
    QorNoiseGate gate (44100.0);
    gate.setParameter (QorNoiseGate::Algorithm, 1.0f);
    EXPECT_FALSE (gate.isStateMachineMode());
    // 0.0625 is the reducer's floor at Sens 50 in the hard mode; the soft mode would give 0.25.
    EXPECT_NEAR (gate.getFloorGain(), 0.0625f, 2.0e-5f);
    const auto s = constantWithKey (256, 0.5f, 0.0f);
    const auto out = runModel (gate, s, 256);
    EXPECT_FLOAT_EQ (out.left.back(), (float) (0.5 * gate.getFloorGain()));
}

TEST (QorNoiseGate, SwitchingToTheReducerClearsTheStateMachine)
{
    QorNoiseGate gate (44100.0);
    gate.setParameter (QorNoiseGate::Attack, 0.0f);
    gate.setParameter (QorNoiseGate::Range, 100.0f);
    runModel (gate, constantWithKey (64, 0.5f, 1.0f), 64);  // open, holding
    gate.setParameter (QorNoiseGate::Algorithm, 1.0f);
    runModel (gate, constantWithKey (64, 0.5f, 0.0f), 64);
    gate.setParameter (QorNoiseGate::Algorithm, 0.0f);
    const auto out = runModel (gate, constantWithKey (64, 0.5f, 0.0f), 64);
    // The first sample is the telling one: a gate still in its hold phase would pass 0.5 there.
    EXPECT_EQ (out.left.front(), 0.0f);  // closed again, not holding
}

/** A parameter change at a block start against the same change glided sample by sample. */
struct GlideCase
{
    double rate;
    int block;
};

class FloorChangesGlide : public ::testing::TestWithParam<GlideCase>
{
};

TEST_P (FloorChangesGlide, NoiseReducerSensitivityChangeStaysWithinMinus60DbOfTheGlide)
{
    // No dry input: the gain is the floor alone, 0.0625 at "Sens" 50 Hard, 0.99997 at "Sens" 0.
    const auto c = GetParam();
    QorNoiseReduction model (c.rate);
    model.prepare (c.block, c.rate);
    model.setParameter (QorNoiseReduction::Sens, 50.0f);
    model.setParameter (QorNoiseReduction::Mode, 1.0f);
    StereoSignal s (16384);
    // At amplitude 1 the error against the reference is already relative to full scale and can be
    // compared with clickLimit directly.
    s.left = s.right = sine (997.0, 1.0, s.size(), c.rate);
    // 4096 is a multiple of each block size in the table, so the change falls on a block start in
    // all four cases.
    const size_t changeAt = 4096;
    const auto out = runModelWithChange (model, s, c.block, changeAt, QorNoiseReduction::Sens, 0.0f);

    // The reference moves between the two floors from the same sample at the given rate, so any
    // jump or staircase at block borders shows up as a difference.
    const auto floor = glidedGain (0.0625, 0.999969602, s.size(), changeAt, c.rate);
    double worst = 0.0;
    for (size_t i = 0; i < s.size(); ++i)
        worst = std::max (worst, std::abs ((double) out.left[i] - floor[i] * s.left[i]));
    EXPECT_LT (worst, clickLimit);
    EXPECT_NEAR (out.left.back(), 0.999969602 * s.left.back(), 1.0e-4);  // it arrives
}

TEST_P (FloorChangesGlide, GateRangeChangeWhileClosedStaysWithinMinus60DbOfTheGlide)
{
    // Keyed by a silent dry input the gate stays closed: the gain is the Range floor, -20 dB at
    // Range 0 and exactly 0 at Range 100.
    const auto c = GetParam();
    QorNoiseGate model (c.rate);
    model.prepare (c.block, c.rate);
    model.setParameter (QorNoiseGate::Range, 0.0f);
    StereoSignal s (16384);
    s.left = s.right = sine (997.0, 1.0, s.size(), c.rate);
    const size_t changeAt = 4096;
    const auto out = runModelWithChange (model, s, c.block, changeAt, QorNoiseGate::Range, 100.0f);

    const auto floor = glidedGain (std::pow (10.0, -1.0), 0.0, s.size(), changeAt, c.rate);
    double worst = 0.0;
    // The right side is measured here and the left in the reducer test, so both channels are
    // covered between the two.
    for (size_t i = 0; i < s.size(); ++i)
        worst = std::max (worst, std::abs ((double) out.right[i] - floor[i] * s.right[i]));
    EXPECT_LT (worst, clickLimit);
    EXPECT_LT (std::abs (out.right.back()), 1.0e-5f);
}

INSTANTIATE_TEST_SUITE_P (RatesAndBlocks, FloorChangesGlide,
                          ::testing::Values (GlideCase { 44100.0, 1 }, GlideCase { 48000.0, 64 },
                                             GlideCase { 44100.0, 512 }, GlideCase { 48000.0, 4096 }));
} // namespace
