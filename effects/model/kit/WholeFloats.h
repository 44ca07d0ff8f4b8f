#pragma once

#include <array>
#include <atomic>
#include <cstddef>
#include <cstdint>

namespace qor::kit
{
/**
    A set of coefficient words that only make sense together (a biquad's five, a shelf's three):
    written whole by the setters, read whole by process once per block. A mixture of two designs
    can be an unstable filter that overflows within one block, so a read that meets a store under
    way keeps the last whole set instead.

    Setters may come from more than one thread: they take turns on a flag. The one reader (the
    audio thread) never waits.
*/
template <std::size_t N>
class WholeFloats
{
public:
    constexpr WholeFloats() noexcept = default;

    explicit WholeFloats (const std::array<float, N>& initial) noexcept : lastWhole (initial)
    {
        for (std::size_t i = 0; i < N; ++i)
            words[i].store (initial[i], std::memory_order_relaxed);
    }

    /** [any] */
    void store (const std::array<float, N>& values) noexcept
    {
        while (writing.test_and_set (std::memory_order_acquire))
        {
        }
        const auto s = sequence.load (std::memory_order_relaxed);
        sequence.store (s + 1, std::memory_order_relaxed);   // odd: a store under way
        std::atomic_thread_fence (std::memory_order_release);
        for (std::size_t i = 0; i < N; ++i)
            words[i].store (values[i], std::memory_order_relaxed);
        sequence.store (s + 2, std::memory_order_release);
        writing.clear (std::memory_order_release);
    }

    /** [audio] The one reader: the newest whole set, or the last one it read whole. */
    const std::array<float, N>& load() const noexcept
    {
        const auto before = sequence.load (std::memory_order_acquire);
        std::array<float, N> read;
        for (std::size_t i = 0; i < N; ++i)
            read[i] = words[i].load (std::memory_order_relaxed);
        std::atomic_thread_fence (std::memory_order_acquire);
        const auto after = sequence.load (std::memory_order_relaxed);
        if (before == after && (before & 1u) == 0)
            lastWhole = read;
        return lastWhole;
    }

    /** [any] The words as stored last, for the setter's side (no consistency promised against a
        concurrent store). */
    std::array<float, N> peek() const noexcept
    {
        std::array<float, N> read;
        for (std::size_t i = 0; i < N; ++i)
            read[i] = words[i].load (std::memory_order_relaxed);
        return read;
    }

private:
    std::array<std::atomic<float>, N> words {};       // [any]
    std::atomic<std::uint32_t> sequence { 0 };        // [any] even between stores
    std::atomic_flag writing = ATOMIC_FLAG_INIT;      // [any]
    mutable std::array<float, N> lastWhole {};        // [audio]
};
} // namespace qor::kit
