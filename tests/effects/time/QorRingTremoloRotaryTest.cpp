// Ring modulator, tremolo and rotary.
#include "effects/model/QorEffectDspRegistry.h"
#include "effects/time/TimeRegistry.h"
#include "effects/time/modulation/QorRingModulator.h"
#include "effects/time/modulation/QorRotary.h"
#include "effects/time/modulation/QorTremolo.h"
#include "tests/effects/time/TimeModelFactory.h"
#include "tests/effects/support/EffectTestKit.h"
#include "tests/effects/time/ToneProbe.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <numbers>

namespace
{
using namespace qor;
using namespace qor::test;

// Runs 44100 samples of silence and drops the output, so that parameter glides reach their targets
// before a test measures anything. It takes any model and also serves the ring modulator and the
// tremolo. Oscillators may move on meanwhile, so a test must not count on their phase afterwards.
void settleRotary (QorEffectDsp& model, int blockSize = 512) { runModel (model, StereoSignal (44100), blockSize); }

std::vector<float> constant (float v, size_t n) { return std::vector<float> (n, v); }

/** The corner of a Chamberlin state-variable filter of coefficient g at 44100 Hz. */
double chamberlinCorner (double g) { return std::asin (g / 2.0) * 44100.0 / std::numbers::pi; }

TEST (QorRingTremoloRotary, ParameterTablesAsDefined)
{
    EXPECT_TRUE (tableMatches (*makePrepared<QorRingModulator>(), R"(
        Direct    | 0 | 101 | 1 | 0 | 100 | 50  | 1 0 0
        Ring      | 0 | 101 | 1 | 0 | 100 | 100 | 1 0 0
        Tone      | 0 | 91  | 1 | 0 | 90  | 43  | 1 0 0
        Frequency | 0 | 101 | 1 | 0 | 100 | 55  | 1 0 0)"));
    EXPECT_TRUE (tableMatches (*makePrepared<QorTremolo>(), R"(
        Rate     | 8 | 91   | 1 | 0 | 90   | 82  | 1 1 1
        Depth    | 0 | 101  | 1 | 0 | 100  | 42  | 1 0 0
        Spread   | 0 | 101  | 1 | 0 | 100  | 0   | 0 0 0
        Level    | 0 | 101  | 1 | 0 | 100  | 50  | 1 0 0
        Division | 1 | 12   | 1 | 0 | 11   | 6   | 0 0 0
        Edge     | 8 | 2001 | 1 | 0 | 2000 | 480 | 0 0 0)"));
    EXPECT_TRUE (tableMatches (*makePrepared<QorRotary>(), R"(
        Slow         | 8 | 93   | 1 | 0 | 92   | 5   | 1 1 1
        Doppler      | 0 | 101  | 1 | 0 | 100  | 50  | 1 0 0
        Fast         | 8 | 93   | 1 | 0 | 92   | 90  | 1 0 0
        Acceleration | 0 | 91   | 1 | 0 | 90   | 40  | 1 0 0
        Speed        | 2 | 2    | 1 | 0 | 1    | 0   | 0 1 0
        Division     | 1 | 12   | 1 | 0 | 11   | 6   | 0 0 0
        Swirl        | 8 | 2001 | 1 | 0 | 2000 | 370 | 0 0 0)"));
}

TEST (QorRingTremoloRotary, DefaultsInPhysicalTerms)
{
    auto tremolo = makePrepared<QorTremolo>();
    EXPECT_NEAR (tremolo->getParamState (QorTremolo::Rate), 8.4f, 1.0e-5f);
    EXPECT_NEAR (tremolo->getParamState (QorTremolo::Edge), 4.8f, 1.0e-5f);
    auto rotary = makePrepared<QorRotary>();
    EXPECT_NEAR (rotary->getParamState (QorRotary::Slow), 0.92f, 1.0e-5f);
    EXPECT_NEAR (rotary->getParamState (QorRotary::Fast), 9.6f, 1.0e-5f);
    EXPECT_NEAR (rotary->getParamState (QorRotary::Swirl), 3.7f, 1.0e-5f);
    // The carrier follows the fourth power of Frequency / 100: 0.55^4 = 0.0915, and 0.0915 * 4000
    // Hz = 366 Hz.
    EXPECT_NEAR (QorRingModulator::carrierHzFor (55.0f), 366.0, 0.5);
    EXPECT_NEAR (QorRingModulator::carrierHzFor (100.0f), 4000.0, 1.0);
}

//==============================================================================
// At Frequency 0 the carrier is a constant 1: the output is 2 * (D * x + lowpass(x * ring level)),
// checked against a double-precision state-variable filter.
struct RingLinearCase
{
    float direct, tone;
    int blockSize;
};

class RingAtFrequencyZero : public ::testing::TestWithParam<RingLinearCase>
{
};

TEST_P (RingAtFrequencyZero, MatchesDirectPlusLowPassedRing)
{
    const auto c = GetParam();
    for (const double rate : { 44100.0, 48000.0 })
    {
        auto model = makePrepared<QorRingModulator> (rate);
        model->setParameter (QorRingModulator::Frequency, 0.0f);
        model->setParameter (QorRingModulator::Direct, c.direct);
        model->setParameter (QorRingModulator::Tone, c.tone);
        // The reference below uses fixed levels and a fixed filter coefficient from its first
        // sample, so the model's glides must be over before the noise starts.
        settleRotary (*model);

        const auto x = noise (20000, 0.5, 11);
        const auto y = runModel (*model, mono (x), c.blockSize).left;

        const double dn = c.direct / 100.0, tn = c.tone / 90.0;
        // The level curve rises fast and flattens out: Direct 50 gives 1 - 0.5^2 = 0.75 of full
        // level, or 0.75 * 0.706268728 = 0.5297. Ring stays at its default of 100, where the same
        // curve reaches 1, so its level is the bare constant.
        const double d = (1.0 - (1.0 - dn) * (1.0 - dn)) * 0.706268728, ringLevel = 0.706268728;
        const double g = QorRingModulator::toneBase + tn * tn * QorRingModulator::toneSpan;
        double bp = 0.0, lp = 0.0;
        for (size_t i = 0; i < x.size(); ++i)
        {
            // The order matters: hp uses the band-pass and low-pass values of the previous sample,
            // bp is updated from hp, and lp then uses the new bp. Updating lp before bp would
            // delay it by a sample and drift away from the model.
            const double hp = x[i] * ringLevel - bp - lp;
            bp += g * hp;
            lp += g * bp;
            ASSERT_NEAR (y[i], 2.0 * (d * x[i] + lp), 2.0e-4) << "sample " << i << " at " << rate;
        }
    }
}

// The cases with Direct 0 leave the filtered ring path alone, at the widest setting and at a low
// one; Direct 100 with Tone 0 pairs the full dry path with the lowest corner. The block sizes run
// from single samples to 4096.
INSTANTIATE_TEST_SUITE_P (Settings, RingAtFrequencyZero,
                          ::testing::Values (RingLinearCase { 50, 43, 64 }, RingLinearCase { 0, 90, 1 },
                                             RingLinearCase { 100, 0, 4096 }, RingLinearCase { 0, 20, 235 }));

TEST (QorRingModulator, ToneSpansEightyFourHertzToFiveKilohertz)
{
    // The coefficient of such a filter is g = 2 * sin (pi * f / 44100), which chamberlinCorner
    // inverts. An 84 Hz corner needs g of about 0.012, and 5000 Hz needs about 0.697.
    EXPECT_NEAR (chamberlinCorner (QorRingModulator::toneBase), 84.0, 1.0);
    EXPECT_NEAR (chamberlinCorner (QorRingModulator::toneBase + QorRingModulator::toneSpan), 5000.0, 50.0);
}

struct CarrierCase
{
    float frequency;
    double hz;
};

class RingCarrier : public ::testing::TestWithParam<CarrierCase>
{
};

TEST_P (RingCarrier, ModulatesAtTheCarrierFrequency)
{
    // A steady input through the ring path alone comes out as the carrier itself.
    const auto c = GetParam();
    for (const double rate : { 44100.0, 48000.0 })
    {
        auto model = makePrepared<QorRingModulator> (rate);
        model->setParameter (QorRingModulator::Direct, 0.0f);
        // Tone 90 puts the low-pass at its highest corner, near 5 kHz, so that even the fastest
        // carrier tested, about 4 kHz, still comes through strongly enough to count.
        model->setParameter (QorRingModulator::Tone, 90.0f);
        model->setParameter (QorRingModulator::Frequency, c.frequency);
        // The glides are not settled beforehand here; the measurement skips the first 44100
        // samples instead and counts over the next 88200.
        const auto y = runModel (*model, mono (constant (0.5f, 3 * 44100)), 128).left;
        // Rates count in the internal 44100 Hz samples whatever the model's own rate.
        EXPECT_NEAR (zeroCrossingFrequency (y, 44100, 3 * 44100), c.hz, c.hz * 2.0e-3) << "at " << rate;
        EXPECT_NEAR (QorRingModulator::carrierHzFor (c.frequency), c.hz, c.hz * 1.0e-3);
    }
}

// Half of 0.181396499 is the carrier's step in cycles per sample at Frequency 100, which makes
// 3999.8 Hz at 44100 samples per second. The fourth power brings 55 down to 366 Hz and 75 to about
// 1266 Hz.
INSTANTIATE_TEST_SUITE_P (Frequencies, RingCarrier,
                          ::testing::Values (CarrierCase { 100, 0.5 * 0.181396499 * 44100.0 },
                                             CarrierCase { 55, 0.5 * 0.181396499 * 44100.0 * std::pow (0.55, 4.0) },
                                             CarrierCase { 75, 0.5 * 0.181396499 * 44100.0 * std::pow (0.75, 4.0) }));

//==============================================================================
struct TremoloLevelCase
{
    float level, spread;
    int blockSize;
};

class TremoloDepthZero : public ::testing::TestWithParam<TremoloLevelCase>
{
};

TEST_P (TremoloDepthZero, OutputIsTwiceTheLevelWhateverTheGate)
{
    const auto c = GetParam();
    for (const double rate : { 44100.0, 48000.0 })
    {
        auto model = makePrepared<QorTremolo> (rate);
        model->setParameter (QorTremolo::Depth, 0.0f);
        model->setParameter (QorTremolo::Level, c.level);
        model->setParameter (QorTremolo::Spread, c.spread);
        settleRotary (*model);
        StereoSignal x (30000);
        x.left = noise (x.size(), 0.4, 3);
        x.right = noise (x.size(), 0.4, 4);
        const auto y = runModel (*model, x, c.blockSize);
        // Level 0 does not mute: the gain runs from 0.5 at Level 0 through 1.25 at 50 to 2 at 100.
        // Spread differs between the cases and is missing from the formula, because at Depth 0 the
        // gate must have no effect.
        const double gain = 2.0 * (0.25 + 0.75 * c.level / 100.0);
        for (size_t i = 0; i < x.size(); ++i)
        {
            // The glides settle within a few 1e-5 of their targets (single-precision products).
            ASSERT_NEAR (y.left[i], gain * x.left[i], 6.0e-5 * std::abs (gain * x.left[i]) + 1.0e-7) << i;
            ASSERT_NEAR (y.right[i], gain * x.right[i], 6.0e-5 * std::abs (gain * x.right[i]) + 1.0e-7) << i;
        }
    }
}

INSTANTIATE_TEST_SUITE_P (Levels, TremoloDepthZero,
                          ::testing::Values (TremoloLevelCase { 0, 0, 1 }, TremoloLevelCase { 50, 100, 96 },
                                             TremoloLevelCase { 100, 37, 4096 }));

/** A tremolo at full depth with sharp edges, fed a steady 0.25: its outputs are its gates. */
StereoSignal gates (float rateValue, float spread, double sampleRate, size_t n)
{
    auto model = makePrepared<QorTremolo> (sampleRate);
    model->setParameter (QorTremolo::Rate, rateValue);
    model->setParameter (QorTremolo::Depth, 100.0f);
    model->setParameter (QorTremolo::Level, 100.0f);
    model->setParameter (QorTremolo::Spread, spread);
    model->setParameter (QorTremolo::Edge, 2000.0f);
    settleRotary (*model);
    StereoSignal x (n);
    x.left = x.right = constant (0.25f, n);
    // At Level 100 the gain is 2, so an open gate turns the steady 0.25 into 0.5 and a closed one
    // into 0. The tests that use this function therefore take 0.25, half the open level, as the
    // line between open and closed.
    return runModel (*model, x, 256);
}

TEST (QorTremolo, GateRateFollowsTheTable)
{
    struct Case { float value; double hz; };
    for (const auto c : { Case { 82, 8.4 }, Case { 0, 1.0 }, Case { 90, 10.0 }, Case { 45, 3.2 } })
    {
        const size_t n = 5 * 44100;
        const auto y = gates (c.value, 0.0f, 44100.0, n);
        int openings = 0;
        // An opening is a rise through the half level between two neighbouring samples, which is
        // why the loop starts at 1. Rate 82 must give 8.4 * 5 = 42 of them; one more or less
        // depends on where in a turn the window begins.
        for (size_t i = 1; i < n; ++i)
            openings += (y.left[i - 1] < 0.25f && y.left[i] >= 0.25f) ? 1 : 0;
        EXPECT_NEAR (openings, c.hz * 5.0, 1.0) << c.value;
    }
}

TEST (QorTremolo, SpreadSetsTheOpenTimeAndTheChannelsTakeTurns)
{
    struct Case { float spread; double duty; };
    for (const double rate : { 44100.0, 48000.0 })
        for (const auto c : { Case { 0, 0.84375 }, Case { 100, 0.5 }, Case { 50, 0.671875 } })
        {
            // Rate 0 is one turn per second, so the buffer holds eight turns and the edges take
            // only a small share of each. The open share falls in a straight line with Spread:
            // 0.671875 at 50 is the middle of 0.84375 and 0.5.
            const size_t n = 8 * 44100;
            const auto y = gates (0.0f, c.spread, rate, n);
            size_t openL = 0, openR = 0, both = 0, silentL = 0;
            for (size_t i = 0; i < n; ++i)
            {
                const bool l = y.left[i] >= 0.25f, r = y.right[i] >= 0.25f;
                openL += l ? 1 : 0;
                openR += r ? 1 : 0;
                both += l && r ? 1 : 0;
                // This counts samples where the gate is shut completely, not just below half
                // level. The check below asks for only half of the closed time, since the falling
                // edge uses up part of it before the output gets under 1.0e-4.
                silentL += y.left[i] < 1.0e-4f ? 1 : 0;
            }
            // The edges (about 8 ms rising, 2 ms falling at Edge 2000) take a little of each opening.
            EXPECT_NEAR ((double) openL / n, c.duty, 0.02) << c.spread << " at " << rate;
            EXPECT_NEAR ((double) openR / n, c.duty, 0.02) << c.spread << " at " << rate;
            // The closed gate silences the channel at full depth.
            EXPECT_GT ((double) silentL / n, 0.5 * (1.0 - c.duty)) << c.spread;
            // Together at Spread 0, in alternate halves of each turn at Spread 100.
            if (c.spread == 0.0f)
            {
                EXPECT_EQ (y.left, y.right);
            }
            if (c.spread == 100.0f)
            {
                // At Spread 100 each side is open for half a turn, so the two openings fill the
                // turn without overlapping. What little overlap is allowed comes from the sloped
                // edges.
                EXPECT_LT ((double) both / n, 0.02);
            }
        }
}

TEST (QorRingTremoloRotary, DivisionChangesNothingAudible)
{
    const auto x = mono (noise (20000, 0.5, 5));
    for (const std::int32_t id : { QorTremolo::kTypeId, QorRotary::kTypeId })
    {
        // Division sits in a different row of the two parameter tables, so its index has to be
        // chosen by model.
        const int division = id == QorTremolo::kTypeId ? (int) QorTremolo::Division : (int) QorRotary::Division;
        auto a = QorEffectDspRegistry::create (id, 44100.0);
        auto b = QorEffectDspRegistry::create (id, 44100.0);
        a->setParameter (division, 0.0f);
        b->setParameter (division, 11.0f);
        const auto ya = runModel (*a, x, 200), yb = runModel (*b, x, 200);
        EXPECT_EQ (ya.left, yb.left);
        EXPECT_EQ (ya.right, yb.right);
        // Without this, two silent outputs would also count as equal.
        EXPECT_GT (rms (ya.left, 0, x.size()), 0.1);
    }
}

//==============================================================================
TEST (QorRotary, SpeedChangesGlideThroughThreeStagesWithoutOvershoot)
{
    for (const double rate : { 44100.0, 48000.0 })
    {
        auto model = makePrepared<QorRotary> (rate);
        runModel (*model, StereoSignal (12 * 44100), 1024);
        const double slowHz = 0.92, fastHz = 9.6;
        // The stages settle within a fraction of a percent of the rate: their denormal guard
        // rounds each step to a grid that the small (1 - pole) share cannot move below.
        ASSERT_NEAR (model->getRotorHz(), slowHz, 0.005 * slowHz);

        // Each stage is a one-pole of the pole in use (its glide settles a little off the target);
        // a reference cascade in double.
        const double a = model->getSmoothedInertiaPole();
        // The reference must run with the pole actually in use. Over the hundreds of thousands of
        // steps below, even a tiny difference in a pole close to 1 would bend the whole glide.
        ASSERT_NEAR (a, model->getInertiaPole(), 2.0e-5);
        std::array<double, 3> stages { slowHz, slowHz, slowHz };
        for (const auto& [speed, from, to] : { std::tuple { 1.0f, slowHz, fastHz }, std::tuple { 0.0f, fastHz, slowHz } })
        {
            // The reference stages are not reset between the two directions: the glide back starts
            // from where the glide up ended, as it does in the model.
            model->setParameter (QorRotary::Speed, speed);
            const int block = 64;
            for (int b = 0; b < 12 * 44100 / block; ++b)
            {
                const float before = model->getRotorHz();
                runModel (*model, StereoSignal (block), block);
                // One step per sample at both rates, so the glide counts samples and not seconds.
                // Each stage feeds its new value to the next within the same step, as the chained
                // assignment does; using the old value would put each later stage one sample
                // behind.
                for (int i = 0; i < block; ++i)
                {
                    double input = to;
                    for (auto& s : stages)
                        input = s = input * (1.0 - a) + s * a;
                }
                const float now = model->getRotorHz();
                ASSERT_NEAR (now, stages[2], 0.005 * std::max (from, to)) << "block " << b << " at " << rate;
                // Monotonic towards the new rate, never past it.
                if (to > from)
                    ASSERT_TRUE (now >= before && now <= to + 1.0e-3) << b;
                else
                    ASSERT_TRUE (now <= before && now >= to - 1.0e-3) << b;
            }
            EXPECT_NEAR (model->getRotorHz(), to, 0.01 * to);
        }
    }
}

TEST (QorRotary, RotationModulatesTheLevelAtTheRotorRate)
{
    // A steady input: the delayed voice's gain follows the cube of the rotor's triangle.
    struct Case { float speed; double hz; };
    for (const auto c : { Case { 0, 0.92 }, Case { 1, 9.6 } })
    {
        auto model = makePrepared<QorRotary>();
        model->setParameter (QorRotary::Acceleration, 0.0f);
        model->setParameter (QorRotary::Speed, c.speed);
        runModel (*model, StereoSignal (4 * 44100), 512);
        StereoSignal x (10 * 44100);
        x.left = x.right = constant (0.5f, x.size());
        // Ten seconds hold about nine turns even at 0.92 Hz, enough for the lowest and highest
        // gain to appear several times and for the frequency to be measured to within 1 %.
        const auto y = runModel (*model, x, 4096);
        // From the moment the delayed voice carries the input (after the longest delay).
        const size_t from = 1000;
        EXPECT_NEAR (zeroCrossingFrequency (y.left, from, x.size()), c.hz, 0.01 * c.hz) << c.speed;
        EXPECT_NEAR (zeroCrossingFrequency (y.right, from, x.size()), c.hz, 0.01 * c.hz) << c.speed;
        // Gain between 0.5 + 0.5 (dry plus the delayed voice at its lowest) and 0.5 + 1.5.
        const auto [lo, hi] = std::minmax_element (y.left.begin() + (long) from, y.left.end());
        // The input is 0.5, so the gain range of 1 to 2 gives outputs of 0.5 to 1.
        EXPECT_NEAR (*lo, 0.5f, 0.01f);
        EXPECT_NEAR (*hi, 1.0f, 0.01f);
    }
}

struct DopplerCase
{
    float doppler;
    // Doppler 0 does not stop the swing: it still reaches 0.00097656262 * 44100 = 43.1 samples. At
    // 50 the depth is 150.7 samples and at 100 it is 258.4.
    double maxDelaySamples;  // the depth in seconds times 44100
};

class RotaryDoppler : public ::testing::TestWithParam<DopplerCase>
{
};

TEST_P (RotaryDoppler, DelaySwingsFromZeroToTheDepth)
{
    // Clicks every 400 samples: the centroid of each click's delayed copy, less the one sample
    // the taps take to reach the output, is the delay at that moment.
    const auto c = GetParam();
    for (const double rate : { 44100.0, 48000.0 })
    {
        auto model = makePrepared<QorRotary> (rate);
        model->setParameter (QorRotary::Doppler, c.doppler);
        model->setParameter (QorRotary::Swirl, 2000.0f);
        runModel (*model, StereoSignal (3 * 44100), 512);

        // The spacing must exceed the longest delay, 258.4 samples plus the one sample of output
        // latency, or a copy would fall into the window of the next click.
        const size_t spacing = 400, n = 4 * 44100;
        StereoSignal x (n);
        for (size_t p = 0; p < n; p += spacing)
            x.left[p] = x.right[p] = 1.0f;
        const auto y = runModel (*model, x, 333);

        double lo = 1.0e9, hi = -1.0e9;
        for (size_t p = 0; p + spacing <= n; p += spacing)
        {
            double sum = 0.0, moment = 0.0;
            for (size_t t = p; t < p + spacing; ++t)
            {
                // The dry signal passes at 0.5, so taking it away leaves only the delayed voice.
                const double e = y.left[t] - 0.5 * x.left[t];
                sum += e;
                moment += e * (double) (t - p);
            }
            // A delay between two samples spreads the click over its neighbours, and the centroid
            // recovers the fraction: equal parts at 100 and 101 give 100.5, so a delay of 99.5.
            // Dividing by the sum cancels the voice's changing gain, which stays above zero, so
            // the sum does not vanish.
            const double delay = moment / sum - 1.0;
            lo = std::min (lo, delay);
            hi = std::max (hi, delay);
        }
        // The delay is sampled only once per click, about 120 times a turn, so the extremes are
        // seldom hit exactly. That is why the low end may miss zero by 5 % of the depth and the
        // high end may fall 3 % short, while overshoot is held to 0.05 samples.
        EXPECT_LT (lo, 0.05 * c.maxDelaySamples) << "at " << rate;
        EXPECT_LE (hi, c.maxDelaySamples + 0.05) << "at " << rate;
        EXPECT_GT (hi, 0.97 * c.maxDelaySamples) << "at " << rate;
    }
}

INSTANTIATE_TEST_SUITE_P (Depths, RotaryDoppler,
                          ::testing::Values (DopplerCase { 0, 0.00097656262 * 44100.0 },
                                             DopplerCase { 100, (0.00097656262 + 0.00488281288) * 44100.0 },
                                             DopplerCase { 50, (0.00097656262 + 0.5 * 0.00488281288) * 44100.0 }));
} // namespace
