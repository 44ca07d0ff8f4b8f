/*
 * Checks the pure arithmetic that places the page buttons of a bar and decides which of them show.
 * An input of sizes, area, page count, current page and scroll position goes into compute, and the
 * result is compared as a list of x positions. If the pages do not fit, the first and last page
 * keep their places and a window of pages moves between them, with scroll buttons where pages are
 * hidden. Page indices count from 0, so index 4 is page 5.
 */
#include "online/ui/ThreadsPageBarLayout.h"

#include <gtest/gtest.h>

namespace
{
using Layout = cmn::ThreadsPageBarLayout;

// Buttons are 36 wide with gaps of 6, so they stand 42 apart. A first of -1 means that the user
// has not scrolled and the window follows the current page.
Layout::Input exampleInput (int pages, int width, int current, int first = -1)
{
    Layout::Input input;
    input.sizes = Layout::Sizes::fromUnits (16, 12);
    input.area = { 0, 0, width, 32 };
    input.numPages = pages;
    input.currentIndex = current;
    input.firstVisiblePage = first;
    return input;
}

/** The x of every visible page button (page number, counted from 1), -1 for hidden ones. */
std::vector<int> pageXs (const Layout::Result& result)
{
    std::vector<int> xs;
    for (size_t i = 0; i < result.pages.size(); ++i)
        xs.push_back (result.pageVisible[i] ? result.pages[i].getX() : -1);
    // Hidden pages keep an entry, so the position in the list is still the page index.
    return xs;
}

TEST (ThreadsPageBarLayout, TheUnitsGiveTheButtonSizes)
{
    const auto sizes = Layout::Sizes::fromUnits (16, 12);
    EXPECT_EQ (sizes.buttonWidth, 36);
    EXPECT_EQ (sizes.buttonHeight, 24);
    EXPECT_EQ (sizes.gap, 6);
    // 1.5 x 15 = 22.5 rounds to the even 22.
    EXPECT_EQ (Layout::Sizes::fromUnits (15, 12).buttonHeight, 22);
}

// One input and its expected result. prevX and nextX are compared only if the button is expected
// to show; otherwise their 0 has no meaning.
struct PageBarCase
{
    const char* name;
    int pages, width, current, first;
    std::vector<int> xs;
    bool prev, next;
    int prevX, nextX, firstAfter;
};

TEST (ThreadsPageBarLayout, TheWindowOfPagesAndItsScrollButtons)
{
    // A width of 300 holds seven places, at 0, 42 and so on up to 252. Around page 5 they go to
    // page 1, the left scroll button, three pages, the right scroll button and page 12. When
    // scrolled to the end, the right button is not needed and its place goes to a fifth page of
    // the window.
    const std::vector<PageBarCase> cases {
        { "window around page 5", 12, 300, 4, -1, { 0, -1, -1, -1, 84, 126, 168, -1, -1, -1, -1, 252 }, true, true, 42, 210, 4 },
        { "scrolled past the end is pulled back", 12, 300, 4, 9, { 0, -1, -1, -1, -1, -1, -1, 84, 126, 168, 210, 252 }, true, false, 42, 0, 7 },
        { "current first page", 12, 300, 0, -1, { 0, 42, 84, 126, 168, -1, -1, -1, -1, -1, -1, 252 }, false, true, 0, 210, 0 },
        { "five pages fit", 5, 204, 2, -1, { 0, 42, 84, 126, 168 }, false, false, 0, 0, -1 },
        { "one page", 1, 300, 0, -1, { 0 }, false, false, 0, 0, -1 },
        { "all fit in a wide area", 12, 498, 4, 7, { 0, 42, 84, 126, 168, 210, 252, 294, 336, 378, 420, 462 }, false, false, 0, 0, -1 },
    };
    for (const auto& c : cases)
    {
        const auto result = Layout::compute (exampleInput (c.pages, c.width, c.current, c.first));
        EXPECT_EQ (pageXs (result), c.xs) << c.name;
        EXPECT_EQ (result.prevVisible, c.prev) << c.name;
        EXPECT_EQ (result.nextVisible, c.next) << c.name;
        if (c.prev)
        {
            EXPECT_EQ (result.prev.getX(), c.prevX) << c.name;
        }
        if (c.next)
        {
            EXPECT_EQ (result.next.getX(), c.nextX) << c.name;
        }
        EXPECT_EQ (result.firstVisiblePage, c.firstAfter) << c.name;
        for (size_t i = 0; i < result.pages.size(); ++i)
        {
            if (result.pageVisible[i])
            {
                // Moving the rectangle to the origin leaves just its size to compare.
                EXPECT_EQ (result.pages[i].withPosition (0, 0), juce::Rectangle<int> (36, 24)) << c.name;
            }
        }
    }
}

TEST (ThreadsPageBarLayout, FivePagesNeedExactlyTheirWidth)
{
    // Five buttons and four gaps take 5 * 36 + 4 * 6 = 204, so one pixel less already forces some
    // page to be hidden.
    EXPECT_FALSE (Layout::compute (exampleInput (5, 204, 0)).prevVisible);
    const auto tight = Layout::compute (exampleInput (5, 203, 2));
    EXPECT_FALSE (tight.pageVisible[1] && tight.pageVisible[2] && tight.pageVisible[3]);
}

TEST (ThreadsPageBarLayout, NoPagesGiveNoButtons)
{
    const auto result = Layout::compute (exampleInput (0, 300, -1));
    EXPECT_TRUE (result.pages.empty());
    EXPECT_FALSE (result.prevVisible || result.nextVisible);
    EXPECT_EQ (result.firstVisiblePage, -1);
}

TEST (ThreadsPageBarLayout, TheButtonsAreCentredVerticallyAndOffsetByTheArea)
{
    auto input = exampleInput (12, 300, 4);
    input.area = { 100, 50, 300, 40 };
    const auto result = Layout::compute (input);
    // The 24 high button is centred in an area 40 high: 50 + (40 - 24) / 2 = 58. The x positions
    // are those of the plain case moved by 100.
    EXPECT_EQ (result.pages[0].getPosition(), juce::Point<int> (100, 58));
    EXPECT_EQ (result.pages[11].getX(), 352);
    EXPECT_EQ (result.next.getX(), 310);
}

TEST (ThreadsPageBarLayout, ScrollingMovesTheWindowByOnePage)
{
    EXPECT_EQ (Layout::scrolledLeft (4), 3);
    // A window starting at index 1 would directly follow page 1 and hide nothing between them.
    // Scrolling left from 2 therefore goes straight to 0, and scrolling right from the unscrolled
    // -1 goes straight to 2.
    EXPECT_EQ (Layout::scrolledLeft (2), 0);
    EXPECT_EQ (Layout::scrolledRight (4), 5);
    EXPECT_EQ (Layout::scrolledRight (-1), 2);

    // Scrolling right from page 5's window shows page 6 onwards.
    const auto result = Layout::compute (exampleInput (12, 300, 4, Layout::scrolledRight (4)));
    EXPECT_EQ (pageXs (result), (std::vector<int> { 0, -1, -1, -1, -1, 84, 126, 168, -1, -1, -1, 252 }));
}
} // namespace
