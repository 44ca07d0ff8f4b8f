// The saved window state text and the placement of a saved rectangle on a list of displays.
#include "common/app/WindowState.h"

#include <gtest/gtest.h>

namespace
{
using cmn::WindowState;
using R = juce::Rectangle<int>;

// For rows with valid set to false, fullScreen and bounds are never compared, so their values
// there carry no meaning.
struct WindowStateCase
{
    const char* text;
    bool valid;
    bool fullScreen;
    R bounds;
};

class WindowStateParse : public ::testing::TestWithParam<WindowStateCase>
{
};

TEST_P (WindowStateParse, ReadsOnlyFourNumbersWithAnOptionalFullScreenMark)
{
    const auto& c = GetParam();
    const auto state = WindowState::parse (c.text);
    EXPECT_EQ (state.valid, c.valid) << c.text;
    if (c.valid)
    {
        EXPECT_EQ (state.fullScreen, c.fullScreen) << c.text;
        EXPECT_EQ (state.bounds, c.bounds) << c.text;
    }
}

// The rows show that words are counted strictly but numbers are read leniently. "100x" gives 100
// and "x" gives 0, while three or five words fail. The mark is accepted in either case and does
// not count as one of the four, so "fs 100 100 1366" is one number short. Tabs and line breaks
// separate words like spaces do, and a width or height of zero or less makes the state invalid.
INSTANTIATE_TEST_SUITE_P (
    Cases, WindowStateParse,
    ::testing::Values (WindowStateCase { "100 100 1366 768", true, false, { 100, 100, 1366, 768 } },
                       WindowStateCase { "fs 0 0 1280 800", true, true, { 0, 0, 1280, 800 } },
                       WindowStateCase { "FS 0 0 1280 800", true, true, { 0, 0, 1280, 800 } },
                       WindowStateCase { "fs\t-5\n7\r 640  480 ", true, true, { -5, 7, 640, 480 } },
                       WindowStateCase { "100x 100 1366 768", true, false, { 100, 100, 1366, 768 } },
                       WindowStateCase { "x 20 300 200", true, false, { 0, 20, 300, 200 } },
                       WindowStateCase { "100 100 0 768", false, false, {} },
                       WindowStateCase { "100 100 1366 -1", false, false, {} },
                       WindowStateCase { "100 100 1366", false, false, {} },
                       WindowStateCase { "100 100 1366 768 5", false, false, {} },
                       WindowStateCase { "fs 100 100 1366", false, false, {} },
                       WindowStateCase { "fs 0 0 1280 800 frame 0 0 0 0", false, false, {} },
                       WindowStateCase { "", false, false, {} },
                       WindowStateCase { "   \t ", false, false, {} }));

// Two displays side by side, each with a 40 px bar at the top of its total area.
WindowState::Displays twoDisplays()
{
    // In each pair the user area comes first and the total area second. The displays meet at x =
    // 1920 and the right one ends at x = 3200, the edge the reach test counts from.
    return { { R (0, 40, 1920, 1040), R (0, 0, 1920, 1080) }, { R (1920, 40, 1280, 984), R (1920, 0, 1280, 1024) } };
}

struct FitCase
{
    const char* what;
    R rect;
    R expected;
};

class WindowStateFit : public ::testing::TestWithParam<FitCase>
{
};

TEST_P (WindowStateFit, MovesOnlyAlmostHiddenRectanglesOntoTheDisplayTheyOverlapMost)
{
    const auto& c = GetParam();
    const auto fitted = WindowState::fitToDisplays (c.rect, twoDisplays());
    EXPECT_EQ (fitted, c.expected) << c.what;
}

// At x = -968 a width of 1000 leaves columns 0 to 31 on screen, which is 32 and enough; at -969
// one column is lost and the rectangle moves to x = 0 with its size kept. The bar row lands on the
// first display although it touches neither user area, so overlap is measured on the total areas;
// otherwise the tie would send it to the second. The last row ends at y = -20, so it overlaps
// nothing and goes to the later display, where only y has to change.
INSTANTIATE_TEST_SUITE_P (
    Cases, WindowStateFit,
    ::testing::Values (
        FitCase { "on screen", { 100, 100, 1366, 768 }, { 100, 100, 1366, 768 } },
        FitCase { "across both displays", { 1500, 100, 1000, 700 }, { 1500, 100, 1000, 700 } },
        // 32 x 32 visible is enough; 31 x 32 is not.
        FitCase { "exactly 32 x 32 visible", { -968, 40, 1000, 32 }, { -968, 40, 1000, 32 } },
        FitCase { "31 x 32 visible", { -969, 40, 1000, 32 }, { 0, 40, 1000, 32 } },
        // Far right of the second display: overlaps nothing, so the later display wins, cut and moved in.
        FitCase { "off to the right", { 5000, 100, 1600, 1200 }, { 1920, 40, 1280, 984 } },
        // Inside the first display's bar only: no user area visible, fitted into that display.
        FitCase { "in the top bar", { 300, 0, 800, 30 }, { 300, 40, 800, 30 } },
        FitCase { "above the screen", { 2500, -900, 400, 880 }, { 2500, 40, 400, 880 } }));

TEST (WindowStateFit, EqualOverlapGoesToTheLaterDisplay)
{
    // The total areas are equal, so the overlaps tie, while the user areas differ so that the
    // fitted result reveals which display was picked.
    const WindowState::Displays mirrored { { R (0, 0, 800, 600), R (0, 0, 800, 600) },
                                           { R (10, 10, 700, 500), R (0, 0, 800, 600) } };
    EXPECT_EQ (WindowState::findBestDisplay ({ 100, 100, 50, 50 }, mirrored), 1);
    // With no displays there is no index to return, so callers must expect -1.
    EXPECT_EQ (WindowState::findBestDisplay ({ 100, 100, 50, 50 }, {}), -1);
    // Off screen, cut to the later display's user area and moved inside it.
    EXPECT_EQ (WindowState::fitToDisplays ({ 3000, 3000, 900, 900 }, mirrored), R (10, 10, 700, 500));
}

TEST (WindowStateFit, WithoutDisplaysTheRectangleStays)
{
    EXPECT_EQ (WindowState::fitToDisplays ({ 3000, 3000, 900, 900 }, {}), R (3000, 3000, 900, 900));
}

TEST (WindowStatePlacement, FullScreenTakesTheUserAreaOfTheDisplayTheRectangleOverlapsMost)
{
    const auto displays = twoDisplays();
    struct Case
    {
        const char* text;
        R expected;
    };
    // The third row overlaps no display and so takes the later one's user area, by the same tie
    // rule as fitting. The last row has no mark, and since it lies fully on the second display it
    // keeps its own bounds.
    const Case cases[] = { { "fs 2000 100 900 700", displays[1].userArea },
                           { "fs 100 100 900 700", displays[0].userArea },
                           { "fs 9000 9000 900 700", displays[1].userArea },
                           { "2000 100 900 700", { 2000, 100, 900, 700 } } };
    for (const auto& c : cases)
    {
        const auto state = WindowState::parse (c.text);
        ASSERT_TRUE (state.valid) << c.text;
        EXPECT_EQ (state.placeOn (displays), c.expected) << c.text;
    }
}

TEST (WindowStateLimits, MinimumSizeIsCappedByTheMainDisplay)
{
    struct Case
    {
        R userArea;
        juce::Point<int> expected;
    };
    // Each axis is capped separately: a 1280 x 600 area leaves the width at 1024 but lowers the
    // height from 640 to 600.
    const Case cases[] = { { { 0, 0, 1920, 1040 }, { 1024, 640 } },
                           { { 0, 0, 800, 600 }, { 800, 600 } },
                           { { 0, 0, 1280, 600 }, { 1024, 600 } } };
    for (const auto& c : cases)
        EXPECT_EQ (WindowState::minimumSize (c.userArea), c.expected) << c.userArea.toString();
    EXPECT_EQ (WindowState::maximumSize, 10000);
}
} // namespace

