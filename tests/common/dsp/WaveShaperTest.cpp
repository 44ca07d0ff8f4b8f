/*
 * Checks the wave shaper's curves against closed formulas, and its oversampling by comparing runs
 * that must agree: split calls with one long call, a fresh shaper with a warmed one, an impulse
 * with the reported latency. The curve value tests go through shapeOne, a single sample at x1,
 * where no resampling filter blurs the result. The other tests hand whole blocks to process, which
 * works in place and advances both the shaper's state and the caller's drive ramp. Runs under a
 * moving ramp therefore build their own shaper and ramp.
 */
#include "common/dsp/WaveShaper.h"
#include "tests/common/dsp/DspTestSignals.h"
#include "tests/support/AllocationCounter.h"

#include <gtest/gtest.h>

namespace
{
using cmn::WaveShaper;
using qor::test::sr;
constexpr int identityCurve = 30; // curves above 29 leave the samples alone

// Current and target value are equal, so the drive never ramps and any number of samples can be
// drawn from it without changing it.
juce::SmoothedValue<float> steadyDrive (float d)
{
    juce::SmoothedValue<float> v;
    v.setCurrentAndTargetValue (d);
    return v;
}

// One sample through a curve at x1 (no resampling) with a steady drive.
float shapeOne (int curve, float x, float drive)
{
    // A new shaper for each sample, so that nothing carries over from an earlier call. x is this
    // function's own copy, which process overwrites with the result.
    WaveShaper s (WaveShaper::x1, sr);
    auto d = steadyDrive (drive);
    s.process (&x, 1, curve, d, true);
    return x;
}

// Zero counts as negative. That does no harm here: one use multiplies by a power of |x|, which is
// 0 there, and the other is reached only for |x| above a threshold.
double sgn (double x)
{
    return x > 0 ? 1.0 : -1.0;
}

TEST (WaveShaper, CurvesAtRestFollowTheirSimpleForms)
{
    // The step is 1/16, exact in float, so the loop lands precisely on -1, 0 and 1, where the
    // clipped forms have their corners.
    for (float x = -2.0f; x <= 2.0f; x += 0.0625f)
    {
        EXPECT_NEAR (shapeOne (0, x, 0.0f), x, 0.001 * std::abs (x) + 1e-6) << x;
        EXPECT_NEAR (shapeOne (2, x, 0.0f), 3.0 * x, 1e-3) << x;
        EXPECT_FLOAT_EQ (shapeOne (6, x, 0.0f), std::clamp (x, -1.0f, 1.0f)) << x;
        // Limited on the positive side only: an input of 2 gives 2, but -2 gives -4.
        EXPECT_FLOAT_EQ (shapeOne (7, x, 0.0f), 2.0f * std::min (x, 1.0f)) << x;
        EXPECT_FLOAT_EQ (shapeOne (16, x, 0.0f), std::min (1.0f, std::abs (x))) << x;
        EXPECT_NEAR (shapeOne (21, x, 0.0f), 4.0 * sgn (x) * std::pow (std::abs (x), 1.4142137), 1e-4) << x;
    }
}

TEST (WaveShaper, CurveValuesAtRest)
{
    // Curve 25: 1 - 2 / (5 (x + sqrt(1/5))^2 + 1); curve 29: 1 - 2^(-2 * 6x).
    EXPECT_NEAR (shapeOne (25, 0.0f, 0.0f), 0.0, 1e-6);
    // Below -sqrt(1/5) = -0.447 the bracket is held at 0 before squaring, so the curve stays flat
    // at -1. Without that floor the square would rise again and give about 0.21 here.
    EXPECT_NEAR (shapeOne (25, -1.0f, 0.0f), -1.0, 1e-6);
    // 1 + 0.4472 = 1.4472, squared and times 5 is 10.472, and 1 - 2 / 11.472 = 0.8257.
    EXPECT_NEAR (shapeOne (25, 1.0f, 0.0f), 0.8257, 1e-4);
    EXPECT_NEAR (shapeOne (29, 0.1f, 0.0f), 0.5647, 1e-4);
    EXPECT_NEAR (shapeOne (29, -0.1f, 0.0f), -0.5647, 1e-4);
}

// Double-precision reference forms of the stateless curves that do not use the sine approximation.
double referenceCurve (int curve, double x, double d)
{
    // The drive bends towards 1: 0.2 gives g = 0.55, 0.5 gives 0.86 and 1.0 gives 0.98. The small
    // offset leaves g at about 0.00004 for zero drive, so it is never exactly 0.
    const double g = 1.0 - std::exp (-4.0 * (d + 0.00001));
    switch (curve)
    {
        case 0:
        {
            // The added 0.001 keeps k clear of zero at rest, where the quotient of the two
            // arctangents tends to x. Dividing by atan (k) pins an input of 1 to an output of 1 at
            // every drive.
            const double k = std::pow (10.0, 3.0 * g * g) - 1.0 + 0.001;
            return std::atan (k * x) / std::atan (k);
        }
        case 6:
        {
            // v is the clipping threshold and 1 / v the gain below it. At rest v is practically 1;
            // at full drive it is about 0.005, a gain near 200.
            const double v = std::pow (2.0, -8.0 * g * g);
            return std::abs (x) <= v ? x / v : (x >= 0 ? 1.0 : -1.0);
        }
        case 9:
        {
            // t is the half-width of a dead zone around zero. At full drive it is about 0.91, so
            // an input of 1.5 leaves about 0.59.
            const double t = (std::pow (2.0, 6.0 * g) - 1.0) / 64.0;
            return std::abs (x) > t ? x - sgn (x) * t : 0.0;
        }
        case 13:
        {
            // L is an odd S-shape between -0.5 and 0.5, and dividing by L (k) scales an input of 1
            // to 1. Drive 0.2 gives k of about 4 and uses that quotient; drive 0.6 gives about 50,
            // where the limit 0.5 stands in for L (k) and the clamp at 10 bounds the exponential.
            const double k = 80.0 * std::pow (g, 5.0) + 0.0001;
            auto L = [] (double z) { return 0.5 - 1.0 / (std::exp (z) + 1.0); };
            return L (std::clamp (k * x, -10.0, 10.0)) / (k > 10.0 ? 0.5 : L (k));
        }
        case 16: return std::min (1.0, (30.0 * g * g + 1.0) * std::abs (x));
        case 20:
        {
            const double k = std::pow (10.0, 3.0 * g * g) - 1.0 + 0.001;
            return x > 0 ? std::sqrt (k * x) : -std::sqrt (-k * x);
        }
        case 25:
        {
            // k is 5 at rest, the 5 in the formula of the test above. As k times (sqrt (1 / k))
            // squared is 1, an input of 0 gives 0 at every drive.
            const double k = std::pow (35.0, g * g) + 4.0;
            const double v = std::max (x + std::sqrt (1.0 / k), 0.0);
            return 1.0 - 2.0 / (k * v * v + 1.0);
        }
        case 29:
        {
            const double F = (std::pow (110.0, g) + 5.0) * x;
            return F > 0 ? 1.0 - std::pow (2.0, -2.0 * F) : -(1.0 - std::pow (2.0, 2.0 * F));
        }
        default: return x;
    }
}

TEST (WaveShaper, StatelessCurvesMatchTheirReferenceAcrossDrive)
{
    for (int curve : { 0, 6, 9, 13, 16, 20, 25, 29 })
        for (float d : { 0.2f, 0.6f, 1.0f })
            for (float x = -1.5f; x <= 1.5f; x += 0.1f)
            {
                // The tolerance grows with the result because curve 20 is not bounded: at full
                // drive an input of 1.5 gives about 34.
                const double expected = referenceCurve (curve, x, d);
                EXPECT_NEAR (shapeOne (curve, x, d), expected, 1e-4 * std::max (1.0, std::abs (expected)))
                    << "curve " << curve << " drive " << d << " x " << x;
            }
}

TEST (WaveShaper, CurveTwoAtHalfDriveSilencesLargeInputs)
{
    // g = 1 - e^-2, E = 20 g^3 = 12.93: the cubic is left for |x| >= 1/E = 0.07734.
    for (float x : { 0.0774f, 0.1f, 0.5f, 1.0f, -0.08f, -1.0f })
        EXPECT_EQ (shapeOne (2, x, 0.5f), 0.0f) << x;
    // 0.05 * 12.93 = 0.65 is still below 1, so the cubic applies. This shows that the zeros above
    // are not simply a silent curve.
    EXPECT_NE (shapeOne (2, 0.05f, 0.5f), 0.0f);
}

TEST (WaveShaper, CurveTwelveFoldsBeyondItsPolynomial)
{
    for (float d : { 0.5f, 1.0f })
    {
        EXPECT_EQ (shapeOne (12, -1.0f, d), -2.0f) << d;
        EXPECT_EQ (shapeOne (12, 1.0f, d), -1.0f) << d;
    }
}

TEST (WaveShaper, SinglePassThroughDoesNoResampling)
{
    // Curve 6 at rest is exactly the identity within +-1, so x1 must return the input bit for bit,
    // with no delay; x2 delays and filters it.
    const auto noise = qor::test::makeNoise (512, 11, 0.9f);
    // The threshold v of referenceCurve differs from 1 by only about 9e-9 at zero drive, less than
    // a float can resolve, hence the exact comparison for x1.
    WaveShaper single (WaveShaper::x1, sr), dual (WaveShaper::x2, sr);
    auto d = steadyDrive (0.0f);
    auto a = noise, b = noise;
    single.process (a.data(), 512, 6, d, true);
    dual.process (b.data(), 512, 6, d, true);
    EXPECT_EQ (a, noise);
    EXPECT_GT (qor::test::maxAbsDifference (b, noise), 0.1f);
}

TEST (WaveShaper, DriveRampAdvancesOncePerOversampledSample)
{
    for (int n : { 5, 6 })
    {
        WaveShaper s (WaveShaper::x2, sr);
        juce::SmoothedValue<float> ramp;
        // The length has to be set first: reset also snaps the value to its target, so calling it
        // after setTargetValue would end the ramp. Twelve steps are six samples at x2; five
        // samples use ten and leave the ramp moving.
        ramp.reset (12);
        ramp.setCurrentAndTargetValue (0.1f);
        ramp.setTargetValue (0.9f);
        std::vector<float> block ((size_t) n, 0.2f);
        s.process (block.data(), n, 0, ramp, true);
        EXPECT_EQ (ramp.isSmoothing(), n < 6) << n;
        if (n == 6)
        {
            EXPECT_FLOAT_EQ (ramp.getCurrentValue(), 0.9f);
        }
    }
}

TEST (WaveShaper, OversampledOutputIsCompleteFromTheFirstBlock)
{
    // A new shaper must already behave like one that has run on silence for a long time: its very
    // first block comes out whole, to the last sample.
    const auto sine = qor::test::makeSine (256, 300.0, sr, 0.5f);
    for (int type = WaveShaper::x2; type <= WaveShaper::x12; ++type)
        for (int n : { 16, 256 })
        {
            auto d = steadyDrive (0.0f);
            WaveShaper fresh (type, sr), warmed (type, sr);
            std::vector<float> silence (4096, 0.0f);
            // The identity curve leaves only the resampling filters at work, and this run fills
            // their history with silence. The shared drive is steady, so using it here does not
            // shift the runs below.
            warmed.process (silence.data(), 4096, identityCurve, d, true);

            auto a = std::vector<float> (sine.begin(), sine.begin() + n);
            auto b = a;
            fresh.process (a.data(), n, identityCurve, d, true);
            warmed.process (b.data(), n, identityCurve, d, true);
            EXPECT_LT (qor::test::maxAbsDifference (a, b), 1e-6f) << "type " << type << " block " << n;
            // Two silent outputs would also agree, so some signal must come through, even within a
            // block of 16.
            EXPECT_GT (qor::test::maxAbs (a.data(), n), 0.0f);
        }
}

// The cases are filled in by position and both fields are int, so swapped values would still
// compile: { 2, 19 } is type 2 with curve 19.
struct ShaperSplitCase
{
    int type;
    int curve;
};

TEST (WaveShaper, SplitBlocksEqualOneBlock)
{
    const auto noise = qor::test::makeNoise (24000, 12, 0.8f);
    for (const auto c : { ShaperSplitCase { 0, 3 }, ShaperSplitCase { 1, 6 }, ShaperSplitCase { 2, 19 }, ShaperSplitCase { 3, 28 },
                          ShaperSplitCase { 4, 23 }, ShaperSplitCase { 1, 26 } })
    {
        // Each run starts with a new shaper and a new ramp, while the blocks within a run share
        // them. A difference can then only come from where the calls are cut.
        auto run = [&] (const std::vector<int>& sizes)
        {
            WaveShaper s (c.type, sr);
            s.prepare (4096);
            juce::SmoothedValue<float> ramp;
            ramp.reset (20000); // moving through the whole run
            ramp.setCurrentAndTargetValue (0.05f);
            ramp.setTargetValue (0.95f);
            return qor::test::runInBlocks (noise, sizes, [&] (float* d, int n) { s.process (d, n, c.curve, ramp, true); });
        };
        // One call of 24000 samples to a shaper prepared for 4096: calls beyond the prepared size
        // must give the same output too.
        const auto whole = run ({ (int) noise.size() });
        const auto split = run (qor::test::randomSplit ((int) noise.size(), 4096, 13));
        EXPECT_LT (qor::test::maxAbsDifference (whole, split), 1e-5f) << "type " << c.type << " curve " << c.curve;
    }
}

TEST (WaveShaper, OversampledOutputIsTheSameForEveryBlockSize)
{
    // Every base-rate sample becomes exactly factor samples and back, whatever the call size: one
    // long call, single samples and blocks of 64 give the same output bit for bit.
    const auto noise = qor::test::makeNoise (4096, 17, 0.9f);
    for (int type = WaveShaper::x2; type <= WaveShaper::x12; ++type)
    {
        // The block size must divide 4096, as the integer division would otherwise drop the
        // remainder from the list of sizes.
        auto run = [&] (int blockSize)
        {
            WaveShaper s (type, sr);
            s.prepare (4096);
            auto d = steadyDrive (0.8f);
            return qor::test::runInBlocks (noise, std::vector<int> ((size_t) (4096 / blockSize), blockSize),
                                           [&] (float* x, int n) { s.process (x, n, 3, d, true); });
        };
        const auto whole = run (4096);
        EXPECT_EQ (run (1), whole) << "type " << type;
        EXPECT_EQ (run (64), whole) << "type " << type;
    }
}

TEST (WaveShaper, ReportedLatencyIsTheDelayOfTheRoundTrip)
{
    // Curve 6 at rest is the identity within +-1: an impulse comes back at the reported delay.
    for (int type = WaveShaper::x2; type <= WaveShaper::x12; ++type)
    {
        WaveShaper s (type, sr);
        auto d = steadyDrive (0.0f);
        std::vector<float> x (256, 0.0f);
        x[10] = 0.5f;
        s.process (x.data(), 256, 6, d, true);
        // Compared by magnitude, so that a negative swing of the filters counts as well. The
        // latency is in samples at the base rate, since it is added to the index 10 of the
        // impulse.
        const auto peak = std::max_element (x.begin(), x.end(), [] (float a, float b) { return std::abs (a) < std::abs (b); });
        EXPECT_EQ (peak - x.begin(), 10 + s.getLatency()) << "type " << type;
        EXPECT_NEAR (*peak, 0.5f, 0.05f) << "type " << type;
    }
}

TEST (WaveShaper, EveryCurveStaysFiniteOnSilenceAndFullScale)
{
    const auto noise = qor::test::makeNoise (2048, 14, 1.0f);
    for (int type = WaveShaper::x1; type <= WaveShaper::x12; type += 2)
        for (int curve = 0; curve < 30; ++curve)
            for (float drive : { 0.0f, 1.0f })
            {
                // The same shaper takes the noise and then the silence, so whatever state the loud
                // block leaves behind must also stay finite as it runs on.
                WaveShaper s (type, sr);
                auto d = steadyDrive (drive);
                auto loud = noise;
                s.process (loud.data(), 2048, curve, d, true);
                ASSERT_TRUE (qor::test::allFinite (loud.data(), 2048)) << type << " " << curve << " " << drive;

                std::vector<float> silence (2048, 0.0f);
                s.process (silence.data(), 2048, curve, d, true);
                ASSERT_TRUE (qor::test::allFinite (silence.data(), 2048)) << type << " " << curve << " " << drive;
            }
}

TEST (WaveShaper, ResetRestoresTheFollowersButKeepsTheBiases)
{
    WaveShaper s (WaveShaper::x1, sr);
    auto d = steadyDrive (0.7f);
    auto noise = qor::test::makeNoise (512, 15);
    for (int curve : { 19, 26, 27, 28 })
        s.process (noise.data(), 512, curve, d, true);

    // A copy, so it still holds the old values after reset. The two assertions below make sure the
    // state really moved; otherwise the checks after reset could pass without it doing anything.
    const auto before = s.getState();
    ASSERT_NE (before.envelope, 0.25f);
    ASSERT_NE (before.feedback27, 0.0f);
    s.reset();
    EXPECT_EQ (s.getState().envelope, 0.25f);
    EXPECT_EQ (s.getState().average, 0.0f);
    EXPECT_EQ (s.getState().release, 0.25f);
    EXPECT_EQ (s.getState().feedback27, before.feedback27);
    EXPECT_EQ (s.getState().feedback28, before.feedback28);
}

TEST (WaveShaper, PreparedProcessingDoesNotAllocate)
{
    auto noise = qor::test::makeNoise (4096, 16);
    for (int type = WaveShaper::x1; type <= WaveShaper::x12; ++type)
    {
        WaveShaper s (type, sr);
        s.prepare (4096);
        juce::SmoothedValue<float> ramp;
        ramp.reset (100);
        ramp.setTargetValue (1.0f);

        // Starts after construction and prepare, which may allocate. The sizes below stay within
        // the prepared 4096 and return to it after small blocks, so shrinking must not give up
        // memory that is needed again.
        qor::test::AllocationCounter counter;
        for (int n : { 4096, 1, 333, 4096, 17, 4095, 2048, 4096 })
            s.process (noise.data(), n, 13, ramp, false);
        EXPECT_EQ (counter.count(), 0) << "type " << type;
    }
}

TEST (WaveShaper, FastSineIsTheCubicApproximation)
{
    // The approximation peaks 0.0034 short of 1, and the tolerance is tight enough that an exact
    // sine would fail here.
    EXPECT_NEAR (cmn::fastSine (1.5707964f), 0.9966, 1e-4);
    EXPECT_NEAR (cmn::fastSine (-1.5707964f), -0.9966, 1e-4);
    // The range spans about three periods on each side of zero, so the wrapping of the argument is
    // covered as well.
    for (float x = -20.0f; x < 20.0f; x += 0.37f)
        EXPECT_NEAR (cmn::fastSine (x), std::sin (x), 0.02) << x;
}
} // namespace
