/*
 * Creates the three extended reverb models by id through the effect registry and checks them from
 * two sides. One group of tests sets parameters and compares the values read back from the getters
 * with formulas computed here in double precision. The other group runs noise, an impulse or
 * silence through a model and judges the output samples. Models come from extended(), which
 * registers the factories before the first creation, so no test depends on another having run.
 * Where a loop reuses one model, settings from earlier cases stay in force unless the case
 * overwrites them.
 */
#include "effects/time/TimeRegistry.h"
#include "effects/time/reverb/QorReverbBaseEx.h"
#include "effects/model/QorEffectDspRegistry.h"
#include "tests/effects/support/EffectTestKit.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <complex>
#include <memory>
#include <numbers>

namespace
{
using namespace qor;
using namespace qor::test;
using Ex = QorReverbBaseEx;

// Returns null if the created object is not an Ex. Only the id test checks for that, and the other
// tests dereference the result directly.
std::shared_ptr<Ex> extended (std::int32_t id, double sampleRate = 44100.0)
{
    // A function-local static is initialised once, so the registration runs on the first call and
    // is skipped on later ones.
    static const bool registered = [] {
        registerTimeModels();
        return true;
    }();
    (void) registered;
    return std::dynamic_pointer_cast<Ex> (QorEffectDspRegistry::create (id, sampleRate));
}

constexpr std::int32_t roomId = 0x3C0100, chamberId = 0x3C0200, hallId = 0x3C0300;

struct ModelRow
{
    std::int32_t id;
    // Values stand in parameter index order. A row with too few entries would still compile, with
    // the tail filled with zeros.
    std::array<float, Ex::NumParams> defaults;
};

// The three models' defaults as their definitions list them.
const ModelRow modelRows[] = {
    { roomId, { 77, 60, 66, 65, 85, 41, 100, 1, 54, 20, 16, 1, 250, 19, 18, 26, 68, 64, 19, 106, 1, 0 } },
    { chamberId, { 79, 61, 82, 21, 99, 37, 100, 1, 258, 12, -69, 1, 176, 5, -72, 54, 54, 84, 70, 109, 1, 0 } },
    { hallId, { 44, 96, 77, 27, 87, 48, 100, 1, 258, 12, -67, 0, 176, 5, 0, 100, 100, 100, 100, 45, 1, 0 } },
};

class ExtendedModels : public ::testing::TestWithParam<ModelRow>
{
};

TEST_P (ExtendedModels, IdTableAndDefaultsMatchTheirDefinition)
{
    const auto& row = GetParam();
    auto model = extended (row.id);
    // An assertion rather than an expectation, because the lines below dereference the pointer.
    ASSERT_NE (model, nullptr);
    EXPECT_EQ (model->getTypeId(), row.id);
    EXPECT_EQ (model->getNumInputChannels(), 2);
    EXPECT_EQ (model->getNumOutputChannels(), 2);
    EXPECT_EQ (model->getMemoryBlockSize(), (size_t) 542388);
    ASSERT_EQ (model->getParamCount(), (int) Ex::NumParams);
    for (int i = 0; i < Ex::NumParams; ++i)
    {
        // The default is checked twice, once in the table and once as the live value, so a model
        // that lists its defaults but does not apply them at creation fails.
        EXPECT_EQ (model->getParamTable()[i].defaultValue, row.defaults[(size_t) i]) << "parameter " << i;
        EXPECT_EQ (model->getValue (i), row.defaults[(size_t) i]) << "parameter " << i;
    }
}

INSTANTIATE_TEST_SUITE_P (AllThree, ExtendedModels, ::testing::ValuesIn (modelRows));

// In each row the second number is the count of steps, maximum minus minimum plus one: -180 to 180
// gives 361 and 5 to 100 gives 96. The default column holds the values of the roomId row above, so
// a change to either must be made in both.
TEST (ExtendedReverb, SharedTableRowsAsStored)
{
    auto model = extended (roomId);
    EXPECT_TRUE (tableMatches (*model, R"(
        - | 0 | 101 | 1 | 0 | 100 | 77 | 1 0 0
        - | 0 | 1361 | 1 | 0 | 1360 | 60 | 0 0 0
        - | 0 | 101 | 1 | 0 | 100 | 66 | 1 0 0
        - | 0 | 101 | 1 | 0 | 100 | 65 | 1 0 0
        - | 0 | 241 | 1 | 0 | 240 | 85 | 1 0 0
        - | 0 | 101 | 1 | 0 | 100 | 41 | 1 0 0
        - | 0 | 101 | 1 | 0 | 100 | 100 | 1 0 0
        - | 0 | 2 | 1 | 0 | 1 | 1 | 0 0 0
        - | 0 | 330 | 1 | 1 | 330 | 54 | 0 0 0
        - | 0 | 96 | 1 | 5 | 100 | 20 | 0 0 0
        - | 0 | 361 | 1 | -180 | 180 | 16 | 0 0 0
        - | 0 | 2 | 1 | 0 | 1 | 1 | 0 0 0
        - | 0 | 330 | 1 | 1 | 330 | 250 | 0 0 0
        - | 0 | 96 | 1 | 5 | 100 | 19 | 0 0 0
        - | 0 | 361 | 1 | -180 | 180 | 18 | 0 0 0
        - | 0 | 101 | 1 | 0 | 100 | 26 | 0 0 0
        - | 0 | 101 | 1 | 0 | 100 | 68 | 0 0 0
        - | 0 | 96 | 1 | 5 | 100 | 64 | 0 0 0
        - | 0 | 101 | 1 | 0 | 100 | 19 | 0 0 0
        - | 0 | 330 | 1 | 1 | 330 | 106 | 0 0 0
        - | 0 | 230 | 1 | 1 | 230 | 1 | 0 0 0
        - | 0 | 101 | 1 | 0 | 100 | 0 | 0 0 0
    )"));
}

TEST (ExtendedReverb, SizeScalesEveryTankDelayAndTap)
{
    // Lengths at 48 kHz and Size 100, rescaled to the 44100 Hz block rate and the Size.
    const std::array<int, 14> tapBases { 429, 4797, 3219, 3210, 1719, 3085, 302, 569, 5850, 4311, 3405, 195, 1981, 540 };
    struct Case
    {
        float size;
        std::array<int, 4> tank;  // A1, B1, A2, B2; empty where only the formula is checked
    };
    // An empty tank is filled with zeros, which the test on tank[0] below uses to skip the literal
    // comparison. The literals guard the formula itself.
    const Case cases[] = { { 100, { 6614, 6263, 5512, 4674 } }, { 5, { 331, 313, 276, 234 } }, { 64, {} }, { 37, {} } };
    auto model = extended (hallId);
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.size);
        model->setParameter (Ex::Size, c.size);
        // At Size 100 the scale is 0.91875, so A1 is 7199 * 0.91875 = 6614.08, giving 6614. At
        // Size 5 it is 0.0459375, giving 330.7 and so 331. The product is rounded to nearest, and
        // truncation would give 330.
        const double scale = c.size / 100.0 * 44100.0 / 48000.0;
        auto expected = [scale] (double base) { return (int) std::nearbyint (base * scale); };
        const auto tank = model->getTankDelays();
        const std::array<int, 4> formula { expected (7199), expected (6817), expected (5999), expected (5087) };
        EXPECT_EQ (tank, formula);
        if (c.tank[0] != 0)
        {
            EXPECT_EQ (tank, c.tank);
        }
        EXPECT_EQ (model->getApDelayA(), expected (2904));
        EXPECT_EQ (model->getApDelayB(), expected (3999));
        // These two delays keep their fraction, hence a tolerance instead of equality. A has the
        // shorter base, so the sweep check below needs only A: at Size 5 it is about 49.78
        // samples, which leaves about 40 after the sweep.
        EXPECT_NEAR (model->getModDelayA(), 1084.0 * scale - 0.015625, 1e-3);
        EXPECT_NEAR (model->getModDelayB(), 1464.0 * scale - 0.015625, 1e-3);
        for (int k = 0; k < 14; ++k)
            EXPECT_EQ (model->getOutputTapDelay (k), expected (tapBases[(size_t) k])) << "tap " << k + 1;
        // The sweep (at most 9.2 samples) never reaches the current sample.
        EXPECT_GT (model->getModDelayA() - 9.2f, 1.0f);
    }
    // Far outside the range the value is clamped, never converted unbounded.
    model->setParameter (Ex::Size, 1.0e9f);
    // The same length as Size 100, and the negative value below lands on that of Size 5, the two
    // ends of the range.
    EXPECT_EQ (model->getTankDelays()[0], 6614);
    model->setParameter (Ex::Size, -1.0e9f);
    EXPECT_EQ (model->getTankDelays()[0], 331);
}

