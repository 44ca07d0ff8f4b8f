#pragma once

#include <array>
#include <cstdint>

namespace qor
{
/**
    A tabulated clipping curve: 100 values over the compressed input u = offset + i / scale,
    where the magnitude X maps to u = X / (X + 3), so the table spans every magnitude.

    The three curves of the Edgedrive circuit are given at fifteen entries each; the others are
    a monotone cubic (Fritsch-Carlson) through them, built once at start-up, so every listed
    entry is exact and each curve keeps the monotony of its listed points.
*/
struct ClipCurve
{
    static constexpr int count = 100;

    float offset = 0.0f;
    float scale = 101.97f;
    std::array<float, count> values {};

    /** The curve at magnitude x >= 0: linear between entries, extrapolated below entry 0 for
        -1 < k < 0 (the index truncates towards zero), the first or last value beyond. */
    double lookup (double x) const noexcept;

    /** The symmetric curve of the clipper stage and the two curves of the second clipper. */
    static const ClipCurve& symmetric();
    static const ClipCurve& positive();
    static const ClipCurve& negative();

    /** The fifteen table indexes the curves are defined by. */
    static const std::array<int, 15> knotIndexes;
};
} // namespace qor
