#include "common/dsp/FastResampler.h"

#include "common/core/MathUtil.h"

#include <numeric>

namespace cmn
{
namespace
{
constexpr int maxPrimingPasses = 100;
constexpr unsigned maxPhases = 1000;
constexpr unsigned maxDownFactor = 16;

// The filter quality holds only up to 1000 phases and 16 times down; such set-ups are refused here
// whatever the installed engine version would accept.
bool isSupportedRatio (unsigned inputRate, unsigned outputRate) noexcept
{
    if (inputRate == 0 || outputRate == 0)
        return false;
    return outputRate / std::gcd (inputRate, outputRate) <= maxPhases
           && static_cast<unsigned long long> (outputRate) * maxDownFactor >= inputRate;
}
} // namespace

bool FastResampler::prepare (bool towardsInternal, unsigned taps, int newBlockSize, double newDeviceRate)
{
    clear(); // releases the filter table and the delay line
    ready = false;
    deviceRate = newDeviceRate;
    blockSize = newBlockSize;
    direction = towardsInternal ? towardsInternalRate : towardsDeviceRate;

    if (taps >= minTaps && taps <= maxTaps && deviceRate > 0.0 && internalRate > 0.0)
    {
        const auto device = static_cast<unsigned> (roundHalfEven (deviceRate));
        const auto internal = static_cast<unsigned> (roundHalfEven (internalRate));
        const double cutoff = 1.0 - 2.6 / static_cast<double> (taps);
        const unsigned inputRate = towardsInternal ? device : internal;
        const unsigned outputRate = towardsInternal ? internal : device;
        ready = isSupportedRatio (inputRate, outputRate) && setup (inputRate, outputRate, 1, taps, cutoff) == 0;
    }

    if (! ready)
        return false;

    const int count = static_cast<int> (roundHalfEven (blockSize * internalRate / deviceRate + 0.5));
    primeInputLength = towardsInternal ? blockSize : count;
    primeOutputLength = towardsInternal ? count : blockSize;
    prime();
    return true;
}

void FastResampler::reset() noexcept
{
    if (! ready)
        return;
    Resampler::reset();
    prime();
}

// Feeds silence and discards the output until one pass yields a whole output block, so that the
// delay line is full and every later block comes out complete.
void FastResampler::prime() noexcept
{
    if (primeOutputLength <= 0 || primeInputLength <= 0)
    {
        out_count = 0;
        return;
    }

    for (int pass = 0; pass < maxPrimingPasses; ++pass)
    {
        inp_data = nullptr;
        inp_count = static_cast<unsigned> (primeInputLength);
        out_data = nullptr;
        out_count = static_cast<unsigned> (primeOutputLength);
        process();

        if (out_count == 0)
            break;
    }
}
} // namespace cmn