namespace
{
struct RefusedStateCase
{
    const char* text;
    bool refused;
};

class WindowStateBounds : public ::testing::TestWithParam<RefusedStateCase>
{
};

// Four numbers no window can take are told apart from a state that is merely not one; sizes up
// to the window's maximum and places up to the coordinate limit are read.
TEST_P (WindowStateBounds, NumbersNoWindowCanTakeAreRefused)
{
    const auto& c = GetParam();
    const auto state = WindowState::parse (c.text);
    EXPECT_EQ (state.refused, c.refused) << c.text;
    // Exactly one of the two flags is set here because each row holds four numbers with positive
    // sizes. This does not carry over to malformed text, which is invalid for another reason.
    EXPECT_EQ (state.valid, ! c.refused) << c.text;
}

// Both limits are inclusive: 10000 is read and 10001 refused, -1048576 is read and -1048577
// refused. The width 4294967397 is 2^32 + 101, so cut to 32 bits it would pass as a plausible 101;
// the range has to be checked on the full number.
INSTANTIATE_TEST_SUITE_P (
    Cases, WindowStateBounds,
    ::testing::Values (RefusedStateCase { "2147483647 2147483647 2147483647 2147483647", true },
                       RefusedStateCase { "0 0 2000000000 2000000000", true },
                       RefusedStateCase { "0 0 4294967397 700", true },
                       RefusedStateCase { "0 0 10001 700", true },
                       RefusedStateCase { "fs 0 0 700 10001", true },
                       RefusedStateCase { "-1048577 0 800 600", true },
                       RefusedStateCase { "0 99999999999 800 600", true },
                       RefusedStateCase { "0 0 10000 10000", false },
                       RefusedStateCase { "-1048576 1048576 800 600", false }));

TEST (WindowState, ReachIsCountedFromEveryDisplay)
{
    const auto displays = twoDisplays();
    EXPECT_TRUE (WindowState::isWithinReach (R (100, 100, 800, 600), displays));
    // The gap runs from the display's edge to the nearest edge of the rectangle and must stay
    // below 10000. This rectangle is 11279 px right of the first display, yet its 9999 px from the
    // second one is enough.
    EXPECT_TRUE (WindowState::isWithinReach (R (3200 + 9999, 0, 800, 600), displays));
    EXPECT_FALSE (WindowState::isWithinReach (R (3200 + 10000, 0, 800, 600), displays));
    // On the left and top the far edges count: -10799 + 800 and -10599 + 600 both give -9999,
    // while one pixel further gives -10000 and is out of reach.
    EXPECT_TRUE (WindowState::isWithinReach (R (-10799, -10599, 800, 600), displays));
    EXPECT_FALSE (WindowState::isWithinReach (R (-10800, -10600, 800, 600), displays));
    EXPECT_FALSE (WindowState::isWithinReach (R (0, 0, 800, 600), {}));
}

TEST (WindowState, FrameSuffixMovesThePlaceToTheFramesCornerAndEverythingElseIsKept)
{
    // The first frame number is taken from y and the second from x: 120 - 25 = 95 and 100 - 1 =
    // 99. The size stays as it was, and the suffix is dropped, which matters because parse rejects
    // text that still carries it.
    EXPECT_EQ (WindowState::atFrameOrigin ("100 120 1100 700 frame 25 1 0 1"), "99 95 1100 700");
    EXPECT_EQ (WindowState::atFrameOrigin ("fs 0 0 1280 800 frame 25 1 0 1"), "fs -1 -25 1280 800");
    EXPECT_EQ (WindowState::atFrameOrigin ("100 120 1100 700"), "100 120 1100 700");
    // A suffix that is cut short, or starts with another word, is not applied in part: the whole
    // text comes back unchanged.
    EXPECT_EQ (WindowState::atFrameOrigin ("100 120 1100 700 frame 25"), "100 120 1100 700 frame 25");
    EXPECT_EQ (WindowState::atFrameOrigin ("100 120 1100 700 x 25 1 0 1"), "100 120 1100 700 x 25 1 0 1");
    EXPECT_EQ (WindowState::atFrameOrigin (""), "");
}
} // namespace
