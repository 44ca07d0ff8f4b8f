/*
 * Tests EqProcessor, a list of filter bands that run in series on a channel. addFilter designs a
 * band and returns its index, getBand gives access to it, and the tests then read its coefficients
 * or magnitude, or run audio through its channel filter. Setters on a band change fields alone:
 * the coefficients follow when updateCoefficients runs or the list gets a different sample rate.
 * Gains are decibels in addFilter but linear in the band itself.
 */
#include "common/dsp/EqProcessor.h"

#include "tests/support/AllocationCounter.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace
{
// A new EqProcessor already runs at this rate, so most tests never set one. The measured sine
// depends on the two agreeing.
constexpr double fs = 44100.0;

double toDb (double magnitude)
{
    return 20.0 * std::log10 (magnitude);
}

// Runs a sine through the band's channel-0 filter and measures the steady output amplitude:
// an oracle for the response computed from the coefficients.
double measuredGain (cmn::EqProcessor::Band& band, double hz)
{
    const int length = 44100;
    std::vector<float> x (length);

    for (int i = 0; i < length; ++i)
        x[i] = static_cast<float> (std::sin (2.0 * juce::MathConstants<double>::pi * hz * i / fs));

    // Clears what an earlier run left in the filter, which would otherwise add to the measured
    // peak.
    band.getFilter (0).reset();
    band.getFilter (0).processSamples (x.data(), length);

    double peak = 0.0;

    // The first half second is left out, so the transient does not count as steady output.
    for (int i = length / 2; i < length; ++i)
        peak = std::max (peak, std::abs (static_cast<double> (x[i])));

    return peak;
}

struct EqBandResponseCase
{
    const char* name;
    int type;
    // The gain matters for types 6, 7 and 8. The other named types ignore it.
    float frequency, q, gainDb;
    double probeHz;
    double expectedDb;
};

class EqBandResponse : public ::testing::TestWithParam<EqBandResponseCase> {};

TEST_P (EqBandResponse, MagnitudeAtTheProbeIsTheAnalyticValue)
{
    const auto& c = GetParam();
    cmn::EqProcessor eq;
    auto* band = eq.getBand (eq.addFilter (c.type, c.frequency, c.q, c.gainDb));
    ASSERT_NE (band, nullptr);

    EXPECT_NEAR (toDb (band->getMagnitude (c.probeHz)), c.expectedDb, 0.01);
    // Wider than the check above, since the crest of a sampled sine can fall between two samples.
    EXPECT_NEAR (toDb (measuredGain (*band, c.probeHz)), c.expectedDb, 0.05);
}

// A q of 0.7071 puts a low- or high-pass at 20 log10(0.7071) = -3.01 dB at its corner. Shelves are
// probed far from the corner, where they have reached their full gain. The names become part of
// the test names, so they must be unique and free of spaces.
INSTANTIATE_TEST_SUITE_P (Bands, EqBandResponse,
    ::testing::Values (EqBandResponseCase { "LowPassCorner", 1, 1000.0f, 0.7071f, 0.0f, 1000.0, -3.0103 },
                       EqBandResponseCase { "LowPassPassband", 1, 5000.0f, 0.7071f, 0.0f, 50.0, 0.0 },
                       EqBandResponseCase { "HighPassCorner", 2, 1000.0f, 0.7071f, 0.0f, 1000.0, -3.0103 },
                       EqBandResponseCase { "HighPassPassband", 2, 100.0f, 0.7071f, 0.0f, 8000.0, 0.0 },
                       EqBandResponseCase { "BandPassCentreWideQ", 3, 2000.0f, 0.5f, 0.0f, 2000.0, 0.0 },
                       EqBandResponseCase { "BandPassCentreNarrowQ", 3, 2000.0f, 4.0f, 0.0f, 2000.0, 0.0 },
                       EqBandResponseCase { "PeakPlusSix", 8, 1500.0f, 1.0f, 6.0f, 1500.0, 6.0 },
                       EqBandResponseCase { "PeakMinusTwelve", 8, 700.0f, 2.0f, -12.0f, 700.0, -12.0 },
                       EqBandResponseCase { "LowShelfBottom", 6, 300.0f, 0.7071f, 9.0f, 10.0, 9.0 },
                       EqBandResponseCase { "HighShelfTop", 7, 2000.0f, 0.7071f, -6.0f, 18000.0, -6.0 }),
    [] (const auto& info) { return std::string (info.param.name); });

TEST (EqProcessor, FlatPeakHasAFlatResponse)
{
    cmn::EqProcessor eq;
    auto* band = eq.getBand (eq.addFilter (8, 1000.0f, 0.7071f, 0.0f));
    const auto& c = band->getCoefficients().coefficients;

    EXPECT_FLOAT_EQ (c[0], 1.0f);
    // The first three values are the numerator and the last two the denominator after its leading
    // 1. When both halves match they cancel, and the response is flat at every frequency.
    EXPECT_EQ (c[1], c[3]);
    EXPECT_EQ (c[2], c[4]);

    for (double hz : { 20.0, 500.0, 1000.0, 5000.0, 20000.0 })
        EXPECT_NEAR (band->getMagnitude (hz), 1.0, 1.0e-6) << hz;
}

TEST (EqProcessor, NotchRemovesItsFrequency)
{
    cmn::EqProcessor eq;
    auto* band = eq.getBand (eq.addFilter (4, 3000.0f, 1.0f, 0.0f));
    // Below -60 dB at the centre, while two decades lower the signal passes unchanged.
    EXPECT_LT (band->getMagnitude (3000.0), 1.0e-3);
    EXPECT_NEAR (band->getMagnitude (30.0), 1.0, 1.0e-3);
}

TEST (EqProcessor, UnknownTypesDesignTheAllPass)
{
    cmn::EqProcessor eq;
    // This pointer is used after more bands are added, so a band must keep its address while the
    // list grows.
    const auto* reference = eq.getBand (eq.addFilter (5, 800.0f, 0.9f, 0.0f));

    // Covers both sides of the range 1 to 8, including a negative number.
    for (int type : { 0, 9, -1 })
    {
        const auto* band = eq.getBand (eq.addFilter (type, 800.0f, 0.9f, 0.0f));

        for (int i = 0; i < 5; ++i)
            EXPECT_EQ (band->getCoefficients().coefficients[i], reference->getCoefficients().coefficients[i]) << type;
    }

    // An all-pass shifts phase and leaves the level alone, so its magnitude is 1 everywhere.
    for (double hz : { 20.0, 400.0, 800.0, 3000.0, 21000.0 })
        EXPECT_NEAR (reference->getMagnitude (hz), 1.0, 1.0e-5) << hz;
}

TEST (EqProcessor, GainDoesNotChangeFilterTypesWithoutGain)
{
    for (int type : { 1, 2, 3, 4, 5 })
    {
        cmn::EqProcessor eq;
        const auto* a = eq.getBand (eq.addFilter (type, 1200.0f, 1.3f, 0.0f));
        const auto* b = eq.getBand (eq.addFilter (type, 1200.0f, 1.3f, 12.0f));

        for (int i = 0; i < 5; ++i)
            EXPECT_EQ (a->getCoefficients().coefficients[i], b->getCoefficients().coefficients[i]) << type;
    }
}

TEST (EqProcessor, MinusHundredDecibelsIsZeroGainWithFiniteCoefficients)
{
    for (int type : { 6, 7, 8 })
    {
        cmn::EqProcessor eq;
        // At -100 dB and below the gain is exactly zero, where the plain formula would give
        // 0.00001 for -100. The design must still avoid a division by that zero.
        for (float db : { -100.0f, -150.0f })
        {
            const auto* band = eq.getBand (eq.addFilter (type, 1000.0f, 0.7071f, db));
            EXPECT_EQ (band->getGain(), 0.0) << type;

            for (auto c : band->getCoefficients().coefficients)
                EXPECT_TRUE (std::isfinite (c)) << type;
        }
    }

    cmn::EqProcessor eq;
    EXPECT_LT (eq.getBand (eq.addFilter (8, 1000.0f, 0.7071f, -100.0f))->getMagnitude (1000.0), 1.0e-3);
}

TEST (EqProcessor, ShelvesAndPeakDesignLowFrequenciesAsTwoHertz)
{
    for (int type : { 6, 7, 8 })
    {
        cmn::EqProcessor eq;
        const auto* two = eq.getBand (eq.addFilter (type, 2.0f, 0.7f, 6.0f));

        // Frequencies below 2 Hz are raised to 2 before the design, so 0 and 1 must give identical
        // coefficients.
        for (float hz : { 0.0f, 1.0f })
        {
            const auto* low = eq.getBand (eq.addFilter (type, hz, 0.7f, 6.0f));

            for (int i = 0; i < 5; ++i)
                EXPECT_EQ (low->getCoefficients().coefficients[i], two->getCoefficients().coefficients[i]) << type;
        }
    }
}

TEST (EqProcessor, AddFilterAppendsAtTheListRate)
{
    cmn::EqProcessor eq;
    // Set before the bands are added, because a new band takes its rate from the list.
    eq.setSampleRate (48000.0);
    EXPECT_EQ (eq.addFilter (8, 100.0f, 1.0f, 3.0f), 0);
    EXPECT_EQ (eq.addFilter (1, 5000.0f, 0.7f, 0.0f), 1);

    const auto* band = eq.getBand (0);
    EXPECT_EQ (eq.getNumBands(), 2);
    EXPECT_EQ (band->getSampleRate(), 48000.0);
    // Both ends of the range start at the band's own frequency.
    EXPECT_EQ (band->getRangeLow(), 100.0);
    EXPECT_EQ (band->getRangeHigh(), 100.0);
    // 3 dB is stored as the linear factor 10^(3/20), about 1.4125.
    EXPECT_FLOAT_EQ (static_cast<float> (band->getGain()), std::pow (10.0f, 3.0f / 20.0f));
    EXPECT_EQ (eq.getBand (2), nullptr);
    EXPECT_EQ (eq.getBand (-1), nullptr);
}

TEST (EqProcessor, SampleRateChangeRedesignsEveryBandAndTheSameRateNothing)
{
    cmn::EqProcessor eq;
    auto* band = eq.getBand (eq.addFilter (1, 1000.0f, 0.7071f, 0.0f));
    // A copy, not a reference, so the redesign below cannot change what it is compared with.
    const auto before = band->getCoefficients();

    // A field changed without a redesign shows whether setSampleRate designed again.
    band->setFrequency (2000.0);
    eq.setSampleRate (44100.0);
    for (int i = 0; i < 5; ++i)
        EXPECT_EQ (band->getCoefficients().coefficients[i], before.coefficients[i]);

    eq.setSampleRate (96000.0);
    EXPECT_EQ (band->getSampleRate(), 96000.0);
    // The redesign picks up the waiting 2000 Hz, so the -3 dB corner now sits there, at the new
    // rate.
    EXPECT_NEAR (toDb (band->getMagnitude (2000.0)), -3.0103, 0.01);
}

TEST (EqProcessor, RedesignKeepsTheFilterState)
{
    cmn::EqProcessor eq;
    auto* band = eq.getBand (eq.addFilter (8, 1000.0f, 1.0f, 6.0f));
    band->getFilter (0).setState (0.25f, -0.125f);
    // Linear: 2.0 is about 6.02 dB. The field takes effect with the updateCoefficients call that
    // follows.
    band->setGain (2.0);
    band->updateCoefficients();

    // A redesign swaps coefficients under a running filter. Clearing the state here would break
    // the signal at each parameter change.
    EXPECT_EQ (band->getFilter (0).getState1(), 0.25f);
    EXPECT_EQ (band->getFilter (0).getState2(), -0.125f);
}

TEST (EqProcessor, TinyStatesAreFlushedAtTheEndOfABlock)
{
    cmn::EqProcessor eq;
    auto* band = eq.getBand (eq.addFilter (1, 1000.0f, 0.7071f, 0.0f));
    auto& filter = band->getFilter (0);

    filter.setState (1.0e-9f, -1.0e-8f);
    // With a length of zero the pointer is never read, and what remains is the flush at the end of
    // a block.
    filter.processSamples (nullptr, 0);
    EXPECT_EQ (filter.getState1(), 0.0f);
    EXPECT_EQ (filter.getState2(), 0.0f);

    // Ten times the size flushed above, so this state has to survive.
    filter.setState (1.0e-7f, -1.0e-7f);
    filter.processSamples (nullptr, 0);
    EXPECT_EQ (filter.getState1(), 1.0e-7f);
    EXPECT_EQ (filter.getState2(), -1.0e-7f);
}

TEST (EqProcessor, DecayReachesExactSilence)
{
    cmn::EqProcessor eq;
    eq.addFilter (8, 100.0f, 4.0f, 12.0f);
    std::vector<float> block (256, 0.0f);
    block[0] = 1.0f;
    eq.process (0, block.data(), 256);

    // 400 blocks of 256 samples are about 2.3 s, long enough for the narrow 100 Hz boost to ring
    // down to where the flush catches it.
    for (int i = 0; i < 400; ++i)
    {
        std::fill (block.begin(), block.end(), 0.0f);
        eq.process (0, block.data(), 256);
    }

    // Exact zero, not merely small: without the flush the tail would go on shrinking through ever
    // tinier values.
    for (auto v : block)
        ASSERT_EQ (v, 0.0f);
}

TEST (EqProcessor, ProcessRunsBandsInSeriesOnlyWhileActive)
{
    cmn::EqProcessor eq;
    eq.addFilter (8, 1000.0f, 1.0f, 6.0f);
    eq.addFilter (2, 200.0f, 0.7071f, 0.0f);

    std::vector<float> x (512);
    for (size_t i = 0; i < x.size(); ++i)
        x[i] = std::sin (0.05f * static_cast<float> (i));

    // Reference: the two bands' filters run by hand, one after the other.
    cmn::EqProcessor separate;
    separate.addFilter (8, 1000.0f, 1.0f, 6.0f);
    separate.addFilter (2, 200.0f, 0.7071f, 0.0f);
    auto expected = x;
    separate.getBand (0)->getFilter (0).processSamples (expected.data(), 512);
    separate.getBand (1)->getFilter (0).processSamples (expected.data(), 512);

    auto y = x;
    // Starts after y is copied, so the vector's own allocation stays out of the count.
    qor::test::AllocationCounter counter;
    eq.process (0, y.data(), 512);
    EXPECT_EQ (counter.count(), 0);
    EXPECT_EQ (y, expected);

    // An inactive processor must leave the buffer untouched, bit for bit, rather than run the
    // bands at flat gain.
    eq.setActive (false);
    auto z = x;
    eq.process (0, z.data(), 512);
    EXPECT_EQ (z, x);
}
} // namespace
