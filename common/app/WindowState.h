#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <vector>

namespace cmn
{
/** The saved window state ("wnd.pos"): four whole numbers x, y, w and h separated by blanks, with
    "fs" in front when the window was full screen; and the placement of such a rectangle on a list
    of displays. Pure functions: the displays are given, so any arrangement can be tried. */
class WindowState
{
public:
    /** One display: its user area (without task bars) and its total area. */
    struct Display
    {
        juce::Rectangle<int> userArea;
        juce::Rectangle<int> totalArea;
    };
    using Displays = std::vector<Display>;

    bool valid = false;
    bool fullScreen = false;
    /** Four numbers were there but no window can be placed there: a width or height above
        maximumSize, or a corner farther out than maximumCoordinate. The default placement is
        used instead (rectangle arithmetic on such numbers overflows). */
    bool refused = false;
    juce::Rectangle<int> bounds;

    /** Reads a state text. Tokens are split at blanks, new lines, carriage returns and tabs; the
        state is full screen when the first token begins with "fs" in any case. It is valid only
        with exactly 4 tokens (5 with "fs") and a width and height of at least 1 and at most
        maximumSize; a number token is read up to its first non-digit ("100x" is 100, "x" is 0). */
    static WindowState parse (const juce::String& text);

    /** The state text with the native frame's insets that JUCE's window state appends on Linux
        (" frame t l b r") taken off the position: x - l and y - t, the frame's corner, with the
        content's size. A window placed there before the window manager has framed it is framed
        at that corner, so its content comes back where it was. Any other text is returned
        unchanged. */
    static juce::String atFrameOrigin (const juce::String& text);

    /** True when the rectangle lies within maximumSize pixels of some display's total area; a
        saved place beyond that belongs to no display this desktop can have. */
    static bool isWithinReach (juce::Rectangle<int> rect, const Displays& displays);

    /** The index of the display whose total area overlaps the rectangle most; on equal overlap
        the later display wins. -1 for an empty list. */
    static int findBestDisplay (juce::Rectangle<int> rect, const Displays& displays);

    /** When the part of the rectangle on the displays' user areas (bounding box) is smaller than
        32 x 32 pixels, the rectangle is cut to the user area of the display it overlaps most and
        moved into it; otherwise it is returned unchanged. */
    static juce::Rectangle<int> fitToDisplays (juce::Rectangle<int> rect, const Displays& displays);

    /** Where a window with this (valid) state goes: the fitted rectangle, or for a full-screen
        state the user area of the display that overlaps the fitted rectangle most. */
    juce::Rectangle<int> placeOn (const Displays& displays) const;

    /** The smallest window for the main display's user area: min(1024, width) x min(640, height). */
    static juce::Point<int> minimumSize (juce::Rectangle<int> mainUserArea);
    static constexpr int maximumSize = 10000;
    static constexpr int maximumCoordinate = 1 << 20;

    /** The displays of the desktop now. */
    static Displays currentDisplays();
};
} // namespace cmn
