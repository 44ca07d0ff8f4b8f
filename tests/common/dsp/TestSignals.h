#pragma once

#include <algorithm>
#include <cmath>
#include <random>
#include <vector>

// Seeded test signals and a direct convolution for the FFT, convolver and equaliser tests.
namespace qor::test
{
/** Uniform noise in -level..level from a fixed seed. */
inline std::vector<float> noise (size_t n, unsigned seed, float level = 1.0f)
{
    std::mt19937 rng (seed);
    std::uniform_real_distribution<float> dist (-level, level);
    std::vector<float> x (n);

    for (auto& v : x)
        v = dist (rng);

    return x;
}

/** Noise under an exponential decay to e^-4 at the end: shaped like a room or cabinet response. */
inline std::vector<float> decayingNoise (size_t n, unsigned seed)
{
    auto h = noise (n, seed);

    for (size_t i = 0; i < n; ++i)
        h[i] *= std::exp (-4.0f * static_cast<float> (i) / static_cast<float> (n));

    return h;
}

/** y[t] = sum over k of h[k] x[t - k], summed in double: the reference for every convolver. */
inline std::vector<double> directConvolution (const std::vector<float>& x, const float* h, size_t length)
{
    std::vector<double> y (x.size(), 0.0);

    for (size_t t = 0; t < x.size(); ++t)
        for (size_t k = 0; k < length && k <= t; ++k)
            y[t] += static_cast<double> (h[k]) * x[t - k];

    return y;
}

inline double peakOf (const std::vector<double>& y)
{
    double peak = 0.0;

    for (auto v : y)
        peak = std::max (peak, std::abs (v));

    return peak;
}
} // namespace qor::test
