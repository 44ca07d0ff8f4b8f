#pragma once

#include "common/dsp/FilterBase.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <cstdint>
#include <span>

namespace qor
{
/**
    Carries integer core parameters from the chain-update thread to a drive core owned by the
    audio thread. The cores take no lock, so nothing but the audio thread may call their setters
    while they run: post() stores the value in an atomic word and marks it pending, and the audio
    thread applies every pending value at the start of its next block, in the owner's replay
    order, before the core processes it.
*/
class CoreParameterHandOver
{
public:
    static constexpr int maxCoreParams = 16;

    /** Stores a value for a core parameter and marks it pending.  // [any] */
    void post (int coreIndex, int value) noexcept
    {
        if (coreIndex < 0 || coreIndex >= maxCoreParams)
            return;
        values[(size_t) coreIndex].store (value, std::memory_order_relaxed);
        pending.fetch_or (1u << coreIndex, std::memory_order_release);
    }

    /** The last value posted for a core parameter.  // [any] */
    int getPosted (int coreIndex) const noexcept
    {
        return coreIndex >= 0 && coreIndex < maxCoreParams ? values[(size_t) coreIndex].load (std::memory_order_relaxed) : 0;
    }

    /** Sends the values posted since the last call, in the given order.  // [audio] */
    void applyPending (cmn::FilterBase& core, std::span<const int> order) noexcept
    {
        const auto mask = pending.exchange (0u, std::memory_order_acquire);
        if (mask == 0u)
            return;
        for (const int coreIndex : order)
            if ((mask & (1u << coreIndex)) != 0u)
                core.setParameter (coreIndex, values[(size_t) coreIndex].load (std::memory_order_relaxed));
    }

    /** Sends every value in the given order and clears the pending marks. Not concurrent with
        applyPending (the owner's prepare). */
    void replayAll (cmn::FilterBase& core, std::span<const int> order) noexcept
    {
        pending.store (0u, std::memory_order_relaxed);
        for (const int coreIndex : order)
            core.setParameter (coreIndex, values[(size_t) coreIndex].load (std::memory_order_relaxed));
    }

private:
    std::array<std::atomic<int>, maxCoreParams> values {};
    std::atomic<std::uint32_t> pending { 0u };
};

/** Runs a drive core over a block in pieces of its prepared size, so a longer block never makes
    the core grow.  // [audio] */
inline void processCoreInPieces (cmn::FilterBase& core, const float* const* in, float* const* out, int numSamples) noexcept
{
    const int chunk = std::max (1, core.getBlockSize());
    for (int start = 0; start < numSamples; start += chunk)
    {
        const int n = std::min (chunk, numSamples - start);
        core.process (in[0] + start, in[1] != nullptr ? in[1] + start : nullptr, out[0] + start,
                      out[1] != nullptr ? out[1] + start : nullptr, n);
    }
}
} // namespace qor
