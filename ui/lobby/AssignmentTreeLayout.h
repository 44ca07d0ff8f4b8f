#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <map>

namespace cmn
{
/**
    What the lobby's two assignment editors (the shortcut keys page and the MIDI controller
    assignments) share: the sizes built from the look-and-feel's units, the layout of the tree
    with its button below, the layout of a command row's buttons, the painting of an assignment
    button, the layout of the entry and question windows, the settings keys of a category's
    openness, and the lines that tell end-to-end tests where the named controls lie. Message
    thread only.
*/
struct AssignmentTreeLayout
{
    /** x rounded to the nearest integer (ties to even, as the lobby's other layouts). */
    static int round (double x) noexcept;

    /** The unit height and width of the look-and-feel the component draws with. */
    static int unitHeight (const juce::Component* component);
    static int unitWidth (const juce::Component* component);

    /** A category or command row: round (1.7 u). */
    static int rowHeight (const juce::Component* component);

    /** The sum of the heights of the rows below the item that show (every sub-item whose
        ancestors up to the item are all open); the item itself does not count. */
    static int shownRowsHeight (const juce::TreeViewItem& item);

    /** Lays the tree out in the editor with the button under it: while the button is visible it
        is round (1.8 u) high and as wide as it wants for that height, the tree as high as the
        smaller of (editor height - button height - 8) and (content height + 8), and the button
        sits 6 pixels under the tree. Without the button the tree takes the whole editor. */
    static void layOutEditor (juce::Component& editor, juce::TreeView& tree, juce::TextButton& button, int contentHeight);

    /** The width of an assignment button in a row of the height: the add button (empty name) is
        h by h; a named one ceil (text width) + 6 within 4h to 8h, with h = row height - 2. */
    static int buttonWidth (const juce::String& name, int rowHeight, const juce::Font& font);

    /** Places a row's buttons from the last to the first, right-aligned 4 pixels in from the
        row's right edge, 5 pixels apart, 1 pixel from the top. Hidden buttons keep their place. */
    static void layOutRowButtons (const juce::Array<juce::Button*>& buttons, int rowWidth, int rowHeight, const juce::Font& font);

    /** Paints an assignment button: a rounded background and outline in the text colour (alpha
        0x33 pressed, 0x1A under the mouse, 0x0D otherwise) while the button is enabled, then its
        name, or the plus icon for the add button. */
    static void paintAssignButton (juce::Graphics& g, juce::Button& button, const juce::Drawable* plusIcon, bool over,
                                   bool down);

    /** The message label of the entry and question windows: base font, centred at the top, never
        squeezed, not taking clicks. */
    static void styleMessageLabel (juce::Label& label);

    /** The entry and question windows' layout: the label under a top margin of at most u, the
        button centred at the bottom above a margin of at most u. */
    static void layOutDialogWindow (juce::Component& window, juce::Label& label, juce::Button& button);

    /** Once the message loop is free again, gives the keyboard focus to the component (the tree)
        when nothing or only a window around it holds it: a closed entry or question window leaves
        the focus there, and the lobby's keys (Escape) must work again without a click. */
    static void returnFocusAfterDialog (juce::Component& target);

    /** The settings key of a category's openness: the prefix, then the name lower-cased with every
        blank as "_". */
    static juce::String opennessKey (const juce::String& prefix, const juce::String& category);

    /** The look-and-feel colours the editors draw with (defaults without the program's). */
    static juce::Colour textColour (juce::Component& component);
    static juce::Colour panelColour (juce::Component& component);
    static juce::Font baseFont (juce::Component& component);
    static juce::Font boldFont (juce::Component& component);
};

/**
    Tells end-to-end tests (only while test events are on) where the named controls below a
    component lie on the screen, "bounds <name> x y w h" for every one that shows and whose place
    changed since the last report, once the message loop is free again: item components of a
    tree come and go after the tree's own asynchronous update, so the lines follow them.
*/
class ShownControlsReporter : private juce::AsyncUpdater
{
public:
    /** isSettled: false while the places of the controls are not final yet (a tree whose rows
        have not been placed); the report then waits for the next move. */
    explicit ShownControlsReporter (juce::Component& root, std::function<bool()> isSettled = {})
        : root (root), settled (std::move (isSettled))
    {
    }
    ~ShownControlsReporter() override { cancelPendingUpdate(); }

    /** Asks for a report once the message loop is free again; nothing while test events are off. */
    void controlsMoved();

    /** Reports the named controls below the component that show now (every one of them). */
    static void reportNow (juce::Component& component);

private:
    void handleAsyncUpdate() override;

    juce::Component& root;
    std::function<bool()> settled;
    std::map<juce::String, juce::Rectangle<int>> reported;
};

/** Calls back whenever the component it watches moves or changes size: a tree row follows the
    tree's own wrapper around it this way. Message thread only. */
class ParentMoveWatcher : private juce::ComponentListener
{
public:
    explicit ParentMoveWatcher (std::function<void()> moved) : onMove (std::move (moved)) {}
    ~ParentMoveWatcher() override { watch (nullptr); }

    /** Watches the component (null: none) instead of the one before. */
    void watch (juce::Component* component);

private:
    void componentMovedOrResized (juce::Component&, bool, bool) override { onMove(); }

    std::function<void()> onMove;
    juce::Component::SafePointer<juce::Component> watched;
};

/** True when the tree's rows below the root stand where their heights put them (each shown row
    right under the one before) and their components have been placed there: false between a
    change of the tree and its asynchronous layout. */
bool areTreeRowsPlaced (juce::TreeView& tree, juce::TreeViewItem& root);
} // namespace cmn
