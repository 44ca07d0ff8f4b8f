#pragma once

#include <cstdint>

#if defined(__SSE2__) || defined(_M_X64) || (defined(_M_IX86_FP) && _M_IX86_FP >= 2)
#include <emmintrin.h>
#define CMN_FLOAT4_SSE2 1
#else
#include <bit>
#define CMN_FLOAT4_SSE2 0
#endif

namespace cmn
{
/**
    Four floats processed side by side: SSE2 where the target has it, four plain floats
    otherwise. Every operation is the single IEEE operation per lane that the scalar code would
    do, rounded the same way, so code that runs independent lanes of a scalar recursion through
    it gives bit-identical results. No fused multiply-add is ever formed.

    min and max keep the operand order of the comparisons they stand for:
    maxOf (a, b) is (a > b ? a : b) and minOf (a, b) is (a < b ? a : b) in every lane, NaN
    included (an unordered compare picks b), which is what std::clamp (v, lo, hi) does when
    written as minOf (hi, maxOf (lo, v)).
*/
struct Float4
{
#if CMN_FLOAT4_SSE2
    __m128 v;

    static Float4 set (float a, float b, float c, float d) noexcept { return { _mm_setr_ps (a, b, c, d) }; }
    static Float4 broadcast (float x) noexcept { return { _mm_set1_ps (x) }; }
    static Float4 zero() noexcept { return { _mm_setzero_ps() }; }
    static Float4 load (const float* p) noexcept { return { _mm_loadu_ps (p) }; }
    void store (float* p) const noexcept { _mm_storeu_ps (p, v); }
    /** Stores lanes 0 and 1. */
    void storeLow2 (float* p) const noexcept { _mm_storel_pi (reinterpret_cast<__m64*> (p), v); }
    float first() const noexcept { return _mm_cvtss_f32 (v); }
    float second() const noexcept { return _mm_cvtss_f32 (_mm_shuffle_ps (v, v, _MM_SHUFFLE (1, 1, 1, 1))); }

    friend Float4 operator+ (Float4 a, Float4 b) noexcept { return { _mm_add_ps (a.v, b.v) }; }
    friend Float4 operator- (Float4 a, Float4 b) noexcept { return { _mm_sub_ps (a.v, b.v) }; }
    friend Float4 operator* (Float4 a, Float4 b) noexcept { return { _mm_mul_ps (a.v, b.v) }; }

    static Float4 maxOf (Float4 a, Float4 b) noexcept { return { _mm_max_ps (a.v, b.v) }; }
    static Float4 minOf (Float4 a, Float4 b) noexcept { return { _mm_min_ps (a.v, b.v) }; }

    /** |x|: the sign bit cleared. */
    static Float4 abs (Float4 x) noexcept { return { _mm_andnot_ps (_mm_set1_ps (-0.0f), x.v) }; }
    /** The magnitude of mag with the sign bit of sign. */
    static Float4 copySign (Float4 mag, Float4 sign) noexcept
    {
        const __m128 s = _mm_set1_ps (-0.0f);
        return { _mm_or_ps (_mm_andnot_ps (s, mag.v), _mm_and_ps (s, sign.v)) };
    }
    /** x where a > b, +0 elsewhere (unordered counts as not greater). */
    static Float4 whereGreater (Float4 a, Float4 b, Float4 x) noexcept { return { _mm_and_ps (_mm_cmpgt_ps (a.v, b.v), x.v) }; }

    /** [a0, a1, b0, b1] */
    static Float4 lowHalves (Float4 a, Float4 b) noexcept { return { _mm_movelh_ps (a.v, b.v) }; }
    /** [a2, a3, a2, a3] */
    static Float4 highHalf (Float4 a) noexcept { return { _mm_movehl_ps (a.v, a.v) }; }
    /** [a0, a2, a1, a3] */
    static Float4 interleaveHalves (Float4 a) noexcept { return { _mm_shuffle_ps (a.v, a.v, _MM_SHUFFLE (3, 1, 2, 0)) }; }
    /** [a0, b0, a1, b1] */
    static Float4 unpackLow (Float4 a, Float4 b) noexcept { return { _mm_unpacklo_ps (a.v, b.v) }; }
    /** a1 in every lane */
    static Float4 broadcastSecond (Float4 a) noexcept { return { _mm_shuffle_ps (a.v, a.v, _MM_SHUFFLE (1, 1, 1, 1)) }; }
    float fourth() const noexcept { return _mm_cvtss_f32 (_mm_shuffle_ps (v, v, _MM_SHUFFLE (3, 3, 3, 3))); }
    /** [x, a0, a1, a2]: the lanes moved up by one, x entering at the bottom. */
    static Float4 shiftUp (Float4 a, float x) noexcept
    {
        return { _mm_move_ss (_mm_castsi128_ps (_mm_slli_si128 (_mm_castps_si128 (a.v), 4)), _mm_set_ss (x)) };
    }
    /** [b3, a0, a1, a2]: the lanes moved up by one, b's top lane entering at the bottom (the
        upper half of an eight-lane shift). */
    static Float4 shiftUpFrom (Float4 a, Float4 b) noexcept
    {
        return { _mm_move_ss (_mm_castsi128_ps (_mm_slli_si128 (_mm_castps_si128 (a.v), 4)),
                              _mm_shuffle_ps (b.v, b.v, _MM_SHUFFLE (3, 3, 3, 3))) };
    }
#else
    float v[4];

