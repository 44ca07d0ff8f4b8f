#pragma once

// Small generated tracks and the ways tests reach the backing-track player: loading a track
// through the real loader (the headless runner unless a test installs another), and pulling
// blocks through the player's device callback the way the device callback chain does.
#include "tests/support/MessagePump.h"
#include "transport/player/QorAudioPlayer.h"

#include <juce_audio_formats/juce_audio_formats.h>

#include <cmath>
#include <memory>
#include <vector>

namespace qor::test
{
/** channels x frames of sines: channel c at hz x (c + 1), amplitude 0.5. */
inline juce::AudioBuffer<float> sineTrack (int channels, int frames, double rate, double hz)
{
    juce::AudioBuffer<float> audio (channels, frames);
    for (int c = 0; c < channels; ++c)
        for (int i = 0; i < frames; ++i)
            audio.setSample (c, i, 0.5f * (float) std::sin (juce::MathConstants<double>::twoPi * hz * (c + 1) * i / rate));
    return audio;
}

/** Writes audio as a 24-bit WAV file. */
inline juce::File writeWav (const juce::File& file, const juce::AudioBuffer<float>& audio, double rate)
{
    file.deleteFile();
    juce::WavAudioFormat wav;
    std::unique_ptr<juce::AudioFormatWriter> writer (
        wav.createWriterFor (file.createOutputStream().release(), rate, (unsigned) audio.getNumChannels(), 24, {}, 0));
    if (writer != nullptr)
        writer->writeFromAudioSampleBuffer (audio, 0, audio.getNumSamples());
    return file;
}

/** Loads the file through the player's loader and waits until the player holds a new track
    (false when none came within the time-out: a failed load, or a cancel). */
inline bool loadTrack (QorAudioPlayer& player, const juce::File& file, int timeoutMs = 20000)
{
    const auto before = player.getAudioFile();
    player.tryToLoadAudioFile (cmn::FileURL (file));
    return pumpMessagesUntil ([&] { return player.getAudioFile() != nullptr && player.getAudioFile() != before; },
                              timeoutMs);
}

/** The player's in-memory copy decoded whole: what the chain plays at rate 1 on a device of the
    track's own rate. */
inline juce::AudioBuffer<float> decodeCopy (const QorAudioFile& file)
{
    juce::AudioFormatManager formats;
    formats.registerBasicFormats();
    std::unique_ptr<juce::AudioFormatReader> reader (
        formats.createReaderFor (std::make_unique<juce::MemoryInputStream> (file.data, false)));
    if (reader == nullptr)
        return {};
    juce::AudioBuffer<float> audio ((int) reader->numChannels, (int) reader->lengthInSamples);
    reader->read (&audio, 0, audio.getNumSamples(), 0, true, true);
    return audio;
}

/** Runs one device cycle of the player's callback into the first numSamples of out's channels;
    out's channels start with whatever the caller put there (a device hands its input in). */
inline void pull (QorAudioPlayer& player, juce::AudioBuffer<float>& out, int numSamples)
{
    player.getSourcePlayer().audioDeviceIOCallbackWithContext (nullptr, 0, out.getArrayOfWritePointers(),
                                                               out.getNumChannels(), numSamples, {});
}

/** Pulls numSamples in blocks of blockSize into a new buffer of the given channels. */
inline juce::AudioBuffer<float> pullSamples (QorAudioPlayer& player, int numSamples, int blockSize, int channels = 2)
{
    juce::AudioBuffer<float> all (channels, numSamples);
    juce::AudioBuffer<float> block (channels, blockSize);
    for (int done = 0; done < numSamples;)
    {
        const int n = juce::jmin (blockSize, numSamples - done);
        pull (player, block, n);
        for (int c = 0; c < channels; ++c)
            all.copyFrom (c, done, block, c, 0, n);
        done += n;
    }
    return all;
}

/** Largest |a - b| over the channel's samples [0, n) of a and [offset, offset + n) of b. */
inline float maxDifference (const juce::AudioBuffer<float>& a, int channelA, const juce::AudioBuffer<float>& b,
                            int channelB, int offset, int n, float gainOfB = 1.0f)
{
    float worst = 0.0f;
    for (int i = 0; i < n; ++i)
        worst = juce::jmax (worst, std::abs (a.getSample (channelA, i) - gainOfB * b.getSample (channelB, offset + i)));
    return worst;
}
} // namespace qor::test
