#pragma once

#include <complex>

namespace qor
{
/**
    Coefficients of one peaking section y = b0 x + b1 x1 + b2 x2 + t y1 + c y2 (feedback signs
    folded into t and c), as the acoustic and pickup simulators use it: 1 plus k times a
    band-pass of unity peak gain, so the gain at f0 is 1 + k.
*/
struct PeakingBiquad
{
    float b0 = 1.0f, b1 = 0.0f, b2 = 0.0f, t = 0.0f, c = 0.0f;

    /** The peaking design for frequency f0, constant k and width a (twice the Q), at rate sr,
        evaluated in double precision. */
    static PeakingBiquad design (double f0, double k, double a, double sr) noexcept;

    /** The complex response at frequency f for rate sr (for analysis, not for processing). */
    std::complex<double> response (double f, double sr) const noexcept;
};
} // namespace qor
