#pragma once

#include <array>

namespace qor::kit
{
/** The 101 LFO rates in Hz that a 0..100 "Speed" control selects: piecewise linear from 0.1 Hz
    (entry 0) through 1 Hz (entry 50) to 10 Hz (entry 100), finer steps at the slow end. */
extern const std::array<float, 101> modulationSpeedTable;

/** The 101 rates in Hz of the vibe phaser's speed control: piecewise linear from 1 Hz (entry 0)
    to 10 Hz (entry 100). */
extern const std::array<float, 101> vibeSpeedTable;
} // namespace qor::kit
