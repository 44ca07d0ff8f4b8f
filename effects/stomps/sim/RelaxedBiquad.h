#pragma once

#include "effects/model/kit/RelaxedValue.h"
#include "effects/stomps/sim/PeakingBiquad.h"

#include <atomic>
#include <cstdint>

namespace qor
{
/** One section's coefficients as five words a setter writes whole and process reads once per
    block. The five words always come from one store: a mixture of two designs can be an unstable
    filter, so a read that meets a store under way gives the section the last whole read instead. */
class RelaxedBiquad
{
public:
    /** [any] Setters may come from more than one thread: they take turns. */
    void store (const PeakingBiquad& q) noexcept
    {
        while (writing.test_and_set (std::memory_order_acquire))
        {
        }
        const auto s = sequence.load (std::memory_order_relaxed);
        sequence.store (s + 1, std::memory_order_relaxed);   // odd: a store under way
        std::atomic_thread_fence (std::memory_order_release);
        b0.store (q.b0), b1.store (q.b1), b2.store (q.b2), t.store (q.t), c.store (q.c);
        sequence.store (s + 2, std::memory_order_release);
        writing.clear (std::memory_order_release);
    }

    /** [audio] The one reader: never waits for a store. */
    PeakingBiquad load() const noexcept
    {
        const auto before = sequence.load (std::memory_order_acquire);
        const PeakingBiquad q { b0.load(), b1.load(), b2.load(), t.load(), c.load() };
        std::atomic_thread_fence (std::memory_order_acquire);
        const auto after = sequence.load (std::memory_order_relaxed);
        if (before == after && (before & 1u) == 0)
            lastWhole = q;
        return lastWhole;
    }

private:
    kit::RelaxedFloat b0 { 1.0f }, b1, b2, t, c;   // [any]
    std::atomic<std::uint32_t> sequence { 0 };     // [any] even between stores
    std::atomic_flag writing = ATOMIC_FLAG_INIT;   // [any]
    mutable PeakingBiquad lastWhole;               // [audio]
};
} // namespace qor
