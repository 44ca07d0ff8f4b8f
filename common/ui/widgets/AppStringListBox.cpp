/*
 * Shows texts as selectable rows, acting as both the list and its model. The list asks for the row
 * count and painting through the model calls, and changes of selection and double-clicks go out to
 * the listeners. Texts and ids are matched by index alone, so the lookups tolerate one being
 * shorter than the other.
 */
#include "common/ui/widgets/AppStringListBox.h"

#include "common/ui/lookandfeel/BaseLookAndFeel.h"

namespace cmn
{
AppStringListBox::AppStringListBox()
    : juce::ListBox ({}, nullptr)
{
    setOutlineThickness (1);
    const auto fontHeight = getAppLookAndFeel() != nullptr ? getAppLookAndFeel()->baseFont.getHeight() : 15.0f;
    // A row is one and a half font heights, so a height of 16 gives 24 pixels, and never less than
    // one.
    setRowHeight (juce::jmax (1, juce::roundToInt (3.0f * fontHeight * 0.5f)));
    setModel (this);
}

AppStringListBox::~AppStringListBox()
{
    // The list must not call back into a model that is half destroyed.
    setModel (nullptr);
}

juce::String AppStringListBox::getTextForId (int itemId) const
{
    // With duplicate ids the first match wins, and an id beyond the last text gives an empty
    // string.
    for (size_t i = 0; i < itemIds.size(); ++i)
        if (itemIds[i] == itemId)
            return (int) i < items.size() ? items[(int) i] : juce::String();
    return {};
}

int AppStringListBox::getSelectedId() const
{
    const auto selected = getSelectedRows();
    if (selected.isEmpty())
        return -1;
    const auto row = selected[0];
    return row >= 0 && (size_t) row < itemIds.size() ? itemIds[(size_t) row] : -1;
}

void AppStringListBox::addListener (Listener* listener)
{
    listeners.add (listener);
}

void AppStringListBox::removeListener (Listener* listener)
{
    listeners.remove (listener);
}

int AppStringListBox::getNumRows()
{
    return items.size();
}

void AppStringListBox::paintListBoxItem (int rowNumber, juce::Graphics& g, int width, int height, bool rowIsSelected,
                                         bool rowIsMouseOver)
{
    auto* lf = getAppLookAndFeel();
    if (lf == nullptr || rowNumber < 0 || rowNumber >= items.size() || items[rowNumber].isEmpty())
        return;

    if (rowIsSelected || rowIsMouseOver)
    {
        // Selection takes precedence over hover when a row has both.
        g.setColour (rowIsSelected ? lf->buttonDownColour : lf->buttonOverColour);
        g.fillRect (0, 0, width, height);
    }

    // Rows of a list inside a disabled panel read as unavailable.
    g.setColour (lf->textColour.withAlpha ((juce::uint8) (isEnabled() ? 0xff : 0x40)));
    g.setFont (lf->baseFont);
    // Leaves 4 pixels free at each side: a row 100 wide gives the text 92, starting at x = 4.
    g.drawText (items[rowNumber], juce::Rectangle<float> (4.0f, 0.0f, (float) juce::jmax (0, width - 8),
                                                          (float) juce::jmax (0, height)),
                juce::Justification::centredLeft, true);
}

void AppStringListBox::selectedRowsChanged (int)
{
    listeners.call ([this] (Listener& l) { l.selectionChanged (*this); });
}

void AppStringListBox::listBoxItemDoubleClicked (int row, const juce::MouseEvent& event)
{
    listeners.call ([this, row, &event] (Listener& l) { l.itemDoubleClicked (*this, row, event); });
}
} // namespace cmn
