/*
 * Pins the clipping tables to listed values, then checks the circuit at 96 kHz, then compares the
 * two finished models with references built from separately run parts. For QorEdgeDrive the
 * reference is two circuit runs, one built with 0.1 and 9 and one with 0.9 and 3, mixed by the
 * Drive share and scaled by Level. At 96 kHz that model converts nothing, so the match is made
 * sample by sample; at other rates latency, block counts and signal level are measured instead.
 * QorZadavuz is held against four filters run in series and against a magnitude formula.
 */
#include "effects/stomps/drive/ClipCurve.h"
#include "effects/stomps/drive/EdgeDriveCircuit.h"
#include "effects/stomps/drive/QorEdgeDrive.h"
#include "effects/stomps/drive/QorZadavuz.h"
#include "tests/effects/support/EffectTestKit.h"

#include <gtest/gtest.h>

#include <complex>
#include <numbers>

namespace
{
using namespace qor;
using namespace qor::test;

// One expected row per table index. The symmetric value falls as the index grows while the other
// two rise, and at index 30 positive and negative first differ here, in the seventh decimal
// (0.334399194 against 0.334398925).
struct Listed
{
    int index;
    float symmetric, positive, negative;
};

const Listed listed[] = {
    { 0, 0.0f, 0.00548195513f, 0.00548195513f },      { 1, -0.0297094509f, 0.0164458659f, 0.0164458659f },
    { 5, -0.154512793f, 0.0603015088f, 0.0603015088f }, { 8, -0.25104925f, 0.0931932405f, 0.0931932405f },
    { 9, -0.279269248f, 0.10415715f, 0.10415715f },     { 10, -0.302229941f, 0.115121059f, 0.115121059f },
    { 12, -0.333092988f, 0.137048885f, 0.137048885f },  { 15, -0.358908862f, 0.169940606f, 0.169940606f },
    { 20, -0.382617056f, 0.22476016f, 0.22476016f },    { 30, -0.4089908f, 0.334399194f, 0.334398925f },
    { 50, -0.4409917f, 0.553583622f, 0.552158117f },    { 70, -0.468416661f, 0.734242618f, 0.663392127f },
    { 90, -0.506965399f, 0.784626722f, 0.689792097f },  { 98, -0.543090403f, 0.794209301f, 0.695996225f },
    { 99, -0.552155793f, 0.795235038f, 0.69668299f },
};

TEST (ClipCurve, ListedEntriesAreExactAndCurvesMonotone)
{
    const auto& s = ClipCurve::symmetric();
    const auto& p = ClipCurve::positive();
    const auto& n = ClipCurve::negative();
    for (const auto& e : listed)
    {
        // Exact equality is reasonable here because nine significant decimal digits identify a
        // single float, so the listed literals convert back to the very same bits.
        EXPECT_EQ (s.values[(size_t) e.index], e.symmetric) << e.index;
        EXPECT_EQ (p.values[(size_t) e.index], e.positive) << e.index;
        EXPECT_EQ (n.values[(size_t) e.index], e.negative) << e.index;
    }
    // Starts at 1 because each entry is compared with the one before it. The inequalities are
    // strict, so two equal neighbours, a flat step in a curve, also fail.
    for (size_t i = 1; i < ClipCurve::count; ++i)
    {
        EXPECT_LT (s.values[i], s.values[i - 1]) << i;
        EXPECT_GT (p.values[i], p.values[i - 1]) << i;
        EXPECT_GT (n.values[i], n.values[i - 1]) << i;
    }
    // Up to entry 30 the two tone-stage curves agree; they part where they saturate.
    for (size_t i = 0; i < 30; ++i)
        EXPECT_EQ (p.values[i], n.values[i]) << i;
}

TEST (ClipCurve, LookupInterpolatesAndExtrapolatesBelowEntryZero)
{
    const auto& p = ClipCurve::positive();
    // At zero the index is -0.51 and truncates to 0: a linear extrapolation below entry 0.
    const double k = (double) 101.97f * (0.0 - (double) 0.005f);
    // Worked through: k = 101.97 * -0.005 = -0.50985, so the result is 1.50985 * 0.00548196 -
    // 0.50985 * 0.01644587 = 0.0082769 - 0.0083849, about -1.08e-4. Zero input therefore gives a
    // small negative value, not zero.
    const double expected = (1.0 - k) * (double) p.values[0] + k * (double) p.values[1];
    EXPECT_NEAR (p.lookup (0.0), expected, 1e-12);
    EXPECT_NEAR (p.lookup (0.0), -1.08e-4, 0.02e-4);

    // Entry i sits at X = 3u / (1 - u), u = offset + i / scale.
    const auto& s = ClipCurve::symmetric();
    // The symmetric curve is taken with offset 0, so entry 10 has u = 0.09807 and X = 3 * 0.09807
    // / 0.90193, about 0.326. Looking up that X must land on the entry itself with almost no
    // interpolation.
    const double u = 10.0 / 101.97;
    EXPECT_NEAR (s.lookup (3.0 * u / (1.0 - u)), s.values[10], 1e-6);
    // For a huge X, u approaches 1 and the index approaches 101.97, past the last entry 99. The
    // lookup has to hold at that entry and not read or extrapolate beyond it.
    EXPECT_EQ (s.lookup (1.0e9), s.values[99]);
    // The symmetric curve follows -X closely at small X.
    EXPECT_NEAR (s.lookup (0.05), -0.05, 0.002);
}

/** A circuit of each kind over a signal at the circuit rate, gain 1. */
std::vector<float> runCircuit (float pot, float makeup, std::vector<float> x, float tone = 0.5f)
{
    // Each call builds a new circuit, so no state leaks from one run into the next. The signal is
    // taken by value and processed in place, which leaves the caller's copy usable as input for a
    // second run. The default tone of 0.5 equals what QorEdgeDrive reports for its default Tone,
    // so the two can be compared without setting it.
    EdgeDriveCircuit circuit (pot, makeup);
    circuit.setTone (tone);
    circuit.process (x.data(), (int) x.size(), nullptr, 1.0f);
    return x;
}

TEST (EdgeDriveCircuit, SilenceSettlesToSmallNegativeOffsets)
{
    // One second at 96 kHz, of which only the last sample is judged, so the start-up transient
    // does not count. Both tolerances are a tenth of the expected offset.
    const auto low = runCircuit (0.1f, 9.0f, std::vector<float> (96000, 0.0f));
    const auto high = runCircuit (0.9f, 3.0f, std::vector<float> (96000, 0.0f));
    EXPECT_NEAR (low.back(), -3.0e-4, 0.3e-4);
    EXPECT_NEAR (high.back(), -1.5e-4, 0.15e-4);
}

TEST (EdgeDriveCircuit, SineLevelsOfBothCircuits)
{
    // Looks at the second half only, which keeps the start-up transient out of the peak.
    auto peakOf = [] (const std::vector<float>& y) {
        return maxAbs (std::vector<float> (y.begin() + (long) y.size() / 2, y.end()));
    };
    const auto quiet = sine (440.0, 0.01, 48000, 96000.0);
    EXPECT_NEAR (peakOf (runCircuit (0.1f, 9.0f, quiet)), 0.068, 0.01);
    EXPECT_NEAR (peakOf (runCircuit (0.9f, 3.0f, quiet)), 0.35, 0.05);
    const auto loud = sine (440.0, 0.5, 48000, 96000.0);
    // The quiet sine shows gains of about 6.8 and 35, which would turn an amplitude of 0.5 into
    // 3.4 and 17.5 if the circuits were linear. The bound of 0.81 lies just above 0.7952, the last
    // entry of the positive curve, so it proves that both circuits saturate.
    EXPECT_LT (peakOf (runCircuit (0.1f, 9.0f, loud)), 0.81f);
    EXPECT_LT (peakOf (runCircuit (0.9f, 3.0f, loud)), 0.81f);
}

TEST (QorEdgeDrive, ParametersSetBlendLevelAndTone)
{
    // Defaults are read before anything is set. Level is linear in the knob: 50 gives 0.2505936,
    // half of the 0.5011872 reached at 100. Tone runs backwards: 0, 50 and 100 give 0.9, 0.5 and
    // 0.1.
    QorEdgeDrive model (44100.0);
    EXPECT_FLOAT_EQ (model.getDriveBlend(), 0.5f);
    EXPECT_FLOAT_EQ (model.getLevelGain(), 0.2505936f);
    EXPECT_FLOAT_EQ (model.getCircuitTone(), 0.5f);
    model.setParameter (QorEdgeDrive::Tone, 0.0f);
    EXPECT_FLOAT_EQ (model.getCircuitTone(), 0.9f);
    model.setParameter (QorEdgeDrive::Tone, 100.0f);
    EXPECT_FLOAT_EQ (model.getCircuitTone(), 0.1f);
    model.setParameter (QorEdgeDrive::Level, 100.0f);
    EXPECT_FLOAT_EQ (model.getLevelGain(), 0.5011872f);
}

// Knob settings with the weights they should give the two circuit runs. The shares add up to 1,
// and Level scales both alike.
struct BlendCase
{
    float drive, level, lowShare, highShare;
};

class EdgeDriveBlend : public ::testing::TestWithParam<BlendCase>
{
};

TEST_P (EdgeDriveBlend, MixesTheTwoCircuitsByDrive)
{
    // At the circuit's own rate the model runs without resampling, so it must equal the two
    // circuits run side by side.
    const auto c = GetParam();
    QorEdgeDrive model (96000.0);
    model.prepare (256, 96000.0);
    ASSERT_FALSE (model.isResampling());
    // Both knobs are set after prepare but before the first block. The comparison below includes
    // sample 0, so the settings must hold from the start, without a glide from the defaults.
    model.setParameter (QorEdgeDrive::Drive, c.drive);
    model.setParameter (QorEdgeDrive::Level, c.level);

    const auto x = sine (330.0, 0.2, 4096, 96000.0);
    const auto y = runModel (model, mono (x), 256).left;
    const auto low = runCircuit (0.1f, 9.0f, x);
    const auto high = runCircuit (0.9f, 3.0f, x);
    // Level 40 gives 0.5011872 * 0.4 = 0.2005, so with equal shares each circuit run is weighted
    // by about 0.1002.
    const float level = 0.5011872f * c.level / 100.0f;
    for (size_t i = 0; i < x.size(); ++i)
    {
        const float expected = low[i] * (level * c.lowShare) + high[i] * (level * c.highShare);
        // ASSERT stops at the first wrong sample, so a mismatch prints one index and not
        // thousands.
        ASSERT_NEAR (y[i], expected, 1.0e-6f) << i;
    }
}

// Drive 0 and 100 isolate one circuit each, so a swapped pair would show. The last case differs
// from the third in Level alone.
INSTANTIATE_TEST_SUITE_P (Cases, EdgeDriveBlend,
                          ::testing::Values (BlendCase { 0, 100, 1, 0 }, BlendCase { 100, 100, 0, 1 },
                                             BlendCase { 50, 100, 0.5f, 0.5f }, BlendCase { 50, 40, 0.5f, 0.5f }));

// One knob moved once during a run: index picks the parameter, from and to are knob positions, and
// block is the buffer size in samples.
struct KnobTurn
{
    int index;
    float from, to;
    int block;
};

class EdgeDriveKnobTurn : public ::testing::TestWithParam<KnobTurn>
{
};

TEST_P (EdgeDriveKnobTurn, StaysWithinMinus60DbOfTheGlidedMix)
{
    // At the circuit's own rate nothing is converted, so the reference is the two circuits run on
    // their own and mixed with Level and Drive glided sample by sample.
    const auto c = GetParam();
    QorEdgeDrive model (96000.0);
    model.prepare (c.block, 96000.0);
    // Both knobs go to 50 first, then the one under test is overwritten with its starting value,
    // so the other stays at 50 for the whole run.
    model.setParameter (QorEdgeDrive::Drive, 50.0f);
    model.setParameter (QorEdgeDrive::Level, 50.0f);
    model.setParameter (c.index, c.from);

    const auto x = sine (220.0, 0.5, 24576, 96000.0);
    // 8192 is a multiple of the block sizes 1, 64, 512 and 4096, so the change falls on a block
    // boundary in each case. Twice that length follows it, leaving room for the glide to finish.
    const size_t changeAt = 8192;
    const auto y = runModelWithChange (model, mono (x), c.block, changeAt, c.index, c.to).left;

    const auto low = runCircuit (0.1f, 9.0f, x);
    const auto high = runCircuit (0.9f, 3.0f, x);
    const bool isLevel = c.index == QorEdgeDrive::Level;
    // The knob that is not turned gets equal start and end values and so stays constant. For Level
    // 0 to 100 the level glides from 0 to 0.5011872 while the blend remains 0.5.
    const auto level = glidedGain (0.5011872 * (isLevel ? c.from : 50.0f) / 100.0, 0.5011872 * (isLevel ? c.to : 50.0f) / 100.0,
                                   x.size(), changeAt, 96000.0);
    const auto blend = glidedGain ((isLevel ? 50.0f : c.from) / 100.0, (isLevel ? 50.0f : c.to) / 100.0, x.size(), changeAt, 96000.0);
    double worst = 0.0;
    for (size_t i = 0; i < x.size(); ++i)
    {
        // The blend weights the 0.9 circuit and its complement the 0.1 circuit, so Drive 0 leaves
        // only the latter.
        const double expected = level[i] * (blend[i] * high[i] + (1.0 - blend[i]) * low[i]);
        worst = std::max (worst, std::abs ((double) y[i] - expected));
    }
    // The largest deviation of a single sample is judged, not an average, so one click anywhere in
    // the run is enough to fail.
    EXPECT_LT (worst, clickLimit);
}

INSTANTIATE_TEST_SUITE_P (Knobs, EdgeDriveKnobTurn,
                          ::testing::Values (KnobTurn { QorEdgeDrive::Level, 0.0f, 100.0f, 64 },
                                             KnobTurn { QorEdgeDrive::Level, 100.0f, 10.0f, 4096 },
                                             KnobTurn { QorEdgeDrive::Drive, 0.0f, 100.0f, 1 },
                                             KnobTurn { QorEdgeDrive::Drive, 100.0f, 0.0f, 512 }));

/** Phase, in radians, of the component at f of y against that of x, over [from, to) with a Hann
    window: the delay of y behind x at f is -phase / (2 pi f). */
double phaseAgainst (const std::vector<float>& x, const std::vector<float>& y, double f, double rate, size_t from, size_t to)
{
    // Both sums start at zero and collect the windowed correlation with the same rotating phasor.
    // The window fades the ends out, so a range that does not hold a whole number of periods leaks
    // little into the result.
    std::complex<double> sx, sy;
    for (size_t i = from; i < to; ++i)
    {
        const double w = 0.5 - 0.5 * std::cos (2.0 * std::numbers::pi * (double) (i - from) / (double) (to - from));
        const auto e = std::polar (w, -2.0 * std::numbers::pi * f * (double) i / rate);
        sx += (double) x[i] * e;
        sy += (double) y[i] * e;
    }
    // Dividing cancels the phase reference that both sums share. The angle lies between -pi and
    // pi, so delays are unambiguous only up to half a period: at 110 Hz about 4.5 ms, or 200
    // samples at 44.1 kHz. A higher test frequency would shorten that range.
    return std::arg (sy / sx);
}

class EdgeDriveLatency : public ::testing::TestWithParam<double>
{
};

TEST_P (EdgeDriveLatency, ReportedLatencyIsTheDelayAgainstTheCircuitAtItsOwnRate)
{
    // The same circuit runs at 96 kHz without conversion: whatever the device rate adds on top of
    // its own phase is the round trip, which is what the model reports.
    constexpr double f = 110.0;
    auto delayOf = [&] (double rate, int* reported) {
        QorEdgeDrive model (rate);
        model.prepare (256, rate);
        model.setParameter (QorEdgeDrive::Level, 100.0f);
        *reported = model.getLatencySamples();
        // Two seconds are run and the second one is measured, after the start-up has died away.
        const auto n = (size_t) (2.0 * rate);
        const auto x = sine (f, 0.2, n, rate);
        const auto y = runModel (model, mono (x), 256).left;
        return -phaseAgainst (x, y, f, rate, n / 2, n) / (2.0 * std::numbers::pi * f);  // seconds
    };

    const double rate = GetParam();
    // Starting at -1 makes a latency that was never written fail both checks below.
    int reported = -1, atCircuitRate = -1;
    const double seconds = delayOf (rate, &reported) - delayOf (96000.0, &atCircuitRate);
    EXPECT_EQ (atCircuitRate, 0);
    EXPECT_GT (reported, 50);
    // Multiplying by the device rate turns seconds into device samples. The reported latency is a
    // whole number, so a delay lying between two samples needs the tolerance of one.
    EXPECT_NEAR (seconds * rate, reported, 1.0);
}

INSTANTIATE_TEST_SUITE_P (Rates, EdgeDriveLatency, ::testing::Values (44100.0, 48000.0));

TEST (QorEdgeDrive, LevelZeroIsSilent)
{
    QorEdgeDrive model (44100.0);
    model.prepare (256, 44100.0);
    // Set before the first block, and silence is expected to be exact from sample 0, so nothing of
    // the default level may be heard gliding out.
    model.setParameter (QorEdgeDrive::Level, 0.0f);
    const auto y = runModel (model, mono (noise (8192, 1.0, 3)), 256);
    EXPECT_EQ (maxAbs (y.left), 0.0f);
}

TEST (QorEdgeDrive, RunsAt96kHzAndReturnsWholeBlocks)
{
    QorEdgeDrive model (44100.0);
    model.prepare (256, 44100.0);
    ASSERT_TRUE (model.isResampling());
    const auto x = sine (440.0, 0.3, 256 * 40);
    const auto y = runModel (model, mono (x), 256);
    // A block of 256 samples at 44.1 kHz lasts as long as 256 * 96000 / 44100 = 557.3 circuit
    // samples. The count can change by a sample from block to block, hence the tolerance.
    EXPECT_NEAR (model.getLastCircuitSamples(), 557, 2);
    EXPECT_TRUE (allFinite (y.left));
    EXPECT_GT (rms (y.left, y.size() / 2, y.size()), 0.01);
}

/** The four voicing stages run on their own, as an independent reference. */
std::vector<float> referenceStages (std::vector<float> x)
{
    // The fields read as kind, frequency, Q and gain in dB: kind 1 is the high-pass, 6 a peak and
    // 2 the low-pass.
    IirFilterItem a { 1, 480.0f, 0.7f, 0.0f }, b { 6, 160.0f, 1.0f, -6.0f }, c { 6, 1100.0f, 0.7f, 3.0f },
        d { 2, 12000.0f, 0.7f, 0.0f };
    // Each stage filters the previous one's output in place. The whole signal goes through in a
    // single call while the model gets it in small blocks, so a match also shows that filter state
    // carries over block boundaries.
    for (auto* stage : { &a, &b, &c, &d })
    {
        stage->prepare (44100.0, (int) x.size());
        stage->process (x.data(), (int) x.size());
    }
    return x;
}

TEST (QorEdgeDrive, SilentUntilPreparedAndRunsAtOtherDeviceRates)
{
    // A model without prepare has to output zeros, not the dry input.
    QorEdgeDrive unprepared (44100.0);
    const auto x = sine (440.0, 0.3, 1024);
    EXPECT_EQ (maxAbs (runModel (unprepared, mono (x), 256).left), 0.0f);

    // 192 kHz lies above the circuit rate, so there the conversion runs in the opposite direction.
    for (const double rate : { 48000.0, 88200.0, 192000.0 })
    {
        QorEdgeDrive model (rate);
        model.prepare (128, rate);
        EXPECT_TRUE (model.isResampling()) << rate;
        const auto y = runModel (model, mono (sine (440.0, 0.3, 16384, rate)), 128).left;
        EXPECT_TRUE (allFinite (y)) << rate;
        EXPECT_GT (rms (y, 8192, y.size()), 0.01) << rate;
        // A block of 128 corresponds to 256, 139.3 and 64 circuit samples at the three rates.
        EXPECT_NEAR (model.getLastCircuitSamples(), 128.0 * 96000.0 / rate, 2.0) << rate;
    }
}

TEST (QorZadavuz, FadesInLinearlyOver2205SamplesAfterPrepare)
{
    QorZadavuz model (44100.0);
    EXPECT_FLOAT_EQ (model.getLevelTarget(), 0.9976312f);
    model.prepare (512, 44100.0);
    const auto x = noise (6000, 0.5, 4);
    // 2205 is not a multiple of 100, so the ramp ends in the middle of a block and must not be
    // rounded to a block edge.
    const auto y = runModel (model, mono (x), 100).left;
    const auto filtered = referenceStages (x);
    // Level 50 halves the full gain of 1.9952624 (+6 dB), giving the 0.9976312 checked above.
    const float target = 1.9952624f * 0.5f;
    // Index 1102 is close to half gain (1103 / 2205), and 2204 is the first sample with the full
    // gain, because the ramp counts from i + 1.
    for (size_t i : { (size_t) 0, (size_t) 500, (size_t) 1102, (size_t) 2000, (size_t) 2204, (size_t) 2205, (size_t) 4000 })
    {
        const double ramp = std::min (1.0, (double) (i + 1) / 2205.0);
        EXPECT_NEAR (y[i], filtered[i] * target * ramp, 2.0e-5) << i;
    }
}

TEST (QorZadavuz, LevelChangeRampsOverTheSameLength)
{
    QorZadavuz model (44100.0);
    model.prepare (512, 44100.0);
    // Silent input keeps the filter memories at zero, so the freshly prepared reference filters
    // below still start in the same state as the model's.
    runModel (model, mono (std::vector<float> (3000, 0.0f)), 512);  // the fade-in is over
    model.setParameter (QorZadavuz::Level, 100.0f);
    const auto x = noise (4000, 0.5, 6);
    const auto y = runModel (model, mono (x), 64).left;
    const auto filtered = referenceStages (x);
    const double from = 0.9976312, to = 1.9952624;
    for (size_t i : { (size_t) 0, (size_t) 1000, (size_t) 2204, (size_t) 3000 })
    {
        // At i = 1000 the ramp is 1001 / 2205 = 0.454, so the gain there is 0.9976 + 0.454 *
        // 0.9976, about 1.4505.
        const double ramp = std::min (1.0, (double) (i + 1) / 2205.0);
        EXPECT_NEAR (y[i], filtered[i] * (from + (to - from) * ramp), 5.0e-5) << i;
    }
}

/** The voicing's magnitude at f from its analogue prototypes, each mapped by the bilinear
    transform with its corner prewarped (x = tan (pi f / sr) / tan (pi f0 / sr)): a first-order
    high-pass at 480 Hz, peaks at 160 Hz (Q 1, -6 dB) and 1100 Hz (Q 0.7, +3 dB), and a
    second-order low-pass at 12 kHz (Q 1/sqrt 2), then Level's +6 dB. */
double voicingDb (double f, double sr)
{
    auto x = [&] (double f0) { return std::tan (std::numbers::pi * f / sr) / std::tan (std::numbers::pi * f0 / sr); };
    auto peak = [&] (double f0, double q, double gainDb) {
        // At the centre frequency v is 1 and u is 0, and the ratio reduces to a * a, the full
        // gain: for -6 dB that is 0.501.
        const double a = std::pow (10.0, gainDb / 40.0), v = x (f0), u = 1.0 - v * v;
        return std::sqrt ((u * u + std::pow (v * a / q, 2.0)) / (u * u + std::pow (v / (a * q), 2.0)));
    };
    const double highPass = x (480.0) / std::sqrt (x (480.0) * x (480.0) + 1.0);
    const double v = x (12000.0), u = 1.0 - v * v;
    // At the corner u is 0 and v is 1, so the result is 1 / sqrt 2, or 3 dB down. The high-pass
    // above gives the same value at its own corner.
    const double lowPass = 1.0 / std::sqrt (u * u + 2.0 * v * v);
    const double h = highPass * peak (160.0, 1.0, -6.0) * peak (1100.0, 0.7, 3.0) * lowPass * 1.9952624;
    return 20.0 * std::log10 (h);
}

struct VoicingPoint
{
    double rate, frequency;
};

class ZadavuzVoicing : public ::testing::TestWithParam<VoicingPoint>
{
};

TEST_P (ZadavuzVoicing, ResponseMatchesTheCircuitComputedOnItsOwn)
{
    const auto c = GetParam();
    QorZadavuz model (c.rate);
    // Set ahead of prepare, so the fade-in heads straight for full level.
    model.setParameter (QorZadavuz::Level, 100.0f);
    model.prepare (512, c.rate);
    const auto x = sine (c.frequency, 0.25, (size_t) c.rate, c.rate);
    const auto y = runModel (model, mono (x), 512).left;  // the 50 ms fade is outside the measured half
    EXPECT_NEAR (gainDb (x, y), voicingDb (c.frequency, c.rate), 0.05);
}

// The frequencies are the corners and centres of the four stages, where a wrong frequency, Q or
// gain shows most clearly.
INSTANTIATE_TEST_SUITE_P (Points, ZadavuzVoicing,
                          ::testing::Values (VoicingPoint { 44100.0, 160.0 }, VoicingPoint { 44100.0, 480.0 },
                                             VoicingPoint { 44100.0, 1100.0 }, VoicingPoint { 44100.0, 12000.0 },
                                             VoicingPoint { 48000.0, 160.0 }, VoicingPoint { 48000.0, 480.0 },
                                             VoicingPoint { 48000.0, 1100.0 }, VoicingPoint { 48000.0, 12000.0 }));

TEST (QorZadavuz, VoicingSanity)
{
    // The shape the computed reference has: a lift near 1.1 kHz over a cut low end and top.
    EXPECT_GT (voicingDb (1100.0, 44100.0), voicingDb (160.0, 44100.0) + 6.0);
    EXPECT_GT (voicingDb (1100.0, 44100.0), voicingDb (12000.0, 44100.0) + 3.0);
    // Taking off Level's 6 dB leaves the voicing alone. The high-pass is 3 dB down at its corner,
    // and the two neighbouring peaks shift the sum somewhat, which the wide tolerance covers.
    EXPECT_NEAR (voicingDb (480.0, 44100.0) - 20.0 * std::log10 (1.9952624), -3.0 - 0.5, 1.5);
}

TEST (QorEdgeDrive, ParameterTablesAsDefined)
{
    EXPECT_TRUE (tableMatches (QorEdgeDrive (44100.0), R"(
        Drive | 0 | 101 | 1 | 0 | 100 | 50 | 1 0 0
        Level | 0 | 101 | 1 | 0 | 100 | 50 | 1 0 0
        Tone  | 0 | 101 | 1 | 0 | 100 | 50 | 1 0 0)"));
    EXPECT_TRUE (tableMatches (QorZadavuz (44100.0), R"(
        Level | 0 | 101 | 1 | 0 | 100 | 50 | 1 0 0)"));
}
} // namespace
