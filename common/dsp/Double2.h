#pragma once

#include <cstdint>

#if defined(__SSE2__) || defined(_M_X64) || (defined(_M_IX86_FP) && _M_IX86_FP >= 2)
#include <emmintrin.h>
#define CMN_DOUBLE2_SSE2 1
#else
#include <bit>
#define CMN_DOUBLE2_SSE2 0
#endif

namespace cmn
{
/**
    Two doubles processed side by side: SSE2 where the target has it, two plain doubles
    otherwise. As with Float4, every operation is the single IEEE operation per lane that the
    scalar code would do, so a loop over independent samples gives bit-identical results through
    it; no fused multiply-add is ever formed. maxOf (a, b) is (a > b ? a : b) and minOf (a, b)
    (a < b ? a : b) in every lane, NaN included (an unordered compare picks b).

    The float conversions are exact widening and the usual round-to-nearest narrowing, as
    static_cast gives them.
*/
struct Double2
{
#if CMN_DOUBLE2_SSE2
    __m128d v;

    static Double2 set (double first, double second) noexcept { return { _mm_setr_pd (first, second) }; }
    static Double2 broadcast (double x) noexcept { return { _mm_set1_pd (x) }; }
    static Double2 load (const double* p) noexcept { return { _mm_loadu_pd (p) }; }
    void store (double* p) const noexcept { _mm_storeu_pd (p, v); }
    /** p[0] and p[1], widened. */
    static Double2 loadFloats (const float* p) noexcept
    {
        return { _mm_cvtps_pd (_mm_castsi128_ps (_mm_loadl_epi64 (reinterpret_cast<const __m128i*> (p)))) };
    }
    /** Both lanes rounded to float into p[0] and p[1]. */
    void storeFloats (float* p) const noexcept { _mm_storel_pi (reinterpret_cast<__m64*> (p), _mm_cvtpd_ps (v)); }

    friend Double2 operator+ (Double2 a, Double2 b) noexcept { return { _mm_add_pd (a.v, b.v) }; }
    friend Double2 operator- (Double2 a, Double2 b) noexcept { return { _mm_sub_pd (a.v, b.v) }; }
    friend Double2 operator* (Double2 a, Double2 b) noexcept { return { _mm_mul_pd (a.v, b.v) }; }

    static Double2 maxOf (Double2 a, Double2 b) noexcept { return { _mm_max_pd (a.v, b.v) }; }
    static Double2 minOf (Double2 a, Double2 b) noexcept { return { _mm_min_pd (a.v, b.v) }; }

    /** [a0, a0] and [a1, a1] */
    Double2 firstInBoth() const noexcept { return { _mm_unpacklo_pd (v, v) }; }
    Double2 secondInBoth() const noexcept { return { _mm_unpackhi_pd (v, v) }; }
    /** [a0, b1] */
    static Double2 firstThenSecond (Double2 a, Double2 b) noexcept { return { _mm_move_sd (b.v, a.v) }; }
    /** [a1, b0]: the pair that straddles a and b when they are consecutive pairs. */
    static Double2 straddle (Double2 a, Double2 b) noexcept { return { _mm_shuffle_pd (a.v, b.v, 1) }; }

    /** The magnitude of mag with the sign bit of sign. */
    static Double2 copySign (Double2 mag, Double2 sign) noexcept
    {
        const __m128d s = _mm_set1_pd (-0.0);
        return { _mm_or_pd (_mm_andnot_pd (s, mag.v), _mm_and_pd (s, sign.v)) };
    }
#else
    double v[2];

    static Double2 set (double first, double second) noexcept { return { { first, second } }; }
    static Double2 broadcast (double x) noexcept { return { { x, x } }; }
    static Double2 load (const double* p) noexcept { return { { p[0], p[1] } }; }
    void store (double* p) const noexcept
    {
        p[0] = v[0];
        p[1] = v[1];
    }
    static Double2 loadFloats (const float* p) noexcept { return { { (double) p[0], (double) p[1] } }; }
    void storeFloats (float* p) const noexcept
    {
        p[0] = static_cast<float> (v[0]);
        p[1] = static_cast<float> (v[1]);
    }

    template <typename Op>
    static Double2 each (Double2 a, Double2 b, Op op) noexcept
    {
        return { { op (a.v[0], b.v[0]), op (a.v[1], b.v[1]) } };
    }
    friend Double2 operator+ (Double2 a, Double2 b) noexcept { return each (a, b, [] (double x, double y) { return x + y; }); }
    friend Double2 operator- (Double2 a, Double2 b) noexcept { return each (a, b, [] (double x, double y) { return x - y; }); }
    friend Double2 operator* (Double2 a, Double2 b) noexcept { return each (a, b, [] (double x, double y) { return x * y; }); }

    static Double2 maxOf (Double2 a, Double2 b) noexcept { return each (a, b, [] (double x, double y) { return x > y ? x : y; }); }
    static Double2 minOf (Double2 a, Double2 b) noexcept { return each (a, b, [] (double x, double y) { return x < y ? x : y; }); }

    Double2 firstInBoth() const noexcept { return broadcast (v[0]); }
    Double2 secondInBoth() const noexcept { return broadcast (v[1]); }
    static Double2 firstThenSecond (Double2 a, Double2 b) noexcept { return { { a.v[0], b.v[1] } }; }
    static Double2 straddle (Double2 a, Double2 b) noexcept { return { { a.v[1], b.v[0] } }; }

    static Double2 copySign (Double2 mag, Double2 sign) noexcept
    {
        return each (mag, sign, [] (double m, double s) {
            constexpr std::uint64_t signBit = 0x8000000000000000ull;
            return std::bit_cast<double> ((std::bit_cast<std::uint64_t> (m) & ~signBit) | (std::bit_cast<std::uint64_t> (s) & signBit));
        });
    }
#endif

    /** Lane i (0 or 1), for tests and the rare scalar read. */
    double lane (int i) const noexcept
    {
        double d[2];
        store (d);
        return d[i & 1];
    }
};
} // namespace cmn
