/*
 * Runs each building block of the preamp on its own and checks it against closed-form values. The
 * linear filters are wrapped in a one-sample step function, turned into an impulse response, and
 * measured by a direct Fourier sum at chosen frequencies. The nonlinear blocks are fed constants,
 * single band values or sines, and their outputs are compared with formulas written out in the
 * tests. Blocks keep state between samples, so a measurement starts from a fresh or reset block,
 * and blocks that depend on the rate are prepared first.
 */
#include "effects/preamp/PreampStages.h"

#include <gtest/gtest.h>

#include <cmath>
#include <complex>
#include <functional>
#include <limits>
#include <numbers>
#include <random>
#include <string>
#include <vector>

namespace
{
using namespace qor::preamp;

using StageStep = std::function<double (double)>;

/** The impulse response of a one-sample step function over n samples. */
std::vector<double> stageImpulseResponse (const StageStep& step, size_t n)
{
    // The step function is stateful: it gets 1 once and then zeros, so the result is the impulse
    // response only if the block behind it starts at rest. A block used once must be reset or
    // rebuilt before it is measured again.
    std::vector<double> h (n);
    for (size_t i = 0; i < n; ++i)
        h[i] = step (i == 0 ? 1.0 : 0.0);
    return h;
}

/** The frequency response of an impulse response at f (a plain DFT sum). */
std::complex<double> stageResponseAt (const std::vector<double>& h, double frequencyHz, double rate)
{
    // At 0 Hz every phasor is 1, so the sum is just the total of h, which is the gain for a
    // constant input. Samples past the end of h are left out, so callers pick n long enough for
    // the tail to have died away.
    std::complex<double> sum { 0.0, 0.0 };
    // Radians per sample: 1000 Hz at a rate of 48000 gives about 0.1309.
    const double w = 2.0 * std::numbers::pi * frequencyHz / rate;
    for (size_t i = 0; i < h.size(); ++i)
        sum += h[i] * std::polar (1.0, -w * (double) i);
    return sum;
}

std::vector<double> stageNoise (size_t n, unsigned seed)
{
    // A fixed seed makes the same sequence on every run, so the sample index printed by a failure
    // can be reproduced.
    std::mt19937 rng (seed);
    std::uniform_real_distribution<double> dist (-1.0, 1.0);
    std::vector<double> v (n);
    for (auto& x : v)
        x = dist (rng);
    return v;
}

TEST (PreampStages, RateClampTreatsNonsenseAsOneAndCapsAt192k)
{
    EXPECT_EQ (clampSchematicRate (0.0), 1.0);
    EXPECT_EQ (clampSchematicRate (-44100.0), 1.0);
    // NaN fails every ordered comparison, so a clamp built from comparisons in the wrong order
    // would hand it on. It has its own case for that reason.
    EXPECT_EQ (clampSchematicRate (std::numeric_limits<double>::quiet_NaN()), 1.0);
    EXPECT_EQ (clampSchematicRate (250000.0), 192000.0);
    EXPECT_EQ (clampSchematicRate (48000.0), 48000.0);
}

TEST (PreampStages, FourBandSplitterSumsToAnAllPass)
{
    // Only the magnitude of the summed bands is checked, since an all-pass may turn the phase but
    // must keep a gain of 1. The tolerance of 1.0e-9 also needs the response to have decayed
    // within the 16384 samples.
    for (double rate : { 44100.0, 48000.0, 96000.0 })
    {
        FourBandSplitter splitter;
        splitter.prepare (rate);
        splitter.reset();
        const auto h = stageImpulseResponse ([&] (double x) {
            const auto b = splitter.process (x);
            return b[0] + b[1] + b[2] + b[3];
        }, 16384);
        for (double f : { 20.0, 100.0, 300.0, 700.0, 1200.0, 2000.0, 3200.0, 5000.0, 10000.0, 20000.0 })
            EXPECT_NEAR (std::abs (stageResponseAt (h, f, rate)), 1.0, 1.0e-9) << rate << " " << f;

        // The bands are not trivial: the low band passes 100 Hz and stops 10 kHz.
        FourBandSplitter lowOnly;
        // A second splitter is needed because the first one still holds the state left by its
        // impulse.
        lowOnly.prepare (rate);
        lowOnly.reset();
        const auto low = stageImpulseResponse ([&] (double x) { return lowOnly.process (x)[FourBandSplitter::Low]; }, 16384);
        EXPECT_NEAR (std::abs (stageResponseAt (low, 100.0, rate)), 1.0, 0.02);
        EXPECT_LT (std::abs (stageResponseAt (low, 10000.0, rate)), 1.0e-3);
    }
}

TEST (PreampStages, CrossoverAllPassIsTheSumOfTheThirdOrderPair)
{
    // Comparing sample by sample on noise is stricter than comparing magnitudes, because a phase
    // error would show as well.
    const auto noise = stageNoise (20000, 5);
    for (double rate : { 44100.0, 48000.0 })
        for (double corner : { 300.0, 1200.0, 3200.0 })
        {
            ButterworthLowPass3 low;
            ButterworthHighPass3 high;
            CrossoverAllPass allPass;
            low.prepare (corner, rate);
            high.prepare (corner, rate);
            allPass.prepare (corner, rate);
            low.reset();
            high.reset();
            allPass.reset();
            // All three filters advance together, one step per sample. Their states carry over, so
            // once one sample differs the later ones tell nothing new, and ASSERT stops there.
            for (size_t i = 0; i < noise.size(); ++i)
            {
                const double sum = low.process (noise[i]) + high.process (noise[i]);
                ASSERT_NEAR (allPass.process (noise[i]), sum, 1.0e-12) << rate << " " << corner << " " << i;
            }
        }
}

TEST (PreampStages, FilterGainsAtZeroHertzAndAtTheCorner)
{
    // Butterworth designs of any order are 3 dB down at their corner; the fixed low-pass has its
    // corner at 10/21 of the rate, which checks its literal coefficients independently.
    constexpr double rate = 48000.0;
    // Being constexpr, rate and corner can be read inside the table's lambdas, which capture
    // nothing.
    constexpr double corner = 1000.0;
    // About 0.7071, which is the 3 dB drop as an amplitude.
    const double halfPower = std::sqrt (0.5);
    // Each call of make builds a new filter at rest. The filter sits behind a shared_ptr because
    // std::function copies its target: copies of one step then go on sharing a single state. A
    // cornerHz of zero or less skips the corner check, as the interstage row does with -1.
    struct Case
    {
        std::string name;
        std::function<StageStep()> make;
        double dcGain, cornerHz, cornerGain, tolerance;
    };
    // A low-pass with gain 2 has both its figures doubled: 2 at 0 Hz and about 1.4142 at the
    // corner. The fixed low-pass takes no prepare call, and its corner lands at 48000 * 10 / 21,
    // about 22857 Hz, just under half the rate.
    const Case cases[] = {
        { "first-order low-pass", [] { auto f = std::make_shared<FirstOrderLowPass>(); f->prepare (corner, rate); return StageStep ([f] (double x) { return f->process (x); }); }, 1.0, corner, halfPower, 1.0e-9 },
        { "first-order low-pass gain 2", [] { auto f = std::make_shared<FirstOrderLowPass>(); f->prepare (corner, rate, 2.0); return StageStep ([f] (double x) { return f->process (x); }); }, 2.0, corner, 2.0 * halfPower, 1.0e-9 },
        { "first-order high-pass", [] { auto f = std::make_shared<FirstOrderHighPass>(); f->prepare (corner, rate); return StageStep ([f] (double x) { return f->process (x); }); }, 0.0, corner, halfPower, 1.0e-9 },
        { "second-order low-pass", [] { auto f = std::make_shared<ButterworthLowPass2>(); f->prepare (corner, rate); return StageStep ([f] (double x) { return f->process (x); }); }, 1.0, corner, halfPower, 1.0e-9 },
        { "third-order low-pass", [] { auto f = std::make_shared<ButterworthLowPass3>(); f->prepare (corner, rate); return StageStep ([f] (double x) { return f->process (x); }); }, 1.0, corner, halfPower, 1.0e-9 },
        { "third-order high-pass", [] { auto f = std::make_shared<ButterworthHighPass3>(); f->prepare (corner, rate); return StageStep ([f] (double x) { return f->process (x); }); }, 0.0, corner, halfPower, 1.0e-9 },
        { "fixed low-pass", [] { auto f = std::make_shared<FixedLowPass3>(); return StageStep ([f] (double x) { return f->process (x); }); }, 1.0, rate * 10.0 / 21.0, halfPower, 1.0e-6 },
        { "interstage low-pass", [] { auto f = std::make_shared<InterstageLowPass>(); f->prepare (rate, 1.0); return StageStep ([f] (double x) { return f->process (x); }); }, 1.0, -1.0, 0.0, 0.0 },
    };
    for (const auto& c : cases)
    {
        const auto h = stageImpulseResponse (c.make(), 65536);
        EXPECT_NEAR (std::abs (stageResponseAt (h, 0.0, rate)), c.dcGain, 1.0e-9) << c.name;
        if (c.cornerHz > 0.0)
        {
            EXPECT_NEAR (std::abs (stageResponseAt (h, c.cornerHz, rate)), c.cornerGain, c.tolerance) << c.name;
        }

        // A constant input settles to dcGain times itself.
        auto step = c.make();
        // This comes from a second call of make, because the first filter has already rung through
        // its impulse. With 0.75 at the input, the gain 2 row must settle at 1.5 and the high-pass
        // rows at 0.
        double y = 0.0;
        for (int i = 0; i < 48000; ++i)
            y = step (0.75);
        EXPECT_NEAR (y, 0.75 * c.dcGain, 1.0e-9) << c.name;
    }
}

TEST (PreampStages, LiteralsArePinned)
{
    // The literals are compared exactly, so replacing one with a recomputed value that differs in
    // its last bit fails here.
    EXPECT_EQ (butterworthThirdOrderQ, 1.0000000000000004);
    // Two steps above 1.0 in double precision, that is 1 plus twice the machine epsilon.
    EXPECT_EQ (std::nextafter (std::nextafter (1.0, 2.0), 2.0), butterworthThirdOrderQ);
    EXPECT_EQ (BandSoftClipper::weights[FourBandSplitter::Low], 1.2589412);
    // 10 to the power 0.1 is about 1.2589254, so the pinned 1.2589412 already differs in the fifth
    // decimal and must not be swapped for the formula.
    EXPECT_NE (BandSoftClipper::weights[FourBandSplitter::Low], std::pow (10.0, 0.1));
    EXPECT_EQ (BandSoftClipper::highMidScale, 0.8413951417869425);
    EXPECT_EQ (BandSoftClipper::sharedWeight, 1.584893192);
    EXPECT_EQ (FixedLowPass3::firstInput, 0.9302847925323914);
    EXPECT_EQ (FixedLowPass3::firstFeedback, 0.8605695850647829);
    EXPECT_EQ (FixedLowPass3::a1, 1.8405051250752198);
    EXPECT_EQ (FixedLowPass3::a2, 0.8612942439318627);
    EXPECT_EQ (FixedLowPass3::outputScale, 0.9254498422517706);
    // This is 0.9221 squared, the radius that the resonator test uses for its decay bounds.
    EXPECT_EQ (ResonatorStage::poleRadiusSquared, 0.8502684100000001);
    EXPECT_EQ (ResonatorStage::zeroTerm, 1.059);
}

TEST (PreampStages, DriveBlendWeightsFollowTheDrive)
{
    struct Case { double drive, wetWeight, clipWeight; };
    // The wet weight holds at 1 up to a drive of 0.5 and then falls as 2 (1 - drive). The clip
    // weight rises as 2 drive and holds at 1 from 0.5 on. At 0.75 that gives 0.5 and 1.
    const Case cases[] = { { 0.0, 1.0, 0.0 }, { 0.25, 1.0, 0.5 }, { 0.5, 1.0, 1.0 }, { 0.75, 0.5, 1.0 }, { 1.0, 0.0, 1.0 } };
    for (const auto& c : cases)
    {
        DriveBlend blend;
        blend.setDrive (c.drive);
        // Without a dry signal the polynomial sees only the guard offset.
        const double d = DenormalGuard::offset;
        const double poly = 1.25 * c.drive * ((4.0 - 4.0 * d) * d - d);
        EXPECT_NEAR (blend.process (0.3, 0.0, 0.0), 0.3 * c.wetWeight + poly, 1.0e-15) << c.drive;
        EXPECT_NEAR (blend.process (0.0, 0.4, 0.0), 0.4 * c.clipWeight + poly, 1.0e-15) << c.drive;
        // The dry signal always passes, shaped by 3 d - 4 |d| d at weight 1.25 drive.
        const double dry = -0.5;
        const double dd = dry + d;
        EXPECT_NEAR (blend.process (0.0, 0.0, dry), dry + 1.25 * c.drive * (3.0 * dd - 4.0 * std::abs (dd) * dd), 1.0e-15);
    }
}

TEST (PreampStages, SaturatedBandContributesTwoThirdsOfItsWeight)
{
    for (double drive : { 0.0, 0.5, 1.0 })
    {
        BandSoftClipper clipper;
        clipper.setDrive (drive);
        // The gain ahead of the cubic is 10^(2 drive), at least 1, so a level of 1 or more is
        // saturated at every drive tested. The cubic v - v^3 / 3 reaches 2/3 at v = 1 and is held
        // there beyond it.
        for (int band = 0; band < FourBandSplitter::NumBands; ++band)
            for (double level : { 1.0, 3.0, -40.0 })
            {
                // The other bands stay at zero and add nothing, so the sum is the tested band's
                // share alone.
                FourBandSplitter::Bands bands {};
                bands[(size_t) band] = level;
                const double expected = std::copysign (BandSoftClipper::weights[(size_t) band] * 2.0 / 3.0, level);
                EXPECT_NEAR (clipper.shapeAndSum (bands), expected, 1.0e-15) << drive << " " << band << " " << level;
            }

        // Below saturation the cubic applies to the driven band.
        FourBandSplitter::Bands small { 0.0, 0.001, 0.0, 0.0 };
        // The gain runs from 1 to 100, so v is 0.001, 0.01 or 0.1 and stays below saturation. At
        // 0.1 the cubic gives 0.1 - 0.001 / 3, about 0.09967, before the weight.
        const double v = 0.001 * std::pow (10.0, 2.0 * drive);
        EXPECT_NEAR (clipper.shapeAndSum (small), BandSoftClipper::sharedWeight * (v - v * v * v / 3.0), 1.0e-15);
    }
}

TEST (PreampStages, DriveSectionMixSplitsWetAndDry)
{
    // A constant input: the wet path is high-passed at 31 Hz and dies away, the dry path passes.
    constexpr double s = 0.5;
    struct Case { double mix, drive, expected; };
    // With s = 0.5 the second row expects 0.5 + 1.25 * (1.5 - 1.0) = 1.125. In the third row the
    // raw wet weight is 0 and the high-pass removes the constant from what is left.
    const Case cases[] = {
        { 0.0, 0.0, s },                                        // dry alone
        { 0.0, 1.0, s + 1.25 * (3.0 * s - 4.0 * s * s) },       // dry with its full shaping
        { 1.0, 1.0, 0.0 },                                      // clipped wet alone: no DC
        { 1.0, 0.0, s },                                        // raw wet alone
        { 0.5, 0.0, s },                                        // wet and dry, unshaped
    };
    for (double rate : { 44100.0, 48000.0 })
        for (const auto& c : cases)
        {
            DriveSection section;
            section.prepare (rate);
            section.reset();
            section.setDrive (c.drive);
            double y = 0.0;
            // One second is about 195 time constants of a 31 Hz first-order high-pass, so nothing
            // of its start-up is left at a tolerance of 1.0e-9.
            for (int i = 0; i < (int) rate; ++i)
                y = section.process (s, c.mix);
            EXPECT_NEAR (y, c.expected, 1.0e-9) << rate << " mix " << c.mix << " drive " << c.drive;
        }
}

TEST (PreampStages, ResonatorPoleAngleMatchesTheRate)
{
    struct Case { double rate, theta, a1; };
    // Each rate is pinned separately: scaling 0.1539 by 44100 / 48000 would give 0.1414, not
    // 0.1391.
    const Case cases[] = { { 44100.0, 0.1539, -1.82239 }, { 48000.0, 0.1391, -1.82638 } };
    for (const auto& c : cases)
    {
        const auto d = ResonatorStage::design (c.rate);
        EXPECT_NEAR (d.theta, c.theta, 5.0e-5) << c.rate;
        EXPECT_NEAR (d.a1, c.a1, 5.0e-6) << c.rate;
        // Ties the two results together: a1 is -2 r cos (theta), so -1.8442 * cos (0.1391) comes
        // to about -1.8264.
        EXPECT_NEAR (d.a1, -2.0 * std::sqrt (ResonatorStage::poleRadiusSquared) * std::cos (d.theta), 1.0e-4);
    }
    // The poles lie at radius sqrt (0.85026841): the impulse response decays by that radius per sample.
    ResonatorStage r;
    r.prepare (48000.0);
    r.reset();
    // The response rings through zero, so a single late sample could be tiny by chance. The
    // largest of samples 300 to 399 is a steadier measure of the decay.
    double peakLate = 0.0;
    for (int i = 0; i < 400; ++i)
    {
        const double y = r.process (i == 0 ? 1.0 : 0.0);
        if (i >= 300)
            peakLate = std::max (peakLate, std::abs (y));
    }
    // The bounds are about 2.7e-10 and 8e-17. A noticeably larger pole radius breaks the first and
    // a noticeably smaller one the second.
    EXPECT_LT (peakLate, 10.0 * std::pow (0.9221, 300.0));
    EXPECT_GT (peakLate, 0.01 * std::pow (0.9221, 400.0));
}

TEST (PreampStages, TriodeStagePassesNoConstantOffset)
{
    qor::QorVacuumTube tube (1523);
    ASSERT_TRUE (tube.isValid());
    for (double rate : { 44100.0, 48000.0 })
    {
        TriodeStage stage;
        // The fourth constant follows from the first and third: 250 - 1.581656 / 0.027 =
        // 191.42014814..., the same relation the push-pull rows are tested for.
        stage.prepare ({ 0.027, 86.0, 1.581656, 191.42014814814814, 0.025 }, rate);
        stage.reset();
        // Starts away from the expected 0, so the check cannot pass without the loop having run.
        double y = 1.0;
        for (int i = 0; i < (int) rate; ++i)
            y = stage.process (0.2, tube);
        EXPECT_NEAR (y, 0.0, 1.0e-9) << rate;

        // A small sine passes inverted (plate falls as the grid rises) with gain.
        stage.reset();
        // inOut / inIn is the least-squares gain from input to output: an output of -2 x would
        // give -2. Only the second half second is summed, which keeps the settling after the reset
        // out of the figure.
        double inOut = 0.0, inIn = 0.0;
        for (int i = 0; i < (int) rate; ++i)
        {
            const double x = 0.01 * std::sin (2.0 * std::numbers::pi * 1000.0 * i / rate);
            const double out = stage.process (x, tube);
            if (i > rate / 2)
            {
                inOut += x * out;
                inIn += x * x;
            }
        }
        EXPECT_LT (inOut / inIn, -0.1) << rate;
    }
}

TEST (PreampStages, ControlSmootherSettlesAtTheLinearValue)
{
    ControlSmoother smoother;
    double y = 0.0;
    // From rest the first output equals the input, and each step keeps 0.999 of the last one, so a
    // constant x settles at 1000 x. The controls are therefore fed scaled by 0.001. After 40000
    // steps the remainder, 0.999^40000, is far below the tolerance.
    for (int i = 0; i < 40000; ++i)
        y = smoother.process (0.001 * 2.0);
    EXPECT_NEAR (y, 2.0, 1.0e-9);
    smoother.reset();
    EXPECT_NEAR (smoother.process (0.001), 0.001, 1.0e-18);
    // About 1000 samples of time constant: 1 - 1/e of the way after 1000 steps.
    smoother.reset();
    // The step inside the check below is the thousandth; the result there is about 0.632.
    for (int i = 0; i < 999; ++i)
        y = smoother.process (0.001);
    EXPECT_NEAR (smoother.process (0.001), 1.0 - std::pow (0.999, 1000.0), 1.0e-12);
}
} // namespace