    static Float4 set (float a, float b, float c, float d) noexcept { return { { a, b, c, d } }; }
    static Float4 broadcast (float x) noexcept { return { { x, x, x, x } }; }
    static Float4 zero() noexcept { return { { 0.0f, 0.0f, 0.0f, 0.0f } }; }
    static Float4 load (const float* p) noexcept { return { { p[0], p[1], p[2], p[3] } }; }
    void store (float* p) const noexcept
    {
        for (int i = 0; i < 4; ++i)
            p[i] = v[i];
    }
    void storeLow2 (float* p) const noexcept
    {
        p[0] = v[0];
        p[1] = v[1];
    }
    float first() const noexcept { return v[0]; }
    float second() const noexcept { return v[1]; }

    template <typename Op>
    static Float4 each (Float4 a, Float4 b, Op op) noexcept
    {
        return { { op (a.v[0], b.v[0]), op (a.v[1], b.v[1]), op (a.v[2], b.v[2]), op (a.v[3], b.v[3]) } };
    }
    friend Float4 operator+ (Float4 a, Float4 b) noexcept { return each (a, b, [] (float x, float y) { return x + y; }); }
    friend Float4 operator- (Float4 a, Float4 b) noexcept { return each (a, b, [] (float x, float y) { return x - y; }); }
    friend Float4 operator* (Float4 a, Float4 b) noexcept { return each (a, b, [] (float x, float y) { return x * y; }); }

    static Float4 maxOf (Float4 a, Float4 b) noexcept { return each (a, b, [] (float x, float y) { return x > y ? x : y; }); }
    static Float4 minOf (Float4 a, Float4 b) noexcept { return each (a, b, [] (float x, float y) { return x < y ? x : y; }); }

    static Float4 abs (Float4 x) noexcept
    {
        return each (x, x, [] (float a, float) { return std::bit_cast<float> (std::bit_cast<std::uint32_t> (a) & 0x7fffffffu); });
    }
    static Float4 copySign (Float4 mag, Float4 sign) noexcept
    {
        return each (mag, sign, [] (float m, float s) {
            return std::bit_cast<float> ((std::bit_cast<std::uint32_t> (m) & 0x7fffffffu) | (std::bit_cast<std::uint32_t> (s) & 0x80000000u));
        });
    }
    static Float4 whereGreater (Float4 a, Float4 b, Float4 x) noexcept
    {
        Float4 r;
        for (int i = 0; i < 4; ++i)
            r.v[i] = a.v[i] > b.v[i] ? x.v[i] : 0.0f;
        return r;
    }

    static Float4 lowHalves (Float4 a, Float4 b) noexcept { return { { a.v[0], a.v[1], b.v[0], b.v[1] } }; }
    static Float4 highHalf (Float4 a) noexcept { return { { a.v[2], a.v[3], a.v[2], a.v[3] } }; }
    static Float4 interleaveHalves (Float4 a) noexcept { return { { a.v[0], a.v[2], a.v[1], a.v[3] } }; }
    static Float4 unpackLow (Float4 a, Float4 b) noexcept { return { { a.v[0], b.v[0], a.v[1], b.v[1] } }; }
    static Float4 broadcastSecond (Float4 a) noexcept { return broadcast (a.v[1]); }
    float fourth() const noexcept { return v[3]; }
    static Float4 shiftUp (Float4 a, float x) noexcept { return { { x, a.v[0], a.v[1], a.v[2] } }; }
    static Float4 shiftUpFrom (Float4 a, Float4 b) noexcept { return { { b.v[3], a.v[0], a.v[1], a.v[2] } }; }
#endif

    /** Lane i (0..3), for tests and the rare scalar read. */
    float lane (int i) const noexcept
    {
        float f[4];
        store (f);
        return f[i & 3];
    }
};
} // namespace cmn
