/*
 * Checks the bass drive's four-band saturator, its input reducer, its level law and its block
 * handling. The four band filters are first examined from their coefficients alone, and the same
 * recurrence then serves as a small-signal reference for the whole model. The remaining tests set
 * parameters, run signals through complete models and compare outputs, often bit for bit, between
 * models that differ in one setting or block size. Parameters are applied before prepare when a
 * model is built, while some tests change them later to check what the next block uses.
 */
#include "effects/stomps/drive/QorBassDrive.h"
#include "tests/effects/support/EffectTestKit.h"
#include "tests/support/AllocationCounter.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <complex>
#include <numbers>

namespace
{
using namespace qor;
using namespace qor::test;
using Model = QorBassDrive;

/** A prepared model with the given values applied first (as a preset would be). */
std::unique_ptr<Model> makeBassDrive (double sampleRate, std::initializer_list<std::pair<int, float>> values = {},
                                      int blockSize = 4096)
{
    auto model = std::make_unique<Model> (sampleRate);
    for (const auto& [index, value] : values)
        model->setParameter (index, value);
    model->prepare (blockSize, sampleRate);
    return model;
}

std::vector<float> runMono (Model& model, const std::vector<float>& x, int blockSize)
{
    return runModel (model, mono (x), blockSize).left;
}

//==============================================================================
struct BandPeak
{
    // Only a label for failure messages; the filter is chosen by the index paired with this
    // struct.
    const char* band;
    double peakDb;
    double peakHz;
};

class BassDriveBandFilter : public ::testing::TestWithParam<std::pair<size_t, BandPeak>>
{
};

// Evaluates one band filter from its difference equation. The recurrence adds a1 to a4 times past
// outputs, so they change sign when moved into the denominator. The numerator reads the same
// forwards and backwards, which is why three coefficient values describe seven taps.
std::complex<double> bandResponse (const Model::BandFilter& c, double hz, double sampleRate)
{
    const auto z = std::polar (1.0, -2.0 * std::numbers::pi * hz / sampleRate);  // z^-1
    const std::array<double, 7> numerator { 1.0, c.b, -1.0, c.c3, -1.0, c.b, 1.0 };
    const std::array<double, 5> denominator { 1.0, -c.a1, -c.a2, -c.a3, -c.a4 };
    std::complex<double> num = 0.0, den = 0.0, power = 1.0;
    for (size_t k = 0; k < numerator.size(); ++k, power *= z)
    {
        num += numerator[k] * power;
        if (k < denominator.size())
            den += denominator[k] * power;
    }
    return num / den;
}

TEST_P (BassDriveBandFilter, HasZerosAtDcAndNyquistAndItsStatedPeak)
{
    const auto [index, expected] = GetParam();
    SCOPED_TRACE (expected.band);
    const auto& c = Model::bandFilters[index];
    // The numerator 1 + b z^-1 - z^-2 + c3 z^-3 - z^-4 + b z^-5 + z^-6 vanishes at z = 1 and z = -1.
    EXPECT_NEAR (2.0 + 2.0 * c.b - 2.0 + c.c3, 0.0, 1.0e-9);
    // At z = -1 the odd powers change sign, so this sum is the negative of the previous one. Both
    // zeros therefore rest on the single condition c3 = -2b, checked next: b = 0.5 would need c3 =
    // -1.
    EXPECT_NEAR (2.0 - 2.0 * c.b - 2.0 - c.c3, 0.0, 1.0e-9);
    EXPECT_NEAR (c.c3, -2.0 * c.b, 1.0e-9);

    double bestDb = -1000.0, bestHz = 0.0;
    // The scan starts at 1 Hz and stops short of Nyquist because the response is zero at both
    // ends, where its logarithm would be minus infinity. A step of 0.5 Hz is fine enough for the
    // narrowest frequency tolerance, 5 % of 170 Hz or 8.5 Hz.
    for (double hz = 1.0; hz < 22050.0; hz += 0.5)
    {
        const double db = 20.0 * std::log10 (std::abs (bandResponse (c, hz, 44100.0)));
        if (db > bestDb)
        {
            bestDb = db;
            bestHz = hz;
        }
    }
    EXPECT_NEAR (bestDb, expected.peakDb, 0.1);
    EXPECT_NEAR (bestHz, expected.peakHz, expected.peakHz * 0.05);

    // Stable: the impulse response dies away.
    std::array<double, 7> u {};
    std::array<double, 4> y {};
    double tail = 0.0;
    for (int n = 0; n < 200000; ++n)
    {
        const double x = n == 0 ? 1.0 : 0.0;
        // Histories are newest first, so u[0] is the previous input and u[5] the one six samples
        // back. That makes b act on delays 1 and 5, -1 on delays 2 and 4, and c3 on delay 3, as in
        // the numerator above.
        const double out = x + u[5] + c.b * (u[0] + u[4]) - (u[1] + u[3]) + c.c3 * u[2] + c.a1 * y[0] + c.a2 * y[1]
                           + c.a3 * y[2] + c.a4 * y[3];
        // Rotating through reverse iterators moves each entry one place older and brings the
        // oldest to index 0, where the next line overwrites it. This must follow the computation
        // of the output, which still needs the old positions.
        std::rotate (u.rbegin(), u.rbegin() + 1, u.rend());
        u[0] = x;
        std::rotate (y.rbegin(), y.rbegin() + 1, y.rend());
        y[0] = out;
        // Only about the last 10000 of 200000 samples count, so a slowly decaying low band has
        // more than four seconds at 44100 Hz to die away.
        if (n > 190000)
            tail = std::max (tail, std::abs (out));
    }
    EXPECT_LT (tail, 1.0e-9);
}

// The index order is high, upper-mid, mid, low, which is also the order of the band drives k, j,
// i, h. It differs from the parameter order in BandCase.
INSTANTIATE_TEST_SUITE_P (Table, BassDriveBandFilter,
                          ::testing::Values (std::pair { size_t { 0 }, BandPeak { "high", 26.6, 7900.0 } },
                                             std::pair { size_t { 1 }, BandPeak { "upper-mid", 19.7, 3500.0 } },
                                             std::pair { size_t { 2 }, BandPeak { "mid", 31.5, 650.0 } },
                                             std::pair { size_t { 3 }, BandPeak { "low", 39.6, 170.0 } }));

//==============================================================================
struct BandCase
{
    float high, low, mid, upper;  // parameters 4, 5, 6, 7
    double k, j, i, h;            // the band drives they give
};

class BassDriveSaturator : public ::testing::TestWithParam<std::pair<BandCase, double>>
{
};

/** The saturator's small-signal response, computed on its own: every sine law is linear near 0,
    so band k sees g_k x (g = 8K^5, (4J^3)^2, (I^2)^2, (H/4)^2) through its filter, and the soft
    limit halves the sum. */
std::vector<double> smallSignalReference (const BandCase& c, const std::vector<float>& x)
{
    // With the drives 0.4, 0.5, 0.5, 0.5 the gains come to 0.08192, 0.25, 0.0625 and 0.015625. A
    // drive of 0 removes its band altogether.
    const double a = 4.0 * c.j * c.j * c.j, f = c.i * c.i, h = 0.25 * c.h;
    const std::array<double, 4> gains { 8.0 * std::pow (c.k, 5.0), a * a, f * f, h * h };
    std::vector<double> out (x.size(), 0.0);
    for (size_t band = 0; band < 4; ++band)
    {
        // The same coefficients are used at both sample rates, so the bands move with the rate:
        // the low peak near 170 Hz at 44100 Hz lies near 185 Hz at 48000 Hz.
        const auto& co = Model::bandFilters[band];
        std::array<double, 7> u {};
        std::array<double, 4> y {};
        for (size_t n = 0; n < x.size(); ++n)
        {
            const double in = gains[band] * x[n];
            const double v = in + u[5] + co.b * (u[0] + u[4]) - (u[1] + u[3]) + co.c3 * u[2] + co.a1 * y[0]
                             + co.a2 * y[1] + co.a3 * y[2] + co.a4 * y[3];
            std::rotate (u.rbegin(), u.rbegin() + 1, u.rend());
            u[0] = in;
            std::rotate (y.rbegin(), y.rbegin() + 1, y.rend());
            y[0] = v;
            out[n] += 0.5 * v;
        }
    }
    return out;
}

TEST_P (BassDriveSaturator, SmallSignalsFollowTheFourBandFilters)
{
    const auto [c, sampleRate] = GetParam();
    // Drive 0 leaves the saturator alone; level 50 is unity gain.
    auto model = makeBassDrive (sampleRate, { { Model::Drive, 0.0f },
                                              { Model::HighBand, c.high },
                                              { Model::LowBand, c.low },
                                              { Model::MidBand, c.mid },
                                              { Model::UpperBand, c.upper } });
    // The parameters run high, low, mid, upper but the targets run high, upper, mid, low, so
    // target 1 belongs to UpperBand and target 3 to LowBand. In the third case LowBand = 0 gives h
    // = 0.
    const auto targets = model->getBandDriveTargets();
    EXPECT_NEAR (targets[0], c.k, 1.0e-6);
    EXPECT_NEAR (targets[1], c.j, 1.0e-6);
    EXPECT_NEAR (targets[2], c.i, 1.0e-6);
    EXPECT_NEAR (targets[3], c.h, 1.0e-6);

    // Amplitudes this small keep the sine laws in their linear range. The second impulse, inverted
    // and twice as large, also checks that the response scales and stays the same later in the
    // run.
    auto x = impulse (8192, 1.0e-5f);
    x[3000] = -2.0e-5f;
    const auto y = runMono (*model, x, 235);
    const auto reference = smallSignalReference (c, x);

    double peak = 0.0;
    for (const double v : reference)
        peak = std::max (peak, std::abs (v));
    // The tolerance below scales with this peak, so a nearly silent reference must be ruled out
    // first or the comparison would mean little.
    ASSERT_GT (peak, 1.0e-7);
    for (size_t n = 0; n < x.size(); ++n)
        ASSERT_NEAR (y[n], reference[n], 1.0e-4 * peak + 1.0e-10) << "sample " << n;
}

INSTANTIATE_TEST_SUITE_P (
    Table, BassDriveSaturator,
    ::testing::Values (std::pair { BandCase { 50, 50, 50, 50, 0.4, 0.5, 0.5, 0.5 }, 44100.0 },
                       std::pair { BandCase { 50, 50, 50, 50, 0.4, 0.5, 0.5, 0.5 }, 48000.0 },
                       std::pair { BandCase { 100, 0, 25, 75, 0.65, 0.65, 0.25, 0.0 }, 44100.0 },
                       std::pair { BandCase { 25, 100, 100, 0, 0.2, 0.0, 0.75, 1.0 }, 48000.0 }));

// Either setting must remove the first stage completely, since the two outputs are compared bit
// for bit, and across block sizes 96 and 4096. The level check excludes silence as a trivial
// match, and the default model shows that the stage is audible when active.
TEST (QorBassDrive, DriveZeroAndMixZeroBothLeaveOnlyTheSaturator)
{
    for (const double sampleRate : { 44100.0, 48000.0 })
    {
        const auto x = sine (110.0, 0.5, 20000, sampleRate);
        auto driveOff = makeBassDrive (sampleRate, { { Model::Drive, 0.0f } });
        auto mixOff = makeBassDrive (sampleRate, { { Model::Mix, 0.0f } });
        auto full = makeBassDrive (sampleRate);
        const auto a = runMono (*driveOff, x, 96);
        const auto b = runMono (*mixOff, x, 4096);
        const auto driven = runMono (*full, x, 96);
        EXPECT_EQ (a, b);
        EXPECT_GT (rms (a, 0, a.size()), 0.01);
        double difference = 0.0;
        for (size_t n = 0; n < a.size(); ++n)
            difference = std::max (difference, (double) std::abs (a[n] - driven[n]));
        EXPECT_GT (difference, 0.01) << "the first stage must change the sound when it runs";
    }
}

TEST (QorBassDrive, LevelScalesTheOutputByItsDecibelLaw)
{
    struct LevelCase
    {
        float level;
        double gain;
    };
    // Position 0 is true silence rather than a low level. The others are -20 dB at 25, +3 dB at 75
    // and +6 dB at 100. The reference model keeps the default level, so this test depends on that
    // default being unity gain.
    const LevelCase cases[] = { { 0.0f, 0.0 }, { 25.0f, 0.1 }, { 100.0f, 1.9952623 }, { 75.0f, std::pow (10.0, 0.15) } };
    const auto x = sine (82.4, 0.4, 8192);
    auto unity = makeBassDrive (44100.0);
    const auto reference = runMono (*unity, x, 512);
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.level);
        auto model = makeBassDrive (44100.0, { { Model::Level, c.level } });
        EXPECT_NEAR (model->getLevelTarget(), c.gain, 1.0e-6);
        const auto y = runMono (*model, x, 512);
        // A pure scaling of each sample holds only if the level acts after the nonlinear stages;
        // placed before them it would change the waveform as well.
        for (size_t n = 0; n < x.size(); ++n)
            ASSERT_NEAR (y[n], c.gain * reference[n], 1.0e-6 * (1.0 + std::abs (reference[n]))) << "sample " << n;
    }
}

