/*
 * Checks four delay effects at 44.1 kHz, both by the values their setters derive and by the sound
 * they produce. Each test builds its own model and sets parameters first. It then either reads the
 * resulting targets back at once or runs a stereo signal through the model and measures the
 * output. Echo times are measured with an impulse that is sent only after seconds of silence,
 * because the delay glides to its set length and an earlier impulse would be read at a moving
 * distance. Timing is checked to the sample, and the expected figures are worked out from
 * milliseconds, ring length and LFO phase.
 */
#include "effects/model/QorEffectDspRegistry.h"
#include "effects/time/TimeRegistry.h"
#include "effects/time/delay/QorAnalogDelay.h"
#include "effects/time/delay/QorEchoPlus.h"
#include "effects/time/delay/QorModDelay.h"
#include "effects/time/delay/QorSweepDelay.h"
#include "effects/model/kit/ModelKit.h"
#include "tests/effects/support/EffectTestKit.h"
#include "tests/effects/time/TimeModelFactory.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

namespace
{
using namespace qor;
using namespace qor::test;

using qor::test::make;

/** Four seconds of silence (the delay glides into place), then an impulse on the left input;
    returns the wet output after the impulse and the impulse's index. */
std::vector<float> echoOfImpulse (QorEffectDsp& model, float keyLevel = 0.0f)
{
    // The tail has to outlast the longest echo measured through this helper: 2000 ms is 88200
    // samples, plus 2, which fits in 100000.
    const size_t settle = 4 * 44100, tail = 100000;
    StereoSignal s (settle + tail);
    s.left[settle] = 0.5f;
    // The key level is held from the first sample, so a delay that follows the dry signal has also
    // settled before the impulse arrives.
    std::fill (s.dry.begin(), s.dry.end(), keyLevel);
    const auto out = runModel (model, s, 256);
    std::vector<float> wet (tail);
    // The impulse goes in on the left and is read on the right, where the direct signal is silent.
    // This works only because the echo of a left input also reaches the right output.
    for (size_t i = 0; i < tail; ++i)
        wet[i] = out.right[settle + i] - s.right[settle + i];
    return wet;
}

class AnalogDelayTime : public ::testing::TestWithParam<float>
{
};

TEST_P (AnalogDelayTime, EchoLeavesTwoSamplesAfterTheSetTime)
{
    auto model = make<QorAnalogDelay>();
    model->setParameter (QorAnalogDelay::Time, GetParam());
    model->setParameter (QorAnalogDelay::Feedback, 0.0f);
    model->setParameter (QorAnalogDelay::Tone, 100.0f);  // an open tone filter keeps the pulse sharp
    model->setParameter (QorAnalogDelay::Mix, 100.0f);
    // The model adds 1 ms to the Time value, so 0 still gives a delay: 1 ms is 44.1 samples,
    // rounded to 44. A Time of 377 gives 378 ms, 16669.8 samples, rounded to 16670.
    const auto d = (size_t) std::lround (44100.0 * (GetParam() + 1.0) * 0.001);
    EXPECT_EQ (model->getDelaySamples(), (int) d);
    const auto wet = echoOfImpulse (*model);
    EXPECT_EQ (peakIndex (wet), d + 2);
    // A peak in the right place could still have something quieter ahead of it, so everything
    // before sample d must be silent too. Samples d and d + 1 lie outside this check.
    EXPECT_LT (maxAbs (std::vector<float> (wet.begin(), wet.begin() + (long) d)), 1.0e-6f);
}

INSTANTIATE_TEST_SUITE_P (Times, AnalogDelayTime, ::testing::Values (0.0f, 10.0f, 377.0f, 1200.0f, 1999.0f));

// In each row the third field is the number of steps, one more than the maximum in the sixth
// because the minimum is 0. The seventh is the default, which tests that leave a parameter unset
// depend on, such as the Time of 454 in TheTriangleSwingsTheEchoTime.
TEST (QorEchoBase, ParameterTablesAsDefined)
{
    EXPECT_TRUE (tableMatches (*make<QorAnalogDelay>(), R"(
        Time     | 4 | 2000 | 1 | 0 | 1999 | 377 | 1 1 1
        Feedback | 0 | 101  | 1 | 0 | 100  | 34  | 1 0 0
        Tone     | 0 | 101  | 1 | 0 | 100  | 65  | 1 0 0
        Mix      | 0 | 101  | 1 | 0 | 100  | 65  | 1 0 0
        Spare    | 1 | 12   | 1 | 0 | 11   | 6   | 0 0 0
        Level    | 0 | 101  | 1 | 0 | 100  | 100 | 1 0 0)"));
    EXPECT_TRUE (tableMatches (*make<QorEchoPlus>(), R"(
        Time     | 4 | 1975 | 1 | 0 | 1974 | 289 | 1 1 1
        Feedback | 0 | 101  | 1 | 0 | 100  | 38  | 1 0 0
        Tone     | 0 | 101  | 1 | 0 | 100  | 65  | 1 0 0
        Low Cut  | 0 | 101  | 1 | 0 | 100  | 19  | 1 0 0
        Mix      | 0 | 101  | 1 | 0 | 100  | 65  | 1 0 0
        Spare    | 1 | 12   | 1 | 0 | 11   | 6   | 0 0 0
        Level    | 0 | 101  | 1 | 0 | 100  | 100 | 1 0 0)"));
    EXPECT_TRUE (tableMatches (*make<QorModDelay>(), R"(
        Time     | 4 | 1998 | 1 | 0 | 1997 | 454 | 1 1 1
        Feedback | 0 | 101  | 1 | 0 | 100  | 39  | 1 0 0
        Tone     | 0 | 101  | 1 | 0 | 100  | 70  | 1 0 0
        Speed    | 8 | 101  | 1 | 0 | 100  | 16  | 1 0 0
        Mix      | 0 | 101  | 1 | 0 | 100  | 70  | 1 0 0
        Spare    | 1 | 12   | 1 | 0 | 11   | 6   | 0 0 0
        Level    | 0 | 101  | 1 | 0 | 100  | 100 | 1 0 0)"));
    EXPECT_TRUE (tableMatches (*make<QorSweepDelay>(), R"(
        Time        | 4 | 1975 | 1 | 0 | 1974 | 431 | 1 1 1
        Feedback    | 0 | 101  | 1 | 0 | 100  | 39  | 1 0 0
        Tone        | 0 | 101  | 1 | 0 | 100  | 70  | 1 0 0
        Sensitivity | 0 | 101  | 1 | 0 | 100  | 53  | 1 0 0
        Mix         | 0 | 101  | 1 | 0 | 100  | 70  | 1 0 0
        Spare       | 1 | 12   | 1 | 0 | 11   | 6   | 0 0 0
        Level       | 0 | 101  | 1 | 0 | 100  | 100 | 1 0 0)"));
}

TEST (QorEchoBase, WetZeroIsTheIdentity)
{
    auto model = make<QorAnalogDelay>();
    model->setParameter (QorAnalogDelay::Mix, 0.0f);
    StereoSignal s (20000);
    s.left = noise (s.size(), 1.0, 1);
    s.right = sine (300.0, 0.9, s.size());
    const auto out = runModel (*model, s, 128);
    for (size_t i = 0; i < s.size(); ++i)
    {
        // The expected value is the flushed input, since the model zeroes tiny samples even when
        // no wet signal is added. The comparison is exact, so any wet remainder or dry gain other
        // than 1 fails.
        ASSERT_EQ (out.left[i], kit::flushInput (s.left[i])) << i;
        ASSERT_EQ (out.right[i], kit::flushInput (s.right[i])) << i;  // the sine's zeros are tiny
    }
}

TEST (QorEchoBase, WetSignalStaysWithinHalfScale)
{
    auto model = make<QorEchoPlus>();
    model->setParameter (QorEchoPlus::Time, 50.0f);
    model->setParameter (QorEchoPlus::Feedback, 100.0f);
    model->setParameter (QorEchoPlus::Mix, 100.0f);
    StereoSignal s (30000);
    std::fill (s.left.begin(), s.left.begin() + 10000, 1.0f);
    std::fill (s.right.begin(), s.right.begin() + 10000, 1.0f);
    const auto out = runModel (*model, s, 64);
    // The input stops at sample 10000, so from here on the output is echo alone. The lower bound
    // below keeps the test from passing on silence.
    const std::vector<float> after (out.left.begin() + 10000, out.left.end());
    EXPECT_GT (maxAbs (after), 0.1f);
    EXPECT_LE (maxAbs (after), 0.5f);
}

// Neither 512 nor 13 divides 20000, so both runs also end on a short block. Exact equality means
// that glides, LFO and ring position must not depend on where blocks begin.
TEST (QorEchoBase, SplitBlocksGiveTheSameOutput)
{
    auto a = make<QorModDelay>();
    auto b = make<QorModDelay>();
    StereoSignal s (20000);
    s.left = noise (s.size(), 0.8, 3);
    s.right = noise (s.size(), 0.8, 4);
    s.dry = s.left;
    const auto x = runModel (*a, s, 512);
    const auto y = runModel (*b, s, 13);
    EXPECT_EQ (x.left, y.left);
    EXPECT_EQ (x.right, y.right);
}

TEST (QorModDelay, TimeBeyondTheTableIsTakenUpToTheRing)
{
    auto model = make<QorModDelay>();
    model->setParameter (QorModDelay::Time, 2013.0f);
    // The stored entry already includes the model's 3 ms offset: 2013 becomes 2016, and 2016 ms is
    // 88905.6 samples, rounded to 88906.
    EXPECT_FLOAT_EQ (model->getParamState (QorModDelay::Time), 2016.0f);
    EXPECT_EQ (model->getDelaySamples(), 88906);
    // 131072 ring samples, less the older tap and half the 267-sample swing.
    EXPECT_EQ (model->getMaxDelaySamples(), 131072 - 2 - 134);
    model->setParameter (QorModDelay::Time, 1.0e30f);  // guarded, not undefined
    EXPECT_EQ (model->getDelaySamples(), model->getMaxDelaySamples());
    // The lower limit applies after the offset, so the delay can reach 0 and the 3 ms is no floor.
    model->setParameter (QorModDelay::Time, -1.0e30f);
    EXPECT_EQ (model->getDelaySamples(), 0);
}

TEST (QorAnalogDelay, TimeLongerThanTheRingEchoesAtTheRingsLengthNotEarly)
{
    // 4 s is 176444 samples: wrapped round the 131072-sample ring it would echo after 45372.
    auto model = make<QorAnalogDelay>();
    model->setParameter (QorAnalogDelay::Time, 3999.0f);
    model->setParameter (QorAnalogDelay::Feedback, 0.0f);
    model->setParameter (QorAnalogDelay::Tone, 100.0f);
    model->setParameter (QorAnalogDelay::Mix, 100.0f);
    // The limit is the ring's 131072 samples less 2. The echo leaves two samples after the set
    // delay, which puts the peak expected below at exactly 131072.
    EXPECT_EQ (model->getDelaySamples(), 131070);

    // The tail must be longer than the ring, or the late echo would fall outside the recording.
    const size_t settle = 8 * 44100, tail = 140000;
    StereoSignal s (settle + tail);
    s.left[settle] = 0.5f;
    const auto out = runModel (*model, s, 4096);
    std::vector<float> wet (tail);
    for (size_t i = 0; i < tail; ++i)
        wet[i] = out.right[settle + i] - s.right[settle + i];
    EXPECT_EQ (peakIndex (wet), (size_t) 131072);
    EXPECT_LT (maxAbs (std::vector<float> (wet.begin(), wet.begin() + 131000)), 1.0e-6f);
}

TEST (QorModDelay, MixScaleAndSpeedTable)
{
    auto model = make<QorModDelay>();
    model->setParameter (QorModDelay::Mix, 99.0f);
    EXPECT_FLOAT_EQ (model->getWetTarget(), 1.0f);
    model->setParameter (QorModDelay::Mix, 100.0f);
    EXPECT_FLOAT_EQ (model->getWetTarget(), 1.0f);
    model->setParameter (QorModDelay::Mix, 70.0f);
    // Mix is divided by 99, limited to 1 and squared: 70 / 99 = 0.70707, which gives about 0.5.
    EXPECT_NEAR (model->getWetTarget(), 0.70707f * 0.70707f, 1.0e-5f);

    model->setParameter (QorModDelay::Speed, 0.0f);
    // The increment is the phase step per sample, with 2^32 as a full turn: 0.1 Hz x 2^32 / 44100
    // = 9739.2. Speed 100 is 10 Hz by the same formula.
    EXPECT_EQ (model->getLfoIncrement(), 9739);
    model->setParameter (QorModDelay::Speed, 100.0f);
    EXPECT_EQ (model->getLfoIncrement(), (int) std::lround (10.0 * 4294967296.0 / 44100.0));
    EXPECT_NEAR (model->getDelayGlideCoefficient(), std::exp (-10.681415321810919 / 44100.0), 1.0e-7);
}

TEST (QorModDelay, MixNinetyNineAndHundredSoundTheSame)
{
    auto a = make<QorModDelay>();
    auto b = make<QorModDelay>();
    a->setParameter (QorModDelay::Mix, 99.0f);
    b->setParameter (QorModDelay::Mix, 100.0f);
    StereoSignal s (10000);
    s.left = s.right = noise (s.size(), 0.5, 5);
    EXPECT_EQ (runModel (*a, s, 100).left, runModel (*b, s, 100).left);
}

TEST (QorEchoBase, SettersAndFixedWords)
{
    auto analog = make<QorAnalogDelay>();
    EXPECT_EQ (analog->getLfoIncrement(), 4480);
    // The exponent is 2 pi x 10, so this is the pole of a 10 Hz high-pass; Analog Delay has no Low
    // Cut parameter to move it.
    EXPECT_NEAR (analog->getHighPassPole(), std::exp (-62.83185307179586 / 44100.0), 1.0e-7);
    // A 1 Hz one-pole glide has a time constant of about 159 ms, so the four seconds of silence in
    // echoOfImpulse span some 25 of them.
    EXPECT_NEAR (analog->getDelayGlideCoefficient(), std::exp (-2.0 * 3.141592653589793 / 44100.0), 1.0e-7);
    analog->setParameter (QorAnalogDelay::Tone, 0.0f);
    EXPECT_FLOAT_EQ (analog->getToneTarget(), 0.070312507f);
    analog->setParameter (QorAnalogDelay::Tone, 100.0f);
    EXPECT_FLOAT_EQ (analog->getToneTarget(), 1.0f);
    analog->setParameter (QorAnalogDelay::Level, 50.0f);
    // Level is cubed, 0.5^3 = 0.125, while Feedback below is squared, 0.3^2 = 0.09.
    EXPECT_FLOAT_EQ (analog->getLevelTarget(), 0.125f);
    analog->setParameter (QorAnalogDelay::Feedback, 30.0f);
    EXPECT_FLOAT_EQ (analog->getFeedbackTarget(), 0.09f);

    auto plus = make<QorEchoPlus>();
    plus->setParameter (QorEchoPlus::LowCut, 0.0f);
    // Low Cut runs from 1 Hz at 0 to 1000 Hz at 100, which moves the pole from about 0.99986 down
    // to 0.867.
    EXPECT_NEAR (plus->getHighPassPole(), std::exp (-2.0 * 3.141592653589793 / 44100.0), 1.0e-7);
    plus->setParameter (QorEchoPlus::LowCut, 100.0f);
    EXPECT_NEAR (plus->getHighPassPole(), std::exp (-2.0 * 3.141592653589793 * 1000.0 / 44100.0), 1.0e-7);

    auto sweep = make<QorSweepDelay>();
    // The LFO stands still here; this model's delay is moved by the level of the dry input
    // instead.
    EXPECT_EQ (sweep->getLfoIncrement(), 0);
    sweep->setParameter (QorSweepDelay::Sensitivity, 50.0f);
    EXPECT_FLOAT_EQ (sweep->getSensitivityTarget(), 0.5f);  // not squared
}

TEST (QorSweepDelay, LoudDryInputShortensTheEcho)
{
    for (const float key : { 0.0f, 1.0f })
    {
        auto model = make<QorSweepDelay>();
        model->setParameter (QorSweepDelay::Time, 74.0f);  // 100 ms
        model->setParameter (QorSweepDelay::Feedback, 0.0f);
        model->setParameter (QorSweepDelay::Tone, 100.0f);
        model->setParameter (QorSweepDelay::Sensitivity, 100.0f);
        const size_t d = 4410;
        const auto wet = echoOfImpulse (*model, key);
        // Time 74 plus a 26 ms offset is 4410 samples. A full-scale key at full Sensitivity takes
        // off 1113, so the echo peaks at 3299 instead of 4412. Mix stays at its default, which
        // scales the echo without moving its peak.
        EXPECT_EQ (peakIndex (wet), key > 0.0f ? d - 1113 + 2 : d + 2) << key;
    }
}

// 1e-10 is still an ordinary float, far above the denormal range, so the processor's own denormal
// handling would not zero it. Mix 0 leaves just the dry path to be judged.
TEST (QorEchoBase, TinyInputsAreFlushed)
{
    auto model = make<QorAnalogDelay>();
    model->setParameter (QorAnalogDelay::Mix, 0.0f);
    StereoSignal s (256);
    std::fill (s.left.begin(), s.left.end(), 1.0e-10f);
    const auto out = runModel (*model, s, 256);
    EXPECT_EQ (maxAbs (out.left), 0.0f);
}
} // namespace

namespace
{
TEST (QorModDelay, TheTriangleSwingsTheEchoTime)
{
    // At Speed 0 the triangle runs at 0.1 Hz (increment 9739): four seconds in it has moved from
    // +0.5 to about -0.3, so the echo comes early by q x 267 samples. The echo is read about
    // 20000 samples after it is written, when q has fallen further; the 1.7 Hz glide lags its
    // falling target by 1 / (2 pi 1.7) s x 0.2 / s x 267 samples, about 5.
    auto model = make<QorModDelay>();
    model->setParameter (QorModDelay::Speed, 0.0f);
    model->setParameter (QorModDelay::Feedback, 0.0f);
    model->setParameter (QorModDelay::Tone, 100.0f);
    model->setParameter (QorModDelay::Mix, 100.0f);
    const auto wet = echoOfImpulse (*model);

    auto triangleAt = [] (std::uint32_t sample) {
        // The unsigned product wraps at 2^32, one LFO turn. Read as signed it spans -1 to 1, so
        // the result is 0.5 at phase 0 and -0.5 half a turn later. At four seconds the phase is
        // 0.8 of a half turn, giving -0.3.
        const std::uint32_t phase = sample * 9739u;
        return 0.5 - std::abs ((double) (std::int32_t) phase / 2147483648.0);
    };
    const double d = 20154.0 + 2.0;  // default time 454 + 3 ms
    const double early = triangleAt (4u * 44100u);
    // The moment of reading itself depends on the swing, so it is estimated with the value at the
    // impulse: 20156 - 80 samples later the triangle is at about -0.39.
    const double atRead = triangleAt ((std::uint32_t) (4.0 * 44100.0 + d + early * 267.0));
    // The triangle falls by 1 in half of its 10 s period, hence 0.2 per second. A one-pole glide
    // trails a steady ramp by the slope times its time constant.
    const double lag = 267.0 * 0.2 / (2.0 * std::numbers::pi * 1.7);
    EXPECT_LT (early, -0.25);
    // With the numbers above, the peak is expected near 20156 - 104.4 + 5 = 20056.6. The tolerance
    // of 2 covers the rounding and the estimated reading time.
    EXPECT_NEAR ((double) peakIndex (wet), d + atRead * 267.0 + lag, 2.0);
}
} // namespace