TEST (ExtendedReverb, ScalesAndSetterFormulas)
{
    struct Freq
    {
        float value, hz;
    };
    // The points sit on and beside the places where the step changes. They fit steps of 20 Hz up
    // to 50, 50 Hz up to 230 and 100 Hz beyond: 229 gives 1000 + 179 * 50 = 9950.
    for (const auto& f : { Freq { 1, 20 }, Freq { 49, 980 }, Freq { 50, 1000 }, Freq { 229, 9950 }, Freq { 230, 10000 },
                           Freq { 329, 19900 }, Freq { 330, 20000 } })
        EXPECT_NEAR (Ex::frequencyFromScale (f.value), f.hz, f.hz * 1e-6) << f.value;
    // The same idea for the oscillator rate, with bends at 100, 160 and 210. From 100 to 160 the
    // rate rises by 3 Hz over 60 steps, or 0.05 Hz each.
    for (const auto& r : { Freq { 1, 0.02f }, Freq { 99, 1.98f }, Freq { 100, 2 }, Freq { 160, 5 }, Freq { 210, 10 },
                           Freq { 230, 20 } })
        EXPECT_NEAR (Ex::rateFromScale (r.value), r.hz, r.hz * 1e-5) << r.value;

    for (const double rate : { 44100.0, 48000.0 })
    {
        SCOPED_TRACE (rate);
        auto model = extended (roomId, rate);
        // Coefficient of a one-pole low-pass with its corner at 50 Hz. It uses the model's own
        // rate, so Bandwidth 0 must give a different target at 48000 than at 44100.
        const double d = 1.0 - std::exp (-2.0 * std::numbers::pi * 50.0 / rate);
        model->setParameter (Ex::Bandwidth, 0);
        EXPECT_NEAR (model->getBandwidthTarget(), d, 1e-8);
        if (rate == 44100.0)
        {
            EXPECT_NEAR (model->getBandwidthTarget(), 0.0070984787, 1e-9);
        }
        model->setParameter (Ex::Bandwidth, 100);
        EXPECT_NEAR (model->getBandwidthTarget(), 0.99, 1e-6);

        // Every other formula runs at the block rate, whatever the model's own rate.
        model->setParameter (Ex::PreDelay, 1360);
        // 1360 ms * 44.1 samples per ms = 59976, also when the model was created at 48000.
        EXPECT_EQ (model->getPreDelaySamples(), 59976);
        model->setParameter (Ex::ModDepth, 100);
        EXPECT_FLOAT_EQ (model->getModDepth(), 18.375f);
        model->setParameter (Ex::ModRate, 230);
        // The oscillator phase takes 2^32 steps per cycle, so 20 Hz needs an increment of about
        // 1947831 per sample. The tolerance of 2 leaves room for single-precision rounding.
        EXPECT_NEAR (model->getLfoIncrement(), 20.0 / 44100.0 * 4294967296.0, 2.0);
    }
}

