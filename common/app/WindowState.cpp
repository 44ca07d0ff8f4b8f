/*
 * Reads a saved window state and works out where such a window fits on a given list of displays.
 * Text with frame insets has to pass through atFrameOrigin before parse, which accepts no tokens
 * beyond the four numbers and the optional "fs". placeOn then fits the parsed bounds and, for a
 * full-screen state, picks a display by the fitted result.
 */
#include "common/app/WindowState.h"

#include <cstdlib>

namespace cmn
{
namespace
{
// A number token is read up to its first non-digit; a token without leading digits reads 0. Read
// wide, so that a number beyond the range of int is seen as such rather than wrapped.
juce::int64 leadingInteger (const juce::String& token)
{
    return token.getLargeIntValue();
}

juce::int64 overlapArea (juce::Rectangle<int> a, juce::Rectangle<int> b)
{
    // Rectangles that do not meet give an empty intersection and so an area of 0; the factors are
    // widened before multiplying so that the product cannot overflow int.
    const auto overlap = a.getIntersection (b);
    return (juce::int64) overlap.getWidth() * (juce::int64) overlap.getHeight();
}
} // namespace

WindowState WindowState::parse (const juce::String& text)
{
    juce::StringArray tokens;
    tokens.addTokens (text, " \n\r\t", {});
    tokens.trim();
    tokens.removeEmptyStrings (true);

    WindowState state;
    if (tokens.isEmpty())
        return state;

    state.fullScreen = tokens[0].startsWithIgnoreCase ("fs");
    const int first = state.fullScreen ? 1 : 0;
    // For "fs 10 20 800 600" first is 1, so 5 tokens are needed; any other count leaves the state
    // invalid but not refused.
    if (tokens.size() != first + 4)
        return state;

    const auto x = leadingInteger (tokens[first]), y = leadingInteger (tokens[first + 1]);
    const auto w = leadingInteger (tokens[first + 2]), h = leadingInteger (tokens[first + 3]);
    if (w < 1 || h < 1)
        return state;

    // The limits are tested on the 64-bit values, before the casts to int below could cut them.
    state.refused = w > maximumSize || h > maximumSize || std::abs (x) > maximumCoordinate || std::abs (y) > maximumCoordinate;
    if (state.refused)
        return state;

    state.bounds = { (int) x, (int) y, (int) w, (int) h };
    state.valid = true;
    return state;
}

juce::String WindowState::atFrameOrigin (const juce::String& text)
{
    juce::StringArray tokens;
    tokens.addTokens (text, " \n\r\t", {});
    tokens.trim();
    tokens.removeEmptyStrings (true);
    const int first = ! tokens.isEmpty() && tokens[0].startsWithIgnoreCase ("fs") ? 1 : 0;
    // Nine tokens are the four numbers, the word "frame" and four insets. "100 80 800 600 frame 30
    // 4 4 4" has top 30 and left 4, and becomes "96 50 800 600".
    if (tokens.size() != first + 9 || tokens[first + 4] != "frame")
        return text;
    const auto top = tokens[first + 5].getLargeIntValue(), left = tokens[first + 6].getLargeIntValue();
    tokens.set (first, juce::String (tokens[first].getLargeIntValue() - left));
    tokens.set (first + 1, juce::String (tokens[first + 1].getLargeIntValue() - top));
    tokens.removeRange (first + 4, 5);
    return tokens.joinIntoString (" ");
}

bool WindowState::isWithinReach (juce::Rectangle<int> rect, const Displays& displays)
{
    for (const auto& display : displays)
        if (display.totalArea.expanded (maximumSize).intersects (rect))
            return true;
    return false;
}

int WindowState::findBestDisplay (juce::Rectangle<int> rect, const Displays& displays)
{
    int best = -1;
    juce::int64 bestArea = -1;
    for (int i = 0; i < (int) displays.size(); ++i)
    {
        const auto area = overlapArea (rect, displays[(size_t) i].totalArea);
        // Starting from -1 lets even a display with no overlap be chosen, so a list that is not
        // empty always yields an index; >= hands a tie to the later display.
        if (area >= bestArea)
            best = i, bestArea = area;
    }
    return best;
}

juce::Rectangle<int> WindowState::fitToDisplays (juce::Rectangle<int> rect, const Displays& displays)
{
    juce::RectangleList<int> onScreen;
    for (const auto& display : displays)
        onScreen.add (display.userArea);
    onScreen.clipTo (rect);
    const auto visible = onScreen.getBounds();
    // The test is on area, not on each side: a visible strip 8 pixels wide and 128 high reaches
    // 1024 and the rectangle stays where it is.
    if ((juce::int64) visible.getWidth() * visible.getHeight() >= 32 * 32)
        return rect;

    const int best = findBestDisplay (rect, displays);
    if (best < 0)
        return rect;

    const auto user = displays[(size_t) best].userArea;
    // The size is cut first so that neither upper limit below falls under its lower one. On a user
    // area from 0 to 1920, a window 800 wide at x 3000 moves to 1120.
    const int w = juce::jmin (rect.getWidth(), user.getWidth());
    const int h = juce::jmin (rect.getHeight(), user.getHeight());
    return { juce::jlimit (user.getX(), user.getRight() - w, rect.getX()),
             juce::jlimit (user.getY(), user.getBottom() - h, rect.getY()), w, h };
}

juce::Rectangle<int> WindowState::placeOn (const Displays& displays) const
{
    const auto fitted = fitToDisplays (bounds, displays);
    if (! fullScreen)
        return fitted;
    const int best = findBestDisplay (fitted, displays);
    return best < 0 ? fitted : displays[(size_t) best].userArea;
}

juce::Point<int> WindowState::minimumSize (juce::Rectangle<int> mainUserArea)
{
    return { juce::jmin (1024, mainUserArea.getWidth()), juce::jmin (640, mainUserArea.getHeight()) };
}

WindowState::Displays WindowState::currentDisplays()
{
    Displays result;
    for (const auto& display : juce::Desktop::getInstance().getDisplays().displays)
        result.push_back ({ display.userArea, display.totalArea });
    return result;
}
} // namespace cmn
