#pragma once

#include <juce_core/juce_core.h>

#include <cmath>

namespace qor::test
{
/** The frequency between lo and hi (in steps of stepHz) where a Hann-windowed DFT of the n
    samples x peaks: the pitch of a steady tone, finer than an FFT's bins. */
inline double peakFrequency (const float* x, int n, double rate, double lo, double hi, double stepHz = 0.1)
{
    double best = lo, bestPower = -1;
    for (double f = lo; f <= hi; f += stepHz)
    {
        double re = 0, im = 0;
        for (int i = 0; i < n; ++i)
        {
            const double w = 0.5 - 0.5 * std::cos (juce::MathConstants<double>::twoPi * i / (n - 1));
            const double phase = juce::MathConstants<double>::twoPi * f * i / rate;
            re += w * x[i] * std::cos (phase);
            im -= w * x[i] * std::sin (phase);
        }
        if (re * re + im * im > bestPower)
        {
            bestPower = re * re + im * im;
            best = f;
        }
    }
    return best;
}
} // namespace qor::test