// Sensitivity and Drive both write the reducer's position, and the last one set wins; Mix leaves
// it alone. The steps therefore run in sequence on one model, and their order is part of the test.
TEST (QorBassDrive, DriveTakesOverTheReducerUntilTheSensitivityIsSetAgain)
{
    struct Step
    {
        int index;
        float value;
        float sensitivityFrom;  // the position the reducer follows afterwards
    };
    for (const bool hard : { false, true })
    {
        Model model (44100.0);
        model.setParameter (Model::Curve, hard ? 1.0f : 0.0f);
        const Step steps[] = { { Model::Sensitivity, 80.0f, 0.8f }, { Model::Drive, 30.0f, 0.3f },
                               { Model::Mix, 10.0f, 0.3f },        { Model::Sensitivity, 10.0f, 0.1f },
                               { Model::Drive, 60.0f, 0.6f } };
        for (const auto& s : steps)
        {
            model.setParameter (s.index, s.value);
            // At position 0.8 the soft curve gives G = 0.2 squared = 0.04 and the hard curve
            // squares that again to 0.0016. The floor gain follows G towards 0, while the open
            // scale stays above 0.0249939: for G = 0.04 it is about 0.064. At G = 1 both equal
            // 0.9999696.
            float g = (1.0f - s.sensitivityFrom) * (1.0f - s.sensitivityFrom);
            if (hard)
                g *= g;
            EXPECT_NEAR (model.getFloorGain(), 0.9999696f * g, 1.0e-6) << s.index << " = " << s.value;
            EXPECT_NEAR (model.getOpenScale(), 0.9749757f * g + 0.0249939f, 1.0e-6) << s.index << " = " << s.value;
        }
    }
    // Built with the defaults, the drive (25) set the reducer last: G = 0.75^2.
    EXPECT_NEAR (Model (44100.0).getFloorGain(), 0.9999696f * 0.5625f, 1.0e-6);
}

