/*
 * Checks a table lookup that turns a voltage into a value by interpolating between entries. A
 * voltage v becomes the position u = (v + 5) x 200, which is rounded to an index, ties to even;
 * the value then follows the segment that starts at that entry. Tables built in memory with entry
 * i = i * i make each result easy to work out, and the built-in tables are checked against known
 * rows. Voltages outside the table clamp to its ends.
 */
#include "effects/amps/QorVacuumTube.h"

#include <gtest/gtest.h>

#include <cmath>

namespace
{
using qor::QorVacuumTube;

// A table of the shipped layout whose entry i is i * i, so interpolation is easy to predict.
juce::MemoryBlock squareTable (int count)
{
    // The head is three doubles, for lowest volts, highest volts and entries per volt, then two
    // ints, 32 bytes in all. A full table needs 10 x 200 + 1 = 2001 entries, as both ends count.
    juce::MemoryOutputStream out;
    out.writeDouble (-5.0);
    out.writeDouble (5.0);
    out.writeDouble (200.0);
    out.writeInt (count);
    out.writeInt (0);
    for (int i = 0; i < count; ++i)
        out.writeDouble ((double) i * i);
    return out.getMemoryBlock();
}

TEST (QorVacuumTube, GridPointsAreExact)
{
    QorVacuumTube tube (squareTable (2001));
    ASSERT_TRUE (tube.isValid());
    // i / 200 is mostly not exact in binary, so u can miss the grid by a hair. The allowed error
    // grows with the entry's value.
    for (int i : { 0, 1, 7, 1000, 1999, 2000 })
        EXPECT_NEAR (tube.lookup (-5.0 + i / 200.0), (double) i * i, 1e-9 * (1.0 + i * i)) << i;
    EXPECT_EQ (tube.lookup (-5.0), 0.0);
    EXPECT_EQ (tube.lookup (-4.5), 100.0 * 100.0);     // u = 100 exactly
}

TEST (QorVacuumTube, HalfwayRoundsToEvenIndexAndInterpolatesFromIt)
{
    QorVacuumTube tube (squareTable (2001));
    // u = 1998.5: index 1998, f = 0.5, between entries 1998 and 1999.
    const double v = -5.0 + 1998.5 / 200.0;
    EXPECT_NEAR (tube.lookup (v), 0.5 * 1998.0 * 1998.0 + 0.5 * 1999.0 * 1999.0, 1e-6);
    // u = 3.5 rounds up to 4: f = -0.5 extends the segment 4..5 backwards.
    const double w = -5.0 + 3.5 / 200.0;
    // The expected value is 11.5, not the 12.5 halfway between entries 3 and 4, so ordinary
    // interpolation would fail here.
    EXPECT_NEAR (tube.lookup (w), 1.5 * 16.0 - 0.5 * 25.0, 1e-9);
}

TEST (QorVacuumTube, OutOfRangeInputsClamp)
{
    QorVacuumTube tube (squareTable (2001));
    EXPECT_EQ (tube.lookup (-100.0), 0.0);
    // The last entry has no successor, so the top of the range must give that entry itself without
    // reading past the table.
    EXPECT_EQ (tube.lookup (5.0), 2000.0 * 2000.0);
    EXPECT_EQ (tube.lookup (1.0e9), 2000.0 * 2000.0);
    // NaN has to come out as NaN; it must neither be clamped to an end nor become an index.
    EXPECT_TRUE (std::isnan (tube.lookup (std::nan (""))));
}

TEST (QorVacuumTube, TruncatedTableIsNotUsed)
{
    auto bytes = squareTable (2001);
    // 1000 bytes leave room for (1000 - 32) / 8 = 121 entries, far fewer than the 2001 the head
    // promises.
    bytes.setSize (1000);
    QorVacuumTube tube (bytes);
    EXPECT_FALSE (tube.isValid());
    EXPECT_EQ (tube.lookup (0.0), 0.0);
}

TEST (QorVacuumTube, BuiltInTablesHoldTheTellingRows)
{
    struct Row { double volts, first, second; };
    // The two tables agree at -5 V and drift apart as the voltage rises, to 108.3 against 116.7 at
    // 0 V, so swapped tables would be noticed.
    const Row rows[] = {
        { -5.0, 249.98706929, 249.98706929 },
        { -3.0, 243.389059786, 243.389059794 },
        { -2.0, 212.344336178, 212.344387629 },
        { -1.0, 157.049327076, 157.21077847 },
        { 0.0, 108.333145667, 116.705866704 },
        { 1.0, 95.840744623, 106.416118267 },
        { 5.0, 82.2878822, 93.7636680053 },
    };
    QorVacuumTube first (1523), second (1524);
    ASSERT_TRUE (first.isValid());
    ASSERT_TRUE (second.isValid());
    EXPECT_EQ (first.getNumEntries(), 2001);
    for (const auto& r : rows)
    {
        EXPECT_NEAR (first.lookup (r.volts), r.first, 1e-6) << r.volts;
        EXPECT_NEAR (second.lookup (r.volts), r.second, 1e-6) << r.volts;
    }
    // -5 V falls exactly on entry 0, so no rounding is allowed for, and -7 V must clamp to the
    // same entry.
    EXPECT_EQ (first.lookup (-5.0), 249.98706929);
    EXPECT_EQ (first.lookup (-7.0), first.lookup (-5.0));
}
} // namespace
