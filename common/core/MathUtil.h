#pragma once

#include <cmath>
#include <cstdint>
#include <type_traits>

// Small numeric helpers shared by the DSP code and the models.
namespace cmn
{
/** Added to recursive filter states each step so that a decaying tail never reaches the
    denormal range (where the FPU slows down). */
inline constexpr float kDenormalOffset = 1.0e-18f;
inline constexpr double kDenormalOffsetDouble = 1.0e-18;

/** Below this level a gain in dB is exact silence. */
inline constexpr float kMinusInfinityDb = -100.0f;

/** The tolerance rule of the ramps: equal within the smallest normal float absolutely, or within
    one float epsilon relative to the larger magnitude. */
template <typename FloatType>
constexpr bool approximatelyEqual (FloatType a, FloatType b) noexcept
{
    static_assert (std::is_floating_point_v<FloatType>);
    const FloatType diff = a > b ? a - b : b - a;
    if (diff <= FloatType (1.17549435e-38))
        return true;
    const FloatType absA = a < 0 ? -a : a;
    const FloatType absB = b < 0 ? -b : b;
    return diff <= FloatType (1.1920929e-7) * (absA > absB ? absA : absB);
}

/** x rounded to the nearest integer value, an exact half going to the even neighbour (2.5 -> 2,
    3.5 -> 4, -2.5 -> -2). Independent of the floating-point rounding mode. */
template <typename FloatType>
FloatType roundHalfEven (FloatType x) noexcept
{
    static_assert (std::is_floating_point_v<FloatType>);
    if (! std::isfinite (x))
        return x;
    const FloatType lower = std::floor (x);
    const FloatType fraction = x - lower; // exact for every finite float
    if (fraction < FloatType (0.5))
        return lower;
    if (fraction > FloatType (0.5))
        return lower + 1;
    return std::fmod (lower, FloatType (2)) == 0 ? lower : lower + 1;
}

/** roundHalfEven as an int; the value must fit. */
template <typename FloatType>
int roundHalfEvenToInt (FloatType x) noexcept
{
    return static_cast<int> (roundHalfEven (x));
}

/** 10^(dB/20) computed as 10^(dB * 0.05) in the argument's precision; kMinusInfinityDb or less
    gives exactly 0. */
template <typename FloatType>
FloatType decibelsToGain (FloatType gainDb) noexcept
{
    static_assert (std::is_floating_point_v<FloatType>);
    if (! (gainDb > FloatType (kMinusInfinityDb)))
        return FloatType (0);
    return std::pow (FloatType (10), gainDb * FloatType (0.05));
}

constexpr bool isPowerOfTwo (std::uint32_t n) noexcept
{
    return n != 0 && (n & (n - 1)) == 0;
}

/** The smallest power of two that is at least n (1 for n = 0); n must be at most 2^31. */
constexpr std::uint32_t nextPowerOfTwo (std::uint32_t n) noexcept
{
    std::uint32_t p = 1;
    while (p < n)
        p <<= 1;
    return p;
}

/** Position in a ring whose length is a power of two, from a free-running counter that may wrap
    or run negative: counter modulo length, always in 0..length-1. */
constexpr std::uint32_t ringIndex (std::int64_t counter, std::uint32_t powerOfTwoLength) noexcept
{
    return static_cast<std::uint32_t> (static_cast<std::uint64_t> (counter) & (powerOfTwoLength - 1u));
}

/** The same with a precomputed mask (length - 1). */
constexpr std::uint32_t ringIndexMasked (std::uint32_t counter, std::uint32_t mask) noexcept
{
    return counter & mask;
}
} // namespace cmn