TEST (ExtendedReverb, MixWeights)
{
    struct Case
    {
        float mix, wet, dry;
    };
    auto model = extended (roomId);
    // The four rows fit p = (mix / 100)^2 and h = min (p, 1 - p) / 2, with wet = p + h and dry = 1
    // - p + h. Mix 50 gives p = 0.25 and h = 0.125, hence 0.375 and 0.875. The weights add up to
    // more than 1 between the ends.
    for (const auto& c : { Case { 0, 0, 1 }, Case { 100, 1, 0 }, Case { (float) (100.0 * std::sqrt (0.5)), 0.75f, 0.75f },
                           Case { 50, 0.375f, 0.875f } })
    {
        model->setParameter (Ex::Mix, c.mix);
        EXPECT_NEAR (model->getWetTarget(), c.wet, 1e-6) << c.mix;
        EXPECT_NEAR (model->getDryTarget(), c.dry, 1e-6) << c.mix;
    }
}

TEST (ExtendedReverb, MixZeroPassesTheInputAndMixFullGivesOnlyTheWetSignal)
{
    const size_t n = 44100;
    // Different seeds make the two channels differ. With equal channels the swap further down
    // would change nothing and prove nothing.
    const auto input = [&] {
        StereoSignal s (n);
        s.left = noise (n, 0.5, 3);
        s.right = noise (n, 0.5, 4);
        return s;
    }();
    for (const int block : { 1, 64, 4096 })
    {
        SCOPED_TRACE (block);
        auto dry = extended (chamberId);
        dry->setParameter (Ex::Mix, 0);
        const auto out = runModel (*dry, input, block);
        // After the dry weight's glide from 0, the input comes through with unity gain.
        for (size_t i = n / 2; i < n; ++i)
        {
            ASSERT_NEAR (out.left[i], input.left[i], 1e-5) << i;
            ASSERT_NEAR (out.right[i], input.right[i], 1e-5) << i;
        }

        // All wet: the tank hears only the sum of both inputs, so swapping them changes
        // nothing unless some of the dry signal is left in the output.
        StereoSignal swapped (n);
        swapped.left = input.right;
        swapped.right = input.left;
        // Each run builds a new model, so no reverb tail or oscillator phase carries over from the
        // run before it.
        auto run = [&] (float mix, const StereoSignal& in) {
            auto wet = extended (chamberId);
            wet->setParameter (Ex::Mix, mix);
            return runModel (*wet, in, block);
        };
        const auto w = run (100, input), ws = run (100, swapped);
        // Exact equality is reasonable because adding two floats gives the same result in either
        // order.
        EXPECT_EQ (w.left, ws.left);
        EXPECT_EQ (w.right, ws.right);
        // Two silent outputs would also be equal, so the wet signal must be shown to exist. The
        // comparison at Mix 99 then shows that the swap does reveal a small dry share.
        EXPECT_GT (rms (w.left, n / 2, n), 1e-3);
        EXPECT_NE (run (99, input).left, run (99, swapped).left);
    }
}

