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
    const int inputLength = towardsInternal ? blockSize : count;
    const int outputLength = towardsInternal ? count : blockSize;

    if (outputLength <= 0 || inputLength <= 0)
    {
        out_count = 0;
        return true;
    }

    // Feed silence and discard the output until one pass yields a whole output block, so that the
    // delay line is full and every later block comes out complete.
    for (int pass = 0; pass < maxPrimingPasses; ++pass)
    {
        inp_data = nullptr;
        inp_count = static_cast<unsigned> (inputLength);
        out_data = nullptr;
        out_count = static_cast<unsigned> (outputLength);
        process();

        if (out_count == 0)
            break;
    }

    return true;
}
} // namespace cmn
