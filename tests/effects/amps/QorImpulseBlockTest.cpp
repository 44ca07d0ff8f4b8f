/*
 * Checks how a block of bytes becomes an impulse: an optional head that starts with "VNIR", then
 * an audio file. parseHead is tested alone on how it splits gain from payload, and decode on whole
 * blocks, which must give samples, rate and channel count or come back unreadable and empty. The
 * audio files are written in memory by encode from a ramp whose value at each index is known.
 * Broken, cut and non-finite data are fed in to fix what callers may rely on when the input is
 * bad.
 */
#include "effects/amps/QorImpulseBlock.h"
#include "tests/effects/amps/CabTestSupport.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace
{
using qor::QorImpulseBlock;

// Writes the audio into memory in the given format, and returns an empty block when the format
// refuses the settings.
juce::MemoryBlock encode (juce::AudioFormat& format, const juce::AudioBuffer<float>& audio, double rate, int bits)
{
    juce::MemoryBlock result;
    {
        // The inner scope matters: leaving it destroys the writer, which completes the file and
        // its stream. Only then does the result hold all its bytes.
        auto stream = std::make_unique<juce::MemoryOutputStream> (result, false);
        std::unique_ptr<juce::AudioFormatWriter> writer (
            format.createWriterFor (stream.get(), rate, (unsigned) audio.getNumChannels(), bits, {}, 0));
        if (writer == nullptr)
            return {};
        // A writer that was created owns the stream and deletes it. Releasing only after the null
        // check avoids both a leak on failure and a double delete on success.
        stream.release();
        writer->writeFromAudioSampleBuffer (audio, 0, audio.getNumSamples());
    }
    return result;
}

juce::AudioBuffer<float> ramp (int channels, int frames)
{
    juce::AudioBuffer<float> b (channels, frames);
    for (int c = 0; c < channels; ++c)
        for (int i = 0; i < frames; ++i)
            b.setSample (c, i, (c == 0 ? 0.5f : -0.25f) * (float) (frames - i) / (float) frames);
    return b;
}

using qor::test::withHead;

TEST (QorImpulseBlock, HeadLayouts)
{
    const juce::MemoryBlock payload ("abcdefgh", 8);
    struct Case
    {
        juce::MemoryBlock block;
        bool valid, hasGain;
        float gain;
        size_t offset;
    };
    // The head is four magic bytes, one version byte and, in the cases of version 4 and 200, a
    // four-byte gain. That puts the payload at 4 + 1 = 5 or 4 + 1 + 4 = 9. A huge finite gain is
    // limited, while a non-finite one makes the head invalid.
    const Case cases[] {
        { payload, true, false, 1.0f, 0 },                                    // no magic: all payload
        { withHead (3, 0.0f, payload), true, false, 1.0f, 5 },                // version 3: payload at 5
        { withHead (4, 0.5f, payload), true, true, 0.5f, 9 },
        { withHead (200, 0.25f, payload), true, true, 0.25f, 9 },
        { withHead (4, 1e9f, payload), true, true, QorImpulseBlock::maxGain, 9 },
        { withHead (4, std::numeric_limits<float>::quiet_NaN(), payload), false, false, 1.0f, 0 },
        { withHead (4, std::numeric_limits<float>::infinity(), payload), false, false, 1.0f, 0 },
        { juce::MemoryBlock ("VNIR", 4), false, false, 1.0f, 0 },              // too short for a version
        { juce::MemoryBlock ("VNIR\x04\x00\x00", 7), false, false, 1.0f, 0 },  // too short for its gain
        { juce::MemoryBlock ("VNI", 3), true, false, 1.0f, 0 },               // shorter than a magic: payload
    };
    for (size_t i = 0; i < std::size (cases); ++i)
    {
        const auto& c = cases[i];
        const auto h = QorImpulseBlock::parseHead (c.block.getData(), c.block.getSize());
        EXPECT_EQ (h.valid, c.valid) << i;
        EXPECT_EQ (h.hasGain, c.hasGain) << i;
        EXPECT_EQ (h.gain, c.gain) << i;
        // Offsets count only for a valid head, where offset and size together must cover the block
        // to its last byte.
        if (c.valid)
        {
            EXPECT_EQ (h.payloadOffset, c.offset) << i;
            EXPECT_EQ (h.payloadOffset + h.payloadSize, c.block.getSize()) << i;
        }
    }
    EXPECT_FALSE (QorImpulseBlock::parseHead (nullptr, 0).valid);
}

TEST (QorImpulseBlock, DecodesFlacAndWavWithOrWithoutHead)
{
    juce::FlacAudioFormat flac;
    juce::WavAudioFormat wav;
    const auto mono = ramp (1, 1000), stereo = ramp (2, 700);
    const auto flacBytes = encode (flac, mono, 44100.0, 24);
    const auto wavBytes = encode (wav, stereo, 48000.0, 16);

    // All three blocks must decode to the same samples: decode leaves the head gain of 0.5
    // unapplied, so the first sample stays 0.5.
    for (const auto& block : { flacBytes, withHead (4, 0.5f, flacBytes), withHead (3, 0.0f, flacBytes) })
    {
        const auto d = QorImpulseBlock::decode (block.getData(), block.getSize());
        ASSERT_TRUE (d.readable);
        EXPECT_EQ (d.numChannels, 1);
        EXPECT_EQ (d.sampleRate, 44100.0);
        ASSERT_EQ (d.samples.getNumSamples(), 1000);
        // One step of 24-bit audio is about 1.2e-7, well inside this tolerance.
        EXPECT_NEAR (d.samples.getSample (0, 0), 0.5f, 1e-6);
        EXPECT_NEAR (d.samples.getSample (0, 500), 0.25f, 1e-6);
    }
    const auto d = QorImpulseBlock::decode (wavBytes.getData(), wavBytes.getSize());
    ASSERT_TRUE (d.readable);
    EXPECT_EQ (d.numChannels, 2);
    EXPECT_EQ (d.sampleRate, 48000.0);
    // 16-bit audio moves in steps of about 3.1e-5, hence the wider tolerance here.
    EXPECT_NEAR (d.samples.getSample (1, 0), -0.25f, 1e-4);
}

TEST (QorImpulseBlock, UntrustedBlocksReadAsUnreadable)
{
    juce::FlacAudioFormat flac;
    juce::WavAudioFormat wav;
    const auto good = encode (flac, ramp (1, 4000), 44100.0, 24);

    juce::MemoryBlock garbage (5000);
    // The fixed seed gives the same garbage on each run, so a failure can be repeated.
    juce::Random random (5);
    for (size_t i = 0; i < garbage.getSize(); ++i)
        garbage[i] = (char) random.nextInt (256);

    // The first block has no magic and counts wholly as payload, so the audio reader has to refuse
    // it. The second and fourth have a good head over a bad or empty payload, and the third ends
    // before its gain.
    const juce::MemoryBlock cases[] {
        garbage,
        withHead (4, 0.5f, garbage),
        juce::MemoryBlock ("VNIR\x04", 5),
        withHead (4, 0.5f, {}),
        encode (wav, ramp (3, 100), 44100.0, 16),   // more than two channels
        encode (wav, ramp (1, 100), 500.0, 16),     // a rate no impulse has
    };
    for (size_t i = 0; i < std::size (cases); ++i)
    {
        const auto d = QorImpulseBlock::decode (cases[i].getData(), cases[i].getSize());
        EXPECT_FALSE (d.readable) << i;
        EXPECT_EQ (d.samples.getNumSamples(), 0) << i;
    }

    // Every truncation of a good file either fails or yields finite samples; none crashes.
    for (size_t cut : { (size_t) 3, (size_t) 40, good.getSize() / 3, good.getSize() - 1 })
    {
        // Whether a cut file is readable is left open. An empty result skips the loop, so channel
        // 0 is touched only when there are samples.
        const auto d = QorImpulseBlock::decode (good.getData(), cut);
        for (int i = 0; i < d.samples.getNumSamples(); ++i)
            ASSERT_TRUE (std::isfinite (d.samples.getSample (0, i)));
    }
}

TEST (QorImpulseBlock, NonFiniteSamplesOfAFloatFileBecomeZero)
{
    juce::WavAudioFormat wav;
    auto audio = ramp (1, 64);
    audio.setSample (0, 3, std::numeric_limits<float>::quiet_NaN());
    audio.setSample (0, 4, std::numeric_limits<float>::infinity());
    // At 32 bits the WAV writer stores floats, so NaN and infinity reach the file. Integer samples
    // could not carry them.
    const auto bytes = encode (wav, audio, 44100.0, 32);
    const auto d = QorImpulseBlock::decode (bytes.getData(), bytes.getSize());
    ASSERT_TRUE (d.readable);
    EXPECT_EQ (d.samples.getSample (0, 3), 0.0f);
    EXPECT_EQ (d.samples.getSample (0, 4), 0.0f);
    // The neighbour must come back bit for bit, which shows that only the non-finite samples are
    // replaced.
    EXPECT_EQ (d.samples.getSample (0, 5), audio.getSample (0, 5));
}
} // namespace
