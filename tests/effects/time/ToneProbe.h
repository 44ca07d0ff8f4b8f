#pragma once

#include <cmath>
#include <complex>
#include <numbers>
#include <vector>

namespace qor::test
{
/** Amplitude of the component at freqHz in x[from, to), by a Hann-windowed single-bin DFT in
    double precision (a full-scale sine at freqHz reads about 1). */
inline double amplitudeAt (const std::vector<float>& x, double freqHz, size_t from, size_t to, double sampleRate = 44100.0)
{
    // Phasors turned by complex multiplication: one for the tone, one for the window.
    const double n = (double) (to - from);
    const std::complex<double> toneStep = std::polar (1.0, -2.0 * std::numbers::pi * freqHz / sampleRate);
    const std::complex<double> windowStep = std::polar (1.0, 2.0 * std::numbers::pi / n);
    std::complex<double> tone (1.0, 0.0), window (1.0, 0.0), sum (0.0, 0.0);
    double windowSum = 0.0;
    for (size_t i = from; i < to; ++i)
    {
        const double w = 0.5 - 0.5 * window.real();
        sum += w * (double) x[i] * tone;
        windowSum += w;
        tone *= toneStep;
        window *= windowStep;
    }
    return 2.0 * std::abs (sum) / windowSum;
}

/** The frequency in [lowHz, highHz] (stepped by stepHz) where amplitudeAt peaks. */
inline double peakFrequency (const std::vector<float>& x, double lowHz, double highHz, double stepHz, size_t from, size_t to,
                             double sampleRate = 44100.0)
{
    double best = lowHz, bestAmp = -1.0;
    for (double f = lowHz; f <= highHz; f += stepHz)
        if (const double a = amplitudeAt (x, f, from, to, sampleRate); a > bestAmp)
        {
            bestAmp = a;
            best = f;
        }
    return best;
}

/** The frequency of x[from, to) from its upward zero crossings around its mean, with the
    crossing instants interpolated linearly. */
inline double zeroCrossingFrequency (const std::vector<float>& x, size_t from, size_t to, double sampleRate = 44100.0)
{
    double mean = 0.0;
    for (size_t i = from; i < to; ++i)
        mean += x[i];
    mean /= (double) (to - from);
    double first = -1.0, last = -1.0;
    int crossings = 0;
    for (size_t i = from + 1; i < to; ++i)
    {
        const double a = x[i - 1] - mean, b = x[i] - mean;
        if (a < 0.0 && b >= 0.0)
        {
            const double at = (double) (i - 1) + a / (a - b);
            if (first < 0.0)
                first = at;
            last = at;
            ++crossings;
        }
    }
    return crossings > 1 ? (crossings - 1) * sampleRate / (last - first) : 0.0;
}

/** The share of x[from, to)'s power that lies within [lowHz, highHz], from Hann-windowed DFT
    bins one bin width apart, normalised so that a sine inside the band reads 1. */
inline double bandShare (const std::vector<float>& x, double lowHz, double highHz, size_t from, size_t to,
                         double sampleRate = 44100.0)
{
    const double binHz = sampleRate / (double) (to - from);
    const auto powerIn = [&] (const std::vector<float>& v) {
        double sum = 0.0;
        for (double f = lowHz; f <= highHz; f += binHz)
        {
            const double a = amplitudeAt (v, f, from, to, sampleRate);
            sum += a * a;
        }
        double total = 0.0;
        for (size_t i = from; i < to; ++i)
            total += (double) v[i] * v[i];
        return total > 0.0 ? sum / total : 0.0;
    };
    // A sine in the middle of the band calibrates the window's spread over the bins.
    std::vector<float> probe (x.size());
    for (size_t i = 0; i < probe.size(); ++i)
        probe[i] = (float) std::sin (2.0 * std::numbers::pi * 0.5 * (lowHz + highHz) * (double) i / sampleRate);
    return powerIn (x) / powerIn (probe);
}
} // namespace qor::test
