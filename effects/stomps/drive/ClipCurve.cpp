/*
 * Builds three clipping tables from fifteen listed points each and reads them with linear
 * interpolation. build estimates a slope at each point and fills the entries between with cubic
 * pieces. The accessors keep one finished table apiece for the life of the program, and negative
 * also takes part of its table from positive. lookup squeezes a magnitude into the table's range
 * and blends two neighbouring entries.
 */
#include "effects/stomps/drive/ClipCurve.h"

#include <algorithm>
#include <cmath>

namespace qor
{
// build reads these as the x positions of its knots, so they must rise strictly, start at 0 and
// end at count - 1; a repeated index would make a zero-width piece and a division by zero.
const std::array<int, 15> ClipCurve::knotIndexes { 0, 1, 5, 8, 9, 10, 12, 15, 20, 30, 50, 70, 90, 98, 99 };

namespace
{
using Knots = std::array<float, 15>;

const Knots symmetricKnots { 0.0f, -0.0297094509f, -0.154512793f, -0.25104925f, -0.279269248f, -0.302229941f,
                             -0.333092988f, -0.358908862f, -0.382617056f, -0.4089908f, -0.4409917f, -0.468416661f,
                             -0.506965399f, -0.543090403f, -0.552155793f };
const Knots positiveKnots { 0.00548195513f, 0.0164458659f, 0.0603015088f, 0.0931932405f, 0.10415715f, 0.115121059f,
                            0.137048885f, 0.169940606f, 0.22476016f, 0.334399194f, 0.553583622f, 0.734242618f,
                            0.784626722f, 0.794209301f, 0.795235038f };
const Knots negativeKnots { 0.00548195513f, 0.0164458659f, 0.0603015088f, 0.0931932405f, 0.10415715f, 0.115121059f,
                            0.137048885f, 0.169940606f, 0.22476016f, 0.334398925f, 0.552158117f, 0.663392127f,
                            0.689792097f, 0.695996225f, 0.69668299f };

/** Monotone piecewise-cubic Hermite interpolation (Fritsch-Carlson) through the knots at every
    integer index 0..99; the knots themselves come out exactly. */
ClipCurve build (float offset, const Knots& y)
{
    constexpr int n = 15;
    const auto& x = ClipCurve::knotIndexes;
    std::array<double, n - 1> h {}, delta {};
    for (int k = 0; k < n - 1; ++k)
    {
        h[(size_t) k] = x[(size_t) k + 1] - x[(size_t) k];
        delta[(size_t) k] = ((double) y[(size_t) k + 1] - y[(size_t) k]) / h[(size_t) k];
    }

    std::array<double, n> m {};
    // The end points have a neighbour on one side only and take the slope of that piece.
    m[0] = delta[0];
    m[n - 1] = delta[n - 2];
    for (int k = 1; k < n - 1; ++k)
    {
        const double d0 = delta[(size_t) k - 1], d1 = delta[(size_t) k];
        // A turning point or a level piece gets slope zero, which prevents overshoot and keeps
        // zero out of the divisions below.
        if (d0 * d1 <= 0.0)
        {
            m[(size_t) k] = 0.0;
            continue;
        }
        // Weighted harmonic mean: keeps each piece monotone.
        const double w1 = 2.0 * h[(size_t) k] + h[(size_t) k - 1], w2 = h[(size_t) k] + 2.0 * h[(size_t) k - 1];
        // At knot 1 of the symmetric curve the widths are 1 and 4 and the slopes -0.0297 and
        // -0.0312. The weights become 9 and 6 and the result about -0.0303, between the two.
        m[(size_t) k] = (w1 + w2) / (w1 / d0 + w2 / d1);
    }

    ClipCurve curve;
    curve.offset = offset;
    for (int k = 0; k < n - 1; ++k)
    {
        // Each piece stops short of its right knot, which the next piece writes; the last knot has
        // no next piece and is set after the loop.
        for (int i = x[(size_t) k]; i < x[(size_t) k + 1]; ++i)
        {
            const double t = (i - x[(size_t) k]) / h[(size_t) k];
            const double t2 = t * t, t3 = t2 * t;
            const double v = (2 * t3 - 3 * t2 + 1) * y[(size_t) k] + (t3 - 2 * t2 + t) * h[(size_t) k] * m[(size_t) k]
                             + (-2 * t3 + 3 * t2) * y[(size_t) k + 1] + (t3 - t2) * h[(size_t) k] * m[(size_t) k + 1];
            curve.values[(size_t) i] = i == x[(size_t) k] ? y[(size_t) k] : static_cast<float> (v);
        }
    }
    curve.values[ClipCurve::count - 1] = y[n - 1];
    return curve;
}
} // namespace

const ClipCurve& ClipCurve::symmetric()
{
    // Built on the first call; the language makes concurrent first callers wait until it is
    // finished.
    static const ClipCurve curve = build (0.0f, symmetricKnots);
    return curve;
}

const ClipCurve& ClipCurve::positive()
{
    static const ClipCurve curve = build (0.005f, positiveKnots);
    return curve;
}

const ClipCurve& ClipCurve::negative()
{
    // Below entry 30 the two tone-stage curves are one curve; they part only where they saturate.
    static const ClipCurve curve = [] {
        auto c = build (0.005f, negativeKnots);
        // The slopes at knots 20 and 30 depend on points where the curves differ, so entries below
        // 30 would not match exactly without this copy. Entry 30 keeps its own value.
        std::copy (positive().values.begin(), positive().values.begin() + 30, c.values.begin());
        return c;
    }();
    return curve;
}

double ClipCurve::lookup (double x) const noexcept
{
    // With offset 0, x = 3 gives u = 0.5 and k = 50.985, a blend of entries 50 and 51. With offset
    // 0.005, x = 0 gives k of about -0.51, and extending the first segment backwards ends close to
    // zero.
    const double k = (double) scale * (x / (x + 3.0) - (double) offset);
    if (! (k > -1.0))  // also NaN
        return values[0];
    // Keeps i + 1 inside the table; with offset 0 this takes over from about x = 100.
    if (k >= (double) (count - 1))
        return values[count - 1];
    const int i = static_cast<int> (k);  // towards zero
    const double f = k - i;
    return (1.0 - f) * values[(size_t) i] + f * values[(size_t) i + 1];
}
} // namespace qor
