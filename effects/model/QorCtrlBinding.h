#pragma once

#include <cstdint>

namespace qor
{
/** Binds one controller slot to one target of an effect. */
struct QorCtrlBinding
{
    /** The controller slot number the binding listens to. */
    std::int32_t slot = 0;
    /** 0 is the effect's on/off switch; k >= 1 is the parameter at position k-1 of the effect's
        parameter list (its position, not its catalogue number). */
    std::int32_t target = 0;
    /** The range a controller value of 0..1 maps to, as fractions 0..1 of the target's range;
        maximum >= minimum once read from a preset. */
    double minimum = 0.0;
    double maximum = 1.0;

    /** Exact comparison of every field; NaN is never equal. */
    bool operator== (const QorCtrlBinding&) const = default;
};
} // namespace qor