TEST (ExtendedReverb, PreDelayShiftsTheWholeWetResponse)
{
    const size_t n = 20000, shift = 4410;  // 100 ms
    auto run = [&] (float preDelayMs) {
        auto model = extended (hallId);
        model->setParameter (Ex::Mix, 100);
        model->setParameter (Ex::Level, 100);
        model->setParameter (Ex::PreDelay, preDelayMs);
        // Let the level glide settle on silence, then send an impulse.
        auto out = runModel (*model, mono (std::vector<float> (8192, 0.0f)), 512);
        (void) out;
        return runModel (*model, mono (impulse (n, 0.5f)), 256).left;
    };
    const auto a = run (0), b = run (100);
    const size_t first = firstAbove (a, 0.0f);
    // Ensures that the delayed onset still falls inside the buffer, since b is only n samples
    // long.
    ASSERT_LT (first, n - shift);
    EXPECT_EQ (firstAbove (b, 0.0f), first + shift);
    // The bound is written as a sum because n and shift are unsigned. It also keeps b[i + shift]
    // in range.
    for (size_t i = 0; i + shift < n; ++i)
        ASSERT_NEAR (b[i + shift], a[i], 1e-6) << i;
}

/** Gain of y = b0 x + b1 x1 + c y1 at angular frequency w. */
double shelfGain (const Ex& m, double w)
{
    // At w = 0 this is 1, and the gain becomes (b0 + b1) / (1 - a1). At pi it is -1, giving (b0 -
    // b1) / (1 + a1). The test below uses these two ends.
    const std::complex<double> z1 = std::polar (1.0, -w);
    return std::abs (((double) m.getShelfB0() + (double) m.getShelfB1() * z1) / (1.0 - (double) m.getShelfA1() * z1));
}

