#pragma once

#include "transport/rhythm/MidiChannel.h"
#include "transport/rhythm/RhythmSampler.h"

#include <juce_audio_basics/juce_audio_basics.h>

#include <cmath>
#include <vector>

namespace qor::test
{
/** The frequency of the tone that stands in for a sample: distinct for every drum, click and
    test row, 100 Hz apart from 300 Hz up. */
inline double toneFrequencyFor (int resource)
{
    if (resource >= 1551)
        return 300.0 + 100.0 * (resource - 1551);
    if (resource >= 183)
        return 300.0 + 100.0 * (resource - 183);
    return 300.0 + 100.0 * resource;
}

inline constexpr float toneAmplitude = 0.25f;

/** A loader that hands out one second (at most maxSeconds) of a sine tone of the resource's own
    frequency, recorded at toneRate; the resources in missing load nothing. */
inline RhythmSampleLoader makeToneLoader (double toneRate = 44100.0, std::vector<int> missing = {})
{
    return [toneRate, missing] (int resource, double maxSeconds, RhythmSample& out)
    {
        if (std::find (missing.begin(), missing.end(), resource) != missing.end())
            return false;
        const auto frames = static_cast<int> (std::min (1.0, maxSeconds) * toneRate);
        out.sampleRate = toneRate;
        out.audio.setSize (1, frames);
        const auto step = 2.0 * juce::MathConstants<double>::pi * toneFrequencyFor (resource) / toneRate;
        for (int i = 0; i < frames; ++i)
            out.audio.setSample (0, i, toneAmplitude * static_cast<float> (std::sin (step * i)));
        return true;
    };
}

/** Amplitude of the component at hz in samples [start, start + length) of a channel (Goertzel,
    Hann window, scaled so that a pure sine of amplitude a reads a). */
inline double toneAmplitudeAt (const juce::AudioBuffer<float>& buffer, int channel, int start, int length,
                               double hz, double rate)
{
    const auto w = 2.0 * juce::MathConstants<double>::pi * hz / rate;
    double re = 0.0, im = 0.0, windowSum = 0.0;
    for (int i = 0; i < length; ++i)
    {
        const auto window = 0.5 - 0.5 * std::cos (2.0 * juce::MathConstants<double>::pi * i / (length - 1));
        const auto x = buffer.getSample (channel, start + i) * window;
        re += x * std::cos (w * i);
        im -= x * std::sin (w * i);
        windowSum += window;
    }
    return 2.0 * std::sqrt (re * re + im * im) / windowSum;
}

/** Which of the resources' tones is loudest in the window. */
inline int loudestResource (const juce::AudioBuffer<float>& buffer, int start, int length, double rate,
                            const std::vector<int>& resources)
{
    int best = -1;
    double bestLevel = 0.0;
    for (auto r : resources)
    {
        const auto level = toneAmplitudeAt (buffer, 0, start, length, toneFrequencyFor (r), rate);
        if (level > bestLevel)
        {
            bestLevel = level;
            best = r;
        }
    }
    return best;
}

inline std::vector<int> resourcesOf (const std::vector<RhythmSampler::Row>& rows)
{
    std::vector<int> resources;
    for (const auto& row : rows)
        resources.push_back (row.resource);
    return resources;
}

/** A MIDI event at an absolute sample position of a render. */
struct TimedMessage
{
    int sample = 0;
    juce::MidiMessage message;
};

/** Renders numSamples through the channel's processBlock in blocks of blockSize, each block
    getting the events that fall in it. */
inline juce::AudioBuffer<float> renderChannel (MidiChannel& channel, double rate, int numSamples, int blockSize,
                                               const std::vector<TimedMessage>& events)
{
    channel.prepareToPlay (rate, blockSize);
    juce::AudioBuffer<float> out (2, numSamples);
    juce::AudioBuffer<float> block (2, blockSize);
    juce::MidiBuffer midi;
    for (int start = 0; start < numSamples; start += blockSize)
    {
        const auto n = std::min (blockSize, numSamples - start);
        block.setSize (2, n, false, false, true);
        midi.clear();
        for (const auto& e : events)
            if (e.sample >= start && e.sample < start + n)
                midi.addEvent (e.message, e.sample - start);
        channel.processBlock (block, midi);
        for (int c = 0; c < 2; ++c)
            out.copyFrom (c, start, block, c, 0, n);
    }
    return out;
}
} // namespace qor::test
