/*
 * Plays sines and noise through a QorZulusDrive built by the effect registry and compares the
 * output with a reference or with the model's own settled level. The main reference is a plain
 * QorDriveFuzz inside a 2x oversampler. That fuzz is tuned for the chain rate but stepped at twice
 * it, so its glides take half the time and its filters lie an octave higher, which the fade and
 * voicing tests measure. Each test builds its own models, because glide state carries over from
 * one run to the next.
 */
#include "effects/model/QorEffectDspRegistry.h"
#include "effects/stomps/StompRegistry.h"
#include "effects/stomps/drive/QorDriveFuzz.h"
#include "effects/stomps/drive/QorZulusDrive.h"
#include "tests/effects/support/EffectTestKit.h"
#include "tests/support/AllocationCounter.h"

#include <gtest/gtest.h>

#include <complex>
#include <numbers>

namespace
{
using namespace qor;
using namespace qor::test;

std::shared_ptr<QorEffectDsp> build (std::int32_t id, double rate, int blockSize)
{
    // The registry must know the stomp models before create is called. A function-local static
    // runs the registration once per process, however many models the tests build.
    static const bool registered = [] {
        registerStompModels();
        return true;
    }();
    (void) registered;
    auto model = QorEffectDspRegistry::create (id, rate);
    model->prepare (blockSize, rate);
    return model;
}

std::shared_ptr<QorZulusDrive> zulus (double rate = 44100.0, int blockSize = 512)
{
    // The cast gives null if the id is registered to some other class, so this also ties kTypeId
    // to QorZulusDrive.
    return std::dynamic_pointer_cast<QorZulusDrive> (build (QorZulusDrive::kTypeId, rate, blockSize));
}

TEST (QorZulusDrive, ControlsReachTheFuzzsOwnRows)
{
    struct Case { float value, n; };
    // value is what the user sets and n the control as the fuzz should see it: value / 100, held
    // at 1 from 100 upwards. The 180 case shows that the clamp applies to the fuzz's target only,
    // since getParamState must still return 180.
    for (const Case c : { Case { 0.0f, 0.0f }, Case { 44.0f, 0.44f }, Case { 80.0f, 0.8f }, Case { 100.0f, 1.0f }, Case { 180.0f, 1.0f } })
    {
        auto z = zulus();
        ASSERT_NE (z, nullptr);
        for (int index : { QorZulusDrive::Drive, QorZulusDrive::Level, QorZulusDrive::Tone })
        {
            z->setParameter (index, c.value);
            EXPECT_EQ (z->getParamState (index), c.value) << "the raw value is kept";
        }
        const auto& fuzz = z->getFuzz();
        // For value 44, n is 0.44 and n * n is 0.1936, so the drive target is 0.9 * 0.1936 + 0.1 =
        // 0.27424 and the tone target 1 - 0.1936 = 0.8064. Drive thus never falls below 0.1, and
        // Tone runs backwards: 100 gives 0.
        EXPECT_NEAR (fuzz.getDriveTarget(), 0.9 * c.n * c.n + 0.1, 1.0e-6) << c.value;
        EXPECT_NEAR (fuzz.getLevelTarget(), c.n, 1.0e-6) << c.value;
        EXPECT_NEAR (fuzz.getToneTarget(), 1.0 - c.n * c.n, 1.0e-6) << c.value;
    }
    // The fuzz's own voicing rows keep their defaults.
    auto z = zulus();
    for (int row = QorDriveBase::HighPassHz; row < QorDriveBase::NumParams; ++row)
        EXPECT_EQ (z->getFuzz().getValue (row), QorDriveFuzz::kParams[(size_t) row].defaultValue) << "row " << row;
}

TEST (QorZulusDrive, IsTheFuzzAtTwiceTheRateWithThreeDecibelsMore)
{
    // An independent assembly of the same parts: the fuzz at the chain rate, fed and read
    // through a one-stage 2x half-band IIR oversampler.
    for (double rate : { 44100.0, 48000.0 })
    {
        constexpr int block = 300;
        auto z = zulus (rate, block);
        z->setParameter (QorZulusDrive::Drive, 70.0f);
        z->setParameter (QorZulusDrive::Tone, 30.0f);
        QorDriveFuzz fuzz (rate);
        fuzz.setParameter (QorDriveBase::Drive, 70.0f);
        // Level is not set on the model above, so the match also depends on the model's default
        // Level being 80.
        fuzz.setParameter (QorDriveBase::Level, 80.0f);
        fuzz.setParameter (QorDriveBase::Tone, 30.0f);
        // The arguments are one channel, one stage (2 to the power 1, so twice the rate), maximum
        // quality, and no rounding of the latency to whole samples. A different setting here would
        // change the filters or the delay and break the sample-by-sample match.
        juce::dsp::Oversampling<float> twice (1, 1, juce::dsp::Oversampling<float>::filterHalfBandPolyphaseIIR, true, false);
        twice.initProcessing (block);

        auto input = sine (220.0, 0.3, 6000, rate);
        const auto out = runModel (*z, mono (input), block).left;
        std::vector<float> expected = input;
        for (size_t start = 0; start < expected.size(); start += block)
        {
            const size_t n = std::min<size_t> (block, expected.size() - start);
            float* ch[] = { expected.data() + start };
            juce::dsp::AudioBlock<float> io (ch, 1, n);
            // The block is worked in place: the upsampler reads it first, the fuzz then overwrites
            // the upsampled copy, and processSamplesDown writes the result back over the same
            // samples of expected.
            auto up = twice.processSamplesUp (io);
            float* fine[] = { up.getChannelPointer (0) };
            fuzz.process (nullptr, fine, fine, (int) up.getNumSamples());
            twice.processSamplesDown (io);
        }
        float worst = 0.0f;
        // 1.4125376 is 10^(3 / 20), the three decibels the model adds after the fuzz.
        for (size_t i = 0; i < out.size(); ++i)
            worst = std::max (worst, std::abs (out[i] - 1.4125376f * expected[i]));
        EXPECT_LT (worst, 1.0e-6f) << rate;
        // Two silent signals would also agree, so the output has to be audible for the comparison
        // to count.
        EXPECT_GT (maxAbs (out), 0.01f) << "the model plays";
    }
}

TEST (QorZulusDrive, FadesInOverTheFirstTwentyMilliseconds)
{
    for (double rate : { 44100.0, 48000.0 })
    {
        auto z = zulus (rate);
        const auto out = runModel (*z, mono (sine (1000.0, 0.5, (size_t) (0.2 * rate), rate)), 128).left;
        auto at = [&] (double fromMs, double toMs) {
            return rms (out, (size_t) (fromMs * rate / 1000.0), (size_t) (toMs * rate / 1000.0));
        };
        const double settled = at (150.0, 200.0);
        // The bounds below are fractions of the settled level, so they say something only if the
        // model is really sounding.
        ASSERT_GT (settled, 0.05) << rate;
        EXPECT_LT (at (0.0, 1.0), 0.5 * settled) << rate;
        // Half way, the glides (40 ms at the chain rate, run at twice it) are near -30 dB.
        EXPECT_GT (at (10.0, 12.0), 0.93 * settled) << rate;
        EXPECT_GT (at (20.0, 40.0), 0.97 * settled) << rate;
        EXPECT_LT (at (20.0, 40.0), 1.03 * settled) << rate;
    }
}

TEST (QorZulusDrive, PrepareKeepsTheFuzzsGlides)
{
    // The fuzz is never reset: after a new prepare the level does not fade in again.
    constexpr double rate = 44100.0;
    auto z = zulus (rate);
    const auto input = mono (sine (1000.0, 0.5, 8820, rate));
    const auto first = runModel (*z, input, 128).left;
    // Only the block size changes, from 512 to 256; the rate stays the same, so the glides have no
    // new target to move to.
    z->prepare (256, rate);
    const auto second = runModel (*z, input, 128).left;
    // Samples 6615 to 8820 are the last 50 ms of the 200 ms run, long after the fade.
    const double settled = rms (first, 6615, 8820);
    ASSERT_GT (settled, 0.05);
    EXPECT_LT (rms (first, 0, 44), 0.5 * settled) << "a new model fades in";
    EXPECT_GT (rms (second, 44, 88), 0.9 * settled) << "a prepared one plays on at once";
}

TEST (QorZulusDrive, LevelZeroIsSilentOnceSettled)
{
    auto z = zulus();
    z->setParameter (QorZulusDrive::Level, 0.0f);
    const auto out = runModel (*z, mono (noise (44100, 1.0, 21)), 512).left;
    // Only the second half is measured. The level starts from its glide, which falls by 60 dB in
    // about 20 ms here, so half a second leaves nothing of it.
    EXPECT_LT (rms (out, 22050, 44100), 1.0e-6);
}

TEST (QorZulusDrive, VoicingSoundsAnOctaveUp)
{
    // Small signals at Drive 100 and Tone 100 (the shelf out): the fuzz's pre-clip cut at
    // 2885 Hz lies an octave higher in this model, and where its table puts it in the plain fuzz.
    auto smallSignalGain = [] (std::int32_t id, double f) {
        constexpr double rate = 44100.0;
        auto model = build (id, rate, 512);
        // Plain indices are used because the same lambda builds either class: row 0 is Drive and
        // row 2 is Tone in both.
        model->setParameter (0, 100.0f);
        model->setParameter (2, 100.0f);
        const size_t n = 22050;
        // An amplitude of 1.0e-5 keeps the clipper in its near-linear range, so the ratio of
        // output to input reads as a filter response.
        const auto out = runModel (*model, mono (sine (f, 1.0e-5, n, rate)), 512).left;
        return 20.0 * std::log10 (amplitudeAt (out, f, rate, n / 2, n) / 1.0e-5);
    };
    const double zulusLow = smallSignalGain (QorZulusDrive::kTypeId, 2885.0);
    const double zulusHigh = smallSignalGain (QorZulusDrive::kTypeId, 5770.0);
    const double fuzzLow = smallSignalGain (QorDriveFuzz::kTypeId, 2885.0);
    const double fuzzHigh = smallSignalGain (QorDriveFuzz::kTypeId, 5770.0);
    EXPECT_LT (zulusHigh, zulusLow - 10.0) << zulusHigh << " vs " << zulusLow;
    EXPECT_LT (fuzzLow, fuzzHigh - 10.0) << fuzzLow << " vs " << fuzzHigh;
}

TEST (QorZulusDrive, LongerBlockThanPreparedRunsWithoutAllocatingAndMatches)
{
    constexpr int prepared = 256;
    // 3 * 256 + 77 = 845 samples: three full prepared lengths and a shorter remainder, so both a
    // full and a partial piece are covered.
    const auto input = mono (noise (3 * prepared + 77, 0.7, 33));
    auto reference = zulus (44100.0, prepared);
    const auto expected = runModel (*reference, input, 64).left;

    auto z = zulus (44100.0, prepared);
    std::vector<float> out (input.size());
    const float* in[] = { input.left.data() };
    float* o[] = { out.data() };
    // Counting starts after the models, buffers and reference output exist, so only what process
    // allocates is counted.
    AllocationCounter counter;
    z->process (nullptr, in, o, (int) out.size());
    EXPECT_EQ (counter.count(), 0);
    // The oversampler must keep its prepared length, which means the long call was worked in
    // pieces and not by growing the buffers.
    EXPECT_EQ (z->getOversamplerLength(), prepared);
    for (size_t i = 0; i < out.size(); ++i)
        ASSERT_NEAR (out[i], expected[i], 1.0e-6f) << "sample " << i;
}
} // namespace