TEST (ExtendedReverb, DecayShelfSetsTheLoopGainAndNeverExceedsTheLimit)
{
    struct Case
    {
        float decay, lowDecay, lowCross;
    };
    auto model = extended (roomId);
    for (const auto& c : { Case { 100, 240, 106 }, Case { 100, 120, 45 }, Case { 50, 0, 200 }, Case { 20, 240, 30 },
                           Case { 0, 180, 330 } })
    {
        SCOPED_TRACE (testing::Message() << c.decay << " " << c.lowDecay << " " << c.lowCross);
        model->setParameter (Ex::Decay, c.decay);
        model->setParameter (Ex::LowDecay, c.lowDecay);
        model->setParameter (Ex::LowCross, c.lowCross);
        const double a = 0.98 * c.decay / 100.0 + 0.01;
        // LowDecay is in tenths of a decibel around 120. Decay 50 with LowDecay 0 gives a = 0.5
        // and -12 dB, so g is about 0.251. At Decay 100 with LowDecay 240 the +12 dB would be
        // 3.98, but 0.99 / 0.99 caps g at 1.
        const double g = std::min (std::pow (10.0, (c.lowDecay - 120.0) * 0.1 / 20.0), 0.99 / a);
        EXPECT_NEAR (model->getDecayGain(), a, 1e-6);
        // Among the cases only Decay 20 falls between the limits, with 0.206 + 0.15 = 0.356. The
        // higher decays stop at 0.5 and Decay 0 stops at 0.25.
        EXPECT_NEAR (model->getDecayApGain(), std::clamp (a + 0.15, 0.25, 0.5), 1e-6);
        EXPECT_NEAR (shelfGain (*model, 0.0), a * g, 1e-4);
        EXPECT_NEAR (shelfGain (*model, std::numbers::pi), a, 1e-4);
        EXPECT_LE (shelfGain (*model, 0.0), 0.99 + 1e-6);
    }
    model->setParameter (Ex::Decay, 100);
    model->setParameter (Ex::LowDecay, 240);
    // LowCross is still 330 from the last case, so the cap is met exactly at a crossover other
    // than that of the first case.
    EXPECT_NEAR (shelfGain (*model, 0.0), 0.99, 1e-5);
}

/** Gain of one equaliser band at angular frequency w. */
double eqGain (const Ex::EqCoefficients& c, double w)
{
    // As in shelfGain, a1 and a2 are added in the recursion, so they are subtracted in the
    // denominator.
    const std::complex<double> z1 = std::polar (1.0, -w), z2 = z1 * z1;
    return std::abs (((double) c.b0 + (double) c.b1 * z1 + (double) c.b2 * z2)
                     / (1.0 - (double) c.a1 * z1 - (double) c.a2 * z2));
}

