// Measured voicing checks of the amp models at their catalogue defaults.
#include "AmpTestHelpers.h"

#include "tests/support/PluckedString.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

namespace
{
using namespace qor;
using namespace qor::test;

constexpr int kBlock = 256;
// About 0.2 s for the level ramp and the gain smoothing to settle before measuring.
constexpr int kSettle = 9000;

double rmsDb (const std::vector<float>& x, size_t from)
{
    double sum = 0.0;
    for (size_t i = from; i < x.size(); ++i)
        sum += (double) x[i] * x[i];
    return 10.0 * std::log10 (sum / (double) (x.size() - from) + 1e-30);
}

// Amplitude of the component at hz by correlation over a whole number of periods.
double amplitudeAt (const std::vector<float>& x, size_t from, double hz)
{
    const double periods = std::floor ((double) (x.size() - from) * hz / kRate);
    const size_t n = (size_t) std::floor (periods * kRate / hz);
    double re = 0.0, im = 0.0;
    for (size_t i = 0; i < n; ++i)
    {
        const double phase = 2.0 * std::numbers::pi * hz * (double) i / kRate;
        re += x[from + i] * std::cos (phase);
        im += x[from + i] * std::sin (phase);
    }
    return 2.0 * std::hypot (re, im) / (double) n;
}

// Total harmonic distortion of a response to a sine at f0: harmonics 2..15 against the fundamental.
double thd (const std::vector<float>& y, size_t from, double f0)
{
    const double fundamental = amplitudeAt (y, from, f0);
    double harmonics = 0.0;
    for (int h = 2; h * f0 < kRate / 2; ++h)
        harmonics += std::pow (amplitudeAt (y, from, h * f0), 2.0);
    return std::sqrt (harmonics) / std::max (fundamental, 1e-12);
}

std::vector<float> guitar()
{
    auto x = PluckedString::generate (kRate, kSettle + 2 * 44100, 0.25f);
    std::fill (x.begin(), x.begin() + kSettle, 0.0f);
    return x;
}

std::vector<std::int32_t> engineIds()
{
    std::vector<std::int32_t> ids;
    for (auto id : ampTypeIds())
        if (id != 0x000E0800)
            ids.push_back (id);
    return ids;
}

TEST (AmpVoicing, LoudnessOfEveryModelIsWithinThreeDecibels)
{
    const auto x = guitar();
    std::vector<double> levels;
    for (auto id : engineIds())
    {
        auto amp = makeAmp (id);
        amp->prepare (kBlock, kRate);
        levels.push_back (rmsDb (runBlocks (*amp, x, kBlock), kSettle));
    }
    auto sorted = levels;
    std::sort (sorted.begin(), sorted.end());
    const double median = sorted[sorted.size() / 2];
    const auto ids = engineIds();
    for (size_t i = 0; i < ids.size(); ++i)
    {
        EXPECT_NEAR (levels[i], median, 3.0) << std::hex << ids[i];
    }
}

TEST (AmpVoicing, NoModelClipsItsOutputAtDefaults)
{
    const auto x = guitar();
    for (auto id : ampTypeIds())
    {
        auto amp = makeAmp (id);
        amp->prepare (kBlock, kRate);
        float peak = 0.0f;
        for (float v : runBlocks (*amp, x, kBlock))
            peak = std::max (peak, std::abs (v));
        // The core's last stage limits at 0.708 (level 0 dB) and the output stage at 1.
        EXPECT_LT (peak, 0.7f) << std::hex << id;
    }
}

TEST (AmpVoicing, SilenceGivesTheOutputStagesDitherOnly)
{
    for (auto id : ampTypeIds())
    {
        auto amp = makeAmp (id);
        amp->prepare (kBlock, kRate);
        for (float v : runBlocks (*amp, std::vector<float> (8192, 0.0f), kBlock))
            ASSERT_LE (std::abs (v), 5.5e-8f) << std::hex << id;
    }
}

TEST (AmpVoicing, DistortionRisesWithGain)
{
    const double f0 = 220.5;   // a whole number of samples per ten periods
    std::vector<float> x ((size_t) kSettle + 8820);
    for (size_t i = 0; i < x.size(); ++i)
        x[i] = 0.05f * (float) std::sin (2.0 * std::numbers::pi * f0 * (double) i / kRate);

    // Once a model is driven into hard clipping its distortion levels off: steps may then wobble
    // by the measurement's resolution (1 %), but never fall, and the top of the knob distorts more
    // than its bottom.
    for (auto id : engineIds())
    {
        double last = 0.0, first = 0.0;
        for (int gain = 10; gain <= 100; gain += 15)
        {
            auto amp = makeAmp (id);
            amp->setParameter (0, (float) gain);
            amp->prepare (kBlock, kRate);
            const double d = thd (runBlocks (*amp, x, kBlock), kSettle, f0);
            EXPECT_GE (d, last * 0.99) << std::hex << id << std::dec << " gain " << gain << " thd " << d;
            if (gain == 10)
            {
                first = d;
            }
            else if (gain == 100)
            {
                EXPECT_GT (d, first) << std::hex << id;
            }
            last = std::max (last, d);
        }
    }
}
} // namespace
