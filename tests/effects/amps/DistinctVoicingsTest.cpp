// Every amp model has a voice of its own: level-matched long-term spectra of a guitar DI lie at
// least 1 dB RMS apart for every pair.
#include "tests/effects/amps/AmpTestHelpers.h"
#include "tests/support/PluckedString.h"

#include <juce_dsp/juce_dsp.h>

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

namespace
{
using namespace qor;
using namespace qor::test;

constexpr double kRate = 44100.0;

/** Third-octave band levels from 63 Hz to 12.5 kHz of y after its first 0.2 s (Hann-windowed
    4096-point frames overlapping by half), in dB with their mean removed. */
std::vector<double> bandLevels (const std::vector<float>& y)
{
    constexpr int order = 12, size = 1 << order;
    juce::dsp::FFT fft (order);
    std::vector<double> power (size / 2, 0.0);
    std::vector<float> frame (2 * size);
    for (size_t start = 8820; start + size <= y.size(); start += size / 2)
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
            if (const double hz = k * kRate / size; hz >= lo && hz < hi)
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

TEST (AmpVoicing, NoTwoModelsShareTheirLongTermSpectrum)
{
    // A 2 s strum at -22 dBFS RMS, the level a DI reaches.
    auto di = PluckedString::generate (kRate, (int) (2 * kRate), 0.5f);
    double e = 0.0;
    for (float v : di)
        e += (double) v * v;
    const float g = (float) (std::pow (10.0, -22.0 / 20.0) / std::sqrt (e / (double) di.size()));
    for (auto& v : di)
        v *= g;

    std::vector<std::vector<double>> spectra;
    for (const auto id : ampTypeIds())
        if (id != 0x000E0800)   // the dual-channel amp plays its two channels' voices
        {
            auto amp = makeAmp (id, kRate);
            amp->prepare (256, kRate);
            spectra.push_back (bandLevels (runBlocks (*amp, di, 256)));
        }

    for (size_t i = 0; i < spectra.size(); ++i)
        for (size_t j = i + 1; j < spectra.size(); ++j)
        {
            double d = 0.0;
            for (size_t b = 0; b < spectra[i].size(); ++b)
                d += (spectra[i][b] - spectra[j][b]) * (spectra[i][b] - spectra[j][b]);
            EXPECT_GE (std::sqrt (d / (double) spectra[i].size()), 1.0)
                << std::hex << ampTypeIds()[i] << " and " << ampTypeIds()[j];
        }
}
} // namespace
