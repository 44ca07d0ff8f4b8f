#include "effects/amps/AmpFastExp.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace
{
using qor::AmpFastExp;

// Against the library's exp, dense sweeps over the ranges the power stage feeds it (non-positive
// arguments, most of them small) and the rest of the domain: relative error below 1e-15, about
// five units in the last place.
TEST (AmpFastExp, RelativeErrorBoundAgainstTheLibrary)
{
    struct Range { double from, to; int points; };
    for (auto range : { Range { -1.0, 0.0, 400001 }, Range { -40.0, -1.0, 400001 }, Range { -708.0, -40.0, 200001 },
                        Range { 0.0, 50.0, 200001 }, Range { 50.0, 709.0, 100001 } })
    {
        double worst = 0.0, worstAt = 0.0;
        for (int i = 0; i < range.points; ++i)
        {
            const double u = range.from + (range.to - range.from) * i / (range.points - 1);
            const double reference = std::exp (u);
            const double error = std::abs (AmpFastExp::evaluate (u) - reference) / reference;
            if (error > worst)
            {
                worst = error;
                worstAt = u;
            }
        }
        EXPECT_LT (worst, 1.0e-15) << "worst at " << worstAt << " in " << range.from << " .. " << range.to;
    }
}

// The points the curves depend on exactly, and the ends of the domain.
TEST (AmpFastExp, ExactPointsAndTheEndsOfTheDomain)
{
    EXPECT_EQ (AmpFastExp::evaluate (0.0), 1.0);
    EXPECT_EQ (AmpFastExp::evaluate (-0.0), 1.0);
    EXPECT_NEAR (AmpFastExp::evaluate (std::log (2.0)), 2.0, 4.0e-16);
    EXPECT_NEAR (AmpFastExp::evaluate (-std::log (2.0)), 0.5, 1.0e-16);

    for (double u : { -709.0, -1.0e4, -std::numeric_limits<double>::infinity(), std::numeric_limits<double>::quiet_NaN() })
        EXPECT_EQ (AmpFastExp::evaluate (u), 0.0) << u;

    EXPECT_EQ (AmpFastExp::evaluate (1.0e4), AmpFastExp::evaluate (709.0));
    EXPECT_TRUE (std::isfinite (AmpFastExp::evaluate (std::numeric_limits<double>::infinity())));
}
} // namespace