TEST (QorBassDrive, BoostHighPassFollowsTheDrive)
{
    // The cases fit 20 + 700 x 10^(2.5 (d - 1)) Hz with d the drive from 0 to 1. A drive of 25
    // gives 20 + 700 x 10^-1.875, about 29.33 Hz.
    const std::pair<float, double> cases[] = { { 100.0f, 720.0 }, { 25.0f, 29.34 }, { 0.0f, 20.0 + 700.0 * std::pow (10.0, -2.5) },
                                               { 50.0f, 20.0 + 700.0 * std::pow (10.0, -1.25) } };
    for (const double sampleRate : { 44100.0, 48000.0 })
    {
        auto model = makeBassDrive (sampleRate);
        const std::vector<float> x (64, 0.1f);
        for (const auto& [drive, hz] : cases)
        {
            // One model takes the drives in turn, so each case starts from the previous setting.
            // The requested frequency changes at once, and the applied one must have reached it
            // after a single block of 64 samples.
            model->setParameter (Model::Drive, drive);
            EXPECT_NEAR (model->getBoostFrequencyHz(), hz, 0.01) << drive;
            runMono (*model, x, 64);
            EXPECT_FLOAT_EQ (model->getAppliedBoostFrequencyHz(), model->getBoostFrequencyHz()) << drive;
        }
    }
}

