#include "effects/amps/IirFilterItem.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <thread>
#include <complex>
#include <numbers>
#include <utility>
#include <vector>

namespace
{
using qor::IirFilterItem;

// Magnitude of the item's current coefficients at frequency f.
double magnitudeAt (const IirFilterItem& item, double f)
{
    return item.getCoefficients()->getMagnitudeForFrequency (f, item.sampleRate);
}

TEST (IirFilterItem, UndesignedItemPassesInputThrough)
{
    IirFilterItem item (6, 1000.0f, 1.0f, 12.0f);
    std::vector<float> data { 0.5f, -0.25f, 1.0f, 0.0f, 0.125f };
    const auto original = data;
    item.process (data.data(), (int) data.size());
    EXPECT_EQ (data, original);
}

TEST (IirFilterItem, OnlyBandPassAndPeakKeepTheirQ)
{
    struct Case { int type; float expectedQ; };
    for (const auto& c : { Case { 2, 0.7f }, Case { 4, 3.0f }, Case { 6, 3.0f }, Case { 7, 0.7f }, Case { 9, 0.7f } })
        EXPECT_FLOAT_EQ (IirFilterItem (c.type, 500.0f, 3.0f, 0.0f).q, c.expectedQ) << "type " << c.type;
}

TEST (IirFilterItem, LowShelfIgnoresQ)
{
    IirFilterItem shelf (7, 300.0f, 0.7f, 6.0f);
    shelf.prepare (44100.0, 64);
    const auto reference = shelf.getCoefficients();
    shelf.q = 5.0f;
    shelf.updateCoefficients();
    const auto changed = shelf.getCoefficients();
    ASSERT_EQ (reference->coefficients.size(), changed->coefficients.size());
    for (int i = 0; i < reference->coefficients.size(); ++i)
        EXPECT_FLOAT_EQ (reference->coefficients[i], changed->coefficients[i]);
}

TEST (IirFilterItem, PeakAtMinus100DbUsesGainFactorZero)
{
    IirFilterItem peak (6, 1000.0f, 1.0f, -100.0f);
    peak.prepare (44100.0, 64);
    // Gain factor 0 is the limit of the peak design: silence, never NaN.
    for (double f : { 50.0, 1000.0, 15000.0 })
        EXPECT_EQ (magnitudeAt (peak, f), 0.0) << f;
    std::vector<float> data { 1.0f, 0.5f, -0.5f };
    peak.process (data.data(), 3);
    for (float v : data)
        EXPECT_EQ (v, 0.0f);

    peak.gainDb = -99.9f;
    peak.updateCoefficients();
    EXPECT_NEAR (magnitudeAt (peak, 1000.0), std::pow (10.0, -99.9 / 20.0), 2e-6);
}

TEST (IirFilterItem, UnknownTypesAreAllPass)
{
    for (int type : { 12, -1, 9 })
    {
        IirFilterItem item (type, 2000.0f, 0.7f, 0.0f);
        item.prepare (44100.0, 64);
        for (double f : { 20.0, 200.0, 2000.0, 10000.0, 20000.0 })
            EXPECT_NEAR (magnitudeAt (item, f), 1.0, 1e-5) << "type " << type << " at " << f;
    }
}

TEST (IirFilterItem, DesignsMatchJuceMakers)
{
    using C = juce::dsp::IIR::Coefficients<float>;
    struct Case { int type; C::Ptr expected; };
    const double sr = 48000.0;
    const Case cases[] = {
        { 0, C::makeFirstOrderLowPass (sr, 800.0f) },
        { 1, C::makeFirstOrderHighPass (sr, 800.0f) },
        { 2, C::makeLowPass (sr, 800.0f) },
        { 3, C::makeHighPass (sr, 800.0f) },
        { 4, C::makeBandPass (sr, 800.0f, 2.0f) },
        { 5, C::makeNotch (sr, 800.0f) },
        { 6, C::makePeakFilter (sr, 800.0f, 2.0f, std::pow (10.0f, 0.3f)) },
        { 8, C::makeHighShelf (sr, 800.0f, 0.7f, std::pow (10.0f, 0.3f)) },
    };
    for (const auto& c : cases)
    {
        IirFilterItem item (c.type, 800.0f, 2.0f, 6.0f);
        item.prepare (sr, 32);
        const auto got = item.getCoefficients();
        ASSERT_EQ (got->coefficients.size(), c.expected->coefficients.size()) << c.type;
        for (int i = 0; i < got->coefficients.size(); ++i)
            EXPECT_NEAR (got->coefficients[i], c.expected->coefficients[i], 1e-6) << c.type;
    }
}

TEST (IirFilterItem, RedesignRestartsTheStepResponse)
{
    IirFilterItem lowPass (2, 200.0f, 0.7f, 0.0f);
    lowPass.prepare (44100.0, 64);
    std::vector<float> first (64, 1.0f), second (64, 1.0f);
    lowPass.process (first.data(), 64);
    lowPass.updateCoefficients();
    lowPass.process (second.data(), 64);
    EXPECT_EQ (first, second);
}

/** A sine of this amplitude through a 1500 Hz peak, once in one block and once in the given
    pieces; returns both outputs. */
std::pair<std::vector<float>, std::vector<float>> peakWholeAndInPieces (float amplitude, const std::vector<int>& pieces)
{
    IirFilterItem a (6, 1500.0f, 1.5f, 9.0f), b (6, 1500.0f, 1.5f, 9.0f);
    int total = 0;
    for (int n : pieces)
        total += n;
    a.prepare (44100.0, total);
    b.prepare (44100.0, total);
    std::vector<float> x ((size_t) total);
    for (size_t i = 0; i < x.size(); ++i)
        x[i] = std::sin (0.05f * (float) i) * amplitude;
    auto whole = x, split = x;
    a.process (whole.data(), total);
    int start = 0;
    for (int n : pieces)
    {
        b.process (split.data() + start, n);
        start += n;
    }
    return { whole, split };
}

// With a glide time, a new design is reached sample by sample from the old one: the first sample
// after it sounds like the old design, and after the glide the item sounds like one that had the
// new design all along; a design made before the first block after prepare is taken at once.
TEST (IirFilterItem, AGlideMovesFromTheOldDesignToTheNewOne)
{
    constexpr double rate = 44100.0;
    constexpr int changeAt = 4096, length = 16384;
    std::vector<float> input ((size_t) length);
    for (int i = 0; i < length; ++i)
        input[(size_t) i] = 0.5f * (float) std::sin (2.0 * std::numbers::pi * 3000.0 * i / rate);

    auto run = [&] (float gainBefore, float gainAfter, double glideSeconds) {
        IirFilterItem item (6, 3000.0f, 0.7f, gainBefore);
        item.setGlideTime (glideSeconds);
        item.prepare (rate, 64);
        auto data = input;
        for (int start = 0; start < length; start += 64)
        {
            if (start == changeAt)
            {
                item.gainDb = gainAfter;
                item.redesign();
            }
            item.process (data.data() + start, 64);
            if (start == changeAt)
            {
                EXPECT_EQ (item.isGliding(), glideSeconds > 0.0 && gainBefore != gainAfter);
            }
        }
        EXPECT_FALSE (item.isGliding());
        return data;
    };
    const auto before = run (0.0f, 0.0f, 0.02), after = run (12.0f, 12.0f, 0.02), moving = run (0.0f, 12.0f, 0.02);
    const auto stepped = run (0.0f, 12.0f, 0.0);

    for (int i = 0; i < changeAt; ++i)
        ASSERT_EQ (moving[(size_t) i], before[(size_t) i]) << i;
    const auto at = (size_t) changeAt;
    EXPECT_LE (std::abs (moving[at] - before[at]), 0.01f * std::abs (after[at] - before[at]) + 1.0e-6f);
    // Without a glide time the new design is taken at once.
    EXPECT_GT (std::abs (stepped[at] - before[at]), 0.1f * std::abs (after[at] - before[at]));
    for (size_t i = at + (size_t) (0.1 * rate); i < (size_t) length; ++i)
        ASSERT_NEAR (moving[i], after[i], 1.0e-5f) << i;
}

TEST (IirFilterItem, SplitBlocksEqualOneBlock)
{
    const auto [whole, split] = peakWholeAndInPieces (0.5f, { 100, 1, 155 });
    for (size_t i = 0; i < whole.size(); ++i)
        EXPECT_NEAR (whole[i], split[i], 1e-6f) << i;   // only the state snap may differ
}

TEST (IirFilterItem, QuietSignalsGiveTheSameOutputInAnyBlockSize)
{
    // A quiet signal whose state values pass through the snap range one at a time: where the
    // host cuts its blocks must not decide which of them are snapped.
    const auto [whole, single] = peakWholeAndInPieces (1.0e-5f, std::vector<int> (512, 1));
    EXPECT_EQ (whole, single);
}

TEST (IirFilterItem, StateSnapsTinyValuesToZero)
{
    // A first-order high-pass's state after an input x is b1 x - a1 y; choose x so that it is tiny.
    IirFilterItem item (1, 1000.0f, 0.7f, 0.0f);
    item.prepare (44100.0, 16);
    const auto c = item.getCoefficients()->coefficients;
    const float b0 = c[0], b1 = c[1], a1 = c[2];
    const float perUnit = b1 - a1 * b0;   // state left by a unit sample

    float x = 5.0e-9f / perUnit;
    item.process (&x, 1);
    EXPECT_EQ (item.state[0], 0.0f);

    item.updateCoefficients();
    x = -2.0e-8f / perUnit;
    item.process (&x, 1);
    EXPECT_NEAR (item.state[0], -2.0e-8f, 1e-12f);
}

TEST (IirFilterItem, StaysFiniteOnSilenceAndFullScale)
{
    IirFilterItem item (8, 20000.0f, 0.7f, 18.0f);
    item.prepare (44100.0, 512);
    std::vector<float> silence (512, 0.0f), loud (512);
    for (size_t i = 0; i < loud.size(); ++i)
        loud[i] = (i % 2) ? 1.0f : -1.0f;
    item.process (silence.data(), 512);
    item.process (loud.data(), 512);
    for (float v : silence)
        EXPECT_EQ (v, 0.0f);
    for (float v : loud)
        EXPECT_TRUE (std::isfinite (v));
}
} // namespace

