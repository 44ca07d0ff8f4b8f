#pragma once

#include "common/core/MathUtil.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cmath>
#include <cstdint>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

/**
    Small numeric rules shared by the memory-image effect models (dynamics, drives, delays,
    reverbs): the denormal guard, the input flush, the control glide, clamping and rounding.
    Each is written once here so that every model rounds the same way.
*/
namespace qor::kit
{
/** The constant of the denormal guard, the same float the memory block's lane constants hold. */
inline constexpr float guardConstant = 0.01f;

/** 2^-31: a 32-bit phase word read as a signed fraction of half a turn. */
inline constexpr float twoToMinus31 = 1.0f / 2147483648.0f;

/** Snaps magnitudes below about 4.7e-10 to exact zero by adding and removing 0.01 with the
    value's sign (single precision), so recursive states never decay into the denormal range.
    The constant takes the sign by copysign rather than a branch: an audio signal changes sign at
    random, and a mispredicted branch here costs more than the whole guard (-0 gives +0 either
    way). */
inline float denormalGuard (float v) noexcept
{
    const float c = std::copysign (guardConstant, v);
    return (v + c) - c;
}

/** The same guard in double precision with the float constant widened (0.009999999776...). */
inline double denormalGuard (double v) noexcept
{
    const double c = std::copysign (static_cast<double> (guardConstant), v);
    return (v + c) - c;
}

/** The guard rounded towards zero: where the guard's rounding moved a value away from zero, it
    is moved back by one step of the guard's grid (2^-30). A slowly decaying recursion can
    otherwise sit at a small constant forever, its decrement rounded away on every step; with this
    guard every state loses a little at each step, so silence really ends in exact zeros. */
inline float denormalGuardTowardZero (float v) noexcept
{
    constexpr float gridStep = 9.31322575e-10f;  // 2^-30, the spacing of floats near the guard constant
    float t = denormalGuard (v);
    if (std::abs (t) > std::abs (v))
        t = t >= 0.0f ? t - gridStep : t + gridStep;
    return t;
}

/** Reads an input sample, treating any magnitude below 2^-31 (its exponent bits ANDed with
    0x70000000 below 0x30000000) as exact zero. Written as a mask rather than a choice, so that a
    loop reading a block of inputs vectorises (the flushed value is +0 either way). */
inline float flushInput (float x) noexcept
{
    const auto bits = std::bit_cast<std::uint32_t> (x);
    const std::uint32_t keep = (bits & 0x70000000u) < 0x30000000u ? 0u : 0xFFFFFFFFu;
    return std::bit_cast<float> (bits & keep);
}

/** Limits to [-1, 1] as std::clamp does (-0 and NaN pass), with the processor's min and max
    rather than branches that an audio signal would keep mispredicting. */
inline float clampUnit (float v) noexcept
{
#if defined(__SSE2__)
    // maxss (a, b) is a > b ? a : b and minss (a, b) a < b ? a : b: the NaN falls through to v.
    __m128 x;
#if defined(__GNUC__) && ! defined(__clang__)
    // v taken as the register it sits in, its upper lanes as they are (only lane 0 is read):
    // g++'s _mm_set_ss clears them by moving the value out to a general register and back, about
    // 9 cycles on the chain of every recursion the limit ends, and a broadcast still costs one.
    // (clang 14's back end cannot take this tie of a float to a vector register.)
    asm ("" : "=x"(x) : "0"(v));
#else
    x = _mm_set_ss (v);
#endif
    return _mm_cvtss_f32 (_mm_min_ss (_mm_set_ss (1.0f), _mm_max_ss (_mm_set_ss (-1.0f), x)));
#else
    return std::clamp (v, -1.0f, 1.0f);
#endif
}

inline double clampUnit (double v) noexcept
{
#if defined(__SSE2__)
    const __m128d x = _mm_set_sd (v);
    return _mm_cvtsd_f64 (_mm_min_sd (_mm_set_sd (1.0), _mm_max_sd (_mm_set_sd (-1.0), x)));
#else
    return std::clamp (v, -1.0, 1.0);
#endif
}

/** The end of a stage computed in double: the guard, then the limit to [-1, 1]. */
inline double settle (double v) noexcept { return clampUnit (denormalGuard (v)); }

/** Pushes newest into a two-sample history, newest first. */
inline void shift (std::array<double, 2>& history, double newest) noexcept { history = { newest, history[0] }; }

/** Copies a block unless it is processed in place (src == dst). */
inline void copyIfDifferent (const float* src, float* dst, int numSamples) noexcept
{
    if (src != dst && numSamples > 0)
        std::memmove (dst, src, sizeof (float) * static_cast<size_t> (numSamples));
}

/** The per-sample coefficient of the control glide: -60 dB in 40 ms (0.99609172 at 44100 Hz),
    computed in double and rounded to float. */
inline float controlGlideCoefficient (double sampleRate) noexcept
{
    return sampleRate > 0.0 ? static_cast<float> (std::pow (0.001, 1.0 / (0.040 * sampleRate))) : 0.0f;
}

/** One step of the control glide: g*now formed in single precision, the sum in double, then
    the guard. */
inline float glide (float now, float target, float g) noexcept
{
    const float held = g * now;
    const double sum = static_cast<double> (held) + static_cast<double> (1.0f - g) * static_cast<double> (target);
    return denormalGuard (static_cast<float> (sum));
}

/** True when a glide has come to rest: its next step gives the value it holds, so every later
    step does too while the target stays. A block whose glides have all settled may hold them as
    constants and give the same samples. (The step is monotonic in the value, so a glide towards a
    fixed target always comes to rest, within a few thousand steps.) */
inline bool glideSettled (float now, float target, float g) noexcept { return glide (now, target, g) == now; }

/** One step of the control glide that lands on the target once it is within a float step of it
    (the guard's rounding can otherwise hold the glide a step short forever). For values that the
    audio path multiplies by, where "now == target" lets the owner skip the per-sample work. */
inline float glideTo (float now, float target, float g) noexcept
{
    const float next = glide (now, target, g);
    const float tolerance = std::max (std::abs (target), 0.01f) * 1.0e-6f;
    return std::abs (next - target) <= tolerance ? target : next;
}

/** One step of the control glide in double precision, landing on the target once within snap
    of it: for lengths and times whose single-precision glide would stall short of the target
    (its rounding holds a glide to 6615 about 0.06 away for good). */
inline double glideToward (double now, double target, double g, double snap) noexcept
{
    const double next = g * now + (1.0 - g) * target;
    return std::abs (next - target) <= snap ? target : next;
}

/** One step of the control glide entirely in single precision: guard((1 - g)*target + g*now). */
inline float glideSingle (float now, float target, float g) noexcept
{
    return denormalGuard ((1.0f - g) * target + g * now);
}

/** The same for the single-precision glide. */
inline bool glideSingleSettled (float now, float target, float g) noexcept { return glideSingle (now, target, g) == now; }

/** Round to nearest, ties to even, as an int; the value is limited to the int range first so
    the conversion is always defined. */
inline std::int32_t roundHalfEven (double x) noexcept
{
    if (! (x == x))
        return 0;
    x = std::clamp (x, -2147483648.0, 2147483647.0);
    return static_cast<std::int32_t> (cmn::roundHalfEven (x));
}

/** Position 0..1 of value within [min, max] after clamping (0 for an empty range). */
inline float normalise (float value, float min, float max) noexcept
{
    const float v = std::clamp (value, min, max);
    return max > min ? (v - min) / (max - min) : 0.0f;
}
} // namespace qor::kit