TEST (QorBassDrive, BlocksLongerThanPreparedRunInPiecesWithoutAllocating)
{
    const auto x = sine (55.0, 0.8, 3 * 4096);
    auto small = makeBassDrive (48000.0, {}, 64);
    auto large = makeBassDrive (48000.0, {}, 4096);
    std::vector<float> a (x.size()), b (x.size());
    {
        // The buffers and models exist before the counter starts, and the pointer arrays live on
        // the stack, so the count covers only the process calls. The model prepared for 64 samples
        // receives blocks of 4096 and must still match the other one exactly, so the seams between
        // pieces may not show in the output.
        AllocationCounter counter;
        for (size_t start = 0; start < x.size(); start += 4096)
        {
            const float* in[] = { x.data() + start, nullptr, x.data() + start };
            float* outSmall[] = { a.data() + start, nullptr };
            float* outLarge[] = { b.data() + start, nullptr };
            small->process (nullptr, in, outSmall, 4096);
            large->process (nullptr, in, outLarge, 4096);
        }
        EXPECT_EQ (counter.count(), 0);
    }
    EXPECT_TRUE (allFinite (a));
    EXPECT_EQ (a, b);
}

// Equal output from block sizes 1 and 4096 means that the dither sequence depends on the number of
// samples processed, not on the instance or on how calls are divided. A random seed per instance
// would break this.
TEST (QorBassDrive, TwoInstancesDitherAlikeAndSilenceStaysNearSilent)
{
    auto a = makeBassDrive (44100.0);
    auto b = makeBassDrive (44100.0);
    const std::vector<float> silence (44100, 0.0f);
    const auto ya = runMono (*a, silence, 1);
    const auto yb = runMono (*b, silence, 4096);
    EXPECT_EQ (ya, yb);
    // The dither is about one single-precision unit of the output: far below -120 dBFS here.
    EXPECT_LT (maxAbs (ya), 1.0e-6f);
}
} // namespace
