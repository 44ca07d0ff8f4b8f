/*
 * Expands short lists of linear segments into two 101-entry rate tables and maps control values,
 * clamped first, to indices 0..100 into them.
 */
#include "effects/model/kit/ModulationSpeedTable.h"

#include "effects/model/kit/ModelKit.h"

#include <algorithm>
#include <cstddef>

namespace qor::kit
{
namespace
{
struct Segment
{
    // Both ends are inclusive.
    int first, last;
    double start, step;
};

// Each segment starts where the previous one ends.
constexpr Segment segments[] = {
    { 0, 10, 0.1, 0.005 },  { 10, 25, 0.15, 0.01 }, { 25, 40, 0.3, 0.02 }, { 40, 50, 0.6, 0.04 },
    { 50, 60, 1.0, 0.05 },  { 60, 75, 1.5, 0.1 },   { 75, 90, 3.0, 0.2 },  { 90, 100, 6.0, 0.4 },
};

constexpr Segment vibeSegments[] = {
    { 0, 20, 1.0, 0.025 }, { 20, 50, 1.5, 0.05 }, { 50, 80, 3.0, 0.1 }, { 80, 100, 6.0, 0.2 },
};

template <std::size_t N>
std::array<float, 101> makeTable (const Segment (&segs)[N])
{
    std::array<float, 101> table {};
    // Shared boundary entries are written twice, so neighbouring segments must agree there: entry
    // 10 gets 0.1 + 0.005 x 10 = 0.15, then 0.15 again.
    for (const auto& s : segs)
        for (int i = s.first; i <= s.last; ++i)
            table[static_cast<std::size_t> (i)] = static_cast<float> (s.start + s.step * (i - s.first));
    return table;
}
} // namespace

const std::array<float, 101> modulationSpeedTable = makeTable (segments);
const std::array<float, 101> vibeSpeedTable = makeTable (vibeSegments);

std::int32_t directSpeedIndex (float value) noexcept
{
    return roundHalfEven ((double) std::clamp (value, 0.0f, 100.0f));
}

std::int32_t scaledSpeedIndex (float value, float limit) noexcept
{
    // limit must be above 0, as it divides; 45 of 90 gives 0.5 and so entry 50.
    const float share = std::clamp (value, 0.0f, limit) / limit;
    return roundHalfEven (100.0 * static_cast<double> (share));
}

} // namespace qor::kit
