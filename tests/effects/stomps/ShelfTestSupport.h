#pragma once

#include "effects/model/QorEffectDsp.h"
#include "tests/effects/support/EffectTestKit.h"

#include <cmath>
#include <complex>
#include <numbers>
#include <vector>

namespace qor::test
{
/** A steady cosine of frequency f: a constant at 0 Hz, +-amplitude alternating at half the rate. */
inline std::vector<float> steadyCosine (double freqHz, double amplitude, size_t n, double sampleRate)
{
    std::vector<float> x (n);
    for (size_t i = 0; i < n; ++i)
        x[i] = (float) (amplitude * std::cos (2.0 * std::numbers::pi * freqHz * (double) i / sampleRate));
    return x;
}

/** The measured gain in dB of channel 0 of a model at one frequency, after it settles. */
inline double measuredGainDb (QorEffectDsp& model, double freqHz, double sampleRate, double amplitude = 0.1)
{
    const auto x = steadyCosine (freqHz, amplitude, 1 << 15, sampleRate);
    return gainDb (x, runModel (model, mono (x), 512).left);
}

/** The analogue prototype (s + zero) / (s + pole), scaled, evaluated where the bilinear transform
    maps the digital frequency f: s = j tan (pi f / rate). */
inline double prototypeDb (double scale, double zero, double pole, double freqHz, double sampleRate)
{
    const std::complex<double> s (0.0, std::tan (std::numbers::pi * freqHz / sampleRate));
    return 20.0 * std::log10 (scale * std::abs ((s + zero) / (s + pole)));
}

/** The response in dB of a first-order section y = b0 x + b1 x1 + a1 y1 at frequency f. */
inline double sectionDb (double b0, double b1, double a1, double freqHz, double sampleRate)
{
    const auto z1 = std::polar (1.0, -2.0 * std::numbers::pi * freqHz / sampleRate);
    return 20.0 * std::log10 (std::abs ((b0 + b1 * z1) / (1.0 - a1 * z1)));
}
} // namespace qor::test
