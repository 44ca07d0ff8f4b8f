#pragma once

#include "effects/model/kit/ModelKit.h"

#include <cmath>

/**
    A form of the guard in ModelKit.h for the serial chain of a recursion: the same floats, fewer
    cycles of latency on the chain.
*/
namespace qor::kit
{
/** denormalGuard (v), with the sign of the guard constant taken from a guess p of v's sign
    rather than from v. Where the two signs differ, (v + c) - c with the wrong sign still gives
    the guard's float for every |v| below 0.0021875 (0x1.1eb854p-9); where |v| is at least that,
    v c is below -2.18e-5 and the guard runs as it is. So this is the guard's float for every v
    and either sign of c (checked on every float, with and without flush-to-zero). Given a guess
    that is ready before v, the copysign leaves the chain that computes v; the branch is taken
    only for a wrong guess on a |v| of 0.0022 or more. */
inline float denormalGuardWithSignOf (float v, float p) noexcept
{
    const float c = std::copysign (guardConstant, p);
    if (v * c < -2.18e-5f) [[unlikely]]
        return denormalGuard (v);
    return (v + c) - c;
}
} // namespace qor::kit
