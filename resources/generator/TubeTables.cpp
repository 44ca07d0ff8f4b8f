// Triode transfer tables: the plate voltage of a 12AX7 gain stage (250 V supply, 100 kOhm plate
// load) over input voltages -5..+5 V in steps of 1/200 V, with grid current through the source
// resistance Rs taken into account.
//
// For input x, the effective grid voltage g solves x = g + Rs * exp(7.75 g - 10.3) (grid current
// in amperes), and the plate voltage p solves p = 250 - 100000 * Ip(g, p) with the Koren plate
// current Ip = 2 E1^1.4 / 1060, E1 = (p / 600) ln(1 + exp(600 (1/100 + g / sqrt(300 + p^2)))).
// Both sides are monotonic, so bisection to the last representable double is exact and portable.
// Each value is stored rounded to 12 significant digits.
#include "resources/generator/Generator.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>

namespace qor::resgen
{
namespace
{
constexpr double kLow = -5.0, kHigh = 5.0, kPointsPerVolt = 200.0;
constexpr int kCount = 2001;

// ln(1 + e^z) without overflow for large z.
double softPlus (double z)
{
    return z > 0.0 ? z + std::log1p (std::exp (-z)) : std::log1p (std::exp (z));
}

double plateCurrent (double g, double p)
{
    const double e1 = (p / 600.0) * softPlus (600.0 * (1.0 / 100.0 + g / std::sqrt (300.0 + p * p)));
    return e1 > 0.0 ? 2.0 * std::pow (e1, 1.4) / 1060.0 : 0.0;
}

// Smallest root of an increasing f in [lo, hi] found by halving until the interval cannot shrink.
template <typename F>
double bisect (F&& f, double lo, double hi)
{
    for (;;)
    {
        const double mid = 0.5 * (lo + hi);
        if (mid <= lo || mid >= hi)
            return mid;
        (f (mid) < 0.0 ? lo : hi) = mid;
    }
}

double gridVoltage (double x, double sourceResistance)
{
    // The root lies below x (the grid current term is positive) and above -20 V, where that term
    // is negligible and the left side is far below any input of the table.
    return bisect ([&] (double g) { return g + sourceResistance * std::exp (7.75 * g - 10.3) - x; }, -20.0, x);
}

double plateVoltage (double g)
{
    return bisect ([&] (double p) { return p - 250.0 + 100000.0 * plateCurrent (g, p); }, 0.0, 250.0);
}

double roundToTwelveDigits (double v)
{
    char text[64];
    std::snprintf (text, sizeof (text), "%.12g", v);
    return std::strtod (text, nullptr);
}

// args[0]: the source resistance in ohms.
juce::MemoryBlock tubeTable (const Request& r)
{
    const double sourceResistance = r.args[0].getDoubleValue();
    if (! (sourceResistance > 0.0))
        throw std::runtime_error ("tube table: the source resistance must be positive");

    juce::MemoryOutputStream out;
    out.writeDouble (kLow);
    out.writeDouble (kHigh);
    out.writeDouble (kPointsPerVolt);
    out.writeInt (kCount);
    out.writeInt (0);
    for (int k = 0; k < kCount; ++k)
    {
        const double x = kLow + k / kPointsPerVolt;
        out.writeDouble (roundToTwelveDigits (plateVoltage (gridVoltage (x, sourceResistance))));
    }
    jassert (out.getDataSize() == 16040);
    return out.getMemoryBlock();
}

const Registration tubeTableGen ("tubeTable", tubeTable);
} // namespace
} // namespace qor::resgen
