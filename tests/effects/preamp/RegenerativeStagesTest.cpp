#include "effects/preamp/QorTubeHolders.h"
#include "effects/preamp/RegenerativeStages.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <random>
#include <vector>

namespace
{
using namespace qor::preamp;

/** |H (e^jw)| of a linear processor at f, from the DFT of its impulse response (long enough for
    the filters here to have decayed to nothing). */
template <typename Processor>
double regenGainAt (Processor& p, double f, double fs)
{
    const double w = 2.0 * std::numbers::pi * f / fs;
    double re = 0.0, im = 0.0;
    for (int i = 0; i < 16384; ++i)
    {
        const double h = p.process (i == 0 ? 1.0 : 0.0);
        re += h * std::cos (w * i);
        im -= h * std::sin (w * i);
    }
    return std::hypot (re, im);
}

TEST (RegenerativeStages, LatticeAllPassImpulseStepAndMagnitude)
{
    LatticeAllPass4 allPass;
    std::vector<double> h (4096);
    for (size_t i = 0; i < h.size(); ++i)
        h[i] = allPass.process (i == 0 ? 1.0 : 0.0);
    EXPECT_DOUBLE_EQ (h[0], 0.5);
    EXPECT_DOUBLE_EQ (h[1], 0.3);
    EXPECT_NEAR (h[2], 0.129, 1.0e-15);
    double sum = 0.0;
    for (double v : h)
        sum += v;
    EXPECT_NEAR (sum, 1.0, 1.0e-12);

    // |H| = 1 at every frequency: the DFT of the (decayed) impulse response.
    for (double w : { 0.0, 0.01, 0.1, 0.5, 1.0, 2.0, 3.0, std::numbers::pi })
    {
        double re = 0.0, im = 0.0;
        for (size_t i = 0; i < h.size(); ++i)
        {
            re += h[i] * std::cos (w * (double) i);
            im -= h[i] * std::sin (w * (double) i);
        }
        EXPECT_NEAR (std::hypot (re, im), 1.0, 1.0e-12) << w;
    }

    allPass.reset();
    double y = 0.0;
    for (int i = 0; i < 2000; ++i)
        y = allPass.process (-0.37);
    EXPECT_NEAR (y, -0.37, 1.0e-14);
}

TEST (RegenerativeStages, UnwarpedHighPassHasItsCornerWhereTheUnwarpedDesignPutsIt)
{
    for (double fs : { 44100.0, 48000.0 })
    {
        UnwarpedHighPass hp;
        hp.prepare (fs);
        // Without pre-warping, tan (w / 2) = pi 310 / fs at the -3 dB point.
        const double corner = fs / std::numbers::pi * std::atan (std::numbers::pi * 310.0 / fs);
        EXPECT_NEAR (regenGainAt (hp, corner, fs), std::sqrt (0.5), 1.0e-9) << fs;
        hp.reset();
        EXPECT_NEAR (regenGainAt (hp, 0.5 * fs, fs), 1.0, 1.0e-9) << fs;
        hp.reset();
        double y = 1.0;
        for (int i = 0; i < 48000; ++i)
            y = hp.process (1.0);
        EXPECT_NEAR (y, 0.0, 1.0e-12) << fs;
        hp.reset();
        EXPECT_DOUBLE_EQ (hp.process (1.0), 1.0 / (1.0 + std::numbers::pi * 310.0 / fs));
    }
}

TEST (RegenerativeStages, FourthOrderButterworthFollowsItsMagnitudeLaw)
{
    for (double fs : { 44100.0, 48000.0 })
        for (double f : { 0.0, 3000.0, 9000.0, 12000.0, 15000.0 })
        {
            ButterworthLowPass4 lp;
            lp.prepare (fs);
            const double ratio = std::tan (std::numbers::pi * f / fs) / std::tan (std::numbers::pi * 12000.0 / fs);
            const double expected = 1.0 / std::sqrt (1.0 + std::pow (ratio, 8.0));
            EXPECT_NEAR (regenGainAt (lp, f, fs), expected, 1.0e-9) << fs << " " << f;
        }
}

TEST (RegenerativeStages, LoopNodeIsTheIncomingPlusTheLoopGainTimesTheStage)
{
    const qor::QorTube_12AU7_250k tube;
    ASSERT_TRUE (tube.isValid());
    const TriodeStage::Constants constants { 0.015, 132.0, 0.776162, 78.25586666666666, 0.1 };
    std::mt19937 rng (4);
    std::uniform_real_distribution<double> dist (-2.0, 2.0);
    for (double k : { 1.0, 0.6, 0.25 })
    {
        RegenerativeLoop loop;
        loop.prepare (constants, k, 48000.0);
        loop.reset();
        // The same stage outside the loop, fed the loop's previous node through its own low-pass.
        TriodeStage outside;
        outside.prepare (constants, 48000.0);
        FixedLowPass3 outsideLowPass;
        double previousNode = 0.0;
        for (int i = 0; i < 3000; ++i)
        {
            const double u = dist (rng);
            const double y = outside.process (outsideLowPass.process (previousNode + 1.0e-15), tube);
            const double node = loop.process (u, tube);
            ASSERT_EQ (node, u + k * y) << k << " " << i;
            previousNode = node;
        }
    }
}

TEST (RegenerativeStages, BiasShiftWindowLengthFollowsTheRate)
{
    struct Case { double rate; int window; };
    const Case cases[] = { { 44100.0, 4900 }, { 48000.0, 5333 }, { 96000.0, 10666 }, { 192000.0, 21333 }, { 1.0, 0 } };
    BiasShiftClipper clipper;
    for (const auto& c : cases)
    {
        clipper.prepare (c.rate);
        EXPECT_EQ (clipper.getWindowLength(), c.window) << c.rate;
    }
}

TEST (RegenerativeStages, BiasShiftShapeIsExactAndContinuousAcrossItsBranches)
{
    // g (x) = x / (1 - e^-x) against an independent form, on both sides of each hand-over.
    auto g = [] (double x) { return x / -std::expm1 (-x); };
    for (double x : { -700.0, -600.0, -50.0001, -49.9999, -3.0, -1.0e-4 * 1.0000001, -0.99999e-4, 0.99999e-4,
                      1.0000001e-4, 0.3, 5.0, 400.0 })
    {
        const double expected = x < -600.0 ? g (-600.0) : g (x);
        // Just above the series, 1 - e^-x cancels four digits: 1e-11 is the form's own precision.
        EXPECT_NEAR (BiasShiftClipper::shape (x / 40.1), expected, 1.0e-11 * std::max (1.0, std::abs (expected))) << x;
    }
    EXPECT_EQ (BiasShiftClipper::shape (0.0), 1.0);
    const double edge = 1.0e-4 / 40.1;
    EXPECT_NEAR (BiasShiftClipper::shape (edge * (1.0 - 1.0e-9)), BiasShiftClipper::shape (edge * (1.0 + 1.0e-9)), 1.0e-11);
    EXPECT_NEAR (BiasShiftClipper::shape (-edge * (1.0 - 1.0e-9)), BiasShiftClipper::shape (-edge * (1.0 + 1.0e-9)), 1.0e-11);
    EXPECT_TRUE (std::isfinite (BiasShiftClipper::shape (-1.0e6)));
    EXPECT_TRUE (std::isfinite (BiasShiftClipper::shape (1.0e6)));
}

TEST (RegenerativeStages, BiasShiftClipperFollowsAboveAndFlattensBelowItsThreshold)
{
    BiasShiftClipper clipper;
    clipper.prepare (48000.0);
    std::mt19937 rng (7);
    std::uniform_real_distribution<double> dist (-3.0, 3.0);
    for (int i = 0; i < 20000; ++i)
    {
        const double v = dist (rng) * (i % 5000 < 1000 ? 0.05 : 1.0);  // quiet stretches, then bursts
        const double q = clipper.process (v);
        const double t = clipper.getThreshold();
        ASSERT_GE (t, -1.0);
        ASSERT_LE (t, -0.01);
        ASSERT_TRUE (std::isfinite (q));
        if (v - t > 1.0)
        {
            ASSERT_NEAR (q, v, 0.03) << i;  // well above the threshold: follows
        }
        if (v - t < -1.0)
        {
            ASSERT_NEAR (q, t, 0.03) << i;  // well below: flattens towards the threshold
        }
        ASSERT_EQ (clipper.process (0.0), 0.0);  // zero in gives exactly zero, whatever t is
    }
}

TEST (RegenerativeStages, BiasShiftThresholdOfASteadySignalAndOfABurst)
{
    for (double p : { 0.0, 0.2, 0.5, 3.0 })
        EXPECT_EQ (BiasShiftClipper::threshold (p, p), -1.0) << p;  // -(0.02 p + 1), limited to -1
    EXPECT_EQ (BiasShiftClipper::threshold (2.0, 0.1), -0.01);
    EXPECT_NEAR (BiasShiftClipper::threshold (0.6, 0.1), 0.6 - 0.102 - 1.0, 1.0e-15);

    // A steady level: the window sum counts up one peak per sample (the ring starts cleared, so
    // nothing is subtracted in the first window), then stays; the mean settles at the peak.
    BiasShiftClipper clipper;
    clipper.prepare (44100.0);
    const int w = clipper.getWindowLength();
    for (int i = 1; i <= 3 * w; ++i)
    {
        clipper.process (i % 2 == 0 ? 0.5 : -0.5);
        if (i == w / 2)
        {
            EXPECT_DOUBLE_EQ (clipper.getWindowSum(), 0.5 * i);
        }
        if (i == w || i == 3 * w)
        {
            EXPECT_NEAR (clipper.getWindowSum(), 0.5 * w, 1.0e-9) << i;
        }
    }
    for (int i = 0; i < 20000; ++i)
        clipper.process (0.5);
    EXPECT_NEAR (clipper.getMean(), 0.5, 1.0e-3);
    EXPECT_EQ (clipper.getThreshold(), -1.0);

    // A burst well above the recent level lifts the threshold to its top, then the mean catches up.
    clipper.process (2.0);
    EXPECT_EQ (clipper.getThreshold(), -0.01);
    for (int i = 0; i < 30000; ++i)
        clipper.process (2.0);
    EXPECT_EQ (clipper.getThreshold(), -1.0);

    // reset clears the ring: the same input after reset gives what it gave after prepare.
    std::vector<double> first, second;
    clipper.prepare (44100.0);
    for (int i = 0; i < 9000; ++i)
        first.push_back (clipper.process (std::sin (0.01 * i) * (i > 4000 ? 1.8 : 0.3)));
    clipper.reset();
    for (int i = 0; i < 9000; ++i)
        second.push_back (clipper.process (std::sin (0.01 * i) * (i > 4000 ? 1.8 : 0.3)));
    EXPECT_EQ (first, second);
}

TEST (RegenerativeStages, PushPullHalvesAreLimitedInOppositeDirections)
{
    const qor::QorTube_6V6_68k tubeA;
    const qor::QorTube_6V6_250k tubeB;
    PushPullPowerStage power;
    power.prepare (44100.0);
    TriodeStage a, b;  // the same halves without their limits
    a.prepare (PushPullPowerStage::halfA, 44100.0);
    b.prepare (PushPullPowerStage::halfB, 44100.0);
    std::mt19937 rng (9);
    std::uniform_real_distribution<double> dist (-40.0, 40.0);
    bool limitedA = false, limitedB = false;
    for (int i = 0; i < 20000; ++i)
    {
        const double p = dist (rng) * (i < 10000 ? 0.01 : 1.0);
        const double y = power.process (p, tubeA, tubeB);
        const double freeA = a.process (p, tubeA), freeB = b.process (p, tubeB);
        ASSERT_GE (power.lastA, -0.75);
        ASSERT_LE (power.lastB, 0.7);
        ASSERT_EQ (power.lastA, std::max (freeA, -0.75));
        ASSERT_EQ (power.lastB, std::min (freeB, 0.7));
        ASSERT_EQ (y, power.lastA + power.lastB);
        limitedA = limitedA || freeA < -0.75;
        limitedB = limitedB || freeB > 0.7;
    }
    EXPECT_TRUE (limitedA);
    EXPECT_TRUE (limitedB);
    for (const auto& half : { PushPullPowerStage::halfA, PushPullPowerStage::halfB })
        EXPECT_NEAR (half.offset, 250.0 - half.vk0 / half.ratio, 1.0e-9);
}

TEST (RegenerativeStages, WetClipperNeverExceedsAThird)
{
    double largest = 0.0;
    for (double gain : { 1.0, 3.0, 10.0, 100.0 })
        for (double w = -5.0; w <= 5.0; w += 0.001)
        {
            const double y = WetClipper::process (w, gain);
            ASSERT_LE (std::abs (y), 1.0 / 3.0 + 1.0e-16) << w << " " << gain;
            largest = std::max (largest, std::abs (y));
        }
    EXPECT_DOUBLE_EQ (largest, 1.0 / 3.0);
    EXPECT_EQ (WetClipper::process (0.0, 10.0), 0.0);
    EXPECT_NEAR (WetClipper::process (1.0e-6, 4.0), 0.5 * 4.0e-6, 1.0e-15);  // small signals: half the driven input
    EXPECT_EQ (WetClipper::process (0.9, 1.0), WetClipper::process (0.7, 1.0));  // limited to 0.7 first
}
} // namespace
