/*
 * Designs a peaking section from its frequency, gain constant and width, and evaluates the
 * response of a finished one.
 */
#include "effects/stomps/sim/PeakingBiquad.h"

#include <cmath>
#include <numbers>

namespace qor
{
PeakingBiquad PeakingBiquad::design (double f0, double k, double a, double sr) noexcept
{
    const double w = 2.0 * std::numbers::pi * f0 / sr;
    const double s = std::sin (w), co = std::cos (w);
    const double t = 2.0 * a * co / (a + s);
    const double c = (s - a) / (a + s);
    // 1 + c is 2s / (a + s), so h / 2 scales the band-pass to a peak of k. With k = 0 the
    // numerator equals the denominator and the input passes.
    const double h = k * (1.0 + c);
    return { static_cast<float> (1.0 + h / 2.0), static_cast<float> (-t), static_cast<float> (-h / 2.0 - c),
             static_cast<float> (t), static_cast<float> (c) };
}

std::complex<double> PeakingBiquad::response (double f, double sr) const noexcept
{
    const auto z1 = std::polar (1.0, -2.0 * std::numbers::pi * f / sr);
    const auto z2 = z1 * z1;
    return ((double) b0 + (double) b1 * z1 + (double) b2 * z2) / (1.0 - (double) t * z1 - (double) c * z2);
}
} // namespace qor
