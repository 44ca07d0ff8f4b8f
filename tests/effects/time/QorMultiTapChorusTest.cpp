#include "effects/model/QorEffectDspRegistry.h"
#include "effects/time/TimeRegistry.h"
#include "effects/time/modulation/QorMultiTapChorus.h"
#include "tests/effects/support/EffectTestKit.h"

#include <gtest/gtest.h>

#include <cmath>

namespace
{
using namespace qor;
using namespace qor::test;
using M = QorMultiTapChorus;

std::shared_ptr<M> makeChorus (double rate = 44100.0)
{
    static const bool registered = [] {
        registerTimeModels();
        return true;
    }();
    (void) registered;
    return std::dynamic_pointer_cast<M> (QorEffectDspRegistry::create (M::kTypeId, rate));
}

TEST (QorMultiTapChorus, ParameterTableAsDefined)
{
    EXPECT_TRUE (tableMatches (*makeChorus(), R"(
        Speed           | 8 | 101  | 1 | 0 | 100  | 52  | 1 1 1
        Depth           | 0 | 101  | 1 | 0 | 100  | 92  | 1 0 0
        Delay           | 0 | 101  | 1 | 0 | 100  | 25  | 0 0 0
        Mix             | 0 | 101  | 1 | 0 | 100  | 67  | 1 0 0
        Spare           | 1 | 12   | 1 | 0 | 11   | 6   | 0 0 0
        Sweep Smoothing | 8 | 2001 | 1 | 0 | 2000 | 300 | 0 0 0)"));
}

struct FixedTapCase
{
    float depth, delay, mix;
    double distance;  // samples of the fetch behind the newest line sample
    double rate;
    int blockSize;
};

void PrintTo (const FixedTapCase& c, std::ostream* os)
{
    *os << "depth " << c.depth << " delay " << c.delay << " mix " << c.mix << " @" << c.rate << "/" << c.blockSize;
}

class MultiTapFixed : public ::testing::TestWithParam<FixedTapCase>
{
};

// With the sweep smoothing at 0 from the start the three shapes stay at 0, so every tap sits at
// depth + delay offset: each side is its dry input plus 1.5 mix times the mono input heard one
// sample after the fetch, split linearly between the neighbouring samples.
TEST_P (MultiTapFixed, EachSideIsTheDryInputPlusTheTapsEcho)
{
    const auto& c = GetParam();
    auto model = makeChorus (c.rate);
    model->setParameter (M::SweepSmoothing, 0.0f);
    model->setParameter (M::Depth, c.depth);
    model->setParameter (M::Delay, c.delay);
    model->setParameter (M::Mix, c.mix);
    runModel (*model, StereoSignal (30000), c.blockSize);  // the glides settle
    for (const auto tap : { M::Tap0, M::TapB, M::TapC })
        EXPECT_EQ (model->getShape (tap), 0.0f);

    const size_t n = 12000;
    StereoSignal s (n);
    s.left = noise (n, 0.5, 21);
    s.right = noise (n, 0.5, 22);
    const auto out = runModel (*model, s, c.blockSize);

    // The depth glide stops a few float steps short of its target, a hundredth of a sample at
    // most; the reference takes the distance where the glide stands (formed in single
    // precision, as the taps do).
    const float glided = model->getDepthSeconds() * 44100.0f + (float) model->getDelayOffsetSamples();
    EXPECT_NEAR (glided, c.distance, 0.02);
    const double distance = glided;
    const double mix = c.mix / 100.0;
    const auto whole = (long) std::floor (distance);
    const double f = distance - (double) whole;
    const auto monoAt = [&s] (long k) { return k >= 0 ? 0.5 * s.left[(size_t) k] + 0.5 * s.right[(size_t) k] : 0.0; };
    for (size_t i = 0; i < n; ++i)
    {
        const long k = (long) i - 1 - whole;
        const double echo = 1.5 * mix * ((1.0 - f) * monoAt (k) + f * monoAt (k - 1));
        ASSERT_NEAR (out.left[i], s.left[i] + echo, 2.0e-5) << i;
        ASSERT_NEAR (out.right[i], s.right[i] + echo, 2.0e-5) << i;
    }
}

std::vector<FixedTapCase> fixedTapCases()
{
    const double fullDepth = 0.0058593755 * 44100.0;  // 258.398 samples
    std::vector<FixedTapCase> rows {
        { 0, 0, 100, 0.0, 0, 0 },            // the previous sample's mono input
        { 0, 0, 40, 0.0, 0, 0 },
        { 0, 100, 100, 6615.0, 0, 0 },       // heard 6616 samples after it entered
        { 0, 50, 70, 1654.0, 0, 0 },         // round(0.25 * 6615) = 1654 (1653.75)
        { 100, 0, 100, fullDepth, 0, 0 },
        { 50, 20, 100, 0.25 * fullDepth + 265.0, 0, 0 },  // round(0.04 * 6615) = 265 (264.6)
    };
    std::vector<FixedTapCase> all;
    const int blocks[] = { 1, 96, 512, 4096 };
    size_t k = 0;
    for (const double rate : { 44100.0, 48000.0 })
        for (auto row : rows)
        {
            row.rate = rate;
            row.blockSize = blocks[k++ % std::size (blocks)];
            all.push_back (row);
        }
    return all;
}

INSTANTIATE_TEST_SUITE_P (Settings, MultiTapFixed, ::testing::ValuesIn (fixedTapCases()));

// A delay change moves all taps together along two control glides in a row (each -60 dB in 40 ms,
// per sample, in double precision, the second following the first, so that the taps' travel
// starts smoothly as well): up to the block in which it is made the echo comes from the old distance,
// from then on from the glided one, read between its two neighbours, until it lands on exactly
// the new distance. A jump of the read positions would click on every turn of the knob.
TEST (QorMultiTapChorus, DelayChangeGlidesTheTapsToTheNewDistance)
{
    const double g = (double) (float) std::pow (0.001, 1.0 / (44100.0 * 0.040));
    for (const int blockSize : { 1, 64, 235 })
    {
        auto model = makeChorus();
        model->setParameter (M::SweepSmoothing, 0.0f);
        model->setParameter (M::Depth, 0.0f);
        model->setParameter (M::Mix, 100.0f);
        model->setParameter (M::Delay, 25.0f);  // round(0.0625 * 6615) = 413
        EXPECT_EQ (model->getDelayOffsetSamples(), 413);
        runModel (*model, StereoSignal (30000), blockSize);

        const size_t n = 40000, changeAt = (size_t) blockSize * (9000 / (size_t) blockSize);
        const auto x = noise (n, 0.5, 23);
        const auto out = runModelWithChange (*model, mono (x), blockSize, changeAt, M::Delay, 100.0f);
        EXPECT_EQ (model->getDelayOffsetSamples(), 6615);
        const auto at = [&x] (long k) { return k >= 0 ? (double) x[(size_t) k] : 0.0; };

        // The distance each sample fetches at: the glide steps once per sample from the change on.
        std::vector<float> distance (n, 413.0f);
        double approach = 413.0, glided = 413.0;
        for (size_t i = changeAt; i < n && glided != 6615.0; ++i)
        {
            const double nextApproach = g * approach + (1.0 - g) * 6615.0;
            approach = std::abs (nextApproach - 6615.0) <= 1.0e-4 ? 6615.0 : nextApproach;
            const double next = g * glided + (1.0 - g) * approach;
            glided = std::abs (next - approach) <= 1.0e-4 ? approach : next;
            distance[i] = (float) glided;
        }
        for (size_t i = changeAt + 1; i < n; ++i)
            if (distance[i - 1] == 6615.0f)
                distance[i] = 6615.0f;
        EXPECT_EQ (distance.back(), 6615.0f);
        for (size_t i = 1000; i < n; ++i)
        {
            // The fetch made at sample i - 1 is heard at sample i.
            const long j = (long) i - 1;
            const float d = distance[(size_t) j];
            const long whole = (long) d;
            const double frac = (double) (d - (float) whole);
            const double echo = at (j - whole) + (at (j - whole - 1) - at (j - whole)) * frac;
            ASSERT_NEAR (out.left[i], x[i] + 1.5 * echo, 1.0e-4) << blockSize << " at " << i;
        }
    }
}

// The taps share one phase: tap B is half a turn from tap 0, so their triangles always add up to
// 1 (and so do their equally smoothed shapes); tap C follows tap 0 a quarter turn later.
TEST (QorMultiTapChorus, TapsRunAtTheirPhaseOffsets)
{
    auto model = makeChorus (48000.0);
    model->setParameter (M::Speed, 50.0f);  // 1.05 Hz: a turn is 42,000 samples
    model->setParameter (M::SweepSmoothing, 2000.0f);
    runModel (*model, StereoSignal (44100), 441);

    const int block = 60, blocks = 42000 / block;
    std::vector<float> s0, sC;
    for (int b = 0; b < blocks; ++b)
    {
        runModel (*model, StereoSignal ((size_t) block), block);
        ASSERT_NEAR (model->getShape (M::Tap0) + model->getShape (M::TapB), 1.0f, 1.0e-5);
        s0.push_back (model->getShape (M::Tap0));
        sC.push_back (model->getShape (M::TapC));
    }
    const auto peak0 = (long) peakIndex (s0), peakC = (long) peakIndex (sC);
    const long quarter = 42000 / 4 / block;
    EXPECT_NEAR ((double) (((peakC - peak0) % blocks + blocks) % blocks), (double) quarter, 2.0);
}

TEST (QorMultiTapChorus, SweepSmoothingZeroFreezesAllThreeShapes)
{
    auto model = makeChorus();
    model->setParameter (M::Speed, 90.0f);
    runModel (*model, StereoSignal (7000), 128);
    model->setParameter (M::SweepSmoothing, 0.0f);
    EXPECT_EQ (model->getSweepSmoothing(), 1.0f);
    const float s0 = model->getShape (M::Tap0), sB = model->getShape (M::TapB), sC = model->getShape (M::TapC);
    EXPECT_GT (s0 + sB + sC, 0.0f);
    runModel (*model, mono (noise (30000, 0.5, 24)), 333);
    EXPECT_EQ (model->getShape (M::Tap0), s0);
    EXPECT_EQ (model->getShape (M::TapB), sB);
    EXPECT_EQ (model->getShape (M::TapC), sC);
    // A negative corner is held to the control's range.
    model->setParameter (M::SweepSmoothing, -20.0f);
    EXPECT_EQ (model->getSweepSmoothing(), 1.0f);
}

// Nothing clips the outputs: full mix on full-scale input goes past full scale, and stays finite.
TEST (QorMultiTapChorus, OutputsAreNotClipped)
{
    auto model = makeChorus();
    model->setParameter (M::Mix, 100.0f);
    const auto out = runModel (*model, mono (sine (220.0, 1.0, 44100)), 256);
    EXPECT_TRUE (allFinite (out.left) && allFinite (out.right));
    EXPECT_GT (std::max (maxAbs (out.left), maxAbs (out.right)), 1.2f);
    EXPECT_LE (std::max (maxAbs (out.left), maxAbs (out.right)), 2.5f);
}
} // namespace
