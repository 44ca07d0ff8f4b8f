/*
 * Computes sizes and positions for a tree of rows with buttons and for a message dialog, and
 * paints the row buttons in the colours and fonts of the component's look. Sizes derive from the
 * look's unit height and width, rounded in one place, so that row, button and dialog measures
 * agree. The remaining code serves layout checks: it reports the screen bounds of showing controls
 * as test events, moves a listener from one component to another, and tells whether the rows of a
 * tree are where their heights put them.
 */
#include "ui/lobby/AssignmentTreeLayout.h"

#include "common/app/QorTestEvents.h"
#include "common/app/TestControlNames.h"
#include "common/ui/lookandfeel/BaseLookAndFeel.h"

#include <cmath>

namespace cmn
{
namespace
{
const BaseLookAndFeel* paletteOf (const juce::Component* component)
{
    // The cast is needed because paletteFor() takes a non-const component; without a component the
    // application's look is used.
    if (component != nullptr)
        return paletteFor (const_cast<juce::Component&> (*component));
    return getAppLookAndFeel();
}

juce::String boundsText (juce::Rectangle<int> r)
{
    return juce::String (r.getX()) + " " + juce::String (r.getY()) + " " + juce::String (r.getWidth()) + " "
         + juce::String (r.getHeight());
}
} // namespace

int AssignmentTreeLayout::round (double x) noexcept
{
    // The program never leaves the default rounding mode, to nearest with ties to even.
    return (int) std::nearbyint (x);
}

int AssignmentTreeLayout::unitHeight (const juce::Component* component)
{
    const auto* laf = paletteOf (component);
    return laf != nullptr ? laf->unitHeight : getLookAndFeelUnitHeight();
}

int AssignmentTreeLayout::unitWidth (const juce::Component* component)
{
    const auto* laf = paletteOf (component);
    return laf != nullptr ? laf->unitWidth : getLookAndFeelUnitWidth();
}

int AssignmentTreeLayout::rowHeight (const juce::Component* component)
{
    return round (1.7 * unitHeight (component));
}

// Adds up the rows below the item, going into open ones only. The item's own height is not
// included, so a caller passing the root gets the height of the rows beneath it.
int AssignmentTreeLayout::shownRowsHeight (const juce::TreeViewItem& item)
{
    int height = 0;
    for (int i = 0; i < item.getNumSubItems(); ++i)
        if (const auto* sub = item.getSubItem (i))
        {
            height += sub->getItemHeight();
            if (sub->isOpen())
                height += shownRowsHeight (*sub);
        }
    return height;
}

void AssignmentTreeLayout::layOutEditor (juce::Component& editor, juce::TreeView& tree, juce::TextButton& button,
                                         int contentHeight)
{
    if (! button.isVisible())
    {
        tree.setBounds (editor.getLocalBounds());
        return;
    }
    const int buttonHeight = round (1.8 * unitHeight (&editor));
    const int buttonWidth = button.getBestWidthForHeight (buttonHeight);
    // The button follows the content until the editor is full, then the tree stops growing. With
    // an editor 400 high and a button of 36, content of 100 gives a tree of 108 and the button at
    // 114; content of 1000 gives 356 and 362, leaving 2 pixels below the button.
    const int treeHeight = juce::jmax (0, juce::jmin (editor.getHeight() - buttonHeight - 8, contentHeight + 8));
    tree.setBounds (0, 0, editor.getWidth(), treeHeight);
    button.setBounds (0, treeHeight + 6, buttonWidth, buttonHeight);
}

int AssignmentTreeLayout::buttonWidth (const juce::String& name, int rowHeight, const juce::Font& font)
{
    const int h = rowHeight - 2;
    if (name.isEmpty())
        return h;
    const int wanted = (int) std::ceil (font.getStringWidthFloat (name)) + 6;
    // A row height of 34 gives h = 32, so a named button is 128 to 256 wide and an unnamed one a
    // square of 32. The inner jmax keeps the upper limit from falling below the lower one when h
    // is negative.
    return juce::jlimit (4 * h, juce::jmax (4 * h, 8 * h), wanted);
}

void AssignmentTreeLayout::layOutRowButtons (const juce::Array<juce::Button*>& buttons, int rowWidth, int rowHeight,
                                             const juce::Font& font)
{
    const int h = rowHeight - 2;
    int x = rowWidth - 4;
    // Places from the right edge leftwards, so the last button in the array is the rightmost. In a
    // row 300 wide and 34 high, two unnamed buttons start at 264 and 227. The array must hold no
    // null entries.
    for (int i = buttons.size(); --i >= 0;)
    {
        auto* button = buttons.getUnchecked (i);
        const int width = buttonWidth (button->getName(), rowHeight, font);
        button->setBounds (x - width, 1, width, h);
        x = button->getX() - 5;
    }
}

void AssignmentTreeLayout::paintAssignButton (juce::Graphics& g, juce::Button& button, const juce::Drawable* plusIcon,
                                              bool over, bool down)
{
    const auto text = textColour (button);
    const int width = button.getWidth(), height = button.getHeight();
    if (button.isEnabled())
    {
        const auto area = button.getLocalBounds().toFloat();
        // Pressed wins over hovered. The cast picks the overload taking 0 to 255; a plain int
        // would be ambiguous with the one taking a float. A disabled button gets no frame but
        // keeps its name or icon.
        g.setColour (text.withAlpha ((juce::uint8) (down ? 0x33 : over ? 0x1A : 0x0D)));
        g.fillRoundedRectangle (area, 4.0f);
        g.drawRoundedRectangle (area, 4.0f, 1.0f);
    }

    if (button.getName().isNotEmpty())
    {
        g.setColour (text);
        g.setFont (baseFont (button));
        g.drawFittedText (button.getName(), 4, 0, width - 8, height, juce::Justification::centred, 1);
    }
    else if (plusIcon != nullptr)
    {
        const juce::Rectangle<float> area (8.0f, 8.0f, (float) juce::jmax (0, width - 16), (float) juce::jmax (0, height - 16));
        // The icon is shrunk to fit but not enlarged; a square button of 32 leaves it 16 by 16.
        plusIcon->drawWithin (g, area, juce::RectanglePlacement::centred | juce::RectanglePlacement::onlyReduceInSize, 1.0f);
    }
}

void AssignmentTreeLayout::styleMessageLabel (juce::Label& label)
{
    label.setFont (baseFont (label));
    label.setJustificationType (juce::Justification::centredTop);
    // A scale of 1 keeps the text from being squeezed horizontally.
    label.setMinimumHorizontalScale (1.0f);
    label.setInterceptsMouseClicks (false, false);
}

// Shares out the height from the top: one unit of margin, the label, then the button with one unit
// below it. With a 400 by 300 window and both units 20, the label is 102 high from y = 20 and the
// button is 108 by 36 at (146, 244). In a short window the label is served first, then the bottom
// margin, and the button gets what is left, down to 0.
void AssignmentTreeLayout::layOutDialogWindow (juce::Component& window, juce::Label& label, juce::Button& button)
{
    const int w = window.getWidth(), h = window.getHeight();
    const int u = unitHeight (&window), uw = unitWidth (&window);
    const int top = juce::jmin (h, u);
    const int margin = round (0.5 * uw);
    const int labelHeight = juce::jmax (0, juce::jmin (h - top, 3 * round (1.7 * u)));
    label.setBounds (margin, top, juce::jmax (0, w - 2 * margin), labelHeight);

    const int b = round (1.8 * u);
    const int r1 = h - top - labelHeight;
    const int r2 = r1 - juce::jmin (r1, u);
    const int bh = juce::jmin (r2, b);
    const int bx = juce::jmin (w, (w - 3 * b) / 2);
    button.setBounds (bx, top + labelHeight + r2 - bh, juce::jmin (w - bx, 3 * b), bh);
}

void AssignmentTreeLayout::returnFocusAfterDialog (juce::Component& target)
{
    // Runs later from the message loop, by which time the target may be deleted or hidden, hence
    // the safe pointer and the check. Focus on another control that does not contain the target is
    // left alone.
    juce::MessageManager::callAsync ([safe = juce::Component::SafePointer<juce::Component> (&target)] {
        auto* c = safe.getComponent();
        if (c == nullptr || ! c->isShowing())
            return;
        // Nothing, or a window around the lobby (its keys would not reach the lobby): the tree.
        auto* focused = juce::Component::getCurrentlyFocusedComponent();
        if (focused == nullptr || focused->isParentOf (c))
            c->grabKeyboardFocus();
    });
}

juce::String AssignmentTreeLayout::opennessKey (const juce::String& prefix, const juce::String& category)
{
    // The prefix "open_" and the category "Drum Kit" give "open_drum_kit". Categories that differ
    // only in case, or in space against underscore, share a key.
    return prefix + category.toLowerCase().replaceCharacter (' ', '_');
}

juce::Colour AssignmentTreeLayout::textColour (juce::Component& component)
{
    // As in the three functions below, a fixed value stands in when the component has no palette,
    // so callers need no null check.
    const auto* laf = paletteFor (component);
    return laf != nullptr ? laf->textColour : juce::Colours::black;
}

juce::Colour AssignmentTreeLayout::panelColour (juce::Component& component)
{
    const auto* laf = paletteFor (component);
    return laf != nullptr ? laf->panelColour : juce::Colour (0xfff2f2f2);
}

juce::Font AssignmentTreeLayout::baseFont (juce::Component& component)
{
    const auto* laf = paletteFor (component);
    return laf != nullptr ? laf->baseFont : juce::Font (15.0f);
}

juce::Font AssignmentTreeLayout::boldFont (juce::Component& component)
{
    const auto* laf = paletteFor (component);
    return laf != nullptr ? laf->boldFont : juce::Font (15.0f, juce::Font::bold);
}

//==============================================================================
void ShownControlsReporter::controlsMoved()
{
    if (qor::QorTestEvents::isEnabled())
        triggerAsyncUpdate();
}

// Reports every showing control, moved or not, and leaves the record of reported bounds untouched,
// so handleAsyncUpdate() still compares with its own last report.
void ShownControlsReporter::reportNow (juce::Component& component)
{
    if (! qor::QorTestEvents::isEnabled())
        return;
    TestControlNames::forEachShowing (component, [] (const juce::String& name, juce::Component& control) {
        qor::QorTestEvents::report ("bounds " + name + " " + boundsText (control.getScreenBounds()));
    });
}

void ShownControlsReporter::handleAsyncUpdate()
{
    // An update that arrives while the root is hidden or the layout unsettled is dropped, not
    // postponed; the next controlsMoved() starts another. An empty settled function counts as
    // settled.
    if (! root.isShowing() || (settled && ! settled()))
        return;
    TestControlNames::forEachShowing (root, [this] (const juce::String& name, juce::Component& control) {
        const auto bounds = control.getScreenBounds();
        auto found = reported.find (name);
        // Only new names and changed bounds are reported. Entries stay when a control hides, so
        // one that reappears in the same place gives no new report.
        if (found != reported.end() && found->second == bounds)
            return;
        reported[name] = bounds;
        qor::QorTestEvents::report ("bounds " + name + " " + boundsText (bounds));
    });
}

//==============================================================================
void ParentMoveWatcher::watch (juce::Component* component)
{
    // Null ends the watching. The old component is released before the new one is taken, so at
    // most one is listened to through this method.
    if (watched.getComponent() == component)
        return;
    if (auto* old = watched.getComponent())
        old->removeComponentListener (this);
    watched = component;
    if (component != nullptr)
        component->addComponentListener (this);
}

namespace
{
// Walks the rows in display order, with y as the running top edge shared by all levels. With rows
// 34 high, an open first row at 0 needs its child at 34 and the next row at 68. A row without a
// component is judged by its item position alone.
bool rowsPlacedBelow (juce::TreeView& tree, juce::TreeViewItem& item, int& y)
{
    for (int i = 0; i < item.getNumSubItems(); ++i)
    {
        auto* sub = item.getSubItem (i);
        if (sub == nullptr)
            continue;
        if (sub->getItemPosition (false).getY() != y)
            return false;
        if (auto* component = tree.getItemComponent (sub); component != nullptr && component->getY() != y)
            return false;
        // The row's own height must be added before going into its children, which start right
        // below it.
        y += sub->getItemHeight();
        if (sub->isOpen() && ! rowsPlacedBelow (tree, *sub, y))
            return false;
    }
    return true;
}
} // namespace

bool areTreeRowsPlaced (juce::TreeView& tree, juce::TreeViewItem& root)
{
    // The root takes up no height here: its first child is expected at 0, and a root without
    // children counts as placed.
    int y = 0;
    return rowsPlacedBelow (tree, root, y);
}
} // namespace cmn
