#pragma once

// The thirty transfer curves of the wave shaper. Each curve's shape depends on a drive value g in
// 0..0.98; everything that depends only on g is gathered in Factors so that a block with a steady
// drive computes it once. All arithmetic is single precision.

#include <algorithm>
#include <array>
#include <cmath>

namespace cmn
{
/** A cubic sine approximation (peak 0.9966 at pi/2), periodic in 2 pi. */
inline float fastSine (float x) noexcept
{
    constexpr float twoPi = 6.283185f;
    constexpr float pi = 3.1415927f;
    constexpr float halfPi = 1.5707964f;
    constexpr float cubic = 0.14814815f; // 4/27

    if (std::abs (x) > twoPi)
        x = std::fmod (x, twoPi);
    if (x < 0.0f)
        x += twoPi;

    const bool upperHalf = x > pi;
    const float m = upperHalf ? twoPi - x : x;
    float s;
    if (m <= halfPi)
    {
        s = m - cubic * m * m * m;
    }
    else
    {
        const float c = m - pi;
        s = cubic * c * c * c - c;
    }
    return upperHalf ? -s : s;
}

namespace shaper
{
constexpr int numCurves = 30;

/** Curve state that persists between samples, blocks and curve changes. */
struct State
{
    float envelope = 0.25f;
    float average = 0.0f;
    float release = 0.25f;
    float smoothing = 0.0f; // one-pole coefficient of the slow states
    float feedback27 = 0.0f;
    float feedback28 = 0.0f;
    float previousInput = 0.0f;  // the last sample shaped, the start of the next averaging step
    float previousInput2 = 0.0f; // the one before it
};

/** Values derived from the drive alone. */
struct Factors
{
    float k = 0, n = 1, t = 0;
};

/** Maps the drive 0..1 onto g = 1 - exp(-4 (d + 0.00001)), 0 at rest and 0.98 at full drive. */
inline float driveShape (float d) noexcept
{
    return 1.0f - std::exp (-4.0f * (d + 0.00001f));
}

inline float sineNorm (float w, float limit) noexcept
{
    return w < limit ? fastSine (w) : 1.0f;
}

inline float logistic (float z) noexcept
{
    return 0.5f - 1.0f / (std::exp (z) + 1.0f);
}

inline Factors makeFactors (int curve, float g) noexcept
{
    const float g2 = g * g;
    const float g3 = g2 * g;
    Factors f;

    switch (curve)
    {
        case 0:
        case 20:
            f.k = std::pow (10.0f, 3.0f * g2) - 1.0f + 0.001f;
            f.n = std::atan (f.k);
            break;
        case 1:
            f.k = 32.0f * g2 + 0.0001f;
            f.n = f.k < 1.0f ? fastSine (f.k) + 0.1f : 1.1f;
            break;
        case 2:
            f.k = 20.0f * g3 + 0.0001f;
            f.n = f.k < 1.0f ? 1.0f / f.k : 1.0f;
            break;
        case 3:
            f.k = 32.0f * g3 + 0.0001f;
            f.n = sineNorm (f.k, 1.57f);
            break;
        case 4: f.k = g2 + 0.000001f; break;
        case 5:
            f.k = 32.0f * g3 + 0.0001f;
            f.n = sineNorm (f.k, 1.0f);
            break;
        case 6:
        case 7:
        case 8: f.k = std::pow (2.0f, -8.0f * g2); break;
        case 9: f.k = (std::pow (2.0f, 6.0f * g) - 1.0f) / 64.0f; break;
        case 10: f.k = (std::pow (5.0f, g2) - 1.0f + 0.5f) * 0.9999f; break;
        case 11:
            f.k = 30.0f * g3 + 0.001f;
            f.n = f.k < 0.3f ? 1.0f / f.k : 1.0f;
            break;
        case 12:
            f.k = 32.0f * g3 + 0.0001f;
            f.n = f.k < 1.0f ? (f.k + 1.0f) * f.k / 2.0f : 1.0f;
            break;
        case 13:
            f.k = 80.0f * g2 * g3 + 0.0001f;
            f.n = f.k > 10.0f ? 0.5f : logistic (f.k);
            break;
        case 14:
        case 15: f.k = 100.0f * g2 + 1.0f; break;
        case 16: f.k = 30.0f * g2 + 1.0f; break;
        case 17:
            f.k = 6.283185f * g + 0.00001f;
            f.n = sineNorm (f.k, 1.57f);
            break;
        case 18:
            f.k = 6.283185f * g + 0.0001f;
            f.n = sineNorm (f.k, 1.57f);
            break;
        case 19:
            f.k = 150.0f * g + 4.0f;
            f.t = 1.0f - 0.25f * g;
            break;
        case 21: f.k = std::pow (2.0f, 2.0f * (g2 + 1.0f)); break;
        case 22:
            f.k = std::pow (20.0f, g2) + 0.5f;
            f.t = 1.0f / f.k;
            break;
        case 23: f.k = 1.0f + 150.0f * g; break;
        case 25:
            f.k = std::pow (35.0f, g2) + 4.0f;
            f.t = std::sqrt (1.0f / f.k);
            break;
        case 26: f.k = std::pow (85.0f, g2) + 10.0f; break;
        case 27: f.k = std::pow (2.0f, 2.0f * g2) - 0.98f; break;
        case 28: f.k = std::pow (110.0f, g); break;
        case 29: f.k = std::pow (110.0f, g) + 5.0f; break;
        default: break;
    }
    return f;
}

/** The peak follower of curves 19, 23 and 24: above the envelope the output is squashed towards
    it and the envelope rises; below it the sample passes as `through`. The envelope never falls
    below `floor`. */
inline float follow (float x, float level, float through, float floor, float release, float& envelope) noexcept
{
    float y = through;
    if (envelope < level)
    {
        const float p = envelope + (level - envelope) * envelope / level;
        envelope = floor + release * (p - envelope);
        y = x > 0.0f ? p : -p;
    }
    envelope = std::max (floor, std::min (envelope, level));
    return y;
}

template <int Curve>
inline float shape (float x, const Factors& f, State& s, [[maybe_unused]] bool preGain) noexcept
{
    [[maybe_unused]] const float k = f.k;
    [[maybe_unused]] const float n = f.n;
    [[maybe_unused]] const float a = s.smoothing;

    if constexpr (Curve == 0)
        return std::atan (k * x) / n;
    else if constexpr (Curve == 1)
        return fastSine ((k + 0.1f - k * x) * x) / n;
    else if constexpr (Curve == 2)
    {
        const float b = k * x;
        return std::abs (b) < 1.0f ? 3.0f * (b - b * b * b) * n : 0.0f;
    }
    else if constexpr (Curve == 3)
        return fastSine (k * x) / n;
    else if constexpr (Curve == 4)
        return std::floor (x / k + 0.15f) * k;
    else if constexpr (Curve == 5)
        return std::asin (fastSine (k * x)) / n;
    else if constexpr (Curve == 6)
        return std::abs (x) <= k ? x / k : (x >= 0.0f ? 1.0f : -1.0f);
    else if constexpr (Curve == 7)
        return 2.0f * std::min (x, k);
    else if constexpr (Curve == 8)
        return 2.0f * std::max (x, -k);
    else if constexpr (Curve == 9)
        return std::abs (x) > k ? (x >= 0.0f ? x - k : x + k) : 0.0f;
    else if constexpr (Curve == 10)
    {
        const float t = k * x;
        return t - std::floor (t + 0.5f);
    }
    else if constexpr (Curve == 11)
    {
        const float F = k * x;
        return (F > -2.0f && F < 1.0f) ? (F + 2.0f) * (1.0f - F) * F * n : 0.0f;
    }
    else if constexpr (Curve == 12)
    {
        const float F = k * x;
        if (F > -1.0f && F < 1.618034f)
            return (1.0f - F) * F / n;
        return F > 0.0f ? -1.0f : -2.0f;
    }
    else if constexpr (Curve == 13)
        return logistic (std::clamp (k * x, -10.0f, 10.0f)) / n;
    else if constexpr (Curve == 14 || Curve == 15)
    {
        float v = k * x;
        if (v < -0.65f)
        {
            if constexpr (Curve == 15)
                return -0.6139445f;
            v = -0.6139445f - std::sqrt (-0.002f * v);
        }
        else if (v > 0.67f)
        {
            v = 0.6365834f + std::sqrt (0.0016666f * v);
        }
        return std::clamp (v, -1.0f, 1.0f);
    }
    else if constexpr (Curve == 16)
        return std::min (1.0f, k * std::abs (x));
    else if constexpr (Curve == 17)
        return fastSine (k * x + fastSine (2.0f * k * x)) / n;
    else if constexpr (Curve == 18)
        return fastSine (k * x + fastSine (k * x) / n);
    else if constexpr (Curve == 19)
    {
        s.release = f.t;
        const float e = std::abs (k * x);
        s.average = a * (s.average + 0.01f * (1.0f - a) * e);
        return follow (x, s.average + e, k * x, 0.25f, s.release, s.envelope);
    }
    else if constexpr (Curve == 20)
        return x > 0.0f ? std::sqrt (k * x) : -std::sqrt (-k * x);
    else if constexpr (Curve == 21)
        return k * (x > 0.0f ? 1.0f : -1.0f) * std::pow (std::abs (x), 1.4142137f);
    else if constexpr (Curve == 22)
    {
        const float t = f.t;
        float c = std::clamp (x, -1.0f, 1.0f);
        if (c > t)
        {
            if (c >= 1.0f)
            {
                c = t;
            }
            else
            {
                const float q = (c - t) / (1.0f - c) + 1.0f;
                c = t + (c - t) / (q * q);
            }
        }
        return k * c;
    }
    else if constexpr (Curve == 23)
    {
        s.release = 0.05f;
        const float v = preGain ? x * k : x;
        return follow (x, std::abs (v), v, 0.5f, 0.05f, s.envelope);
    }
    else if constexpr (Curve == 24)
    {
        s.release = 0.05f;
        return follow (x, std::abs (x), x, 3.5f, 0.05f, s.envelope);
    }
    else if constexpr (Curve == 25)
    {
        const float v = std::max (x + f.t, 0.0f);
        return 1.0f - 2.0f / (k * v * v + 1.0f);
    }
    else if constexpr (Curve == 26)
    {
        const float t = std::abs (x) > 0.15f ? s.average + (1.0f - a) * std::abs (x) : s.average;
        s.average = a * t;
        const float v = std::max (0.0f, x + std::sqrt ((0.05f * a * t + 1.0f) / k));
        return 1.0f - 2.0f / (k * v * v + 1.0f);
    }
    else if constexpr (Curve == 27)
    {
        float b = k * x + 0.075f - 0.1f * s.feedback27;
        if (b <= 0.05f)
            b = 0.05f / (2.0f - 20.0f * b);
        const float p = b * std::sqrt (b);
        const float y = (200.0f - (197.5f - 197.5f / (p * 0.0002f * 220000.0f + 1.0f)) - 106.243f) / 100.0f;
        s.feedback27 = a * (s.feedback27 + (1.0f - a) * y);
        return y;
    }
    else if constexpr (Curve == 28)
    {
        float b = (k * x + s.feedback28 + 1.5f) * 100.0f;
        if (b <= 12.0f)
            b = 12.0f / (2.0f - b / 12.0f);
        float q = 200.0f - 2.59794348e-07f * 220000.0f * b * std::sqrt (b);
        if (q <= 40.0f)
            q = 40.0f / (2.0f - q / 40.0f);
        const float y = (q - 95.0f) * 0.01f;
        s.feedback28 = a * (s.feedback28 + (1.0f - a) * y);
        return y;
    }
    else if constexpr (Curve == 29)
    {
        const float F = k * x;
        return F > 0.0f ? 1.0f - std::exp2 (-2.0f * F) : -(1.0f - std::exp2 (2.0f * F));
    }
    else
        return x;
}

//==============================================================================
// Antiderivative anti-aliasing. A curve that folds or pulses many times over the input range puts
// most of its energy into harmonics far above the oversampled Nyquist frequency. Instead of the
// curve at each sample, these curves give its mean over the straight step between the previous
// input and this one, (P(u1) - P(u0)) / (u1 - u0) with P the curve's antiderivative in u = k x:
// a running average that takes away the partials oversampling cannot hold, at the cost of half an
// oversampled sample of delay. Steps too short for the difference to be accurate fall back to the
// curve at the step's middle.

/** Curves that are shaped through their antiderivative when the shaper asks for it. */
template <int Curve>
constexpr bool hasAntiderivative = Curve == 1 || Curve == 2 || Curve == 3 || Curve == 5 || Curve == 10 || Curve == 11 || Curve == 16;

namespace detail
{
constexpr double twoPi = 6.283185;
constexpr double pi = 3.1415927;
constexpr double halfPi = 1.5707964;
constexpr double cubic = 0.14814815;
constexpr double shortestStep = 1.0e-5;

/** Folds a periodic argument onto 0..pi, where fastSine and its relatives are positive; the sign
    of the half period is not needed by the even antiderivatives below. */
inline double foldToHalfPeriod (double u) noexcept
{
    u = std::fmod (u, twoPi);
    if (u < 0.0)
        u += twoPi;
    return u > pi ? twoPi - u : u;
}

/** An antiderivative of a curve that is odd, periodic in 2 pi, symmetric about pi / 2 and given on
    0..pi / 2 by its antiderivative `quarter`: it is even, periodic and rises to 2 quarter(pi / 2)
    at pi. */
template <typename Quarter>
inline double periodicAntiderivative (double u, Quarter quarter) noexcept
{
    const double m = foldToHalfPeriod (u);
    return m <= halfPi ? quarter (m) : 2.0 * quarter (halfPi) - quarter (pi - m);
}

/** The antiderivative of fastSine from 0. */
inline double sineAntiderivative (double u) noexcept
{
    return periodicAntiderivative (u, [] (double m) { return m * m * (0.5 - 0.25 * cubic * m * m); });
}

/** asin (fastSine (v)) has no closed antiderivative: it is integrated once over a quarter period
    and read back by cubic Hermite interpolation between the nodes, whose slopes are the curve. */
class ArcSineTable
{
public:
    static constexpr int intervals = 1024;

