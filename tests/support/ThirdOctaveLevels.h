#pragma once

#include <juce_dsp/juce_dsp.h>

#include <cmath>
#include <numbers>
#include <vector>

namespace qor::test
{
/** The long-term spectrum of y as third-octave band levels from 63 Hz to 12.5 kHz, in dB with
    their mean removed: Hann-windowed 4096-point frames overlapping by half, from 0.2 s on (so an
    effect's start-up is left out). Two sounds whose levels lie close have the same tone. */
inline std::vector<double> thirdOctaveBandLevels (const std::vector<float>& y, double rate)
{
    constexpr int order = 12, size = 1 << order;
    juce::dsp::FFT fft (order);
    std::vector<double> power (size / 2, 0.0);
    std::vector<float> frame (2 * size);
    for (size_t start = (size_t) (0.2 * rate); start + size <= y.size(); start += size / 2)
    {
        std::fill (frame.begin(), frame.end(), 0.0f);
        for (int i = 0; i < size; ++i)
            frame[(size_t) i] = y[start + (size_t) i] * (float) (0.5 - 0.5 * std::cos (2.0 * std::numbers::pi * i / size));
        fft.performFrequencyOnlyForwardTransform (frame.data());
        for (int k = 0; k < size / 2; ++k)
            power[(size_t) k] += (double) frame[(size_t) k] * frame[(size_t) k];
    }
    std::vector<double> levels;
    for (double centre = 63.0; centre <= 12600.0; centre *= std::pow (2.0, 1.0 / 3.0))
    {
        const double lo = centre / std::pow (2.0, 1.0 / 6.0), hi = centre * std::pow (2.0, 1.0 / 6.0);
        double e = 1e-30;
        for (int k = 1; k < size / 2; ++k)
            if (const double hz = k * rate / size; hz >= lo && hz < hi)
                e += power[(size_t) k];
        levels.push_back (10.0 * std::log10 (e));
    }
    double mean = 0.0;
    for (double v : levels)
        mean += v / (double) levels.size();
    for (auto& v : levels)
        v -= mean;
    return levels;
}
} // namespace qor::test
