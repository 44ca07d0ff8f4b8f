#include "common/tuner/TunerDecimator.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace cmn
{
namespace
{
// Taps per unit of factor: 48 gives a transition band narrower than the gap between the
// cut-off and the new Nyquist frequency, with the window's sidelobes near -58 dB.
constexpr int tapsPerFactor = 48;
// Cut-off as a share of the new Nyquist frequency.
constexpr double cutoffShare = 0.85;
} // namespace

int TunerDecimator::factorForRate (double deviceRate) noexcept
{
    if (deviceRate > 100000.0)
        return 4;
    if (deviceRate > 50000.0)
        return 2;
    return 1;
}

void TunerDecimator::prepare (double deviceRate, int maxInput)
{
    factor = factorForRate (deviceRate);
    taps.clear();
    if (factor > 1)
    {
        const int count = tapsPerFactor * factor + 1;
        const double cutoff = cutoffShare * 0.5 / factor; // cycles per input sample
        const double centre = 0.5 * (count - 1);
        taps.resize ((size_t) count);
        double sum = 0.0;
        for (int i = 0; i < count; ++i)
        {
            const double t = i - centre;
            const double sinc = t == 0.0 ? 2.0 * cutoff
                                         : std::sin (2.0 * std::numbers::pi * cutoff * t) / (std::numbers::pi * t);
            const double phase = 2.0 * std::numbers::pi * i / (count - 1);
            const double window = 0.42 - 0.5 * std::cos (phase) + 0.08 * std::cos (2.0 * phase);
            const double tap = sinc * window;
            taps[(size_t) i] = (float) tap;
            sum += tap;
        }
        for (auto& tap : taps)
            tap = (float) (tap / sum); // unity gain at DC
    }
    line.assign (taps.empty() ? 0 : taps.size() - 1 + (size_t) std::max (0, maxInput), 0.0f);
}

void TunerDecimator::reset() noexcept
{
    std::fill (line.begin(), line.end(), 0.0f);
}

void TunerDecimator::process (const float* input, int numInput, float* output) noexcept
{
    if (factor == 1 || taps.empty())
    {
        std::copy (input, input + numInput, output);
        return;
    }

    const int history = (int) taps.size() - 1;
    numInput = std::min (numInput, (int) line.size() - history);
    std::copy (input, input + numInput, line.begin() + history);

    // Output k is the filter's value at input (k + 1) * factor - 1; taps are symmetric.
    const int numOutput = numInput / factor;
    const float* tapData = taps.data();
    for (int k = 0; k < numOutput; ++k)
    {
        const float* x = line.data() + (k + 1) * factor - 1; // oldest sample the filter sees
        float acc = 0.0f;
        for (int j = 0; j <= history; ++j)
            acc += tapData[j] * x[j];
        output[k] = acc;
    }

    std::copy (line.begin() + numInput, line.begin() + numInput + history, line.begin());
}
} // namespace cmn
