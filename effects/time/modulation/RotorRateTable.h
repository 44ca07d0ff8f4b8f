#pragma once

#include <array>

namespace qor
{
/** The 56 rotor rates in Hz of the rotary's Slow and Fast controls, piecewise linear from
    0.80 Hz (entry 0) to 10.0 Hz (entry 55), finer steps at the slow end. */
extern const std::array<float, 56> rotorRateTable;

/** The tremolo's 51 rates in Hz: entries 5 to 55 of the rotor table, 1.0 to 10.0 Hz. */
extern const std::array<float, 51> tremoloRateTable;

/** The entry of a table of `entries` rates that a control of range 0..maxValue selects:
    round(clamp(value, 0, maxValue) / maxValue * (entries - 1)), ties to even. */
int rateTableIndex (float value, float maxValue, int entries) noexcept;
} // namespace qor
