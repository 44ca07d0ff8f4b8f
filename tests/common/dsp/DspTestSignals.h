#pragma once

// Small signal fixtures and block-splitting helpers shared by the DSP block tests.

#include <cmath>
#include <cstdint>
#include <functional>
#include <random>
#include <vector>

namespace qor::test
{
/** The rate the DSP block tests run their blocks at. */
inline constexpr float sr = 44100.0f;

inline std::vector<float> makeNoise (int numSamples, std::uint32_t seed, float amplitude = 1.0f)
{
    std::mt19937 rng (seed);
    std::uniform_real_distribution<float> dist (-amplitude, amplitude);
    std::vector<float> v ((size_t) numSamples);
    for (auto& x : v)
        x = dist (rng);
    return v;
}

inline std::vector<float> makeSine (int numSamples, double hz, double sampleRate, float amplitude = 1.0f)
{
    std::vector<float> v ((size_t) numSamples);
    for (int i = 0; i < numSamples; ++i)
        v[(size_t) i] = amplitude * (float) std::sin (2.0 * M_PI * hz * i / sampleRate);
    return v;
}

/** Block lengths that cover a whole signal: the extremes 1 and maxBlock first, then random lengths. */
inline std::vector<int> randomSplit (int total, int maxBlock, std::uint32_t seed)
{
    std::mt19937 rng (seed);
    std::uniform_int_distribution<int> dist (1, maxBlock);
    std::vector<int> sizes;
    int done = 0;
    for (int first : { 1, maxBlock })
        if (done + first <= total)
        {
            sizes.push_back (first);
            done += first;
        }
    while (done < total)
    {
        const int n = std::min (total - done, dist (rng));
        sizes.push_back (n);
        done += n;
    }
    return sizes;
}

/** Runs a mono in-place process over a copy of the signal in the given block lengths. */
inline std::vector<float> runInBlocks (std::vector<float> signal, const std::vector<int>& sizes,
                                       const std::function<void (float*, int)>& process)
{
    int start = 0;
    for (int n : sizes)
    {
        process (signal.data() + start, n);
        start += n;
    }
    return signal;
}

inline float maxAbs (const float* data, int numSamples);

/** Runs fresh stereo cores from makeCore() (a pointer-like owner of an object with
    process (inL, inR, outL, outR, n)) over two signals, once in one block and once in random blocks
    of 1..maxBlock samples, and returns the largest output difference relative to the peak (at least 1). */
template <typename MakeCore>
float stereoSplitError (const std::vector<float>& inL, const std::vector<float>& inR, int maxBlock, std::uint32_t seed,
                        MakeCore&& makeCore)
{
    const int total = (int) inL.size();
    auto run = [&] (const std::vector<int>& sizes)
    {
        auto core = makeCore();
        std::vector<float> outL ((size_t) total), outR ((size_t) total);
        int start = 0;
        for (int n : sizes)
        {
            core->process (inL.data() + start, inR.data() + start, outL.data() + start, outR.data() + start, n);
            start += n;
        }
        outL.insert (outL.end(), outR.begin(), outR.end());
        return outL;
    };
    const auto whole = run ({ total });
    const auto split = run (randomSplit (total, maxBlock, seed));
    float worst = 0.0f;
    for (size_t i = 0; i < whole.size(); ++i)
        worst = std::max (worst, std::abs (whole[i] - split[i]));
    return worst / std::max (1.0f, maxAbs (whole.data(), (int) whole.size()));
}

inline float maxAbsDifference (const std::vector<float>& a, const std::vector<float>& b)
{
    float worst = 0.0f;
    for (size_t i = 0; i < std::min (a.size(), b.size()); ++i)
        worst = std::max (worst, std::abs (a[i] - b[i]));
    return worst;
}

inline bool allFinite (const float* data, int numSamples)
{
    for (int i = 0; i < numSamples; ++i)
        if (! std::isfinite (data[i]))
            return false;
    return true;
}

inline float maxAbs (const float* data, int numSamples)
{
    float m = 0.0f;
    for (int i = 0; i < numSamples; ++i)
        m = std::max (m, std::abs (data[i]));
    return m;
}

/** Amplitude of the component at hz, from a single-bin DFT over the whole signal. */
inline double amplitudeAt (const float* data, int numSamples, double hz, double sampleRate)
{
    double re = 0.0, im = 0.0;
    for (int i = 0; i < numSamples; ++i)
    {
        const double phase = 2.0 * M_PI * hz * i / sampleRate;
        re += data[i] * std::cos (phase);
        im -= data[i] * std::sin (phase);
    }
    return 2.0 * std::hypot (re, im) / numSamples;
}
} // namespace qor::test
