#pragma once

#include "effects/model/kit/ModelKit.h"
#include "effects/model/kit/ModulationSpeedTable.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <numbers>

/**
    What every swept modulation model shares: the 32-bit LFO phase and its triangle, the
    one-pole smoothing of the sweep, the speed control read from the modulation speed table and the
    smoothing corner control. The choruses, the flanger and the phasers are built from these, so a
    sweep rounds the same way in each of them.
*/
namespace qor::sweep
{
/** The rate of the internal block that the phase increments count in. */
inline constexpr float blockRate = 44100.0f;

/** The steps a phase advances by per sample for an increment: increment * 2^31 / 256 (the product
    in double, truncated), wrapping modulo 2^32. An increment of rate * 512 / blockRate turns the
    phase at rate Hz. */
inline std::uint32_t phaseStep (float increment) noexcept
{
    return static_cast<std::uint32_t> (static_cast<std::int32_t> (static_cast<double> (increment) * 8388608.0));
}

inline void advancePhase (std::uint32_t& phase, float increment) noexcept { phase += phaseStep (increment); }

/** A triangle 0 -> 1 -> 0 over one turn of the phase: |phase read as signed * 2^-31|. */
inline float triangle (std::uint32_t phase) noexcept
{
    return std::abs (static_cast<float> (static_cast<std::int32_t> (phase)) * (1.0f / 2147483648.0f));
}

/** One step of the sweep's one-pole low-pass of coefficient c: target*(1 - c) in double plus the
    held value times c in single precision, then the denormal guard. c = 1 holds the value. */
inline float smooth (float held, float target, float c) noexcept
{
    const double next = static_cast<double> (target) * (1.0 - static_cast<double> (c)) + static_cast<double> (held * c);
    return kit::denormalGuard (static_cast<float> (next));
}

/** The target's share of a smoothing step, target * (1 - c) in double: a term that does not
    depend on the held value, so a sweep can form it ahead of its recursion. */
inline double smoothingPull (float target, float c) noexcept
{
    return static_cast<double> (target) * (1.0 - static_cast<double> (c));
}

/** smooth for a sweep that never goes below zero (held and target both at least +0, as in a
    blend of the triangle with a manual position in [0, 1]), from the target's share formed by
    smoothingPull: the guard's constant then always takes the + sign, so it is added and removed
    without reading the sign, which takes two operations off the recursion. The same float as
    smooth, bit for bit, for such values. */
inline float smoothNonNegative (float held, double pull, float c) noexcept
{
    const double next = pull + static_cast<double> (held * c);
    return (static_cast<float> (next) + kit::guardConstant) - kit::guardConstant;
}

/** The rate in Hz that a 0..100 speed control selects: 0..99 spans the whole table (quotient in
    float, product in double, ties to even), so 99 and 100 both reach its last entry. */
inline float speedRate (float value) noexcept
{
    return kit::modulationSpeedTable[(size_t) kit::scaledSpeedIndex (value, kit::scaledSpeedLimit)];
}

/** The phase increment that turns the LFO at rate Hz: rate * 512 / blockRate. */
inline float incrementFor (float rate) noexcept
{
    return static_cast<float> (static_cast<double> (rate) * 512.0 / static_cast<double> (blockRate));
}

/** The smoothing corner in Hz of a 0..2000 control counted in 0.01 Hz. The range holds here: a
    negative corner would make the smoother's coefficient exceed 1 and the sweep diverge. */
inline float smoothingCorner (float value) noexcept
{
    return std::clamp (value, 0.0f, 2000.0f) * 0.01f;
}

/** The one-pole coefficient exp(-2 pi corner / sampleRate), in double, rounded to float. */
inline float smoothingCoefficient (float cornerHz, float sampleRate) noexcept
{
    return static_cast<float> (std::exp (-2.0 * std::numbers::pi * static_cast<double> (cornerHz) / static_cast<double> (sampleRate)));
}
} // namespace qor::sweep
