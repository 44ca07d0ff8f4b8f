/*
 * Checks that each tube holder loads the right curve and that a lookup between table entries
 * follows the expected rounding. Every holder is built through a table of factories and compared
 * with a plain tube made from the same resource number. The tables hold 2001 entries over -5 to 5
 * V, so neighbouring entries are 0.005 V apart. The last test works in table positions to reach
 * the edges and the switching points.
 */
#include "effects/preamp/QorTubeHolders.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>

namespace
{
using qor::QorVacuumTube;

struct TubeHolderCase
{
    // Printed with each failed check, since all the holders run through one loop.
    const char* name;
    std::function<std::unique_ptr<QorVacuumTube>()> make;
    int resource;
};

template <class T>
TubeHolderCase tubeHolder (const char* name, int resource)
{
    return { name, [] { return std::make_unique<T>(); }, resource };
}

std::vector<TubeHolderCase> allTubeHolders()
{
    using namespace qor;
    // Only the 12AX7 250k holder reads 1524; the others share 1523.
    return { tubeHolder<QorTube_12AX7_68k> ("12AX7 68k", 1523),  tubeHolder<QorTube_12AX7_250k> ("12AX7 250k", 1524),
             tubeHolder<QorTube_12AU7_68k> ("12AU7 68k", 1523),  tubeHolder<QorTube_12AU7_250k> ("12AU7 250k", 1523),
             tubeHolder<QorTube_12AT7_68k> ("12AT7 68k", 1523),  tubeHolder<QorTube_12AT7_250k> ("12AT7 250k", 1523),
             tubeHolder<QorTube_6DJ8_68k> ("6DJ8 68k", 1523),    tubeHolder<QorTube_6DJ8_250k> ("6DJ8 250k", 1523),
             tubeHolder<QorTube_6C16_68k> ("6C16 68k", 1523),    tubeHolder<QorTube_6C16_250k> ("6C16 250k", 1523),
             tubeHolder<QorTube_6V6_68k> ("6V6 68k", 1523),      tubeHolder<QorTube_6V6_250k> ("6V6 250k", 1523) };
}

TEST (QorTubeHolders, EachHolderReadsItsTable)
{
    const QorVacuumTube curve68k (1523), curve250k (1524);
    ASSERT_TRUE (curve68k.isValid());
    ASSERT_TRUE (curve250k.isValid());

    for (const auto& h : allTubeHolders())
    {
        const auto tube = h.make();
        ASSERT_TRUE (tube->isValid()) << h.name;
        EXPECT_EQ (tube->getNumEntries(), 2001) << h.name;
        EXPECT_NEAR (tube->lookup (-5.0), 249.98706929, 1.0e-8) << h.name;
        EXPECT_NEAR (tube->lookup (5.0), h.resource == 1523 ? 82.2878822 : 93.7636680053, 1.0e-8) << h.name;
        EXPECT_NEAR (tube->lookup (0.0), h.resource == 1523 ? 108.333145667 : 116.705866704, 1.0e-8) << h.name;

        // The whole curve is the resource's, sample for sample, between the grid points too.
        const auto& reference = h.resource == 1523 ? curve68k : curve250k;
        // The step of 0.0137 V is 2.74 table positions, so the walk mostly lands between entries.
        // It also starts and ends half a volt outside the table, where the edge handling must
        // agree.
        for (double v = -5.5; v <= 5.5; v += 0.0137)
            ASSERT_EQ (tube->lookup (v), reference.lookup (v)) << h.name << " " << v;
    }
}

TEST (QorTubeHolders, LookupRoundsToTheNearestEntryAndInterpolatesAroundIt)
{
    const qor::QorTube_6V6_68k tube;
    // Turns a table position into a voltage: position 0 is -5 V, 1000 is 0 V and 2400 is 7 V, past
    // the end.
    auto at = [&] (double u) { return tube.lookup (-5.0 + u / 200.0); };
    const double e0 = at (0.0), e1 = at (1.0), e2 = at (2.0);
    const double e1998 = at (1998.0), e1999 = at (1999.0), e2000 = at (2000.0);
    ASSERT_GT (e0, e1);   // the curve falls with the input
    ASSERT_GT (e1998, e1999);

    // Exact halfway positions are not reachable from a real voltage (the table's synthetic-table
    // tests cover ties); positions a hair either side of them show where the rounding switches.
    constexpr double hair = 1.0e-6;
    // Position 0.6 rounds to entry 1, and the line through entries 1 and 2 is carried back by 0.4:
    // e1 - 0.4 (e2 - e1). Interpolating between entries 0 and 1 would give another value on a
    // curved table.
    EXPECT_NEAR (at (0.6), 1.4 * e1 - 0.4 * e2, 1.0e-9);
    EXPECT_NEAR (at (1998.5 - hair), 0.5 * e1998 + 0.5 * e1999, 1.0e-7);
    EXPECT_NEAR (at (1999.5 - hair), 0.5 * e1999 + 0.5 * e2000, 1.0e-7);
    // Rounding now picks the last entry, which has no next one to draw a line to, so the lookup
    // returns it unchanged.
    EXPECT_EQ (at (1999.5 + hair), e2000);
    EXPECT_EQ (at (2400.0), e2000);
    // Anything that rounds below position 0 gives the first entry. Just above -0.5 the position
    // rounds to 0 instead, and the line is carried back by half a step.
    EXPECT_EQ (at (-0.5 - hair), e0);
    EXPECT_EQ (at (-0.75), e0);
    EXPECT_NEAR (at (-0.5 + hair), 1.5 * e0 - 0.5 * e1, 1.0e-9);
    EXPECT_GT (at (-0.5 + hair), e0);  // slightly above the first entry
}
} // namespace
