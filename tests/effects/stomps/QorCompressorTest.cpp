#include "effects/stomps/dynamics/QorCompressor.h"
#include "tests/effects/support/EffectTestKit.h"

#include <gtest/gtest.h>

#include <cmath>
#include <complex>
#include <numbers>

namespace
{
using namespace qor;
using namespace qor::test;

constexpr float threshold = 0.00146484387f;   // the detector's threshold, -56.7 dBFS
constexpr double hpPole = 0.988281369;

/** Runs x through the pedal one sample at a time, calling probe (index) after each sample. */
template <typename Probe>
std::vector<float> runSampleBySample (QorCompressor& model, const std::vector<float>& x, Probe&& probe)
{
    std::vector<float> y (x.size());
    for (size_t i = 0; i < x.size(); ++i)
    {
        const float* in[] = { x.data() + i, nullptr, nullptr };
        float* out[] = { y.data() + i, nullptr };
        model.process (nullptr, in, out, 1);
        probe (i);
    }
    return y;
}

std::vector<float> square (float level, int halfPeriod, size_t n)
{
    std::vector<float> x (n);
    for (size_t i = 0; i < n; ++i)
        x[i] = (i / (size_t) halfPeriod) % 2 == 0 ? level : -level;
    return x;
}

TEST (QorCompressor, SenseSetsAPreGainFromMinus29DbToUnityAndLevelUpToOneHalf)
{
    struct Case
    {
        float value;
        double preGain;  // 4 x the sense target
        double level;
    };
    for (const auto& c : { Case { 0.0f, 0.0351562537, 0.0 }, Case { 50.0f, 0.2763672, 0.375 }, Case { 100.0f, 1.0, 0.5 },
                           Case { -20.0f, 0.0351562537, 0.0 }, Case { 400.0f, 1.0, 0.5 } })
    {
        QorCompressor model (44100.0);
        model.setParameter (QorCompressor::Sense, c.value);
        model.setParameter (QorCompressor::Level, c.value);
        EXPECT_NEAR (4.0 * model.getSenseTarget(), c.preGain, 1.0e-6) << c.value;
        EXPECT_NEAR (model.getLevelTarget(), c.level, 1.0e-7) << c.value;
    }
    EXPECT_NEAR (20.0 * std::log10 (0.0351562537), -29.08, 0.01);
}

struct QuietCase
{
    double rate;
    double freqHz;
};

class QorCompressorQuiet : public ::testing::TestWithParam<QuietCase>
{
};

TEST_P (QorCompressorQuiet, SignalBelowTheThresholdIsAmplifiedBy96HighPassedAndScaled)
{
    // At Sense 0 a sine of 0.02 drives the detector to at most 7e-4, below the threshold: no
    // reduction, so the pedal is linear and its gain is 0.5 x 96 x 0.0352 times the high-pass.
    const auto c = GetParam();
    QorCompressor model (c.rate);
    model.prepare (4096, c.rate);
    model.setParameter (QorCompressor::Sense, 0.0f);
    model.setParameter (QorCompressor::Level, 100.0f);

    const double amplitude = 0.02;
    const auto x = sine (c.freqHz, amplitude, (size_t) c.rate, c.rate);
    const auto y = runModel (model, mono (x), 512).left;
    EXPECT_EQ (model.getReduction(), 0.0f);

    const double w = 2.0 * std::numbers::pi * c.freqHz / c.rate;
    const std::complex<double> z1 = std::polar (1.0, -w);
    const double highPass = std::abs ((1.0 - z1) / (1.0 - hpPole * z1));
    const double expected = 0.5 * 96.0 * 0.0351562537 * amplitude * highPass;
    const double measured = rms (y, y.size() / 2, y.size()) * std::sqrt (2.0);
    EXPECT_NEAR (measured / expected, 1.0, 2.0e-3);
}

INSTANTIATE_TEST_SUITE_P (Table, QorCompressorQuiet,
                          ::testing::Values (QuietCase { 44100.0, 1000.0 }, QuietCase { 44100.0, 60.0 },
                                             QuietCase { 48000.0, 3000.0 }, QuietCase { 48000.0, 83.0 }));

TEST (QorCompressor, LevelZeroGivesSilenceOnceTheLevelHasGlidedThere)
{
    QorCompressor model (44100.0);
    model.prepare (4096, 44100.0);
    const auto loud = mono (noise (44100, 0.8, 3));
    const auto before = runModel (model, loud, 256).left;
    EXPECT_GT (maxAbs (before), 0.1f);

    // The single-precision glide comes to rest within 1.2e-7 of 0 (the denormal guard's grid):
    // the output stays below -130 dBFS.
    model.setParameter (QorCompressor::Level, 0.0f);
    const auto after = runModel (model, loud, 256).left;
    EXPECT_LT (model.getLevelNow(), 1.2e-7f);
    EXPECT_LT (maxAbs (std::vector<float> (after.begin() + 22050, after.end())), 3.0e-7f);
}

TEST (QorCompressor, DcEndsADetectorPeriodEvery452SamplesAndTheHighPassRemovesIt)
{
    QorCompressor model (44100.0);
    model.prepare (4096, 44100.0);
    const std::vector<float> dc (44100, 0.5f);

    // The held level is 0 for the one sample that ends each period, and only there.
    std::vector<size_t> periodEnds;
    const auto y = runSampleBySample (model, dc, [&] (size_t i) {
        if (model.getHeldLevel() == 0.0f)
            periodEnds.push_back (i);
    });
    ASSERT_GE (periodEnds.size(), 90u);
    for (size_t k = 0; k < periodEnds.size(); ++k)
        EXPECT_EQ (periodEnds[k], 451 + 452 * k) << k;

    // Without the high-pass the settled output would be about 0.05.
    EXPECT_GT (model.getReduction(), 0.9f);
    EXPECT_LT (maxAbs (std::vector<float> (y.begin() + 22050, y.end())), 1.0e-3f);
}

struct ApproachCase
{
    float level;      // of the square wave
    bool twoSteps;    // the output reaches 1/64 at the start of the approach
};

class QorCompressorApproach : public ::testing::TestWithParam<ApproachCase>
{
};

TEST_P (QorCompressorApproach, ReductionClimbsByNinthsOfTheDemandPerHalfCycleAndStaysThere)
{
    const auto c = GetParam();
    QorCompressor model (44100.0);   // Sense 20: a pre-gain of 0.074
    model.prepare (4096, 44100.0);
    runModel (model, mono (std::vector<float> (11025, 0.0f)), 256);   // the glides settle

    // A square wave of 400-sample half-cycles: each sign change ends a detector period.
    constexpr int halfPeriod = 400;
    const auto x = square (c.level, halfPeriod, 40 * halfPeriod);
    std::vector<float> reduction, demand;
    runSampleBySample (model, x, [&] (size_t i) {
        if (i % halfPeriod == halfPeriod / 2)
        {
            const float held = model.getHeldLevel();
            reduction.push_back (model.getReduction());
            demand.push_back (held - threshold >= 0.0f ? (held - threshold) / held : 0.0f);
        }
    });

    const double driven = 4.0 * model.getSenseTarget() * c.level;
    const double g = demand.back();
    ASSERT_GT (g, 0.5);
    size_t settled = 0;   // the first half-cycle in which the detector's envelope has settled
    while (settled < demand.size() && std::abs (demand[settled] - g) > 5.0e-4 * g)
        ++settled;
    ASSERT_LT (settled, (size_t) 5);

    int doubleSteps = 0;
    for (size_t k = settled; k + 1 < reduction.size(); ++k)
    {
        EXPECT_NEAR (demand[k], g, 5.0e-4 * g) << k;
        EXPECT_LE (reduction[k], g * (1.0 + 1.0e-6)) << "never beyond the demand, half-cycle " << k;

        // At each period end one ninth of the demand, up to the demand itself; a second ninth
        // when the reduced signal is still at least 1/64 after the first.
        double next = std::min (g, reduction[k] + g / 9.0);
        if ((1.0 - next) * driven >= 1.0 / 64.0)
        {
            next += g / 9.0;
            ++doubleSteps;
        }
        EXPECT_NEAR (reduction[k + 1], next, 1.0e-3 * g) << "half-cycle " << k;
    }
    EXPECT_EQ (doubleSteps > 0, c.twoSteps);
    EXPECT_NEAR (reduction.back(), g, 1.0e-4);
}

INSTANTIATE_TEST_SUITE_P (Table, QorCompressorApproach,
                          ::testing::Values (ApproachCase { 0.1f, false }, ApproachCase { 1.0f, true }));
} // namespace
