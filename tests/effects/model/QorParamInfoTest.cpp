#include "effects/model/QorParamInfo.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace
{
using qor::QorParamInfo;

struct NoteTextCase
{
    int code;
    const char* text;
};

TEST (QorParamInfo, NoteSyncTextCoversEveryRangeAndGap)
{
    const NoteTextCase cases[] {
        { 2, "1/32" }, { 3, "1/32 Triplet" }, { 4, "1/32 Dotted" }, { 5, "1/16" }, { 6, "1/16 Triplet" },
        { 7, "1/16 Dotted" }, { 8, "1/8" }, { 10, "1/8 Dotted" }, { 11, "1/4" }, { 12, "1/4 Triplet" },
        { 13, "1/4 Dotted" }, { 15, "1x 1/4" }, { 18, "4x 1/4" }, { 113, "99x 1/4" }, { 115, "1/2" },
        { 116, "1/2 Triplet" }, { 117, "1/2 Dotted" }, { 119, "1x 1/2" }, { 217, "99x 1/2" }, { 219, "1/1" },
        { 0, "" }, { 1, "" }, { 14, "" }, { 114, "" }, { 118, "" }, { 218, "" }, { 220, "" }, { -3, "" },
    };
    for (const auto& c : cases)
        EXPECT_EQ (QorParamInfo::getNoteSyncText (c.code), juce::String (c.text)) << c.code;
}

QorParamInfo timeParam (double value, int tempoCount, int maximum = 2013)
{
    QorParamInfo p;
    p.type = QorParamInfo::typeTime;
    p.maximum = maximum;
    p.tempoCount = tempoCount;
    p.value = value;
    return p;
}

TEST (QorParamInfo, TempoSyncedQuarterNoteFollowsTheTempoWithinLimits)
{
    const auto quarter = timeParam (2008, 16); // entry 10 of the 16-note table: a quarter note
    EXPECT_EQ (quarter.getTempoSyncedValue (120), 500);
    EXPECT_EQ (quarter.getTempoSyncedValue (10), 1997);  // taken as 30 bpm: 2000 ms, capped to the plain range
    EXPECT_EQ (quarter.getTempoSyncedValue (0), 500);
    EXPECT_EQ (quarter.getTempoSyncedValue (1000), 188); // taken as 320 bpm: 187.5 ms, ties to even
    for (int bpm : { -5, 0, 60, 120, 400 })
        EXPECT_EQ (timeParam (1500, 16).getTempoSyncedValue (bpm), 1500) << bpm;
}

TEST (QorParamInfo, TempoSyncedValuesOfTheSixteenNoteTableAt120Bpm)
{
    // A quarter note is 500 ms at 120 bpm; lengths worked out by hand from the note values.
    const int expectedMs[16] { 42, 62, 94, 83, 125, 188, 167, 250, 375, 333, 500, 750, 667, 1000, 1500, 1997 };
    for (int i = 0; i < 16; ++i)
        EXPECT_EQ (timeParam (1998 + i, 16).getTempoSyncedValue (120), expectedMs[i]) << i;
}

TEST (QorParamInfo, TempoSyncedValuesOfTheTwentyNoteTableUseQuarterMultiples)
{
    // Plain range 0..1993; entries 15..19 are 4 to 8 quarter notes.
    EXPECT_EQ (timeParam (1994 + 15, 20).getTempoSyncedValue (240), 1000);
    EXPECT_EQ (timeParam (1994 + 19, 20).getTempoSyncedValue (240), 1993);
    EXPECT_EQ (timeParam (1994 + 10, 20).getTempoSyncedValue (240), 250);
}

TEST (QorParamInfo, TempoCountWithoutATableKeepsTheStep)
{
    EXPECT_EQ (timeParam (2010, 7).getTempoSyncedValue (120), 2010);
    EXPECT_EQ (timeParam (2010, 0).getTempoSyncedValue (120), 2010);
    EXPECT_TRUE (QorParamInfo::getNoteTable (7).empty());
    EXPECT_EQ (QorParamInfo::getNoteTable (16).size(), 16u);
    EXPECT_EQ (QorParamInfo::getNoteTable (20).size(), 20u);
}

// A controller sweeps the plain steps, or the note steps when the value is a note value: on a
// tempo-synced time parameter (maximum 2013, 16 notes) the plain range is 0..1997, the notes 1998..2013.
TEST (QorParamInfo, ControllerValueSweepsTheKindOfStepTheValueHas)
{
    struct Case
    {
        QorParamInfo param;
        int position;
        double expected;
    };
    const Case cases[] {
        { timeParam (7, 0, 100), 0, 0.0 },        { timeParam (7, 0, 100), 127, 100.0 },
        { timeParam (7, 0, 127), 64, 64.0 },      { timeParam (7, 0, 100), 1, 100.0 / 127.0 },
        { timeParam (500, 16), 0, 0.0 },          { timeParam (500, 16), 127, 1997.0 },
        { timeParam (2005, 16), 0, 1998.0 },      { timeParam (2005, 16), 127, 2013.0 },
        { timeParam (2005, 16), 127 / 3, 1998.0 + 15.0 * 42.0 / 127.0 },
        { timeParam (1997, 16), 127, 1997.0 },    // the last plain step is still plain
        { timeParam (2010, 7), 127, 2013.0 },     // a count without a note table: every step plain
        { timeParam (0, 0, 0), 127, 0.0 },
    };
    for (const auto& c : cases)
        EXPECT_DOUBLE_EQ (c.param.controllerValue (c.position), c.expected)
            << "value " << c.param.value << ", count " << c.param.tempoCount << ", position " << c.position;
}

TEST (QorParamInfo, RoundValueTiesToEvenAndSaturates)
{
    const std::pair<double, int> cases[] { { 2.5, 2 }, { 3.5, 4 }, { -2.5, -2 }, { 2.4, 2 }, { 2.6, 3 }, { -0.5, 0 } };
    for (const auto& [in, out] : cases)
        EXPECT_EQ (QorParamInfo::roundValue (in), out) << in;
    EXPECT_EQ (QorParamInfo::roundValue (std::nan ("")), 0);
    EXPECT_EQ (QorParamInfo::roundValue (1e12), std::numeric_limits<std::int32_t>::max());
    EXPECT_EQ (QorParamInfo::roundValue (-1e12), std::numeric_limits<std::int32_t>::min());
}
} // namespace
