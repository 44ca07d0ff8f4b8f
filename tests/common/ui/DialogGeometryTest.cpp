// Placement, display choice and sizing rules of the call-out, the help call-out and the
// full-client dialog, as pure functions.
#include "common/ui/dialogs/CallOutDialog.h"
#include "common/ui/dialogs/FullClientDialog.h"
#include "common/ui/dialogs/HelpCalloutComp.h"
#include "common/ui/lookandfeel/EmbeddedFonts.h"

#include <gtest/gtest.h>

namespace
{
using Rect = juce::Rectangle<int>;

// One row of the placement table. The tip is compared only when hasArrow is true, so rows without
// an arrow leave it empty.
struct PlacementCase
{
    const char* name;
    Rect target, available;
    juce::Point<int> content;
    int titleHeight;
    Rect bounds;
    juce::Point<float> tip;
    bool hasArrow;
};

// Content 100 x 50 with an 18 px title makes a 140 x 108 bubble (hw 70, hh 54); the arrow sits
// 4 px (border 20 less arrow 16) inside the bubble's edge, so the bubble's near edge lies 4 px
// over the target's edge it points at.
const PlacementCase placementCases[] = {
    { "free space prefers below (tie with above, first wins)", { 400, 300, 50, 20 }, { 0, 0, 1000, 800 }, { 100, 50 }, 18,
      { 425 - 70, 320 - 4, 140, 108 }, { 425.0f, 320.0f }, true },
    { "no room below goes above", { 400, 760, 50, 20 }, { 0, 0, 1000, 800 }, { 100, 50 }, 18,
      { 425 - 70, 760 + 4 - 108, 140, 108 }, { 425.0f, 760.0f }, true },
    { "at the right edge goes left", { 960, 300, 40, 200 }, { 0, 0, 1000, 800 }, { 100, 50 }, 18,
      { 960 + 4 - 140, 400 - 54, 140, 108 }, { 960.0f, 400.0f }, true },
    { "at the left edge goes right", { 0, 300, 40, 200 }, { 0, 0, 1000, 800 }, { 100, 50 }, 18,
      { 40 - 4, 400 - 54, 140, 108 }, { 40.0f, 400.0f }, true },
    { "no title: 90 px high, still below", { 400, 300, 50, 20 }, { 0, 0, 1000, 800 }, { 100, 50 }, 0,
      { 425 - 70, 320 - 4, 140, 90 }, { 425.0f, 320.0f }, true },
    { "empty target centres without arrow", {}, { 100, 50, 800, 600 }, { 100, 50 }, 18,
      { 100 + 400 - 70, 50 + 300 - 54, 140, 108 }, {}, false },
    { "empty target elsewhere still centres", { 300, 200, 0, 0 }, { 0, 0, 1280, 1024 }, { 200, 100 }, 18,
      { 640 - 120, 512 - 79, 240, 158 }, {}, false },
};

class CallOutPlacement : public ::testing::TestWithParam<PlacementCase>
{
};

TEST_P (CallOutPlacement, PicksTheNearestSideAndKeepsInside)
{
    const auto& c = GetParam();
    const auto p = cmn::CallOutDialog::computePlacement (c.target, c.available, c.content, c.titleHeight);
    EXPECT_EQ (p.bounds, c.bounds) << c.name;
    EXPECT_EQ (p.hasArrow, c.hasArrow) << c.name;
    // Without an arrow there is no point to aim at, so the tip and the containment check apply
    // only to bubbles that have one.
    if (c.hasArrow)
    {
        EXPECT_EQ (p.targetPoint, c.tip) << c.name;
        EXPECT_TRUE (c.available.contains (p.bounds)) << c.name;
    }
    // The size depends only on content, title and border, never on the side chosen: 100 + 2 * 20 =
    // 140 wide and 50 + 18 + 2 * 20 = 108 high.
    EXPECT_EQ (p.bounds.getWidth(), c.content.x + 2 * cmn::CallOutDialog::border);
    EXPECT_EQ (p.bounds.getHeight(), c.content.y + c.titleHeight + 2 * cmn::CallOutDialog::border);
}

INSTANTIATE_TEST_SUITE_P (Cases, CallOutPlacement, ::testing::ValuesIn (placementCases));

TEST (CallOutPlacement, TooSmallAnAreaStillGivesAFullSizeBubble)
{
    // A 140 x 108 bubble cannot fit into 60 x 60 on any side. It must keep its full size and its
    // arrow instead of shrinking, so containment is not expected here.
    const auto p = cmn::CallOutDialog::computePlacement ({ 10, 10, 5, 5 }, { 0, 0, 60, 60 }, { 100, 50 }, 18);
    EXPECT_EQ (p.bounds.getWidth(), 140);
    EXPECT_EQ (p.bounds.getHeight(), 108);
    EXPECT_TRUE (p.hasArrow);
}

struct DisplayCase
{
    const char* name;
    Rect target;
    int expected;
};

class CallOutDisplayChoice : public ::testing::TestWithParam<DisplayCase>
{
};

TEST_P (CallOutDisplayChoice, LargestOverlapWinsAndTheLaterOnATie)
{
    // Two displays side by side, meeting at x = 1280. A target spanning 1200 to 1300 has 80 px on
    // the first and 20 on the second, so index 0 wins. From 1255 to 1305 it is 25 px each, and the
    // tie goes to index 1. An empty target ties at zero and also gives 1.
    const juce::Array<Rect> displays (Rect (0, 0, 1280, 1024), Rect (1280, 0, 1280, 1024));
    EXPECT_EQ (cmn::CallOutDialog::chooseDisplay (GetParam().target, displays), GetParam().expected) << GetParam().name;
}

INSTANTIATE_TEST_SUITE_P (
    Cases, CallOutDisplayChoice,
    ::testing::Values (DisplayCase { "wholly on the first", { 100, 100, 50, 50 }, 0 },
                       DisplayCase { "wholly on the second", { 1300, 100, 50, 50 }, 1 },
                       DisplayCase { "mostly on the first", { 1200, 100, 100, 50 }, 0 },
                       DisplayCase { "mostly on the second", { 1250, 100, 100, 50 }, 1 },
                       DisplayCase { "equal overlap takes the later", { 1255, 100, 50, 50 }, 1 },
                       DisplayCase { "empty target overlaps none: the later", {}, 1 }));

TEST (CallOutDisplayChoice, NoDisplaysGivesNone)
{
    // With no displays there is no valid index, so callers have to handle -1 before using the
    // result.
    EXPECT_EQ (cmn::CallOutDialog::chooseDisplay ({ 0, 0, 10, 10 }, {}), -1);
    EXPECT_EQ (cmn::CallOutDialog::chooseDisplay ({ 0, 0, 10, 10 }, juce::Array<Rect> (Rect (0, 0, 100, 100))), 0);
}

TEST (DialogTitleStrips, FollowTheBoldFont)
{
    // The interface's bold face at 15 px: call-outs 1.2 times (18), full-client dialogs 1.4 (21).
    const auto bold = cmn::EmbeddedFonts::makeFont (15.0f, true);
    EXPECT_EQ (cmn::CallOutDialog::titleHeightFor ("Tuner", bold), 18);
    // An empty title takes no strip at all, whatever the font; this is the zero title height used
    // in the placement table.
    EXPECT_EQ (cmn::CallOutDialog::titleHeightFor ({}, bold), 0);
    EXPECT_EQ (cmn::FullClientDialog::titleHeightFor (bold), 21);

    // A second font size shows that the strips scale with the font and are not fixed: 20 * 1.2 =
    // 24 and 20 * 1.4 = 28.
    const auto larger = cmn::EmbeddedFonts::makeFont (20.0f, true);
    EXPECT_EQ (cmn::CallOutDialog::titleHeightFor ("x", larger), 24);
    EXPECT_EQ (cmn::FullClientDialog::titleHeightFor (larger), 28);
}

struct HelpSizeCase
{
    const char* name;
    juce::Array<float> widths;
    juce::Point<int> size;
};

class HelpCalloutSize : public ::testing::TestWithParam<HelpSizeCase>
{
};

TEST_P (HelpCalloutSize, WidestLineRoundedUpPlusInsets)
{
    // Line height 16 and inset 10 are passed in. Three lines whose widest is 120 give 120 + 2 * 10
    // = 140 by 3 * 16 + 2 * 10 = 68; a width of 10.01 rounds up to 11 and gives 31, so text is
    // never cut by a fraction of a pixel.
    EXPECT_EQ (cmn::HelpCalloutComp::sizeForLines (GetParam().widths, 16, 10), GetParam().size) << GetParam().name;
}

INSTANTIATE_TEST_SUITE_P (Cases, HelpCalloutSize,
                          ::testing::Values (HelpSizeCase { "three lines", { 80.2f, 120.0f, 99.9f }, { 140, 68 } },
                                             HelpSizeCase { "no lines", {}, { 20, 20 } },
                                             HelpSizeCase { "one empty line", { 0.0f }, { 20, 36 } },
                                             HelpSizeCase { "a fraction rounds up", { 10.01f }, { 31, 36 } }));

TEST (HelpCalloutSize, ComponentMeasuresItsLinesInTheFont)
{
    const auto font = cmn::EmbeddedFonts::makeFont (15.0f, false);
    // The 15 px font gives the same line height of 16 that the table uses, which ties the pure
    // function to the real component.
    EXPECT_EQ (cmn::HelpCalloutComp::lineHeightFor (font), 16);

    cmn::HelpCalloutComp help ("Short\nA rather longer line of help\nMid length", font);
    ASSERT_EQ (help.getLines().size(), 3);
    // Measured with the component's own font rather than written as a number, so the expectation
    // follows the font's metrics.
    const int widest = (int) std::ceil (font.getStringWidthFloat ("A rather longer line of help"));
    EXPECT_EQ (help.getWidth(), widest + 20);
    EXPECT_EQ (help.getHeight(), 3 * 16 + 20);

    // Empty text yields no lines rather than one blank line, so only the insets remain: 20 x 20,
    // as in the table's case without lines.
    cmn::HelpCalloutComp empty ({}, font);
    EXPECT_EQ (empty.getLines().size(), 0);
    EXPECT_EQ (empty.getBounds(), Rect (0, 0, 20, 20));
}
} // namespace
