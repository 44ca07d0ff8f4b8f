#pragma once

#include "effects/model/kit/ModelKit.h"

#include <cstdint>

namespace qor::kit
{
/** A 32-bit phase accumulator (one turn = 2^32) for the low-frequency oscillators. The phase
    wraps by unsigned arithmetic, never by overflow. */
struct LfoPhase
{
    std::uint32_t phase = 0;

    /** Adds a signed per-sample increment with wrap-around. */
    void advance (std::int32_t increment) noexcept { phase += static_cast<std::uint32_t> (increment); }

    /** The phase read as a signed 32-bit value times 2^-31: -1 .. 1. */
    float signedPosition() const noexcept
    {
        return static_cast<float> (static_cast<std::int32_t> (phase)) * (1.0f / 2147483648.0f);
    }

    /** A triangle between -0.5 and +0.5, +0.5 at phase 0. */
    float triangle() const noexcept
    {
        const float p = signedPosition();
        return 0.5f - (p < 0.0f ? -p : p);
    }

    /** The increment for a rate in Hz at a sample rate: rate * 2^32 / sampleRate, rounded. */
    static std::int32_t incrementFor (double rateHz, double sampleRate) noexcept
    {
        return sampleRate > 0.0 ? roundHalfEven (rateHz * 4294967296.0 / sampleRate) : 0;
    }
};
} // namespace qor::kit
