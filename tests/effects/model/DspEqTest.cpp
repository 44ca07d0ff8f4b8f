/*
 * Runs an equaliser block over noise and checks its output against a plain filter cascade, another
 * block, or the input itself. Bands are added to the block's processor, which designs their
 * coefficients; prepare redesigns them when the rate changes, and process runs them in series
 * while their states carry over between calls. Several tests reach into a band's filter to plant
 * states or disable it, because some effects, such as flushing tiny values or skipping a band,
 * show up in the states. A small subclass covers bands that are appended during prepare.
 */
#include "effects/model/DspEq.h"

#include "tests/common/dsp/TestSignals.h"
#include "tests/support/AllocationCounter.h"

#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <vector>

namespace
{
using DspEq = qor::QorEffectDspChain::DspEq;

using qor::test::noise;

// The cascade written out: transposed direct form II per band, in single precision, from the
// bands' designed coefficients and zero state.
std::vector<float> referenceCascade (const cmn::EqProcessor& eq, std::vector<float> x)
{
    // Each band finishes the whole buffer before the next starts. This equals running all bands
    // per sample, as a band needs nothing but the output of the one before it.
    for (int b = 0; b < eq.getNumBands(); ++b)
    {
        // The first three coefficients weight the input and the last two feed the output back,
        // already divided by the leading denominator term.
        const auto* c = eq.getBand (b)->getCoefficients().coefficients;
        float z1 = 0.0f, z2 = 0.0f;

        for (auto& v : x)
        {
            const float in = v;
            const float y = c[0] * in + z1;
            // z1 must be updated first because it needs the z2 of the previous sample.
            z1 = c[1] * in - c[3] * y + z2;
            z2 = c[2] * in - c[4] * y;
            v = y;
        }
    }

    return x;
}

// A subclass in the shape the cabinet cut filters take: settings captured at construction,
// bands appended in prepare, then the base prepare.
class LowCut final : public DspEq
{
public:
    explicit LowCut (float cornerHz) : corner (cornerHz) {}

