#pragma once

#include <array>
#include <cstdint>

namespace qor::kit
{
/** The 101 LFO rates in Hz that a 0..100 "Speed" control selects: piecewise linear from 0.1 Hz
    (entry 0) through 1 Hz (entry 50) to 10 Hz (entry 100), finer steps at the slow end. */
extern const std::array<float, 101> modulationSpeedTable;

/** The 101 rates in Hz of the vibe phaser's speed control: piecewise linear from 1 Hz (entry 0)
    to 10 Hz (entry 100). */
extern const std::array<float, 101> vibeSpeedTable;

/** The highest control value the scaled rule spreads over the whole table: 99 for the chorus and
    phaser speeds, 90 for the vibe phaser's. */
inline constexpr float scaledSpeedLimit = 99.0f;
inline constexpr float vibeSpeedLimit = 90.0f;

/** The table entry a speed control selects directly: the value within 0..100, rounded half to
    even. [any] */
std::int32_t directSpeedIndex (float value) noexcept;

/** The table entry a speed control selects over 0..limit: round (100 x (value within 0..limit) /
    limit), halves to even, the quotient taken in single precision and the product in double, so
    that limit and everything above it reach the last entry. [any] */
std::int32_t scaledSpeedIndex (float value, float limit) noexcept;
} // namespace qor::kit
