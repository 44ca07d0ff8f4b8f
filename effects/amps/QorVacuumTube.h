#pragma once

#include <juce_core/juce_core.h>

#include <cmath>
#include <cstdint>
#include <cstring>

namespace qor
{
/** One precomputed triode transfer curve (plate voltage against grid voltage), loaded from a
    built-in tube table and looked up per sample with linear interpolation around the nearest
    grid point.

    Table layout (little-endian): double xMin, double xMax, double pointsPerVolt, int32 count,
    int32 reserved, then count doubles from byte 32. */
class QorVacuumTube
{
public:
    static constexpr int kHeadBytes = 32;

    /** Loads the tube table of that resource number.  // [message] */
    explicit QorVacuumTube (int resourceIndex);

    /** Takes a table's bytes directly.  // [message] */
    explicit QorVacuumTube (juce::MemoryBlock tableBytes);
    virtual ~QorVacuumTube() = default;

    /** True when the table loaded with a consistent head; a holder that is not valid looks up 0. */
    bool isValid() const noexcept { return count > 0; }

    /** The plate voltage for input voltage v.  // [audio] */
    double lookup (double v) const noexcept
    {
        if (count <= 0)
            return 0.0;
        const double position = (v - xMin) * pointsPerVolt;
        const double rounded = std::nearbyint (position);    // ties to even in the default mode
        if (! (rounded >= 0.0))
            return rounded < 0.0 ? entry (0) : position;      // NaN stays NaN
        if (rounded >= (double) (count - 1))
            return entry (count - 1);
        const auto i = (int) rounded;
        const double f = position - rounded;
        return (1.0 - f) * entry (i) + f * entry (i + 1);
    }

    double getMinInput() const noexcept { return xMin; }
    double getPointsPerVolt() const noexcept { return pointsPerVolt; }
    int getNumEntries() const noexcept { return count; }

private:
    void attach();

    double entry (int i) const noexcept
    {
        double value;
        std::memcpy (&value, table + (size_t) i * sizeof (double), sizeof (double));
        return value;
    }

    juce::MemoryBlock data;
    const std::uint8_t* head = nullptr;
    const std::uint8_t* table = nullptr;
    double xMin = 0.0, pointsPerVolt = 0.0;
    int count = 0;

    JUCE_DECLARE_NON_COPYABLE (QorVacuumTube)
};
} // namespace qor
