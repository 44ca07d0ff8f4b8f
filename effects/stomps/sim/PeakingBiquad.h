#pragma once

#include "effects/model/kit/RelaxedValue.h"

#include <array>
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

/** One section's coefficients as five words a setter writes whole and process reads once per
    block. */
class RelaxedBiquad
{
public:
    void store (const PeakingBiquad& q) noexcept
    {
        b0.store (q.b0), b1.store (q.b1), b2.store (q.b2), t.store (q.t), c.store (q.c);
    }
    PeakingBiquad load() const noexcept { return { b0.load(), b1.load(), b2.load(), t.load(), c.load() }; }

private:
    kit::RelaxedFloat b0 { 1.0f }, b1, b2, t, c;   // [any]
};
} // namespace qor
