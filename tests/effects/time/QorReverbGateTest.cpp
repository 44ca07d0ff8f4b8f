/*
 * Checks the gated reverb from two sides: the numbers it derives from its parameters (tap delays,
 * tap gains, level and pole targets), and the sound it makes from noise, silence and an impulse.
 * The tests take their models from gate(), which goes through the effect registry, so no state
 * carries over from one test to the next. The audio tests set the parameters first, run a whole
 * buffer through runModel and judge the output. Expected sample counts are worked out at 44100 Hz.
 */
#include "effects/time/TimeRegistry.h"
#include "effects/time/reverb/QorReverbGate.h"
#include "effects/model/QorEffectDspRegistry.h"
#include "tests/effects/support/EffectTestKit.h"

#include <gtest/gtest.h>

#include <memory>
#include <numbers>

namespace
{
using namespace qor;
using namespace qor::test;
using Gate = QorReverbGate;

// The static lambda registers the time models once, on the first call, and has to run before
// create looks the id up. The cast gives null when the id yields no model or one of another class;
// only the first test asserts on that, the others dereference the result at once.
std::shared_ptr<Gate> gate (double sampleRate = 44100.0)
{
    static const bool registered = [] {
        registerTimeModels();
        return true;
    }();
    (void) registered;
    return std::dynamic_pointer_cast<Gate> (QorEffectDspRegistry::create (0x3B0000, sampleRate));
}

TEST (GatedReverb, IdTableAndBlock)
{
    auto model = gate();
    ASSERT_NE (model, nullptr);
    EXPECT_EQ (model->getTypeId(), 0x3B0000);
    EXPECT_EQ (model->getNumInputChannels(), 2);
    EXPECT_EQ (model->getNumOutputChannels(), 2);
    EXPECT_EQ (model->getMemoryBlockSize(), (size_t) 427300);
    EXPECT_TRUE (tableMatches (*model, R"(
        - | 0 | 500 | 1 | 0 | 499 | 65 | 0 0 0
        - | 0 | 101 | 1 | 0 | 100 | 31 | 1 0 0
        - | 0 | 101 | 1 | 0 | 100 | 26 | 1 0 0
        - | 4 | 101 | 1 | 0 | 100 | 0 | 0 0 0
        - | 1 | 2 | 1 | 0 | 1 | 0 | 0 0 0
        - | 0 | 101 | 1 | 0 | 100 | 28 | 0 0 0
        - | 0 | 101 | 1 | 0 | 100 | 100 | 1 0 0
    )"));
}

TEST (GatedReverb, TapsSpreadOverTheGateTime)
{
    struct Case
    {
        float time;
        std::array<int, 8> taps;  // zeros where only the formula is checked
    };
    const Case cases[] = {
        { 65, { 918, 1455, 1836, 2132, 2373, 2578, 2755, 2911 } },
        { 0, { 14, 22, 28, 32, 36, 39, 42, 44 } },
        { 499, {} },
        { 200, {} },
        { 1.0e9f, {} },  // clamped to 499
    };
    auto model = gate();
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.time);
        model->setParameter (Gate::Time, c.time);
        // The gate lasts Time + 1 ms: Time 65 gives 66 ms or 2910.6 samples, and Time 0 still
        // leaves 44.1. The min repeats the clamp expected of the model, so 1.0e9 must land on the
        // same 22050 samples as 499.
        const double samples = 44100.0 * (std::min (c.time, 499.0f) + 1.0) / 1000.0;
        for (int k = 0; k < 8; ++k)
        {
            // log9 (k + 2) of the gate time.
            const int expected = (int) std::nearbyint (samples * std::log (k + 2.0) / std::log (9.0));
            // The last tap must match exactly, since log9 (9) is 1 and it sits at the full gate
            // time; the others may be one sample off from rounding. Tap 1 at Time 65 is 2910.6 *
            // 0.3155 = 918.2, so 918.
            EXPECT_NEAR (model->getTapDelay (k), expected, k == 7 ? 0 : 1) << "tap " << k + 1;
            if (c.taps[0] != 0)
            {
                EXPECT_EQ (model->getTapDelay (k), c.taps[(size_t) k]) << "tap " << k + 1;
            }
        }
        if (c.time >= 499.0f)
        {
            EXPECT_EQ (model->getTapDelay (7), 22050);
        }
    }
}

