/*
 * Checks a decimator that brings high-rate input down by a whole factor: which factor a rate gets,
 * which tones survive the filter and how history carries from one block to the next. The tests
 * take the factor from the rate, call prepare with the rate and the block length, then process,
 * which turns n input samples into n / factor output samples. Peaks are judged once the filter has
 * settled.
 */
#include "common/tuner/TunerDecimator.h"

#include "tests/common/tuner/TunerSignals.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

namespace
{
using cmn::TunerDecimator;

TEST (TunerDecimator, HighRatesComeDownNearFortyFourOrFortyEightKilohertz)
{
    const std::pair<double, int> cases[] = { { 22050.0, 1 }, { 44100.0, 1 }, { 48000.0, 1 }, { 88200.0, 2 },
                                             { 96000.0, 2 }, { 176400.0, 4 }, { 192000.0, 4 } };
    for (const auto& [rate, factor] : cases)
        EXPECT_EQ (TunerDecimator::factorForRate (rate), factor) << rate;
}

// Peak of the second half of the output (the filter has settled by then).
float settledPeak (const std::vector<float>& y)
{
    float peak = 0.0f;
    for (size_t i = y.size() / 2; i < y.size(); ++i)
        peak = std::max (peak, std::abs (y[i]));
    return peak;
}

struct BandCase
{
    double rate;
    double frequency;
    // Bounds on the output peak for an input amplitude of 0.5, so 0.495 to 0.505 allows 1 % of
    // gain error.
    float minPeak, maxPeak;
};

TEST (TunerDecimator, PassesTheTunerRangeAndRemovesWhatWouldFoldBack)
{
    // At 96 kHz the factor is 2 and the output runs at 48 kHz, so an unfiltered 30 kHz tone would
    // fold to 18 kHz. At 192 kHz the factor is 4, and 70 kHz would fold to 22 kHz.
    const BandCase cases[] = {
        { 96000.0, 30.0, 0.495f, 0.505f },   { 96000.0, 8000.0, 0.495f, 0.505f },
        { 96000.0, 30000.0, 0.0f, 0.001f },  { 192000.0, 1000.0, 0.495f, 0.505f },
        { 192000.0, 70000.0, 0.0f, 0.001f },
    };
    for (const auto& c : cases)
    {
        TunerDecimator decimator;
        const int factor = TunerDecimator::factorForRate (c.rate);
        const int n = 4096 * factor;
        decimator.prepare (c.rate, n);
        const auto x = qor::test::synthesise ({ { c.frequency, 0.5, 0.0, 0.0 } }, c.rate, n);
        std::vector<float> y ((size_t) (n / factor));
        decimator.process (x.data(), n, y.data());
        const float peak = settledPeak (y);
        EXPECT_GE (peak, c.minPeak) << c.rate << " " << c.frequency;
        EXPECT_LE (peak, c.maxPeak) << c.rate << " " << c.frequency;
    }
}

TEST (TunerDecimator, FramesJoinIntoOneContinuousSignal)
{
    const double rate = 96000.0;
    const int frame = 4096 * 2;
    const auto x = qor::test::synthesise ({ { 97.0, 0.4, 0.1, 0.0 }, { 3001.0, 0.1, 0.0, 0.0 } }, rate, 3 * frame);

    TunerDecimator whole, pieces;
    whole.prepare (rate, 3 * frame);
    pieces.prepare (rate, frame);
    std::vector<float> a ((size_t) (3 * frame / 2)), b (a.size());
    whole.process (x.data(), 3 * frame, a.data());
    for (int k = 0; k < 3; ++k)
        pieces.process (x.data() + k * frame, frame, b.data() + k * frame / 2);
    // Exact equality, without tolerance: the filter state must carry over so that block boundaries
    // leave no trace.
    for (size_t i = 0; i < a.size(); ++i)
        ASSERT_EQ (a[i], b[i]) << i;

    // reset forgets the history: the same frame again starts from silence.
    pieces.reset();
    pieces.process (x.data(), frame, b.data());
    for (int i = 0; i < frame / 2; ++i)
        ASSERT_EQ (a[(size_t) i], b[(size_t) i]) << i;
}
} // namespace
