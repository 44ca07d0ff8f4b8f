/*
 * Measures DcBlocker, a first-order high-pass, against its formula and checks how a constant
 * decays. Further tests compare runs that must agree exactly: whole against split blocks, a reset
 * blocker against its first run, and the samples after a non-finite one against a fresh blocker.
 * Every blocker is prepared with a sample rate before it processes anything.
 */
#include "common/dsp/DcBlocker.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <numbers>
#include <vector>

namespace
{
using cmn::DcBlocker;

/** The steady-state gain at a frequency, measured: a sine run through the blocker until its
    transient has died, then the output's RMS over whole periods against the input's. */
double measuredGain (double hz, double rate)
{
    DcBlocker blocker;
    blocker.prepare (rate, 10.0);
    // Two seconds is over a hundred time constants of a 10 Hz corner, about 16 ms each, so the
    // start-up transient is gone.
    const int settle = (int) (2.0 * rate);
    const int periods = 20;
    // Whole periods keep the RMS free of a partial cycle. Rounding costs at most half a sample: at
    // 41.2 Hz and 44100 the span is 21407.8, taken as 21408.
    const int measured = (int) std::lround (periods * rate / hz);
    double in2 = 0.0, out2 = 0.0;
    for (int i = 0; i < settle + measured; ++i)
    {
        const double x = std::sin (2.0 * std::numbers::pi * hz * i / rate);
        const double y = blocker.process (x);
        if (i >= settle)
        {
            in2 += x * x;
            out2 += y * y;
        }
    }
    return std::sqrt (out2 / in2);
}

TEST (DcBlocker, GainFollowsTheFirstOrderResponse)
{
    for (const double rate : { 44100.0, 48000.0 })
    {
        // R, about 0.99858 at 44100. The factor (1 + R) / 2 makes the gain exactly 1 at Nyquist.
        const double pole = std::exp (-2.0 * std::numbers::pi * 10.0 / rate);
        for (const double hz : { 2.0, 10.0, 41.2, 82.4, 1000.0 })
        {
            // |H| = g |1 - e^-jw| / |1 - R e^-jw|, g = (1 + R) / 2.
            const double w = 2.0 * std::numbers::pi * hz / rate;
            const double expected = 0.5 * (1.0 + pole) * std::sqrt (2.0 - 2.0 * std::cos (w))
                                  / std::sqrt (1.0 - 2.0 * pole * std::cos (w) + pole * pole);
            EXPECT_NEAR (measuredGain (hz, rate), expected, 2.0e-3 * expected) << hz << " Hz at " << rate;
        }
    }
    // About 3 dB down at the corner, and the lowest string of a bass barely touched.
    EXPECT_NEAR (20.0 * std::log10 (measuredGain (10.0, 44100.0)), -3.0, 0.1);
    EXPECT_GT (20.0 * std::log10 (measuredGain (41.2, 44100.0)), -0.3);
}

TEST (DcBlocker, AConstantDiesAwayWithinAFifthOfASecond)
{
    DcBlocker blocker;
    blocker.prepare (44100.0);
    // 8820 samples are 0.2 s at 44100. The step first comes through almost whole, then must fall
    // below a hundred-thousandth of its size.
    std::vector<float> data (8820, 0.5f);
    blocker.process (data.data(), (int) data.size());
    EXPECT_NEAR (data.front(), 0.5f, 1.0e-3f);
    EXPECT_LT (std::abs (data.back()), 0.5f * 1.0e-5f);
}

TEST (DcBlocker, BlocksInAnySplitMatchOneRunAndResetStartsAgain)
{
    std::vector<float> input (5000);
    for (size_t i = 0; i < input.size(); ++i)
        input[i] = 0.3f + 0.5f * (float) std::sin (0.01 * (double) i * (double) i);

    DcBlocker whole;
    whole.prepare (48000.0);
    auto once = input;
    whole.process (once.data(), (int) once.size());

    DcBlocker split;
    split.prepare (48000.0);
    auto pieces = input;
    size_t start = 0;
    // Block lengths run 1, 4, 13, 40, 121, 364, 1093, 3280, and the last is cut to the remaining
    // 84.
    for (int n = 1; start < pieces.size(); n = n * 3 + 1)
    {
        const int count = (int) std::min ((size_t) n, pieces.size() - start);
        split.process (pieces.data() + start, count);
        start += (size_t) count;
    }
    EXPECT_EQ (once, pieces);

    // Without the reset the second run would start from the state left by the first and differ at
    // once.
    whole.reset();
    auto again = input;
    whole.process (again.data(), (int) again.size());
    EXPECT_EQ (once, again);
}
TEST (DcBlocker, ANonFiniteSamplePassesOutButIsNotKept)
{
    DcBlocker blocker;
    blocker.prepare (44100.0);
    std::vector<float> data (64, 0.25f);
    data[10] = std::numeric_limits<float>::quiet_NaN();
    data[20] = std::numeric_limits<float>::infinity();
    blocker.process (data.data(), (int) data.size());
    EXPECT_TRUE (std::isnan (data[10]));
    EXPECT_FALSE (std::isfinite (data[20]));
    // Sample 21 directly follows the infinity, so the state must already be finite there. A kept
    // NaN would spread to every later output.
    for (size_t i = 21; i < data.size(); ++i)
        EXPECT_TRUE (std::isfinite (data[i])) << i;

    // After it, the same as a fresh blocker fed the samples that follow.
    DcBlocker fresh;
    fresh.prepare (44100.0);
    // 64 - 21 = 43 samples follow the infinity.
    std::vector<float> tail (43, 0.25f);
    fresh.process (tail.data(), (int) tail.size());
    for (size_t i = 0; i < tail.size(); ++i)
        EXPECT_EQ (data[21 + i], tail[i]) << i;
}
} // namespace