TEST (IirFilterItem, RedesignsFromAnotherThreadNeverTearTheFilter)
{
    // One thread redesigns between a low-pass and a peak while another filters blocks: every
    // sample stays finite, and once the designs rest the output is exactly that of an item
    // designed for the last setting.
    IirFilterItem item (2, 1000.0f, 0.7f, 0.0f);
    item.prepare (48000.0, 64);
    std::atomic<bool> stop { false };
    std::thread designer ([&]
    {
        for (int i = 0; ! stop.load(); ++i)
        {
            item.frequency = 200.0f + (float) (i % 50) * 100.0f;
            item.updateCoefficients();
        }
    });
    bool finite = true;
    std::vector<float> block (64);
    for (int b = 0; b < 20000; ++b)
    {
        for (int i = 0; i < 64; ++i)
            block[(size_t) i] = (float) std::sin (0.07 * (b * 64 + i));
        item.process (block.data(), 64);
        for (const float y : block)
            finite = finite && std::isfinite (y);
    }
    stop = true;
    designer.join();
    EXPECT_TRUE (finite);

    item.frequency = 3000.0f;
    item.updateCoefficients();
    IirFilterItem reference (2, 3000.0f, 0.7f, 0.0f);
    reference.prepare (48000.0, 64);
    std::vector<float> a (64), r (64);
    for (int i = 0; i < 64; ++i)
        a[(size_t) i] = r[(size_t) i] = (float) std::sin (0.07 * i);
    item.process (a.data(), 64);
    reference.process (r.data(), 64);
    EXPECT_EQ (a, r);
}