TEST (ExtendedReverb, EqualiserBandsPeakAtTheirGainAndPassWhenOff)
{
    struct Case
    {
        int band;
        float freq, q, gain;  // in parameter units
    };
    auto model = extended (chamberId);
    for (const auto& c : { Case { 0, 54, 20, 120 }, Case { 0, 258, 12, -69 }, Case { 1, 176, 5, -180 },
                           Case { 1, 20, 100, 180 }, Case { 0, 330, 50, 60 } })
    {
        SCOPED_TRACE (testing::Message() << c.band << " " << c.freq << " " << c.q << " " << c.gain);
        // The offsets 1 to 3 below rely on On, Freq, Q and Gain being consecutive indices in this
        // order for both bands.
        const int first = c.band == 0 ? Ex::Eq1On : Ex::Eq2On;
        model->setParameter (first, 1);
        model->setParameter (first + 1, c.freq);
        model->setParameter (first + 2, c.q);
        model->setParameter (first + 3, c.gain);
        const double w = 2.0 * std::numbers::pi * Ex::frequencyFromScale (c.freq) / 44100.0;
        const auto coeffs = model->getEqCoefficients (c.band);
        // Gain is in tenths of a decibel, so -69 must read -6.9 dB at the centre frequency. The
        // check at 0 below shows that the band leaves the lowest frequencies alone.
        EXPECT_NEAR (20.0 * std::log10 (eqGain (coeffs, w)), c.gain * 0.1, 0.01);
        EXPECT_NEAR (eqGain (coeffs, 0.0), 1.0, 1e-4);

        model->setParameter (first, 0);
        const auto off = model->getEqCoefficients (c.band);
        // With b0 at 1 and the other four at 0 the band returns its input unchanged.
        EXPECT_EQ (off.b0, 1.0f);
        EXPECT_EQ (off.b1, 0.0f);
        EXPECT_EQ (off.b2, 0.0f);
        EXPECT_EQ (off.a1, 0.0f);
        EXPECT_EQ (off.a2, 0.0f);
        // Changing an off band's settings keeps it off.
        model->setParameter (first + 3, c.gain == 0 ? 100.0f : -c.gain);
        EXPECT_EQ (model->getEqCoefficients (c.band).b0, 1.0f);
    }
}

TEST (ExtendedReverb, ShelfAndEqualiserDesignsDoNotDependOnTheOrderOfEdits)
{
    // Each design reads every value it depends on, so the last edit of any order leaves the same
    // coefficients as a model built with those values.
    struct Edit
    {
        int index;
        float value;
    };
    std::array<Edit, 7> edits { { { Ex::Decay, 93 }, { Ex::LowDecay, 30 }, { Ex::LowCross, 150 }, { Ex::Eq1On, 1 },
                                  { Ex::Eq1Freq, 77 }, { Ex::Eq1Q, 40 }, { Ex::Eq1Gain, -120 } } };
    auto reference = extended (roomId);
    for (const auto& e : edits)
        reference->setParameter (e.index, e.value);

    // next_permutation visits all orders only when it starts from the sorted one, and it must use
    // the same comparison. The seven indices are distinct, which gives 7! = 5040 orders.
    std::sort (edits.begin(), edits.end(), [] (const Edit& a, const Edit& b) { return a.index < b.index; });
    int orders = 0;
    do
    {
        // Tests orders 1, 98, 195 and so on, 52 in all. In a do-while loop, continue jumps to the
        // condition, so the next permutation is still produced.
        if (++orders % 97 != 1)  // a spread of the 5040 orders
            continue;
        auto model = extended (roomId);
        for (const auto& e : edits)
            model->setParameter (e.index, e.value);
        // Compared bit for bit, which holds only if the last edit recomputes the design from
        // stored parameter values and not from earlier coefficients.
        ASSERT_EQ (model->getShelfB0(), reference->getShelfB0());
        ASSERT_EQ (model->getShelfB1(), reference->getShelfB1());
        ASSERT_EQ (model->getShelfA1(), reference->getShelfA1());
        const auto a = model->getEqCoefficients (0), b = reference->getEqCoefficients (0);
        ASSERT_EQ (a.b0, b.b0);
        ASSERT_EQ (a.b1, b.b1);
        ASSERT_EQ (a.b2, b.b2);
        ASSERT_EQ (a.a1, b.a1);
        ASSERT_EQ (a.a2, b.a2);
    } while (std::next_permutation (edits.begin(), edits.end(), [] (const Edit& a, const Edit& b) { return a.index < b.index; }));
    // Confirms that the loop went through the whole set and did not stop early.
    EXPECT_EQ (orders, 5040);
}