    ArcSineTable() noexcept
    {
        constexpr int substeps = 16; // Simpson's rule within each interval
        const double h = halfPi / intervals;
        values[0] = 0.0;
        slopes[0] = curve (0.0);
        for (int i = 0; i < intervals; ++i)
        {
            const double a = h * i, s = h / substeps;
            double sum = curve (a) + curve (a + h);
            for (int j = 1; j < substeps; ++j)
                sum += (j % 2 == 1 ? 4.0 : 2.0) * curve (a + s * j);
            values[(size_t) i + 1] = values[(size_t) i] + sum * s / 3.0;
            slopes[(size_t) i + 1] = curve (a + h);
        }
    }

    /** asin (fastSine (m)) for m in 0..pi / 2, where fastSine is its cubic. */
    static double curve (double m) noexcept { return std::asin (m - cubic * m * m * m); }

    double quarter (double m) const noexcept
    {
        const double h = halfPi / intervals;
        const double position = std::clamp (m / h, 0.0, (double) intervals);
        const int i = std::min ((int) position, intervals - 1);
        const double t = position - i, t2 = t * t, t3 = t2 * t;
        const auto n = (size_t) i;
        return (2.0 * t3 - 3.0 * t2 + 1.0) * values[n] + (t3 - 2.0 * t2 + t) * h * slopes[n]
               + (3.0 * t2 - 2.0 * t3) * values[n + 1] + (t3 - t2) * h * slopes[n + 1];
    }

private:
    std::array<double, intervals + 1> values {}, slopes {};
};
} // namespace detail

/** The table behind curve 5, built on first use; call once outside the audio thread. */
inline const detail::ArcSineTable& arcSineTable() noexcept
{
    static const detail::ArcSineTable table;
    return table;
}

/** The antiderivative in u = k x of the curves whose argument is k x, scaled as the curve is. */
template <int Curve>
inline double antiderivative (double u, const Factors& f) noexcept
{
    const double n = f.n;
    if constexpr (Curve == 2)
        return std::abs (u) < 1.0 ? 3.0 * n * u * u * (0.5 - 0.25 * u * u) : 0.75 * n;
    else if constexpr (Curve == 3)
        return detail::sineAntiderivative (u) / n;
    else if constexpr (Curve == 5)
        return detail::periodicAntiderivative (u, [] (double m) { return arcSineTable().quarter (m); }) / n;
    else if constexpr (Curve == 10)
    {
        const double r = u - std::floor (u + 0.5);
        return 0.5 * r * r;
    }
    else if constexpr (Curve == 11)
    {
        const double v = std::clamp (u, -2.0, 1.0);
        return n * v * v * (1.0 - v / 3.0 - 0.25 * v * v);
    }
    else if constexpr (Curve == 16)
    {
        const double a = std::abs (u);
        const double p = a < 1.0 ? 0.5 * a * a : a - 0.5;
        return u < 0.0 ? -p : p;
    }
    else
        return u;
}

/** Curve 2's pulses are so narrow at full drive that the mean over one step leaves too much: it is
    shaped through its second antiderivative instead, a triangular mean over the last two steps
    (one oversampled sample of delay in place of half). */
inline double secondAntiderivative2 (double u, const Factors& f) noexcept
{
    const double n = f.n, a = std::abs (u);
    const double p = a < 1.0 ? 3.0 * n * a * a * a * (1.0 / 6.0 - 0.05 * a * a) : 0.35 * n + 0.75 * n * (a - 1.0);
    return u < 0.0 ? -p : p;
}

inline float averageCurve2 (float x0, float x1, float x2, const Factors& f, State& s) noexcept
{
    const double k = f.k, u0 = k * x0, u1 = k * x1, u2 = k * x2; // oldest first
    const auto slope = [&f] (double a, double b) {
        return std::abs (a - b) > detail::shortestStep
                   ? (secondAntiderivative2 (a, f) - secondAntiderivative2 (b, f)) / (a - b)
                   : antiderivative<2> (0.5 * (a + b), f);
    };
    const double span = u2 - u0;
    if (std::abs (span) > detail::shortestStep)
        return (float) (2.0 / span * (slope (u2, u1) - slope (u1, u0)));

    const double middle = 0.5 * (u0 + u2), d = middle - u1;
    if (std::abs (d) <= detail::shortestStep)
        return shape<2> ((float) (0.5 * (middle + u1) / k), f, s, false);
    return (float) (2.0 / d * (antiderivative<2> (middle, f) + (secondAntiderivative2 (u1, f) - secondAntiderivative2 (middle, f)) / d));
}

/** The mean of fastSine (phi) / n over a step of curve 1, whose phase phi (x) = (k + 0.1 - k x) x
    bends: the step is cut into pieces short enough for the phase to be nearly straight on each
    (its bow, k h^2 / 4, stays under 1/16 radian), and on a straight phase the mean is exact. */
inline float averageCurve1 (double x0, double x1, const Factors& f) noexcept
{
    const double k = f.k;
    const auto phase = [k] (double x) { return (k + 0.1 - k * x) * x; };
    const double step = x1 - x0;
    const int pieces = std::clamp ((int) std::ceil (std::abs (step) * 2.0 * std::sqrt (k)), 1, 16);
    const double h = step / pieces;
    double sum = 0.0;
    double pa = phase (x0);
    for (int j = 1; j <= pieces; ++j)
    {
        const double pb = phase (x0 + h * j);
        if (std::abs (pb - pa) > detail::shortestStep)
            sum += (detail::sineAntiderivative (pb) - detail::sineAntiderivative (pa)) / (pb - pa);
        else
            sum += fastSine ((float) phase (x0 + h * (j - 0.5)));
        pa = pb;
    }
    return (float) (sum / (pieces * (double) f.n));
}

/** The curve's mean over the step from x0 to x1 (curves with an antiderivative only). */
template <int Curve>
inline float shapeAveraged (float x0, float x1, const Factors& f, State& s) noexcept
{
    static_assert (hasAntiderivative<Curve>);
    if constexpr (Curve == 2)
        return averageCurve2 (s.previousInput2, x0, x1, f, s);
    else if constexpr (Curve == 1)
    {
        if (std::abs ((double) x1 - x0) <= detail::shortestStep)
            return shape<Curve> (0.5f * (x0 + x1), f, s, false);
        return averageCurve1 (x0, x1, f);
    }
    else
    {
        const double u0 = (double) f.k * x0, u1 = (double) f.k * x1;
        if (std::abs (u1 - u0) <= detail::shortestStep)
            return shape<Curve> (0.5f * (x0 + x1), f, s, false);
        return (float) ((antiderivative<Curve> (u1, f) - antiderivative<Curve> (u0, f)) / (u1 - u0));
    }
}
} // namespace shaper
} // namespace cmn
