/*
 * Pins the rotor and tremolo rate tables at chosen entries, and the rounding that turns a control
 * value into a table index.
 */
#include "effects/time/modulation/RotorRateTable.h"

#include <gtest/gtest.h>

namespace
{
using namespace qor;

TEST (RotorRateTable, SegmentsJoinAtTheirEnds)
{
    struct Entry { int index; float hz; };
    for (const auto e : { Entry { 0, 0.80f }, Entry { 3, 0.92f }, Entry { 5, 1.00f }, Entry { 6, 1.05f }, Entry { 15, 1.50f },
                          Entry { 16, 1.6f }, Entry { 30, 3.0f }, Entry { 31, 3.2f }, Entry { 45, 6.0f }, Entry { 46, 6.4f },
                          Entry { 51, 8.4f }, Entry { 54, 9.6f }, Entry { 55, 10.0f } })
        EXPECT_NEAR (rotorRateTable[(size_t) e.index], e.hz, 1.0e-6f) << e.index;

    // Rising everywhere, by steps that only grow.
    float lastStep = 0.0f;
    for (size_t i = 1; i < rotorRateTable.size(); ++i)
    {
        const float step = rotorRateTable[i] - rotorRateTable[i - 1];
        // Steps within a segment are equal, such as 0.04 Hz from 0.80 to 1.00, so the 1.0e-5 slack
        // absorbs float rounding between neighbours.
        EXPECT_GT (step, lastStep - 1.0e-5f) << i;
        lastStep = step;
    }
}

TEST (RotorRateTable, TremoloTableIsTheUpperPart)
{
    // Fixing the size first keeps i + 5 at 55 or below, the last index the rotor table is checked
    // at.
    ASSERT_EQ (tremoloRateTable.size(), 51u);
    for (size_t i = 0; i < tremoloRateTable.size(); ++i)
        EXPECT_EQ (tremoloRateTable[i], rotorRateTable[i + 5]) << i;
}

TEST (RotorRateTable, ControlsSelectByRoundedPosition)
{
    struct Case { float value, max; int entries, index; };
    // 82 of 90 over 51 entries gives 82 / 90 * 50 = 45.6, so index 46; 46 of 92 over 56 gives
    // exactly 27.5 and goes up to 28. Values outside the range clamp to the end entries.
    for (const auto c : { Case { 82, 90, 51, 46 }, Case { 0, 90, 51, 0 }, Case { 90, 90, 51, 50 }, Case { 5, 92, 56, 3 },
                          Case { 90, 92, 56, 54 }, Case { 46, 92, 56, 28 }, Case { -4, 92, 56, 0 }, Case { 500, 92, 56, 55 } })
        EXPECT_EQ (rateTableIndex (c.value, c.max, c.entries), c.index) << c.value;
}
} // namespace
