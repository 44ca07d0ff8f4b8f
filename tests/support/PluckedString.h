#pragma once

#include <cmath>
#include <cstdint>
#include <vector>

namespace qor::test
{
/** A guitar-like test signal: plucked strings by Karplus-Strong synthesis (a noise burst through a
    delay line with a two-point average in its loop), with a fixed seed so that every run gives the
    same samples. Each note starts at its own time and rings with a slow decay; the sum is scaled
    to the requested peak. */
struct PluckedString
{
    struct Note
    {
        double frequencyHz;
        double startSeconds;
    };

    /** An open E-major chord strummed downwards, then a single low note. */
    static std::vector<Note> defaultNotes()
    {
        return { { 82.41, 0.00 }, { 123.47, 0.02 }, { 164.81, 0.04 }, { 207.65, 0.06 },
                 { 246.94, 0.08 }, { 329.63, 0.10 }, { 110.0, 1.0 } };
    }

    static std::vector<float> generate (double sampleRate, int numSamples, float peak,
                                        const std::vector<Note>& notes = defaultNotes(),
                                        std::uint32_t seed = 0x1234567u)
    {
        std::vector<double> mix ((size_t) numSamples, 0.0);
        std::uint32_t state = seed;
        auto noise = [&state] {
            state = state * 1664525u + 1013904223u;                    // fixed LCG
            return (double) (state >> 8) / (double) (1u << 24) * 2.0 - 1.0;
        };

        for (const auto& note : notes)
        {
            const int period = (int) std::lround (sampleRate / note.frequencyHz);
            std::vector<double> line ((size_t) period);
            for (auto& v : line)
                v = noise();
            const int start = (int) std::lround (note.startSeconds * sampleRate);
            int pos = 0;
            constexpr double decay = 0.996;
            for (int i = start; i < numSamples; ++i)
            {
                const int next = (pos + 1) % period;
                const double out = line[(size_t) pos];
                line[(size_t) pos] = decay * 0.5 * (line[(size_t) pos] + line[(size_t) next]);
                pos = next;
                mix[(size_t) i] += out;
            }
        }

        double maxAbs = 0.0;
        for (double v : mix)
            maxAbs = std::max (maxAbs, std::abs (v));
        std::vector<float> result ((size_t) numSamples);
        for (size_t i = 0; i < mix.size(); ++i)
            result[i] = (float) (mix[i] * (maxAbs > 0.0 ? peak / maxAbs : 0.0));
        return result;
    }

    /** The default strings with no DC: the noise bursts carry a mean of their own (about
        -57 dBFS at a peak of 0.5), which a pickup would not pass, so a first-order high-pass at
        5 Hz takes it out. For checks of the DC a model adds itself. */
    static std::vector<float> generateWithoutDc (double sampleRate, int numSamples, float peak)
    {
        auto strings = generate (sampleRate, numSamples, peak);
        const double pole = std::exp (-2.0 * 3.141592653589793 * 5.0 / sampleRate);
        double previousIn = 0.0, previousOut = 0.0;
        for (auto& v : strings)
        {
            previousOut = (double) v - previousIn + pole * previousOut;
            previousIn = v;
            v = (float) previousOut;
        }
        return strings;
    }
};
} // namespace qor::test
