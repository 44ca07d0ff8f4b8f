#include "common/app/WindowState.h"

namespace cmn
{
namespace
{
// A number token is read up to its first non-digit; a token without leading digits reads 0.
int leadingInteger (const juce::String& token)
{
    return token.getIntValue();
}

juce::int64 overlapArea (juce::Rectangle<int> a, juce::Rectangle<int> b)
{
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
    if (tokens.size() != first + 4)
        return state;

    state.bounds = { leadingInteger (tokens[first]), leadingInteger (tokens[first + 1]),
                     leadingInteger (tokens[first + 2]), leadingInteger (tokens[first + 3]) };
    state.valid = state.bounds.getWidth() >= 1 && state.bounds.getHeight() >= 1;
    return state;
}

int WindowState::findBestDisplay (juce::Rectangle<int> rect, const Displays& displays)
{
    int best = -1;
    juce::int64 bestArea = -1;
    for (int i = 0; i < (int) displays.size(); ++i)
    {
        const auto area = overlapArea (rect, displays[(size_t) i].totalArea);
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
    if ((juce::int64) visible.getWidth() * visible.getHeight() >= 32 * 32)
        return rect;

    const int best = findBestDisplay (rect, displays);
    if (best < 0)
        return rect;

    const auto user = displays[(size_t) best].userArea;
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
