#include "common/dsp/ChannelResampler.h"

#include "common/core/MathUtil.h"

#include <algorithm>

namespace cmn
{
ChannelResampler::ChannelResampler (double internalRateHz, int tapsToUse)
    : internalRate (internalRateHz), taps (tapsToUse), internal (1, 0), toInternal (internalRateHz),
      toDevice (internalRateHz)
{
}

bool ChannelResampler::prepare (int newBlockSize, double newDeviceRate)
{
    deviceRate = newDeviceRate;
    blockSize = newBlockSize;

    if (roundHalfEven (deviceRate) == roundHalfEven (internalRate))
    {
        active = false;
        internalBlockSize = blockSize;
        return true;
    }

    active = true;
    internalBlockSize = deviceRate > 0.0
                            ? static_cast<int> (roundHalfEven (blockSize * internalRate / deviceRate + 0.5))
                            : 0;

    const int bufferSize = 2 * std::max (0, internalBlockSize);
    if (internal.getNumChannels() != 1 || internal.getNumSamples() != bufferSize)
        internal.setSize (1, bufferSize);
    internal.clear(); // no-op when already clear

    carry.fill (0.0f);
    carried = slackSamples;

    const auto t = static_cast<unsigned> (std::max (0, taps));
    const bool up = toInternal.prepare (true, t, blockSize, deviceRate);
    const bool down = toDevice.prepare (false, t, blockSize, deviceRate);
    return up && down;
}

void ChannelResampler::reset() noexcept
{
    if (! active)
        return;
    toInternal.reset();
    toDevice.reset();
    carry.fill (0.0f);
    carried = slackSamples;
}

int ChannelResampler::processToInternal (const float* deviceBlock, int numSamples) noexcept
{
    // The output room is the internal buffer itself, so a longer block than prepared can never write
    // past its end.
    const auto room = static_cast<unsigned> (internal.getNumSamples());
    toInternal.inp_data = const_cast<float*> (deviceBlock); // read only by the engine
    toInternal.inp_count = static_cast<unsigned> (std::clamp (numSamples, 0, blockSize));
    toInternal.out_data = internal.getWritePointer (0);
    toInternal.out_count = room;
    toInternal.process();
    return static_cast<int> (room - toInternal.out_count);
}

void ChannelResampler::processToDevice (float* deviceBlock, int numSamples, int numInternal) noexcept
{
    toDevice.out_data = deviceBlock;
    toDevice.out_count = static_cast<unsigned> (std::max (0, numSamples));

    if (carried > 0)
    {
        toDevice.inp_data = carry.data();
        toDevice.inp_count = static_cast<unsigned> (carried);
        toDevice.process();
        const int used = carried - static_cast<int> (toDevice.inp_count);
        std::copy (carry.begin() + used, carry.begin() + carried, carry.begin());
        carried -= used;
    }

    const int fresh = std::clamp (numInternal, 0, internal.getNumSamples());
    auto* source = internal.getWritePointer (0);
    toDevice.inp_data = source;
    toDevice.inp_count = static_cast<unsigned> (fresh);
    toDevice.process();

    // Whatever was not taken leads the next block; the carry keeps the newest samples if it ever
    // overflows (it does not in steady state, where both directions run at the same average rate).
    const int left = static_cast<int> (toDevice.inp_count);
    const auto capacity = static_cast<int> (carry.size());
    for (int i = fresh - left; i < fresh; ++i)
    {
        if (carried == capacity)
        {
            std::copy (carry.begin() + 1, carry.end(), carry.begin());
            --carried;
        }
        carry[(size_t) carried++] = source[i];
    }
}
} // namespace cmn
