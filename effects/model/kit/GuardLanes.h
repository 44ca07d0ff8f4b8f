#pragma once

#include "common/dsp/Double2.h"
#include "common/dsp/Float4.h"
#include "effects/model/kit/ModelKit.h"

/**
    The denormal guard, its toward-zero form and the limit to [-1, 1] on four lanes at once,
    without a branch. Each lane gives exactly the float that the scalar form in ModelKit.h gives
    for it: (v + c) - c for v >= 0 and (v - c) + c otherwise is (v + k) - k with k the guard
    constant carrying v's sign (adding -c is subtracting c), and the toward-zero step subtracts
    the grid step carrying t's sign where the scalar form adds or subtracts it.
*/
namespace qor::kit
{
inline cmn::Float4 denormalGuard (cmn::Float4 v) noexcept
{
    const auto k = cmn::Float4::copySign (cmn::Float4::broadcast (guardConstant), v);
    return (v + k) - k;
}

inline cmn::Float4 denormalGuardTowardZero (cmn::Float4 v) noexcept
{
    const auto t = denormalGuard (v);
    const auto step = cmn::Float4::copySign (cmn::Float4::broadcast (9.31322575e-10f), t);
    return t - cmn::Float4::whereGreater (cmn::Float4::abs (t), cmn::Float4::abs (v), step);
}

/** std::clamp (v, -1, 1) per lane, NaN passed through as std::clamp passes it. */
inline cmn::Float4 clampUnit (cmn::Float4 v) noexcept
{
    return cmn::Float4::minOf (cmn::Float4::broadcast (1.0f), cmn::Float4::maxOf (cmn::Float4::broadcast (-1.0f), v));
}

/** The double-precision guard (the float constant widened) on two lanes. */
inline cmn::Double2 denormalGuard (cmn::Double2 v) noexcept
{
    const auto k = cmn::Double2::copySign (cmn::Double2::broadcast (static_cast<double> (guardConstant)), v);
    return (v + k) - k;
}

/** std::clamp (v, -1, 1) per double lane. */
inline cmn::Double2 clampUnit (cmn::Double2 v) noexcept
{
    return cmn::Double2::minOf (cmn::Double2::broadcast (1.0), cmn::Double2::maxOf (cmn::Double2::broadcast (-1.0), v));
}

/** The guard, then the limit: a stage's end. */
inline cmn::Double2 settle (cmn::Double2 v) noexcept { return clampUnit (denormalGuard (v)); }
} // namespace qor::kit
