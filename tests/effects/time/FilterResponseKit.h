#pragma once

#include "effects/model/QorEffectDsp.h"
#include "tests/effects/support/EffectTestKit.h"

#include <complex>
#include <numbers>
#include <vector>

namespace qor::test
{
using Complex = std::complex<double>;

/** e^(-j w): one sample of delay at angular frequency w (radians per sample). */
inline Complex unitDelay (double w) { return std::polar (1.0, -w); }

/**
    The steady-state gain of a model for a sine of freqHz on the chosen inputs (left, right or
    both; the key channel stays silent): half a second to settle, then the amplitude of the
    output channel's component at freqHz over one second, an integer number of cycles for any
    whole-hertz frequency, by projection on sine and cosine.
*/
inline double measuredSineGain (QorEffectDsp& model, double freqHz, double sampleRate, double amplitude, bool onLeft,
                                bool onRight, int outputChannel, int blockSize = 256)
{
    const auto settle = (size_t) (sampleRate / 2), window = (size_t) sampleRate;
    const auto x = sine (freqHz, amplitude, settle + window, sampleRate);
    StereoSignal in (x.size());
    if (onLeft)
        in.left = x;
    if (onRight)
        in.right = x;
    const auto out = runModel (model, in, blockSize);
    const auto& y = outputChannel == 0 ? out.left : out.right;
    double a = 0.0, b = 0.0;
    for (size_t i = settle; i < y.size(); ++i)
    {
        const double phase = 2.0 * std::numbers::pi * freqHz * (double) i / sampleRate;
        a += (double) y[i] * std::sin (phase);
        b += (double) y[i] * std::cos (phase);
    }
    return 2.0 * std::hypot (a, b) / (double) window / amplitude;
}

inline double toDb (double gain) { return 20.0 * std::log10 (gain); }
} // namespace qor::test
