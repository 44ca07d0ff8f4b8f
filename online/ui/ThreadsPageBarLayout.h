#pragma once

#include <juce_graphics/juce_graphics.h>

#include <vector>

namespace cmn
{
/** Where the page bar of the threads table puts its page buttons and its two scroll buttons.

    A pure function of the unit sizes, the area and the window state, so that the bar's layout is
    the same whatever font the program runs with. When every button fits they all show; otherwise
    the first and the last page stay, with a window of pages around the current one between two
    scroll buttons. [any] */
struct ThreadsPageBarLayout
{
    struct Sizes
    {
        int buttonWidth = 0;  ///< 3 w
        int buttonHeight = 0; ///< 1.5 u
        int gap = 0;          ///< a quarter of the button height

        static Sizes fromUnits (int unitHeight, int unitWidth);
    };

    struct Input
    {
        Sizes sizes;
        juce::Rectangle<int> area;
        int numPages = 0;
        int firstVisiblePage = -1; ///< index of the window's first page; -1: around the current one
        int currentIndex = -1;     ///< index of the toggled page button; -1 when none is
    };

    struct Result
    {
        std::vector<juce::Rectangle<int>> pages; ///< one per page button
        std::vector<bool> pageVisible;
        juce::Rectangle<int> prev, next;
        bool prevVisible = false, nextVisible = false;
        int firstVisiblePage = -1; ///< the window's start after the layout
    };

    static Result compute (const Input& input);

    /** The window's start after a click on the left or the right scroll button. */
    static int scrolledLeft (int firstVisiblePage) { return firstVisiblePage >= 3 ? firstVisiblePage - 1 : 0; }
    static int scrolledRight (int firstVisiblePage) { return juce::jmax (firstVisiblePage, 1) + 1; }
};
} // namespace cmn
