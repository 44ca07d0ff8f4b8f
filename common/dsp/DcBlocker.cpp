/*
 * Derives the blocker's pole and gain from rate and corner, and filters blocks in place through
 * the one-sample process.
 */
#include "common/dsp/DcBlocker.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace cmn
{
void DcBlocker::prepare (double sampleRate, double cornerHz) noexcept
{
    // A NaN rate also fails this test and becomes 44100.
    const double rate = sampleRate > 0.0 ? sampleRate : 44100.0;
    const double corner = std::clamp (cornerHz, 0.0, 0.25 * rate);
    pole = std::exp (-2.0 * std::numbers::pi * corner / rate);
    gain = 0.5 * (1.0 + pole);
    reset();
}

void DcBlocker::process (float* data, int numSamples) noexcept
{
    for (int i = 0; i < numSamples; ++i)
        data[i] = (float) process ((double) data[i]);
}
} // namespace cmn