    void prepare (int blockSize, double sampleRate) override
    {
        // The band has to exist before the base prepare runs, so that it is designed for the
        // chain's rate. Each call appends another band, so prepare belongs once per object.
        getProcessor().addFilter (2, corner, 0.7071f, 0.0f);
        DspEq::prepare (blockSize, sampleRate);
    }

private:
    float corner;
};

TEST (DspEq, WithoutBandsTheInputPassesUnchanged)
{
    DspEq block;
    block.prepare (64, 44100.0);
    const auto x = noise (64, 1);
    // Starting from 9 ensures an output left unwritten cannot pass as a copy of the input.
    std::vector<float> y (64, 9.0f);
    block.process (nullptr, x.data(), y.data(), 64);
    EXPECT_EQ (y, x);
}

TEST (DspEq, RunsItsBandsInSeriesLikeTheReferenceCascade)
{
    DspEq block;
    block.getProcessor().addFilter (8, 800.0f, 1.2f, 9.0f);
    block.getProcessor().addFilter (1, 5000.0f, 0.7071f, 0.0f);
    block.getProcessor().addFilter (7, 3000.0f, 0.7071f, -6.0f);
    block.prepare (128, 44100.0);

    const auto x = noise (1000, 2);
    // Taken after prepare, so the reference uses the same coefficients as the block.
    const auto expected = referenceCascade (block.getProcessor(), x);

    std::vector<float> y (x.size());
    qor::test::AllocationCounter counter;

    // Ten calls of 100 are compared with a reference that runs all 1000 samples at once, so states
    // lost between calls would show.
    for (size_t pos = 0; pos < x.size(); pos += 100)
        block.process (nullptr, x.data() + pos, y.data() + pos, 100);

    EXPECT_EQ (counter.count(), 0);

    for (size_t i = 0; i < x.size(); ++i)
        ASSERT_NEAR (y[i], expected[i], 1.0e-5f) << i;
}

TEST (DspEq, InPlaceEqualsSeparateBuffers)
{
    DspEq separate, inPlace;

    for (auto* block : { &separate, &inPlace })
    {
        block->getProcessor().addFilter (8, 300.0f, 2.0f, 6.0f);
        block->getProcessor().addFilter (2, 60.0f, 0.7071f, 0.0f);
        block->prepare (256, 44100.0);
    }

    auto x = noise (512, 3);
    std::vector<float> y (512);
    // The separate block must go first, since the in-place call overwrites x.
    separate.process (nullptr, x.data(), y.data(), 512);
    inPlace.process (nullptr, x.data(), x.data(), 512);
    EXPECT_EQ (x, y);
}

TEST (DspEq, EmptyCallLeavesTheOutputButFlushesTinyStates)
{
    DspEq block;
    block.getProcessor().addFilter (1, 1000.0f, 0.7071f, 0.0f);
    auto& filter = block.getProcessor().getBand (0)->getFilter (0);
    // One state is tiny and one ordinary: a call with zero samples must turn 1e-8 into exactly 0
    // and keep 2e-3.
    filter.setState (1.0e-8f, 2.0e-3f);

    float out = 3.0f;
    const float in = 1.0f;
    block.process (nullptr, &in, &out, 0);

    EXPECT_EQ (out, 3.0f);
    EXPECT_EQ (filter.getState1(), 0.0f);
    EXPECT_EQ (filter.getState2(), 2.0e-3f);
}

TEST (DspEq, PrepareRedesignsOnlyForANewRateAndKeepsStates)
{
    DspEq block;
    auto* band = block.getProcessor().getBand (block.getProcessor().addFilter (1, 1000.0f, 0.7071f, 0.0f));
    const auto designed = band->getCoefficients();

    band->setFrequency (3000.0); // visible only after a redesign
    // The band was already designed at 44100 Hz, so the new frequency stays pending and the old
    // coefficients remain.
    block.prepare (64, 44100.0);
    for (int i = 0; i < 5; ++i)
        EXPECT_EQ (band->getCoefficients().coefficients[i], designed.coefficients[i]);

    band->getFilter (0).setState (0.5f, -0.25f);
    block.prepare (64, 48000.0);
    EXPECT_EQ (band->getSampleRate(), 48000.0);
    // -3.0103 dB is a factor of 1/√2, the gain at the corner for this Q, so the redesign picked up
    // 3000 Hz.
    EXPECT_NEAR (20.0 * std::log10 (band->getMagnitude (3000.0)), -3.0103, 0.01);
    EXPECT_EQ (band->getFilter (0).getState1(), 0.5f);
    EXPECT_EQ (band->getFilter (0).getState2(), -0.25f);
}

TEST (DspEq, SubclassAppendsItsBandsAtTheChainRate)
{
    LowCut block (100.0f);
    block.prepare (256, 48000.0);

    const auto& eq = block.getProcessor();
    ASSERT_EQ (eq.getNumBands(), 1);
    EXPECT_EQ (eq.getBand (0)->getSampleRate(), 48000.0);
    EXPECT_NEAR (20.0 * std::log10 (eq.getBand (0)->getMagnitude (100.0)), -3.0103, 0.01);
}

TEST (DspEq, BandWithoutValidCoefficientsIsSkipped)
{
    DspEq block, reference;
    block.getProcessor().addFilter (8, 500.0f, 1.0f, 12.0f);
    block.getProcessor().addFilter (8, 2000.0f, 1.0f, -12.0f);
    reference.getProcessor().addFilter (8, 500.0f, 1.0f, 12.0f);

    auto& skipped = block.getProcessor().getBand (1)->getFilter (0);
    skipped.makeInactive();
    // Running this band would alter the planted states, so finding them unchanged shows it was
    // bypassed, not just inaudible.
    skipped.setState (0.5f, 0.25f);

    const auto x = noise (256, 4);
    std::vector<float> a (256), b (256);
    block.process (nullptr, x.data(), a.data(), 256);
    reference.process (nullptr, x.data(), b.data(), 256);

    EXPECT_EQ (a, b);
    EXPECT_EQ (skipped.getState1(), 0.5f);
    EXPECT_EQ (skipped.getState2(), 0.25f);
}

TEST (DspEq, InactiveProcessorPassesTheInput)
{
    DspEq block;
    block.getProcessor().addFilter (8, 500.0f, 1.0f, 12.0f);
    // With the processor active, the 12 dB band would change the noise, so equality shows that the
    // switch overrides it.
    block.getProcessor().setActive (false);

    const auto x = noise (128, 5);
    std::vector<float> y (128);
    block.process (nullptr, x.data(), y.data(), 128);
    EXPECT_EQ (y, x);
}
} // namespace