TEST (GatedReverb, TapGainPatterns)
{
    auto model = gate();
    model->setParameter (Gate::Reverse, 0);
    for (int k = 0; k < 8; ++k)
        EXPECT_NEAR (20.0 * std::log10 (model->getTapGain (k)), -18.0, 1e-4) << k;
    // Reversed, the gains climb 4 dB per tap from -38 to -10 dB, so the sixth tap (k = 5) keeps
    // the -18 dB it has in the even pattern.
    model->setParameter (Gate::Reverse, 1);
    for (int k = 0; k < 8; ++k)
        EXPECT_NEAR (20.0 * std::log10 (model->getTapGain (k)), -38.0 + 4.0 * k, 1e-4) << k;
}

TEST (GatedReverb, MixToneLoDampAndPreDelayTargets)
{
    auto model = gate();
    struct Mix
    {
        float mix, wet, dry;
    };
    // This is no linear crossfade: halfway, both levels are 0.75. The three points fit 1 - (1 -
    // m)^2 for wet and 1 - m^2 for dry, with m = Mix / 100.
    for (const auto& c : { Mix { 0, 0, 1 }, Mix { 100, 1, 0 }, Mix { 50, 0.75f, 0.75f } })
    {
        model->setParameter (Gate::Mix, c.mix);
        EXPECT_FLOAT_EQ (model->getWetTarget(), c.wet) << c.mix;
        EXPECT_FLOAT_EQ (model->getDryTarget(), c.dry) << c.mix;
    }
    model->setParameter (Gate::Tone, 0);
    EXPECT_NEAR (model->getToneTarget(), 0.93124032, 1e-7);
    model->setParameter (Gate::Tone, 100);
    EXPECT_EQ (model->getToneTarget(), 0.0f);
    // The high-pass pole: a 1 Hz corner at 0, a 1000 Hz corner at 100.
    model->setParameter (Gate::LoDamp, 0);
    EXPECT_NEAR (model->getLoDampTarget(), std::exp (-2.0 * std::numbers::pi / 44100.0), 1e-7);
    model->setParameter (Gate::LoDamp, 100);
    EXPECT_NEAR (model->getLoDampTarget(), std::exp (-2.0 * std::numbers::pi * 1000.0 / 44100.0), 1e-7);
    model->setParameter (Gate::PreDelay, 100);
    EXPECT_EQ (model->getPreDelaySamples(), 4410);
    model->setParameter (Gate::PreDelay, 1.0e9f);
    EXPECT_EQ (model->getPreDelaySamples(), 4410);
}

TEST (GatedReverb, MixZeroPassesTheInputUnchangedAndZeroStaysZero)
{
    const size_t n = 20000;
    StereoSignal input (n);
    input.left = noise (n, 1.0, 5);
    input.right = noise (n, 0.7, 6);
    for (const int block : { 1, 96, 4096 })
    {
        SCOPED_TRACE (block);
        auto model = gate();
        model->setParameter (Gate::Mix, 0);
        const auto out = runModel (*model, input, block);
        for (size_t i = 0; i < n; ++i)
        {
            ASSERT_EQ (out.left[i], input.left[i]) << i;
            ASSERT_EQ (out.right[i], input.right[i]) << i;
        }

        auto quiet = gate();
        quiet->setParameter (Gate::Time, 0);
        quiet->setParameter (Gate::Reverse, 1);
        const auto silent = runModel (*quiet, StereoSignal (n), block);
        EXPECT_EQ (maxAbs (silent.left), 0.0f);
        EXPECT_EQ (maxAbs (silent.right), 0.0f);
    }
}