TEST (ExtendedReverb, ModDepthZeroHoldsTheAllPassDelaysAndFullDepthSwingsThemAtMostNineSamples)
{
    // With no sweep, two instances whose oscillators run at very different rates give the
    // same output; with full depth they differ.
    const auto input = mono (noise (30000, 0.5, 8));
    auto outputWith = [&] (float depth, float rate) {
        auto model = extended (hallId);
        model->setParameter (Ex::ModDepth, depth);
        model->setParameter (Ex::ModRate, rate);
        model->setParameter (Ex::Mix, 100);
        return runModel (*model, input, 333).left;
    };
    // Rates 1 and 230 are 0.02 Hz and 20 Hz. Any leak of the oscillator into the delays would
    // break the exact equality.
    const auto still1 = outputWith (0, 1), still2 = outputWith (0, 230);
    for (size_t i = 0; i < still1.size(); ++i)
        ASSERT_EQ (still1[i], still2[i]) << i;
    const auto moving = outputWith (100, 230);
    float diff = 0;
    for (size_t i = 0; i < moving.size(); ++i)
        diff = std::max (diff, std::abs (moving[i] - still1[i]));
    // Without this check the equality above would also pass if the oscillator never reached the
    // delays at all.
    EXPECT_GT (diff, 1e-4f);

    auto model = extended (hallId);
    model->setParameter (Ex::ModDepth, 0);
    EXPECT_EQ (model->getModDepth(), 0.0f);
    model->setParameter (Ex::ModDepth, 100);
    // The parabola spans +-0.25, times twice the depth: at most 9.1875 samples either way.
    EXPECT_LE (0.25f * 2.0f * model->getModDepth(), 9.2f);
}

TEST (ExtendedReverb, FullScaleWithTheLongestDecayStaysLimitedAndSilenceStaysSilent)
{
    const size_t n = 3 * 44100;
    StereoSignal loud (n);
    loud.left = noise (n, 1.0, 21);
    loud.right = noise (n, 1.0, 22);
    for (const auto id : { roomId, chamberId, hallId })
    {
        SCOPED_TRACE (id);
        auto model = extended (id);
        model->prepare (4096, 44100.0);
        // The first entry spells out std::pair so that the list type can be deduced, and the
        // others convert to it. Decay and LowDecay together put the low-frequency loop gain at its
        // cap of 0.99, and both equaliser bands boost by 18 dB.
        for (const auto& [index, value] : { std::pair { Ex::Decay, 100.0f }, { Ex::LowDecay, 240.0f },
                                           { Ex::Damping, 0.0f }, { Ex::Mix, 50.0f }, { Ex::Bandwidth, 100.0f },
                                           { Ex::Eq1Gain, 180.0f }, { Ex::Eq2Gain, 180.0f }, { Ex::Size, 100.0f } })
            model->setParameter (index, value);
        const auto out = runModel (*model, loud, 4096);
        EXPECT_TRUE (allFinite (out.left) && allFinite (out.right));
        // At Mix 50 the weights are 0.375 and 0.875, a sum of 1.25, so full-scale input could pass
        // 1 if the output were not limited.
        EXPECT_LE (maxAbs (out.left), 1.0f);
        EXPECT_LE (maxAbs (out.right), 1.0f);

        // A new model, because the loud one still holds a long tail. The zeros are exact, so even
        // a tiny constant offset in the path would fail.
        auto quiet = extended (id);
        const auto silent = runModel (*quiet, StereoSignal (44100), 235);
        EXPECT_EQ (maxAbs (silent.left), 0.0f);
        EXPECT_EQ (maxAbs (silent.right), 0.0f);
    }
}
} // namespace
