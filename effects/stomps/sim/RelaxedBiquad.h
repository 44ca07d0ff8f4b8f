#pragma once

#include "effects/model/kit/RelaxedValue.h"
#include "effects/stomps/sim/PeakingBiquad.h"

namespace qor
{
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
