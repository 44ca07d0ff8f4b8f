// The two triode transfer tables, read as their consumers read them.
#include "common/core/ResourceStore.h"
#include "common/core/MathUtil.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace
{
// One table as stored: a 32-byte head of three doubles and two ints, then doubles to the end of
// the block. With 2001 values that makes 32 + 2001 * 8 = 16040 bytes.
struct TubeTable
{
    double low = 0, high = 0, pointsPerVolt = 0;
    // reserved starts at -1 so that the test for 0 proves the field was really read.
    int count = 0, reserved = -1;
    std::vector<double> values;

    explicit TubeTable (int number)
    {
        juce::MemoryBlock b;
        // Leaves the table empty on failure. The lookups do not check for that, so tests assert
        // the number of values first.
        if (! cmn::loadResource (number, b) || b.getSize() < 32)
            return;
        juce::MemoryInputStream in (b, false);
        low = in.readDouble();
        high = in.readDouble();
        pointsPerVolt = in.readDouble();
        count = in.readInt();
        reserved = in.readInt();
        while (! in.isExhausted())
            values.push_back (in.readDouble());
    }

    // Nearest grid point (halves to even), then the line through it and the next point.
    double lookup (double v) const
    {
        // The position in grid steps. For -1.581656 this is 683.6688, which rounds to 684.
        const double u = (v - low) * pointsPerVolt;
        const int i = cmn::roundHalfEvenToInt (u);
        if (i < 0)
            return values.front();
        // Also keeps the read of entry i + 1 below inside the table.
        if (i >= count - 1)
            return values.back();
        // Runs from -0.5 to 0.5, because i is the nearest point and not the one below. At 683.6688
        // it is -0.3312, so the line through points 684 and 685 is extended backwards.
        const double f = u - i;
        return (1.0 - f) * values[(size_t) i] + f * values[(size_t) i + 1];
    }

    // Rounding absorbs floating-point error in the index: -0.5 gives entry 900. The input must lie
    // within the table, as nothing is clamped here.
    double at (double x) const { return values[(size_t) std::lround ((x - low) * pointsPerVolt)]; }
};

// The plate voltage with no grid current (grid voltage = input): Newton's method on
// p - 250 + 100000 Ip(g, p) = 0 with a numerical derivative, kept inside a shrinking bracket;
// independent of how the tables are made.
double plateVoltageWithoutGridCurrent (double g)
{
    const auto f = [g] (double p) {
        const double z = 600.0 * (0.01 + g / std::sqrt (300.0 + p * p));
        // Both branches compute log(1 + exp(z)). The first form avoids an overflow of exp for
        // large z.
        const double e1 = (p / 600.0) * (z > 30 ? z + std::log1p (std::exp (-z)) : std::log1p (std::exp (z)));
        const double ip = e1 > 0 ? 2.0 * std::pow (e1, 1.4) / 1060.0 : 0.0;
        return p - 250.0 + 100000.0 * ip;
    };
    // The function is -250 at p = 0 and not negative at p = 250, so the root starts inside the
    // bracket.
    double lo = 0.0, hi = 250.0, p = 125.0;
    for (int i = 0; i < 200 && hi - lo > 1e-12; ++i)
    {
        const double fp = f (p);
        (fp < 0 ? lo : hi) = p;
        const double h = 1e-7 * std::max (1.0, p);
        const double next = p - fp / ((f (p + h) - f (p - h)) / (2 * h));
        // A Newton step that leaves the bracket is replaced by its midpoint, so the search keeps
        // closing in.
        p = (next > lo && next < hi) ? next : 0.5 * (lo + hi);
        if (std::abs (f (p)) < 1e-10)
            break;
    }
    return p;
}

TEST (TubeTableResources, HeadAndSize)
{
    for (int n : { 1523, 1524 })
    {
        const TubeTable t (n);
        EXPECT_EQ (t.low, -5.0) << n;
        EXPECT_EQ (t.high, 5.0) << n;
        EXPECT_EQ (t.pointsPerVolt, 200.0) << n;
        // 10 V at 200 points per volt is 2000 steps, and both ends are stored.
        EXPECT_EQ (t.count, 2001) << n;
        EXPECT_EQ (t.reserved, 0) << n;
        EXPECT_EQ (t.values.size(), 2001u) << n;
    }
}

TEST (TubeTableResources, TellingRows)
{
    struct Row
    {
        double x, table68k, table250k;
    };
    const Row rows[] = {
        { -5.0, 249.98706929, 249.98706929 },    { -3.0, 243.389059786, 243.389059794 },
        { -2.5, 231.643768059, 231.643768797 },  { -2.0, 212.344336178, 212.344387629 },
        { -1.0, 157.049327076, 157.21077847 },   { -0.5, 126.386308253, 129.929209804 },
        { 0.0, 108.333145667, 116.705866704 },   { 0.5, 100.410111057, 110.361541782 },
        { 1.0, 95.840744623, 106.416118267 },    { 2.5, 88.413248513, 99.6220964281 },
        { 5.0, 82.2878822, 93.7636680053 },
    };
    const TubeTable t68k (1523), t250k (1524);
    ASSERT_EQ (t68k.values.size(), 2001u);
    ASSERT_EQ (t250k.values.size(), 2001u);
    for (const auto& r : rows)
    {
        EXPECT_NEAR (t68k.at (r.x), r.table68k, 1e-9) << r.x;
        EXPECT_NEAR (t250k.at (r.x), r.table250k, 1e-9) << r.x;
        EXPECT_EQ (t68k.lookup (r.x), t68k.at (r.x)) << r.x; // exact at grid points
    }
    EXPECT_NEAR (t68k.lookup (-1.581656), 191.420264, 5e-7);
    EXPECT_NEAR (t250k.lookup (-1.581656), 191.421842, 5e-7);
}

TEST (TubeTableResources, CurvesFallAndFollowThePlateEquationWhileNoGridCurrentFlows)
{
    struct Case
    {
        int number;
        double lastInputWithoutGridCurrent;
    };
    for (const auto& c : { Case { 1523, -2.355 }, Case { 1524, -2.505 } })
    {
        const TubeTable t (c.number);
        ASSERT_EQ (t.values.size(), 2001u);
        for (size_t k = 1; k < t.values.size(); ++k)
            ASSERT_LT (t.values[k], t.values[k - 1]) << c.number << " " << k;

        // Every seventh entry is enough to follow the curve and saves solving the equation 2001
        // times.
        for (size_t k = 0; k < t.values.size(); k += 7)
        {
            const double x = -5.0 + (double) k / 200.0;
            const double noGridCurrent = plateVoltageWithoutGridCurrent (x);
            // Below the limit the entry must match the solved voltage. Above it the entry may only
            // be higher, with the same 1e-6 allowed for rounding.
            if (x <= c.lastInputWithoutGridCurrent)
                EXPECT_NEAR (t.values[k], noGridCurrent, 1e-6) << c.number << " " << x;
            else
                EXPECT_GT (t.values[k], noGridCurrent - 1e-6) << c.number << " " << x; // grid current lifts the curve
        }
        // Each entry carries at most 12 significant digits.
        for (double v : t.values)
        {
            char text[40];
            // Printing 12 digits and reading them back returns the same double only if the entry
            // held no further digits.
            std::snprintf (text, sizeof (text), "%.12g", v);
            ASSERT_EQ (v, std::strtod (text, nullptr)) << c.number;
        }
    }

    // Up to -2 V the two curves agree closely; at 0 V the larger source resistance lies higher.
    const TubeTable a (1523), b (1524);
    // Entry 600 is -5 + 600 / 200 = -2 V.
    for (size_t k = 0; k <= 600; ++k)
        EXPECT_NEAR (a.values[k], b.values[k], 1e-4) << k;
    EXPECT_GT (b.at (0.0), a.at (0.0));
}
} // namespace
