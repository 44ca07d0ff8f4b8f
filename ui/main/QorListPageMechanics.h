#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

namespace cmn
{
class AppToolbar;
class SvgDrawableButton;
}

namespace qor
{
/** The rules the editor screen's list pages share: row font and height, toolbar buttons, the
    menu button's place, row drawing with the drop outline and the tracking of the row a drag
    would land on. [message] */
class QorListPageMechanics
{
public:
    /** Distance from the list's edge within which a drag scrolls it, and the repeat period. */
    static constexpr int autoScrollBorder = 20;
    static constexpr int dragRepeatMs = 100;

    /** The look-and-feel's base font (15 px without one). */
    static juce::Font getBaseFont();
    /** The base font at 1.1 times its height. */
    static juce::Font makeRowFont();
    /** The nearest integer to 1.8 times the font's height, at least 1. */
    static int rowHeightFor (const juce::Font& reference);

    /** A square at the right end of the row, centred vertically and inset 2 px. */
    static juce::Rectangle<int> menuButtonBounds (juce::Rectangle<int> row, const juce::Font& rowFont);

    /** Appends a half-thickness blank spacer, then a command button (resource, tooltip) that
        reports its clicks to the listener; returns the button. */
    static cmn::SvgDrawableButton* addCommandButton (cmn::AppToolbar& toolbar, int thickness, int resource,
                                                     const juce::String& tooltip, juce::Button::Listener* listener);
    /** A half-thickness blank spacer that separates groups. */
    static void addSpacer (cmn::AppToolbar& toolbar);

    /** Draws one row: the selection fill, the text (dimmed with the alpha when empty) and, when
        highlighted, the red drop outline. */
    static void paintRow (juce::Graphics& g, int width, int height, bool selected, const juce::String& text,
                          bool empty, juce::uint8 emptyAlpha, const juce::Font& rowFont, bool highlighted);

    /** The row under a point in page coordinates, -1 outside the list box or its rows. */
    static int rowAt (const juce::ListBox& list, juce::Point<int> pagePosition, int rowHeight);

    /** Keeps the drag repeating, scrolls near the edges and outlines the row under the pointer
        when accepts() says yes. */
    static void updateDropTarget (juce::ListBox& list, juce::Point<int> pagePosition, int rowHeight,
                                  const std::function<bool()>& accepts, int& highlightedRow);

    /** Clears the outline and returns the row a drop at the point lands on, -1 for none. */
    static int takeDropRow (juce::ListBox& list, juce::Point<int> pagePosition, int rowHeight, int& highlightedRow);

    /** Clears the outline (a drag left the list). */
    static void clearDropTarget (juce::ListBox& list, int& highlightedRow);

    /** Whether a drag comes from the component itself or from inside it. */
    static bool comesFrom (const juce::Component& area, const juce::DragAndDropTarget::SourceDetails& details);

    /** The menu button of a list row component; null for none (the menu then opens at the mouse). */
    static juce::Component* menuButtonOf (juce::Component* rowComponent);

    /** Up and down with Shift or the command key: the window's preset and bank steps, which a
        list holding the focus passes on instead of moving its selection. */
    static bool isWindowStepKey (const juce::KeyPress& key);
};
} // namespace qor
