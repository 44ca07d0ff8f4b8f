/*
 * Builds the rotor rates from linear segments, copies their upper 51 entries for the tremolo, and
 * turns a control value into a table index.
 */
#include "effects/time/modulation/RotorRateTable.h"

#include "effects/model/kit/ModelKit.h"

#include <algorithm>

namespace qor
{
namespace
{
struct Segment
{
    int first, last;
    double start, step;
};

// Each segment starts where the one before ends; the value at an entry is start + step * (i - first).
constexpr Segment rotorSegments[] = {
    { 0, 5, 0.80, 0.04 }, { 6, 15, 1.05, 0.05 }, { 16, 30, 1.6, 0.1 }, { 31, 45, 3.2, 0.2 }, { 46, 55, 6.4, 0.4 },
};

std::array<float, 56> makeRotorTable()
{
    std::array<float, 56> t {};
    for (const auto& s : rotorSegments)
        for (int i = s.first; i <= s.last; ++i)
            t[(size_t) i] = static_cast<float> (s.start + s.step * (i - s.first));
    return t;
}

std::array<float, 51> makeTremoloTable()
{
    std::array<float, 51> t {};
    std::copy (rotorRateTable.begin() + 5, rotorRateTable.end(), t.begin());
    return t;
}
} // namespace

const std::array<float, 56> rotorRateTable = makeRotorTable();
// Must stay below rotorRateTable: globals in one file are initialised in order of definition, and
// this one copies from it.
const std::array<float, 51> tremoloRateTable = makeTremoloTable();

int rateTableIndex (float value, float maxValue, int entries) noexcept
{
    const double v = std::clamp (static_cast<double> (value), 0.0, static_cast<double> (maxValue));
    // Halfway on a 0 to 100 control, 56 entries give 27.5, which rounds to the even 28; 51 entries
    // give exactly 25.
    const int k = kit::roundHalfEven (v / maxValue * (entries - 1));
    return std::clamp (k, 0, entries - 1);
}
} // namespace qor
