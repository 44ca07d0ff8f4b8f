/*
 * Checks the rhythm sampler from its rendered audio, its voice count and the sounds it loaded. All
 * but the last test give it a loader that makes a tone for each row, so a note can be recognised
 * in the mix by its frequency. The order of calls is fixed: construct with rows and loader,
 * prepare with the device rate, noteOn, render, and where a release matters noteOff and render
 * again. The last test decodes built-in samples instead.
 */
#include "tests/transport/rhythm/RhythmChannelTestSupport.h"
#include "transport/rhythm/RhythmSampler.h"

#include <gtest/gtest.h>

namespace qor::test
{
namespace
{
std::vector<RhythmSampler::Row> numberedRows (int count)
{
    std::vector<RhythmSampler::Row> rows;
    // Both fields get the same number, so note i plays the tone of toneFrequencyFor (i).
    for (int i = 0; i < count; ++i)
        rows.push_back ({ i, i });
    return rows;
}

// The linear envelope the voices follow, from note-on at sample 0 and note-off at releaseAt.
double expectedEnvelope (int i, int releaseAt, double rate)
{
    const auto ramp = RhythmSampler::attackSeconds * rate;
    if (i < releaseAt)
        return std::min (1.0, (i + 1) / ramp);
    // The release falls from the level reached, not from full. With a ramp of 100 samples and a
    // note-off at 50 that level is 0.5, and over a release of 200 samples the first one is 0.5 *
    // (1 - 1 / 200) = 0.4975.
    const auto level = std::min (1.0, releaseAt / ramp);
    return std::max (0.0, level * (1.0 - (i - releaseAt + 1) / (RhythmSampler::releaseSeconds * rate)));
}
} // namespace

TEST (RhythmSampler, OutputFollowsAttackHoldAndReleaseAtTheDeviceRate)
{
    for (const double rate : { 44100.0, 48000.0 })
    {
        SCOPED_TRACE (rate);
        RhythmSampler sampler (numberedRows (1), 10.0, 4, makeToneLoader (rate));
        sampler.prepare (rate);
        // The 0.2 s left after the note-off has to outlast the release, or the voice would still
        // be active at the end.
        const auto releaseAt = static_cast<int> (0.3 * rate);
        const auto total = static_cast<int> (0.5 * rate);
        juce::AudioBuffer<float> out (2, total);
        out.clear();
        const float gain = 2.0f;
        sampler.noteOn (0, gain);
        sampler.render (out, 0, releaseAt);
        sampler.noteOff (0, true);
        sampler.render (out, releaseAt, total - releaseAt);

        // Loader and device share the rate, so output sample i can be compared directly with
        // sample i of the tone.
        const auto step = 2.0 * juce::MathConstants<double>::pi * toneFrequencyFor (0) / rate;
        double worst = 0.0;
        for (int i = 0; i < total; ++i)
        {
            const auto expected = gain * toneAmplitude * std::sin (step * i) * expectedEnvelope (i, releaseAt, rate);
            worst = std::max ({ worst, std::abs (out.getSample (0, i) - expected), std::abs (out.getSample (1, i) - expected) });
        }
        EXPECT_LT (worst, 2.0e-3);
        EXPECT_EQ (sampler.getNumActiveVoices(), 0) << "the voice is free once its release ended";
    }
}

TEST (RhythmSampler, SoundRecordedAtAnotherRateKeepsItsPitch)
{
    const double deviceRate = 48000.0;
    RhythmSampler sampler (numberedRows (3), 10.0, 4, makeToneLoader (44100.0));
    sampler.prepare (deviceRate);
    juce::AudioBuffer<float> out (2, 24000);
    out.clear();
    sampler.noteOn (2, 1.0f);
    sampler.render (out, 0, out.getNumSamples());

    double peakHz = 0.0, peakLevel = 0.0;
    // Played without resampling, the tone would come out 48000 / 44100 = 1.088 times too high, far
    // outside the tolerance of 2 Hz.
    for (double hz = 400.0; hz <= 600.0; hz += 1.0)
    {
        const auto level = toneAmplitudeAt (out, 0, 6000, 12000, hz, deviceRate);
        if (level > peakLevel)
        {
            peakLevel = level;
            peakHz = hz;
        }
    }
    EXPECT_NEAR (peakHz, toneFrequencyFor (2), 2.0);
}

struct StealCase
{
    const char* name;
    int releasedFirst;  // note released before the 65th hit, or -1
    int stolenNote;     // the note whose voice the 65th hit takes
    int survivingNote;  // an older note that keeps sounding
};

class RhythmSamplerStealing : public ::testing::TestWithParam<StealCase> {};

TEST_P (RhythmSamplerStealing, HitBeyondTheLastVoiceTakesTheRightOne)
{
    const auto& c = GetParam();
    const double rate = 48000.0;
    RhythmSampler sampler (numberedRows (65), 10.0, 64, makeToneLoader (rate));
    sampler.prepare (rate);
    juce::AudioBuffer<float> out (2, 9600);
    out.clear();

    for (int note = 0; note < 64; ++note)
    {
        sampler.noteOn (note, 1.0f);
        // Without this, all hits would start at the same sample and their age would not tell them
        // apart.
        sampler.render (out, 0, 8); // each hit a little later than the one before
    }
    if (c.releasedFirst >= 0)
        sampler.noteOff (c.releasedFirst, true);
    // Nothing was rendered since the note-off, so the released voice still counts.
    ASSERT_EQ (sampler.getNumActiveVoices(), 64);

    sampler.noteOn (64, 1.0f);
    EXPECT_EQ (sampler.getNumActiveVoices(), 64);
    out.clear();
    sampler.render (out, 0, out.getNumSamples());

    // Measures the second half of the buffer, from 0.1 s after the last hit, so the start of the
    // new note and the end of the stolen one stay out of the result.
    auto level = [&] (int note) { return toneAmplitudeAt (out, 0, 4800, 4800, toneFrequencyFor (note), rate); };
    EXPECT_GT (level (64), 0.2 * toneAmplitude);
    EXPECT_LT (level (c.stolenNote), 0.01 * toneAmplitude);
    EXPECT_GT (level (c.survivingNote), 0.5 * toneAmplitude);
}

// In the second case note 5 would fade out by itself, so note 0 proves the choice: had age alone
// decided, it would have lost its voice as the oldest.
INSTANTIATE_TEST_SUITE_P (Voices, RhythmSamplerStealing,
                          ::testing::Values (StealCase { "Oldest", -1, 0, 1 },
                                             StealCase { "OldestReleasing", 5, 5, 0 }),
                          [] (const auto& info) { return std::string (info.param.name); });

TEST (RhythmSampler, RowsTheLoaderRefusesStaySilentAndTheRestLoad)
{
    RhythmSampler sampler (numberedRows (4), 10.0, 4, makeToneLoader (44100.0, { 1, 3 }));
    EXPECT_EQ (sampler.getNumSounds(), 2);
    EXPECT_TRUE (sampler.hasSoundFor (0));
    EXPECT_FALSE (sampler.hasSoundFor (1));
    EXPECT_TRUE (sampler.hasSoundFor (2));

    sampler.prepare (44100.0);
    // A note without a sound must not take up a voice.
    sampler.noteOn (1, 1.0f);
    EXPECT_EQ (sampler.getNumActiveVoices(), 0);
}

TEST (RhythmSampler, BuiltInSamplesDecodeThroughTheProgramsFormats)
{
    RhythmSample kick;
    ASSERT_TRUE (loadRhythmSample (201, 10.0, kick));
    EXPECT_GT (kick.sampleRate, 0.0);
    EXPECT_GT (kick.audio.getNumSamples(), 0);
    EXPECT_GT (kick.audio.getMagnitude (0, kick.audio.getNumSamples()), 0.0f);

    RhythmSample click;
    // The second argument caps the length in seconds: at 44100 Hz, 0.01 allows 441 samples.
    ASSERT_TRUE (loadRhythmSample (1551, 0.01, click));
    EXPECT_LE (click.audio.getNumSamples(), static_cast<int> (0.01 * click.sampleRate));

    RhythmSample none;
    EXPECT_FALSE (loadRhythmSample (0, 10.0, none));
}
} // namespace qor::test
