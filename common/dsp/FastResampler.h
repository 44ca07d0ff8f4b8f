#pragma once

#include <zita-resampler/resampler.h>

namespace cmn
{
/** A one-channel fixed-ratio polyphase resampler between a device rate and an internal rate.

    The engine's public members are used directly by the owner: inp_count, out_count, inp_data
    (null feeds silence) and out_data (null discards). Filter tables are shared between all
    instances by the engine's own cache.
*/
class FastResampler : public Resampler
{
public:
    enum Direction
    {
        towardsInternalRate = 1,
        towardsDeviceRate = 2
    };

    FastResampler() = default;
    explicit FastResampler (double internalRateHz) : internalRate (internalRateHz) {}
    virtual ~FastResampler() = default;

    /** Sets up the filter for deviceRate <-> internalRate with the given half-length and primes it
        with silence so that the first real block already yields a full output block. A half-length
        outside 8..96, or a ratio the engine refuses, leaves the resampler without a filter: process()
        then returns 1 and produces nothing. Allocates: not [audio]. Returns true when a filter is set up. */
    bool prepare (bool towardsInternal, unsigned taps, int blockSize, double deviceRate);

    /** Empties the delay line (the engine's own reset) and primes it with silence again, as
        prepare leaves it, keeping the filter: what was fed before is never heard again.
        Allocates nothing. [audio] */
    void reset() noexcept;

    /** True when prepare set up a filter. */
    bool isReady() const noexcept { return ready; }

    void setInternalRate (double hz) noexcept { internalRate = hz; }
    double getInternalRate() const noexcept { return internalRate; }
    double getDeviceRate() const noexcept { return deviceRate; }
    int getBlockSize() const noexcept { return blockSize; }
    Direction getDirection() const noexcept { return direction; }

    static constexpr unsigned minTaps = 8;
    static constexpr unsigned maxTaps = 96;

private:
    void prime() noexcept;

    Direction direction = towardsInternalRate;
    double internalRate = 44100.0;
    double deviceRate = 0.0;
    int blockSize = 0;
    int primeInputLength = 0, primeOutputLength = 0; // one block in each direction
    bool ready = false;
};
} // namespace cmn
