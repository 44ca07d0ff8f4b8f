#pragma once

// Clicks and hits in what the null device captured: the capture as mono, its peak envelope in
// 1 ms steps and the onsets found in it.
#include "tests/app/EndToEndSandbox.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace qor::test
{
inline constexpr int envelopeStep = 44; // 1 ms at 44.1 kHz

/** The capture mixed to mono. */
inline std::vector<float> readMonoCapture (const juce::File& file)
{
    const auto audio = readCapture (file);
    std::vector<float> mono ((size_t) audio.getNumSamples(), 0.0f);
    for (int c = 0; c < audio.getNumChannels(); ++c)
        for (int i = 0; i < audio.getNumSamples(); ++i)
            mono[(size_t) i] += audio.getSample (c, i) / (float) audio.getNumChannels();
    return mono;
}

/** The peak of each 1 ms step. */
inline std::vector<float> peakEnvelope (const std::vector<float>& x)
{
    std::vector<float> env (x.size() / envelopeStep, 0.0f);
    for (size_t s = 0; s < env.size(); ++s)
        for (int i = 0; i < envelopeStep; ++i)
            env[s] = std::max (env[s], std::abs (x[s * envelopeStep + (size_t) i]));
    return env;
}

/** What a step's peak is compared with to find an onset: the loudest or the quietest peak of
    the steps 30 to 10 ms before it. Against the quietest, a click whose attack rises over tens of
    milliseconds is still found while the louder tail of the click before it decays. */
enum class OnsetReference
{
    loudestBefore,
    quietestBefore
};

/** The onsets (in 1 ms steps) from `from` to `to`: a step whose peak is at least 0.01 and 2.5
    times the reference peak from 30 to 10 ms before it (the click's attack takes a few
    milliseconds), at least 100 ms after the last onset. */
inline std::vector<int> findOnsets (const std::vector<float>& env, int from, int to,
                                    OnsetReference reference = OnsetReference::loudestBefore)
{
    std::vector<int> onsets;
    for (int s = std::max (from, 30); s < std::min (to, (int) env.size()); ++s)
    {
        const auto window = std::minmax_element (env.begin() + s - 30, env.begin() + s - 10);
        const float before = reference == OnsetReference::loudestBefore ? *window.second : *window.first;
        if (env[(size_t) s] >= 0.01f && env[(size_t) s] >= 2.5f * before && (onsets.empty() || s - onsets.back() >= 100))
            onsets.push_back (s);
    }
    return onsets;
}

/** The intervals between neighbouring onsets, in 1 ms steps. */
inline std::vector<int> onsetIntervals (const std::vector<int>& onsets)
{
    std::vector<int> intervals;
    for (size_t i = 1; i < onsets.size(); ++i)
        intervals.push_back (onsets[i] - onsets[i - 1]);
    return intervals;
}

/** The median of some intervals; 0 for none. */
inline int medianInterval (std::vector<int> intervals)
{
    if (intervals.empty())
        return 0;
    std::sort (intervals.begin(), intervals.end());
    return intervals[intervals.size() / 2];
}
} // namespace qor::test