/** Energy of x in [from, to). */
double energy (const std::vector<float>& x, size_t from, size_t to)
{
    double e = 0;
    for (size_t i = from; i < std::min (to, x.size()); ++i)
        e += (double) x[i] * x[i];
    return e;
}

TEST (GatedReverb, AnImpulseEndsAtTheGateTimeAndSwellsWhenReversed)
{
    // All wet, no tone filter, a 201 ms gate: an impulse returns as eight diffused echoes inside
    // the gate and then dies away; reversed, the late echoes are the loud ones.
    const size_t gateSamples = 8864;
    const size_t n = 40000, start = 4096;
    auto response = [&] (bool reversed) {
        auto model = gate();
        model->setParameter (Gate::Mix, 100);
        model->setParameter (Gate::Tone, 100);
        model->setParameter (Gate::LoDamp, 0);
        model->setParameter (Gate::Time, 200);
        model->setParameter (Gate::Reverse, reversed ? 1.0f : 0.0f);
        // The level glides in over the first samples; the impulse comes after it has settled.
        return runModel (*model, mono (impulse (n, 0.5f, start)), 256).left;
    };
    // 2472 samples in all. The all-passes smear each echo and ring on, so the first window below
    // reaches one such span past the gate and the second opens four spans past it; the stretch
    // between them is not judged.
    const size_t diffusion = 497 + 1230 + 745;  // the all-passes before and after the taps
    const auto gated = response (false), reversed = response (true);
    for (const auto* out : { &gated, &reversed })
    {
        const double inside = energy (*out, start, start + gateSamples + diffusion);
        const double after = energy (*out, start + gateSamples + 4 * diffusion, n);
        EXPECT_GT (inside, 1e-4);
        EXPECT_LT (after, inside * 1e-3);
    }

    // Until the second tap's echo arrives, only the first tap sounds: reversed, it is 20 dB
    // quieter (-38 against -18 dB).
    const size_t firstTap = 2797, secondTap = 4432;
    // A 201 ms gate is 8864.1 samples, which puts tap 1 at 0.3155 of it, 2796, and tap 2 at log9
    // (3) = 0.5 of it, 4432. The window opens one sample after the first and closes before the
    // second, so each sum holds the echo of a single tap.
    const double onlyFirstGated = energy (gated, start + firstTap, start + secondTap);
    const double onlyFirstReversed = energy (reversed, start + firstTap, start + secondTap);
    ASSERT_GT (onlyFirstGated, 0.0);
    EXPECT_NEAR (10.0 * std::log10 (onlyFirstReversed / onlyFirstGated), -20.0, 0.05);

    // Reversed, the echo at the gate time is far louder than the first one.
    const double early = energy (reversed, start + firstTap, start + firstTap + diffusion);
    const double late = energy (reversed, start + gateSamples, start + gateSamples + diffusion);
    // The last tap is 28 dB above the first (-10 against -38), about 630 times the energy. The
    // factor asked for is only 100 because the early window, 2472 samples long, also takes in the
    // second tap at 4432.
    EXPECT_GT (late, early * 100.0);
}

TEST (GatedReverb, FullScaleStaysLimited)
{
    const size_t n = 44100;
    StereoSignal loud (n);
    loud.left = noise (n, 1.0, 31);
    loud.right = noise (n, 1.0, 32);
    for (const double rate : { 44100.0, 48000.0 })
    {
        SCOPED_TRACE (rate);
        auto model = gate (rate);
        model->setParameter (Gate::Mix, 50);
        model->setParameter (Gate::Reverse, 1);
        const auto out = runModel (*model, loud, 1000);
        // Finiteness is tested on its own, as a NaN can slip through a peak search built on
        // comparisons.
        EXPECT_TRUE (allFinite (out.left) && allFinite (out.right));
        EXPECT_LE (maxAbs (out.left), 1.0f);
        EXPECT_LE (maxAbs (out.right), 1.0f);
    }
}
} // namespace
