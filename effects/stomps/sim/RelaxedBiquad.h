#pragma once

#include "effects/model/kit/WholeFloats.h"
#include "effects/stomps/sim/PeakingBiquad.h"

namespace qor
{
/** One section's coefficients as five words a setter writes whole and process reads once per
    block: a read that meets a store under way gives the section the last whole read instead
    (a mixture of two designs can be an unstable filter). */
class RelaxedBiquad
{
public:
    /** [any] Setters may come from more than one thread: they take turns. */
    void store (const PeakingBiquad& q) noexcept { words.store ({ q.b0, q.b1, q.b2, q.t, q.c }); }

    /** [audio] The one reader: never waits for a store. */
    PeakingBiquad load() const noexcept
    {
        const auto& w = words.load();
        return { w[0], w[1], w[2], w[3], w[4] };
    }

private:
    kit::WholeFloats<5> words { { 1.0f, 0.0f, 0.0f, 0.0f, 0.0f } };   // b0, b1, b2, t, c
};
} // namespace qor
