/*
 * Compares a graphic equaliser with a mathematical model of its crossover bank and checks how its
 * gains move over time. bandGainsOf turns knob values into band gains, bankResponse turns those
 * into the expected response, and measureDb runs sines through a prepared model to get the real
 * one. Other tests cover the level ramp, the fade-in after prepare, the shared top-band parameter
 * and in-place processing. The bank fades in from silence, so steady-state tests must let it
 * settle first.
 */
#include "effects/stomps/eq/QorGraphEqRack.h"
#include "tests/effects/support/EffectTestKit.h"
#include "tests/support/AllocationCounter.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <complex>
#include <memory>
#include <numbers>
#include <vector>

namespace
{
using namespace qor;
using namespace qor::test;
using cd = std::complex<double>;

constexpr int numBands = RackEqChannel::numBands;
constexpr int numCrossovers = RackEqChannel::numCrossovers;

/** The bank's frequency response for linear band gains (band 0 lowest), evaluated from the
    analogue prototypes of each crossover mapped by the pre-warped bilinear transform:
    s = j tan(w/2) / tan(pi fc / rate). */
cd bankResponse (const std::array<double, numBands>& gains, double f, double rate)
{
    // The mapping needs f below half the rate, where this tangent grows without bound.
    const double t = std::tan (std::numbers::pi * f / rate);
    std::array<cd, numCrossovers> lp, hp, ap;
    for (int j = 0; j < numCrossovers; ++j)
    {
        // At the crossover frequency itself s equals j, and the denominator has magnitude sqrt 2,
        // so both the low-pass and the high-pass are 3 dB down there.
        const cd s (0.0, t / std::tan (std::numbers::pi * RackEqChannel::crossoverFrequencies[(size_t) j] / rate));
        const cd den = (s + 1.0) * (s * s + s + 1.0);
        lp[(size_t) j] = 1.0 / den;
        hp[(size_t) j] = s * s * s / den;
        // This all-pass is the sum of the low-pass and the high-pass: (1 + s^3) / den loses its
        // common factor s + 1. That identity is what lets the bands add up flat.
        ap[(size_t) j] = (s * s - s + 1.0) / (s * s + s + 1.0);
    }

    cd sum = 0.0;
    cd above = 1.0;  // the low-passes of the crossovers above the current one
    for (int j = 0; j < numCrossovers; ++j)
    {
        cd band = above * hp[(size_t) j];
        // A band split off early skips the lower crossovers, so it takes their all-passes to get
        // the same phase as the bands that go through them. Without these factors, equal gains
        // would not sum to a flat response.
        for (int k = j + 1; k < numCrossovers; ++k)
            band *= ap[(size_t) k];
        // Crossovers run from the highest down, so j = 0 yields the top band. What remains after
        // the last low-pass is band 0, added at the end.
        sum += gains[(size_t) (numBands - 1 - j)] * band;
        above *= lp[(size_t) j];
    }
    return sum + gains[0] * above;
}

std::array<double, numBands> bandGainsOf (const std::array<float, 10>& values)
{
    // Knob 15 means 0 dB and each step is 1 dB, so 0 gives -15 dB (0.178) and 30 gives +15 dB
    // (5.62). Bands past index 9 take the value of knob 9.
    std::array<double, numBands> g {};
    for (int b = 0; b < numBands; ++b)
        g[(size_t) b] = std::pow (10.0, ((double) values[(size_t) std::min (b, 9)] - 15.0) / 20.0);
    return g;
}

/** Steady-state gain in dB of a sine through a prepared model, on both channels. */
std::pair<double, double> measureDb (QorGraphEqRack& model, double f, double rate, int blockSize)
{
    // The run lasts 1.5 s so that the fade-in, and whatever an earlier frequency left in the same
    // model's filters, has died away before the level is taken.
    const auto x = mono (sine (f, 0.1, (size_t) (1.5 * rate), rate));
    const auto y = runModel (model, x, blockSize);
    return { gainDb (x.left, y.left), gainDb (x.right, y.right) };
}

struct ResponseCase
{
    const char* name;
    std::array<float, 10> values;
    double rate;
    int blockSize;
};

class QorGraphEqRackResponse : public ::testing::TestWithParam<ResponseCase>
{
};

TEST_P (QorGraphEqRackResponse, MatchesTheCrossoverBank)
{
    const auto c = GetParam();
    QorGraphEqRack model (c.rate);
    model.prepare (c.blockSize, c.rate);
    for (int i = 0; i < 10; ++i)
        model.setParameter (i, c.values[(size_t) i]);

    const auto gains = bandGainsOf (c.values);
    // The points reach from the lowest bands to 20 kHz, close to half of 44.1 kHz, where the
    // bilinear mapping bends the response most.
    for (const double f : { 25.0, 60.0, 130.0, 250.0, 500.0, 1000.0, 2000.0, 4000.0, 8000.0, 14000.0, 20000.0 })
    {
        const double expected = 20.0 * std::log10 (std::abs (bankResponse (gains, f, c.rate)));
        const auto [left, right] = measureDb (model, f, c.rate, c.blockSize);
        EXPECT_NEAR (left, expected, 0.05) << f << " Hz";
        EXPECT_NEAR (right, expected, 0.05) << f << " Hz";
    }
}

constexpr std::array<float, 10> flat { 15, 15, 15, 15, 15, 15, 15, 15, 15, 15 };
constexpr std::array<float, 10> topUp { 15, 15, 15, 15, 15, 15, 15, 15, 15, 30 };
constexpr std::array<float, 10> smile { 30, 24, 18, 12, 6, 6, 12, 18, 24, 30 };
// Neighbouring knobs differ by 30 dB, which makes the overlap between bands, and so their relative
// phase, matter most.
constexpr std::array<float, 10> alternating { 0, 30, 0, 30, 0, 30, 0, 30, 0, 30 };
constexpr std::array<float, 10> allDown { 0, 0, 0, 0, 0, 0, 0, 0, 0, 0 };

INSTANTIATE_TEST_SUITE_P (Table, QorGraphEqRackResponse,
                          ::testing::Values (ResponseCase { "flat", flat, 44100.0, 256 },
                                             ResponseCase { "flat48", flat, 48000.0, 4096 },
                                             ResponseCase { "topUp", topUp, 44100.0, 1 },
                                             ResponseCase { "smile", smile, 48000.0, 235 },
                                             ResponseCase { "alternating", alternating, 44100.0, 64 },
                                             ResponseCase { "allDown", allDown, 48000.0, 96 }),
                          [] (const auto& info) { return std::string (info.param.name); });

TEST (QorGraphEqRack, FlatSettingsGiveAUnityAllPass)
{
    // The reference itself: with equal gains the bank is one all-pass, so every frequency keeps
    // its level; the measurement above compares against it.
    std::array<double, numBands> ones;
    // Frequencies rise by a factor of 1.3 and stop below 0.49 of the rate, short of the point
    // where the tangent diverges.
    ones.fill (1.0);
    for (const double rate : { 44100.0, 48000.0 })
        for (double f = 10.0; f < 0.49 * rate; f *= 1.3)
            EXPECT_NEAR (std::abs (bankResponse (ones, f, rate)), 1.0, 1.0e-9) << f;
}

TEST (QorGraphEqRack, RatesBelowTheTopCrossoversStayStableAndFlat)
{
    // At 22050 Hz the two top crossovers lie above the Nyquist frequency; they are held below it
    // so that the bank stays stable and still sums to an all-pass.
    constexpr double rate = 22050.0;
    QorGraphEqRack model (rate);
    model.prepare (512, rate);
    const auto x = mono (noise ((size_t) rate, 1.0, 12));
    const auto y = runModel (model, x, 512);
    EXPECT_TRUE (allFinite (y.left));
    // A loose bound that only catches a filter running away; flatness is measured below on the
    // same model.
    EXPECT_LT (maxAbs (y.left), 10.0f);
    for (const double f : { 100.0, 1000.0, 9000.0 })
        EXPECT_NEAR (measureDb (model, f, rate, 512).first, 0.0, 0.05) << f;
}

TEST (QorGraphEqRack, TopBandRaisesEverythingAboveItsLowerCrossover)
{
    for (const double rate : { 44100.0, 48000.0 })
    {
        QorGraphEqRack model (rate);
        model.prepare (512, rate);
        // Knob 9 also drives what lies above the top crossover, so 20 kHz must rise along with 15
        // kHz.
        model.setParameter (QorGraphEqRack::Band9, 30.0f);
        // Inside the band and above the top crossover: the full 15 dB; well below: untouched.
        for (const double f : { 15000.0, 20000.0 })
            EXPECT_NEAR (measureDb (model, f, rate, 512).first, 15.0, 0.5) << f;
        EXPECT_NEAR (measureDb (model, 1000.0, rate, 512).first, 0.0, 0.05);
    }
}

TEST (QorGraphEqRack, IndexTenIsTheTopBandToo)
{
    constexpr double rate = 44100.0;
    const auto x = mono (noise ((size_t) rate / 2, 0.5, 4));
    // Every call starts from a new model and the same noise, so outputs can be compared for exact
    // equality. Settings are applied in list order, which the last two checks depend on.
    auto run = [&] (std::initializer_list<std::pair<int, float>> settings) {
        QorGraphEqRack model (rate);
        model.prepare (300, rate);
        for (const auto& [index, value] : settings)
            model.setParameter (index, value);
        EXPECT_EQ (model.getParamState (QorGraphEqRack::Band9), model.getParamState (QorGraphEqRack::Band9Alias));
        return runModel (model, x, 300);
    };

    const auto byNine = run ({ { 9, 30.0f } });
    const auto byTen = run ({ { 10, 30.0f } });
    // Without this run, the equalities above would also pass if both indices were ignored.
    const auto untouched = run ({});
    EXPECT_EQ (byNine.left, byTen.left);
    EXPECT_EQ (byNine.right, byTen.right);
    EXPECT_NE (byNine.left, untouched.left);

    // Different values stored for 9 and 10: the one applied last holds for both.
    EXPECT_EQ (run ({ { 9, 30.0f }, { 10, 3.0f } }).left, run ({ { 9, 3.0f } }).left);
    EXPECT_EQ (run ({ { 10, 3.0f }, { 9, 30.0f } }).left, byNine.left);
}

// The expected gain is value - 20 in dB, so 14 gives -6 and 40 gives +20; -7 is held at 0 and
// gives -20.
struct RackLevelCase
{
    float value;
    double gainDb;
    double rate;
    int blockSize;
};

class QorGraphEqRackLevel : public ::testing::TestWithParam<RackLevelCase>
{
};

TEST_P (QorGraphEqRackLevel, LevelRampsLinearlyOverFiftyMilliseconds)
{
    // A steady level passes the bank unchanged (every high-pass blocks it, the low-passes keep it
    // whole), so after the fade-in the output is the input times the level.
    const auto c = GetParam();
    QorGraphEqRack model (c.rate);
    model.prepare (c.blockSize, c.rate);
    const auto settle = mono (std::vector<float> ((size_t) c.rate, 0.5f));
    const auto y0 = runModel (model, settle, c.blockSize);
    // A precondition: unless the output has settled at the input level, the ramp below would be
    // mixed with the fade-in.
    ASSERT_NEAR (y0.left.back(), 0.5f, 1.0e-5f);

    model.setParameter (QorGraphEqRack::Level, c.value);
    const double g = std::pow (10.0, c.gainDb / 20.0);
    // The reported state is the linear target, available at once although the audio has yet to
    // ramp towards it.
    EXPECT_NEAR (model.getParamState (QorGraphEqRack::Level), g, 1.0e-6 * g);

    // 2205 samples at 44.1 kHz and 2400 at 48 kHz. The signal is twice that long, so the second
    // half shows that the level then stays put.
    const int rampLength = (int) std::floor (0.05 * c.rate);
    const auto x = mono (std::vector<float> ((size_t) rampLength * 2, 0.5f));
    const auto y = runModel (model, x, c.blockSize);
    for (int n = 0; n < rampLength * 2; ++n)
    {
        // The first sample after the change already takes one step: for +20 dB at 44.1 kHz it is 1
        // + 9 / 2205, about 1.0041. The target is reached at n = rampLength - 1.
        const double expected = n + 1 >= rampLength ? g : 1.0 + (g - 1.0) * (n + 1) / rampLength;
        ASSERT_NEAR (y.left[(size_t) n] / 0.5, expected, 1.0e-4 * std::max (1.0, g)) << n;
        ASSERT_EQ (y.right[(size_t) n], y.left[(size_t) n]) << n;
    }
}

INSTANTIATE_TEST_SUITE_P (Table, QorGraphEqRackLevel,
                          ::testing::Values (RackLevelCase { 0.0f, -20.0, 44100.0, 64 }, RackLevelCase { 40.0f, 20.0, 44100.0, 1 },
                                             RackLevelCase { 14.0f, -6.0, 48000.0, 4096 }, RackLevelCase { -7.0f, -20.0, 48000.0, 235 }));

TEST (QorGraphEqRack, FadesInFromSilenceAfterPrepare)
{
    // Every band gain rises from 0 as 1 - 0.999^(n + 1): the output is that envelope times the
    // bank's all-pass of the input.
    for (const double rate : { 44100.0, 48000.0 })
    {
        QorGraphEqRack model (rate);
        model.prepare (4096, rate);
        const size_t n = 12000;
        const auto x = mono (sine (3000.0, 0.5, n, rate));
        const auto y = runModel (model, x, 4096);

        // After 12000 samples the gain is only about 6e-6 short of 1. The tight tolerance means it
        // must advance once per sample, including in the last block, which is shorter than 4096.
        for (int b = 0; b < numBands; ++b)
            EXPECT_NEAR (model.getChannel (0).getBandGain (b), 1.0 - std::pow (0.999, (double) n), 1.0e-9);
        // After 20 samples the envelope is 1 - 0.999^20 = 0.0198, just under the 0.021 allowed
        // here.
        EXPECT_LT (maxAbs (std::vector<float> (y.left.begin(), y.left.begin() + 20)), 0.5f * 0.021f);

        // Dividing by the envelope undoes what is left of the fade, about 2 percent at sample
        // 4000, so the peak should equal the input amplitude.
        float peak = 0.0f;
        for (size_t i = 4000; i < n; ++i)
            peak = std::max (peak, std::abs (y.left[i] / (float) (1.0 - std::pow (0.999, (double) (i + 1)))));
        EXPECT_NEAR (peak, 0.5f, 0.005f);
        // About 23 ms in, the envelope has risen to 1 - 1/e.
        const double envelopeAtTau = rms (y.left, 900, 1100) / rms (x.left, 900, 1100);
        // The window is centred on sample 1000, where 0.999^1000 is about 1/e, so the expected
        // ratio is 0.632.
        EXPECT_NEAR (envelopeAtTau, 1.0 - std::exp (-1.0), 0.03);
    }
}

TEST (QorGraphEqRack, MonoInputGivesIdenticalChannelsInPlaceWithoutAllocating)
{
    constexpr double rate = 48000.0;
    auto makeModel = [&] {
        auto model = std::make_unique<QorGraphEqRack> (rate);
        model->prepare (1024, rate);
        // Spreads the knobs unevenly over 0 to 30 (0, 7, 14, 21, 28, 4 and so on) and repeatably,
        // so both models get identical settings.
        for (int i = 0; i < QorGraphEqRack::NumParams; ++i)
            model->setParameter (i, (float) ((i * 7) % 31));
        return model;
    };
    const auto x = mono (noise ((size_t) rate / 2, 0.8, 6));

    auto separate = makeModel();
    const auto y = runModel (*separate, x, 1024);
    EXPECT_EQ (y.left, y.right);
    EXPECT_TRUE (allFinite (y.left));

    // The same through buffers that are both input and output.
    auto inPlace = makeModel();
    StereoSignal z = x;
    // Counting begins after the model is prepared and the buffers are copied, so only the process
    // calls below are covered.
    AllocationCounter counter;
    for (size_t start = 0; start < z.size(); start += 1024)
    {
        // The last block is shorter: 24000 samples make 23 blocks of 1024 and one of 448.
        const int n = (int) std::min<size_t> (1024, z.size() - start);
        const float* in[] = { z.left.data() + start, z.right.data() + start, z.dry.data() + start };
        // The outputs alias the first two inputs, so process must read a sample before overwriting
        // it. The pointer arrays sit on the stack and add no allocations to the count.
        float* out[] = { z.left.data() + start, z.right.data() + start };
        inPlace->process (nullptr, in, out, n);
    }
    EXPECT_EQ (counter.count(), 0);
    EXPECT_EQ (z.left, y.left);
    EXPECT_EQ (z.right, y.right);
}
} // namespace
