/*
 * Tests CascadeFilter, a chain of order + 1 equal sections, against analytic gains, limit
 * behaviour near Nyquist and the crossfade between coefficient sets. Most tests build a filter
 * with makeFilter, run an impulse or seeded noise through it and compare with a formula or with a
 * copy of the same filter. Copying matters here: a filter carries its coefficients, state and
 * pending fade, so a copy taken before or after setFrequency isolates the old or the new sound.
 * The first frequency change after init never fades, so fade tests spend one change before the
 * jump they measure.
 */
#include "common/dsp/CascadeFilter.h"
#include "tests/common/dsp/DspTestSignals.h"
#include "tests/support/AllocationCounter.h"

#include <gtest/gtest.h>

#include <complex>

namespace
{
using cmn::CascadeFilter;
using qor::test::sr;

// The gain is set after init, so updateCoefficients has to follow to bring it into the design. A
// filter prepared this way also starts without the fade-in from silence that a bare init shows
// above the frequency limit.
CascadeFilter makeFilter (int type, int order, float hz, float q, float gain = 1.0f)
{
    CascadeFilter f;
    f.init (type, order, sr, hz, q);
    f.setGain (gain);
    f.updateCoefficients();
    f.clear();
    return f;
}

// The filter comes in by value, so the caller's copy keeps its state. The length must be at least
// 1, since the impulse goes into the first sample.
std::vector<float> impulseResponse (CascadeFilter f, int length)
{
    std::vector<float> h ((size_t) length, 0.0f);
    h[0] = 1.0f;
    f.processBlock (h.data(), length);
    return h;
}

// |H(f)| measured from the impulse response by a single-bin DFT.
double measuredGain (const std::vector<float>& h, double hz)
{
    std::complex<double> sum = 0.0;
    for (size_t n = 0; n < h.size(); ++n)
        sum += (double) h[n] * std::polar (1.0, -2.0 * M_PI * hz * (double) n / sr);
    return std::abs (sum);
}

struct CascadeResponseCase
{
    // As the cases show, 0 and 1 are the one-pole low- and high-pass, 2 and 3 the resonant ones, 4
    // the band-pass, 5 the notch, 6 the peak, 7 the low shelf and 8 the high shelf.
    int type;
    int order;
    float q;
    // Linear, not decibels: a gain of 2 gives 4 at the peak.
    float gain;
    double hz;       // where the gain is measured
    double expected; // what the whole chain must give there
};

class CascadeResponse : public ::testing::TestWithParam<CascadeResponseCase>
{
};

// Analytic values of the designs: a low- or high-pass at its corner has gain q, the band-pass peaks
// at sqrt(q + 1), the notch nulls, the peak and the shelves reach gain^2 (the gain is used as the
// cookbook's amplitude A).
// Spread over n + 1 sections the whole chain must still give these values.
TEST_P (CascadeResponse, ImpulseResponseMatchesTheDesign)
{
    const auto c = GetParam();
    const auto h = impulseResponse (makeFilter (c.type, c.order, 1000.0f, c.q, c.gain), 32768);
    // One percent of the expected gain above 1, but an absolute 0.01 below it, because a relative
    // tolerance would shrink to nothing for the nulls.
    EXPECT_NEAR (measuredGain (h, c.hz), c.expected, 0.01 * std::max (1.0, c.expected))
        << "type " << c.type << " order " << c.order << " at " << c.hz;
}

// With q 8 and order 2, each of three sections gets 2, and 2 * 2 * 2 = 8. A q below 1 is not
// spread: 0.7071 in two sections gives 0.7071 * 0.7071 = 0.5. For the one-pole low-pass at Nyquist
// the pole is exp(-2 pi 1000 / 44100), about 0.867, so the gain is 0.133 / 1.867, about 0.071.
INSTANTIATE_TEST_SUITE_P (
    Types, CascadeResponse,
    ::testing::Values (
        CascadeResponseCase { 0, 0, 1, 1, 0.0, 1.0 }, CascadeResponseCase { 0, 0, 1, 1, 22050.0, (1 - std::exp (-2 * M_PI * 1000 / sr)) / (1 + std::exp (-2 * M_PI * 1000 / sr)) },
        CascadeResponseCase { 1, 0, 1, 1, 0.0, 0.0 }, CascadeResponseCase { 1, 0, 1, 1, 22050.0, 1.0 },
        CascadeResponseCase { 1, 2, 1, 1, 22050.0, 1.0 },
        CascadeResponseCase { 2, 0, 4, 1, 1000.0, 4.0 }, CascadeResponseCase { 2, 0, 4, 1, 0.0, 1.0 },
        CascadeResponseCase { 2, 2, 8, 1, 1000.0, 8.0 }, CascadeResponseCase { 2, 1, 0.7071f, 1, 1000.0, 0.5 },
        CascadeResponseCase { 3, 0, 2, 1, 1000.0, 2.0 }, CascadeResponseCase { 3, 0, 2, 1, 22050.0, 1.0 },
        CascadeResponseCase { 3, 3, 5, 1, 1000.0, 5.0 },
        CascadeResponseCase { 4, 0, 3, 1, 1000.0, 2.0 }, CascadeResponseCase { 4, 0, 3, 1, 0.0, 0.0 },
        CascadeResponseCase { 5, 0, 2, 1, 1000.0, 0.0 }, CascadeResponseCase { 5, 0, 2, 1, 0.0, 1.0 },
        CascadeResponseCase { 6, 0, 1, 2, 1000.0, 4.0 }, CascadeResponseCase { 6, 2, 3, 0.25f, 1000.0, 0.0625 },
        CascadeResponseCase { 6, 0, 1, 2, 0.0, 1.0 },
        CascadeResponseCase { 7, 0, 1, 2, 0.0, 4.0 }, CascadeResponseCase { 7, 0, 1, 2, 22050.0, 1.0 },
        CascadeResponseCase { 7, 1, 1, 3, 0.0, 9.0 },
        CascadeResponseCase { 8, 0, 1, 2, 0.0, 1.0 }, CascadeResponseCase { 8, 0, 1, 2, 22050.0, 4.0 }));

struct CrossfadeCase
{
    float from, to;
    bool crossfades;
};

TEST (CascadeFilter, CrossfadesOnlyOnLargeFrequencyJumps)
{
    // The ratio decides, in both directions: 2500 / 1000 = 2.5 and 1000 / 340 = 2.94 switch at
    // once, while 3001 / 1000 = 3.001 and 1000 / 333 = 3.003 fade.
    for (const auto c : { CrossfadeCase { 1000, 2500, false }, CrossfadeCase { 1000, 3001, true },
                          CrossfadeCase { 1000, 333, true }, CrossfadeCase { 1000, 340, false } })
    {
        CascadeFilter f;
        f.init (2, 0, sr, 50.0f, 1.0f);
        f.setFrequency (c.from); // the first change never crossfades
        ASSERT_FALSE (f.isCrossfadePending());
        f.setFrequency (c.to);
        EXPECT_EQ (f.isCrossfadePending(), c.crossfades) << c.from << " -> " << c.to;
    }
}

TEST (CascadeFilter, FirstFrequencyChangeSavesTheOldSetWithoutCrossfade)
{
    CascadeFilter f;
    f.init (2, 0, sr, 1000.0f, 1.0f);
    const auto before = f.getCoefficients();
    // A ratio of 100 would fade on any later change, so this shows the exemption of the first one.
    f.setFrequency (10.0f);
    EXPECT_FALSE (f.isCrossfadePending());
    EXPECT_EQ (f.getOldCoefficients(), before);
    EXPECT_NE (f.getCoefficients(), before);
}

TEST (CascadeFilter, NearNyquistLimitIsHalfTheRateLessFiveHundred)
{
    CascadeFilter f;
    // 44100 / 2 - 500 = 21550, and the limit itself still counts as below.
    f.init (2, 0, sr, 21550.0f, 1.0f);
    EXPECT_FALSE (f.isAboveLimit());
    f.init (2, 0, sr, 21551.0f, 1.0f);
    EXPECT_TRUE (f.isAboveLimit());
}

TEST (CascadeFilter, AboveTheLimitALowPassPassesAndFadesInFromSilence)
{
    CascadeFilter f;
    f.init (2, 0, sr, 22000.0f, 1.0f);
    std::vector<float> block (8, 1.0f);
    f.processBlock (block.data(), 8);
    // The fade weight is i / 8, so the first sample is silent and the last reaches 0.875. Full
    // level arrives with the next block.
    for (int i = 0; i < 8; ++i)
        EXPECT_FLOAT_EQ (block[(size_t) i], (float) i / 8.0f) << i;

    std::vector<float> later (8, 0.5f);
    f.processBlock (later.data(), 8);
    for (float y : later)
        EXPECT_FLOAT_EQ (y, 0.5f);

    // Leaving the band crossfades although the ratio is only 2.2 (once the first change is made).
    f.setFrequency (22000.0f);
    EXPECT_FALSE (f.isCrossfadePending());
    f.setFrequency (10000.0f);
    EXPECT_TRUE (f.isCrossfadePending());
}

TEST (CascadeFilter, AboveTheLimitEachTypeFallsBackToItsLimitBehaviour)
{
    const auto noise = qor::test::makeNoise (256, 3);
    for (int type = 0; type <= 8; ++type)
    {
        auto f = makeFilter (type, 1, 22000.0f, 1.0f, 3.0f);
        auto y = noise;
        f.processBlock (y.data(), (int) y.size());
        // Starts at 1 because the first difference needs a previous input sample.
        for (size_t i = 1; i < y.size(); ++i)
        {
            float expected = noise[i];
            // Order 1 means two sections, each giving half of x[n] - x[n-1]. Applied twice, that
            // is a quarter of x[n] - 2 x[n-1] + x[n-2].
            if (type == 1) // first difference, twice
                expected = 0.25f * (noise[i] - 2.0f * noise[i - 1] + (i >= 2 ? noise[i - 2] : 0.0f));
            // High-pass and band-pass fall silent, as their pass region would lie above the limit.
            if (type == 3 || type == 4)
                expected = 0.0f;
            // The low shelf applies the gain once, 3 here, and not the squared 9 it reaches below
            // the limit.
            if (type == 7) // the chain gives the gain
                expected = 3.0f * noise[i];
            EXPECT_NEAR (y[i], expected, 1e-5f) << "type " << type << " sample " << i;
        }
    }
}

TEST (CascadeFilter, QAboveOneIsSpreadOverTheSections)
{
    // The cube root of 8 is 2, so each of the three sections must equal a single section with q 2.
    const auto spread = makeFilter (2, 2, 1000.0f, 8.0f);
    const auto single = makeFilter (2, 0, 1000.0f, 2.0f);
    for (size_t k = 0; k < 5; ++k)
        EXPECT_NEAR (spread.getCoefficients()[k], single.getCoefficients()[k], 1e-6f);

    // A cube root would raise 0.7071 to about 0.89. Below 1 each section keeps the q as given, so
    // the match is exact.
    const auto low = makeFilter (2, 2, 1000.0f, 0.7071f);
    const auto lowSingle = makeFilter (2, 0, 1000.0f, 0.7071f);
    EXPECT_EQ (low.getCoefficients(), lowSingle.getCoefficients());
}

TEST (CascadeFilter, CrossfadeBlendsOldIntoNewOverOneBlock)
{
    CascadeFilter f;
    f.init (2, 1, sr, 50.0f, 1.0f);
    // Uses up the unfaded first change, so that the fivefold jump to 5000 Hz below does fade.
    f.setFrequency (1000.0f);
    auto warm = qor::test::makeNoise (100, 4);
    f.processBlock (warm.data(), 100);

    // The noise before it has filled the state, so a fade that restarted from zero state would
    // differ from these copies.
    auto oldOnly = f; // old set with the state at the moment of the change
    f.setFrequency (5000.0f);
    ASSERT_TRUE (f.isCrossfadePending());
    auto newOnly = f;

    const std::vector<float> input { 0.3f, -0.7f, 0.9f, 0.1f };
    std::vector<float> oldOut, newOut;
    for (float x : input)
    {
        oldOut.push_back (oldOnly.processSample (x));
        newOut.push_back (newOnly.processSample (x)); // drops the fade: new set only
    }

    auto y = input;
    f.processBlock (y.data(), 4);
    // The weight is i / 4: sample 1 is a quarter new and three quarters old, and the first sample
    // is entirely old.
    const float weights[] = { 0.0f, 0.25f, 0.5f, 0.75f };
    for (size_t i = 0; i < 4; ++i)
        EXPECT_NEAR (y[i], weights[i] * newOut[i] + (1.0f - weights[i]) * oldOut[i], 1e-6f) << i;
    EXPECT_FALSE (f.isCrossfadePending());
}

TEST (CascadeFilter, AFixedLengthCrossfadeGivesTheSameOutputAtEveryBlockSize)
{
    const auto noise = qor::test::makeNoise (2000, 6);
    constexpr int fadeLength = 220;
    auto run = [&] (int blockSize)
    {
        CascadeFilter f;
        f.init (2, 1, sr, 50.0f, 1.0f);
        f.setCrossfadeLength (fadeLength);
        f.setFrequency (1000.0f);
        auto y = noise;
        f.processBlock (y.data(), 100);
        f.setFrequency (5000.0f); // a jump: fades from here on
        EXPECT_TRUE (f.isCrossfadePending());
        for (int start = 100; start < (int) y.size(); start += blockSize)
        {
            f.processBlock (y.data() + start, std::min (blockSize, (int) y.size() - start));
            // The fade counts samples across blocks. With blocks of 64 it is still pending after
            // three, at 100 + 192 = 292, and over after the fourth, at 356, since it ends at 320.
            EXPECT_EQ (f.isCrossfadePending(), start + blockSize < 100 + fadeLength) << "block of " << blockSize;
        }
        return y;
    };
    const auto whole = run (4096);
    // 219 and 220 stop one sample before the end of the fade and exactly on it, where an
    // off-by-one would show.
    for (const int blockSize : { 1, 17, 64, 219, 220, 1024 })
        EXPECT_EQ (run (blockSize), whole) << "blocks of " << blockSize;

    // The fade ends where its length says, not at the end of a block.
    CascadeFilter newOnly;
    newOnly.init (2, 1, sr, 50.0f, 1.0f);
    newOnly.setFrequency (1000.0f);
    auto reference = noise;
    newOnly.processBlock (reference.data(), 100);
    newOnly.setFrequency (5000.0f);
    // processSample drops the pending fade, which leaves the new set alone from sample 100 on.
    for (size_t i = 100; i < reference.size(); ++i)
        reference[i] = newOnly.processSample (reference[i]);
    // Sample 319 is the last one with a share of the old set. From 320 on equality is exact, so
    // the new set's state must run unblended all through the fade.
    EXPECT_NE (whole[100 + fadeLength - 1], reference[100 + fadeLength - 1]);
    for (size_t i = 100 + fadeLength; i < reference.size(); ++i)
        ASSERT_EQ (whole[i], reference[i]) << i;
}

TEST (CascadeFilter, OutOfRangeTypeBecomesOnePoleLowPass)
{
    auto f = makeFilter (2, 0, 1000.0f, 1.0f);
    // Valid types run from 0 to 8, and the fallback also has to bring the pole count and
    // coefficients along.
    f.setType (12);
    EXPECT_EQ (f.getType(), 0);
    EXPECT_EQ (f.getPoles(), 1);
    EXPECT_EQ (f.getCoefficients(), makeFilter (0, 0, 1000.0f, 1.0f).getCoefficients());
}

TEST (CascadeFilter, NegativeQAndTinyFrequencyAreNormalised)
{
    auto f = makeFilter (2, 0, 1000.0f, -3.0f);
    // A negative q is clamped to zero, and a frequency of zero is raised to 0.1 Hz.
    EXPECT_EQ (f.getQ(), 0.0f);
    f.setFrequency (0.0f);
    EXPECT_FLOAT_EQ (f.getFrequency(), 0.1f);
}

TEST (CascadeFilter, SplitBlocksEqualOneBlockAndSampleBySample)
{
    const auto noise = qor::test::makeNoise (20000, 5);
    for (int type = 0; type <= 8; ++type)
    {
        const auto proto = makeFilter (type, 2, 1500.0f, 2.0f, 1.5f);
        auto whole = proto;
        auto one = noise;
        whole.processBlock (one.data(), (int) one.size());

        auto split = proto;
        const auto blocks = qor::test::runInBlocks (noise, qor::test::randomSplit ((int) noise.size(), 4096, 6),
                                                    [&] (float* d, int n) { split.processBlock (d, n); });
        // Block splits must match bit for bit, while the per-sample path below may differ by
        // rounding up to 1e-5.
        EXPECT_EQ (blocks, one) << "type " << type;

        auto bySample = proto;
        for (size_t i = 0; i < noise.size(); ++i)
            ASSERT_NEAR (bySample.processSample (noise[i]), one[i], 1e-5f) << "type " << type << " sample " << i;
    }
}

TEST (CascadeFilter, SilenceStaysSilentAndFullScaleNoiseStaysFinite)
{
    const auto noise = qor::test::makeNoise (8192, 7);
    for (int type = 0; type <= 8; ++type)
    {
        // A harsh setting: six sections, a 20 Hz corner, high q and a gain of 4.
        auto f = makeFilter (type, 5, 20.0f, 30.0f, 4.0f);
        std::vector<float> silence (8192, 0.0f);
        f.processBlock (silence.data(), 8192);
        EXPECT_LT (qor::test::maxAbs (silence.data(), 8192), 1e-9f) << type; // only the anti-denormal offset

        auto loud = noise;
        f.processBlock (loud.data(), 8192);
        EXPECT_TRUE (qor::test::allFinite (loud.data(), 8192)) << type;
    }
}

TEST (CascadeFilter, ReservedCrossfadeDoesNotAllocate)
{
    CascadeFilter f;
    f.init (3, 2, sr, 100.0f, 1.0f);
    // Reserving the largest block beforehand is what lets the fade below run without touching the
    // heap.
    f.reserve (4096);
    f.setFrequency (200.0f);
    f.setFrequency (5000.0f);
    ASSERT_TRUE (f.isCrossfadePending());
    auto noise = qor::test::makeNoise (4096, 8);

    // Constructed after the noise buffer, so that the buffer's own allocation is not counted.
    qor::test::AllocationCounter counter;
    f.processBlock (noise.data(), 4096);
    f.processSample (0.5f);
    EXPECT_EQ (counter.count(), 0);
}
} // namespace
