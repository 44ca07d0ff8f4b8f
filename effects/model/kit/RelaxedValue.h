#pragma once

#include <atomic>

namespace qor::kit
{
/**
    One 32-bit parameter word: written by setParameter on the chain-update thread, read by
    process on the audio thread. Relaxed ordering: each word is independent, and a change that
    spans several words may be seen half applied for one block, which the glides hide.
*/
template <typename T>
class RelaxedValue
{
public:
    static_assert (std::atomic<T>::is_always_lock_free);

    constexpr RelaxedValue() noexcept = default;
    constexpr RelaxedValue (T initial) noexcept : value (initial) {}

    T load() const noexcept { return value.load (std::memory_order_relaxed); }          // [any]
    void store (T v) noexcept { value.store (v, std::memory_order_relaxed); }            // [any]
    T exchange (T v) noexcept { return value.exchange (v, std::memory_order_relaxed); }  // [any]

private:
    std::atomic<T> value {};
};

using RelaxedFloat = RelaxedValue<float>;
using RelaxedInt = RelaxedValue<int>;
using RelaxedBool = RelaxedValue<bool>;
} // namespace qor::kit
