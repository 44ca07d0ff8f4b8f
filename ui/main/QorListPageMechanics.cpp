/*
 * Gives list pages their shared fonts, row geometry, painting and drop handling. The functions
 * keep no state: the caller passes in its list, row height and highlighted row, and the drop
 * functions change that row through a reference. updateDropTarget follows a drag, takeDropRow ends
 * it with the row under the pointer, and clearDropTarget ends it without one. Positions are in the
 * coordinates of the list's parent, and -1 means no row.
 */
#include "ui/main/QorListPageMechanics.h"

#include "common/ui/lookandfeel/BaseLookAndFeel.h"
#include "common/ui/panels/AppToolbar.h"
#include "common/ui/widgets/ListBoxModelWithMenuButton.h"
#include "common/ui/widgets/SvgDrawableButton.h"

namespace qor
{
juce::Font QorListPageMechanics::getBaseFont()
{
    const auto* lf = cmn::getAppLookAndFeel();
    return lf != nullptr ? lf->baseFont : juce::Font (15.0f);
}

juce::Font QorListPageMechanics::makeRowFont()
{
    const auto base = getBaseFont();
    return base.withHeight (base.getHeight() * 1.1f);
}

int QorListPageMechanics::rowHeightFor (const juce::Font& reference)
{
    // A font 15 high gives rows of 27. The minimum of 1 keeps the height usable as a divisor in
    // rowAt.
    return juce::jmax (1, juce::roundToInt (1.8f * reference.getHeight()));
}

juce::Rectangle<int> QorListPageMechanics::menuButtonBounds (juce::Rectangle<int> row, const juce::Font& rowFont)
{
    const auto h = row.getHeight(), w = row.getWidth();
    // A square at the row's right edge, centred vertically and inset by 2 on each side. A 200 x 30
    // row at the origin with a font 16.5 high gives s = 30 and the bounds 172, 2, 26, 26.
    const auto s = juce::jmin (h, juce::roundToInt (2.0f * rowFont.getHeight()));
    const auto m = juce::jmin (w, s);
    return { row.getX() + w - m + 2, row.getY() + (h - s) / 2 + 2, juce::jmax (0, m - 4), juce::jmax (0, s - 4) };
}

void QorListPageMechanics::addSpacer (cmn::AppToolbar& toolbar)
{
    auto* spacer = new cmn::AppToolbar::Spacer (0.5f);
    spacer->visible = false;
    toolbar.addItem (spacer);
}

cmn::SvgDrawableButton* QorListPageMechanics::addCommandButton (cmn::AppToolbar& toolbar, int thickness,
                                                                int resource, const juce::String& tooltip,
                                                                juce::Button::Listener* listener)
{
    addSpacer (toolbar);
    auto* button = new cmn::SvgDrawableButton (resource, 0, false, 0.15f, 0.9f);
    const auto side = juce::jmax (0, thickness - 1);
    button->setSize (side, side);
    button->addListener (listener);
    toolbar.addItem (button, tooltip);
    return button;
}

void QorListPageMechanics::paintRow (juce::Graphics& g, int width, int height, bool selected,
                                     const juce::String& text, bool empty, juce::uint8 emptyAlpha,
                                     const juce::Font& rowFont, bool highlighted)
{
    const auto* lf = cmn::getAppLookAndFeel();

    if (selected)
    {
        g.setColour (lf != nullptr ? lf->buttonDownColour : juce::Colours::darkgrey);
        g.fillRect (0, 0, width, height);
    }

    const auto textColour = lf != nullptr ? lf->textColour : juce::Colours::white;
    // withAlpha replaces the text colour's own alpha instead of scaling it.
    g.setColour (empty ? textColour.withAlpha (emptyAlpha) : textColour);
    g.setFont (rowFont);
    g.drawText (text, juce::Rectangle<int> (4, 0, juce::jmax (0, width - 8), juce::jmax (0, height)),
                juce::Justification::centredLeft, true);

    // Drawn last so that the frame lies over both the selection fill and the text.
    if (highlighted)
    {
        g.setColour (juce::Colour ((juce::uint8) 255, (juce::uint8) 0, (juce::uint8) 0, (juce::uint8) 0xBF));
        g.drawRect (2, 2, width - 4, height - 4, 2);
    }
}

int QorListPageMechanics::rowAt (const juce::ListBox& list, juce::Point<int> pos, int rowHeight)
{
    const auto* viewport = list.getViewport();
    if (viewport == nullptr || rowHeight <= 0 || ! list.getBounds().contains (pos))
        return -1;

    // Example: list at y 50, viewport at 0 and scrolled by 60, pointer at 100: the offset is 110,
    // which is row 3 at a height of 30.
    const auto offset = pos.y - list.getY() - viewport->getY() + viewport->getViewPositionY();
    // Must come before the division, which rounds towards zero: an offset of -5 would otherwise
    // count as row 0.
    if (offset < 0)
        return -1;

    const auto row = offset / rowHeight;
    return list.getModel() != nullptr && row < list.getModel()->getNumRows() ? row : -1;
}

void QorListPageMechanics::updateDropTarget (juce::ListBox& list, juce::Point<int> pos, int rowHeight,
                                             const std::function<bool()>& accepts, int& highlightedRow)
{
    // Keeps drag events coming while the mouse is held still, so the list goes on scrolling at its
    // edge.
    juce::Desktop::getInstance().beginDragAutoRepeat (dragRepeatMs);

    if (auto* viewport = list.getViewport())
    {
        const auto rel = pos - list.getPosition();
        viewport->autoScroll (rel.x, rel.y, autoScrollBorder, rowHeight);
    }

    // Looked up after the scrolling, so it is the row that now lies under the pointer.
    auto target = list.getModel() != nullptr ? rowAt (list, pos, rowHeight) : -1;

    // Asked only over an existing row, but then on every call, even when the row has not changed.
    if (target >= 0 && ! accepts())
        target = -1;

    if (target != highlightedRow)
    {
        highlightedRow = target;
        list.repaint();
    }
}

int QorListPageMechanics::takeDropRow (juce::ListBox& list, juce::Point<int> pos, int rowHeight, int& highlightedRow)
{
    // The highlight goes even when the drop misses the rows. The accepts test is not repeated
    // here, so the caller must check what was dropped.
    clearDropTarget (list, highlightedRow);
    return list.getModel() != nullptr ? rowAt (list, pos, rowHeight) : -1;
}

void QorListPageMechanics::clearDropTarget (juce::ListBox& list, int& highlightedRow)
{
    if (highlightedRow != -1)
    {
        highlightedRow = -1;
        list.repaint();
    }
}

bool QorListPageMechanics::comesFrom (const juce::Component& area, const juce::DragAndDropTarget::SourceDetails& details)
{
    // Null once the source component has been deleted during the drag; the drag then counts as
    // foreign.
    auto* source = details.sourceComponent.get();
    return source != nullptr && (source == &area || area.isParentOf (source));
}

juce::Component* QorListPageMechanics::menuButtonOf (juce::Component* rowComponent)
{
    if (auto* row = dynamic_cast<cmn::ListBoxModelWithMenuButton::ListBoxRowComponent*> (rowComponent))
        return row->getMenuButton();
    return nullptr;
}

bool QorListPageMechanics::isWindowStepKey (const juce::KeyPress& key)
{
    // isKeyCode ignores the modifiers, so they are tested separately. Plain up and down give
    // false, which lets a list keep them for moving its selection.
    const bool upOrDown = key.isKeyCode (juce::KeyPress::upKey) || key.isKeyCode (juce::KeyPress::downKey);
    return upOrDown && (key.getModifiers().isShiftDown() || key.getModifiers().isCommandDown());
}
} // namespace qor
