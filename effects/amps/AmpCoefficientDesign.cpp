/*
 * Turns frequencies, gains and knob positions into filter coefficients and gain factors, with no
 * state between calls. The high-pass, peaking and shelf designs first hold their frequency below
 * Nyquist, and both shelves build on the same pole term. The power sections and feedback poles
 * take their angles at four times the given rate.
 */
#include "effects/amps/AmpCoefficientDesign.h"

#include <cmath>
#include <numbers>

namespace qor::AmpCoefficientDesign
{
namespace
{
constexpr double kTwoPi = 2.0 * std::numbers::pi;

// Bilinear transform of (s^2 + alpha s + 1) / (s^2 + beta s + 1), with K the tangent of half the
// centre angle. Numerator and denominator share their middle term, so four numbers hold a section;
// the last already has the sign for adding. The gain at the centre is alpha / beta.
std::array<double, 4> powerSection (double alpha, double beta, double K) noexcept
{
    const double den = 1.0 + beta * K + K * K;
    return { (1.0 + alpha * K + K * K) / den, 2.0 * (K * K - 1.0) / den, (1.0 - alpha * K + K * K) / den,
             -(1.0 - beta * K + K * K) / den };
}

/** The shelves' pole term (sin w - 1) / cos w, written as -tan (pi/4 - w/2): the same value,
    but defined at w = pi/2 (a quarter of the rate), where the quotient divides by zero. */
double shelfGamma (double hz, double fs) noexcept
{
    // The result runs from -1 at 0 Hz through 0 at a quarter of the rate and stays below 1 at the
    // cap.
    const double w = kTwoPi * std::fmin (hz, maxDesignHz (fs)) / fs;
    return -std::tan (0.25 * std::numbers::pi - 0.5 * w);
}

// Solves p^2 - g p + 1 = 0, the condition for a one-pole low-pass to pass half the power at angle
// w. The two roots multiply to 1, so the smaller one is the stable pole.
double feedbackPole (double w) noexcept
{
    const double g = 4.0 - 2.0 * std::cos (w);
    return (g - std::sqrt (g * g - 4.0)) / 2.0;
}
} // namespace

FirstOrder onePoleHighPass (double hz, double fs) noexcept
{
    hz = std::fmin (hz, maxDesignHz (fs));
    const double p = std::exp (-kTwoPi * hz / fs);
    // The opposite numerator terms cancel at DC, and (1 + p) / 2 makes the gain 1 at Nyquist.
    return { (1.0 + p) / 2.0, -(1.0 + p) / 2.0, p };
}

SecondOrder peakingBand (double hz, double gainDb, double q, double fs) noexcept
{
    if (gainDb == 0.0)
        return {};

    const double w = kTwoPi * std::fmin (hz, maxDesignHz (fs)) / fs;
    const double A = std::pow (10.0, gainDb / 20.0);
    // Narrowing q by the gain makes a cut the exact inverse of the boost of the same size.
    const double qq = gainDb > 0.0 ? q : q * A;
    const double sw = std::sin (w), cw = std::cos (w);
    const double a1 = 4.0 * qq * cw / (2.0 * qq + sw);
    const double a2 = (sw - 2.0 * qq) / (2.0 * qq + sw);
    const double lift = (A - 1.0) * (1.0 + a2) / 2.0;
    return { 1.0 + lift, -a1, -a2 - lift, a1, a2 };
}

FirstOrder presenceShelf (double hz, double gainDb, double fs) noexcept
{
    // A cut is the exact inverse of the equal boost: the pole sits at -gamma for cuts and moves
    // with the gain for boosts. At 0 dB pole and zero cancel.
    const double gamma = shelfGamma (hz, fs);
    const double e = std::pow (10.0, -std::abs (gainDb) / 20.0);
    const double h = (gamma - 1.0) * e;
    const double l = 1.0 + gamma;
    const double D = l - h;
    if (gainDb > 0.0)
        return { 2.0 / D, 2.0 * gamma / D, -(l + h) / D };
    return { D / 2.0, (l + h) / 2.0, -gamma };
}

FirstOrder powerShelf (double hz, double gainDb, double fs) noexcept
{
    // Here the pole sits at -gamma for boosts and moves with the gain for cuts.
    const double gamma = shelfGamma (hz, fs);
    const double e = std::pow (10.0, -std::abs (gainDb) / 20.0);
    const double h = (gamma + 1.0) * e;
    const double l = 1.0 - gamma + h;
    if (gainDb > 0.0)
        return { l / (2.0 * e), (gamma - 1.0 + h) / (2.0 * e), -gamma };
    return { 2.0 * e / l, 2.0 * e * gamma / l, -(gamma - 1.0 + h) / l };
}

std::array<PowerSet, 3> powerSets (double fs) noexcept
{
    const double K1 = std::tan (kTwoPi * 35.0 / (4.0 * fs));
    const double K2 = std::tan (kTwoPi * 75.0 / (4.0 * fs));
    // In each set the first section boosts and the second cuts: by 6 and 5.5 dB, 2.5 and 2.5 dB,
    // then 3 and 3 dB.
    return { { { powerSection (1.1401498942679311, 0.5714285714285714, K1), powerSection (5.0, 9.418245447449003, K2) },
               { powerSection (0.7620122469504709, 0.5714285714285714, K1),
                 powerSection (6.666666401757145, 8.890142881088828, K2) },
               { powerSection (0.8071643112130025, 0.5714285714285714, K1),
                 powerSection (6.666666401757145, 9.416916964151696, K2) } } };
}

std::array<double, 2> feedbackPoles (double fs) noexcept
{
    return { feedbackPole (1884.9 / (4.0 * fs)), feedbackPole (18849.0 / (4.0 * fs)) };
}

float gainTaper (float xIn, float curveIn, float floorIn) noexcept
{
    const double x = xIn, curve = curveIn, floor = floorIn;
    if (x < 0.0)
        return (float) floor;
    // At x = 1 the taper is 1 for every curve; taking that first also covers curve 1, whose
    // degenerate segment would otherwise return the floor there.
    if (x >= 1.0)
        return 1.0f;
    if (curve == 0.0)
        return (float) (floor + x * (1.0 - floor));

    double xs, ys, xe, ye, px, py;
    if (std::abs (curve) <= 0.5)
    {
        if (floor == 1.0)
            return 1.0f;
        // The control point slides along the line from (0, 1) to (1, floor), so a positive curve
        // sags below the straight line and a negative one bulges above it.
        const double l = 2.0 * curve;
        xs = 0.0; ys = floor; xe = 1.0; ye = 1.0;
        px = (1.0 + l) / 2.0;
        py = (1.0 - l) / 2.0 + floor * (1.0 + l) / 2.0;
    }
    else
    {
        // T is the flat share of the travel. Curve 0.75 gives T = 0.5, holding the floor up to x =
        // 0.5; curve -0.75 reaches 1 at x = 0.5.
        const double T = 2.0 * std::abs (curve) - 1.0;
        if (curve > 0.0)
        {
            xs = T; ys = floor; xe = 1.0; ye = 1.0 - T * (1.0 - floor);
            px = 1.0; py = floor;
        }
        else
        {
            xs = 0.0; ys = floor + T * (1.0 - floor); xe = 1.0 - T; ye = 1.0;
            px = 0.0; py = 1.0;
        }
        if (x <= xs)
            return (float) floor;
        if (x >= xe)
            return 1.0f;
        if (xs == xe || ys == ye)
            return (float) ys;
    }

    // Along the quadratic Bezier curve x is a quadratic in u, solved here for the wanted x. Curve
    // 0.25, floor 0 and x = 0.5 give u = 0.382 and a result of about 0.264.
    const double alpha = xs - 2.0 * px + xe;
    const double beta = 2.0 * (px - xs);
    const double gamma = xs - x;
    double u;
    // A curve so tiny that 1 + l rounds to 1 leaves a linear equation, and the other formula would
    // divide by zero.
    if (alpha == 0.0)
        u = -gamma / beta;
    else
    {
        const double root = std::sqrt (beta * beta - 4.0 * alpha * gamma);
        u = (root - beta) / (2.0 * alpha);
        // Only a root within 0..1 lies on the segment, so the other one is taken if the first
        // falls outside.
        if (u < 0.0 || u > 1.0)
            u = (-beta - root) / (2.0 * alpha);
    }
    return (float) ((1.0 - u) * (1.0 - u) * ys + 2.0 * u * (1.0 - u) * py + u * u * ye);
}
} // namespace qor::AmpCoefficientDesign
