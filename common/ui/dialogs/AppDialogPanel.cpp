/*
 * Arranges a dialog's content above a centred row of buttons and turns a click or Return into a
 * hook call followed by closing. Layout runs through updateLayout, which sizes the row first,
 * because a row too wide for the wished width widens the content too. Clicks and Return meet in
 * buttonClicked, so one validity gate serves both. A layout made while rowButtons is empty leaves
 * no room for a row.
 */
#include "common/ui/dialogs/AppDialogPanel.h"

#include "common/ui/dialogs/CloseEnclosingDialog.h"
#include "common/ui/lookandfeel/BaseLookAndFeel.h"

#include <algorithm>

namespace cmn
{
AppDialogPanel::ButtonRow AppDialogPanel::layoutButtonRow (int width, int numButtons, int u, int w)
{
    ButtonRow row;
    const int n = std::max (0, numButtons);
    const int buttonWidth = juce::roundToInt (5.0 * u);
    if (n > 0)
        width = std::max (width, n * buttonWidth + (n + 1) * juce::roundToInt (0.52 * w));

    row.width = width;
    row.buttonHeight = juce::roundToInt (1.8 * u);
    row.margin = juce::roundToInt (0.4 * u);
    if (n == 0)
        return row;

    // Spare width is split into n + 1 gaps, none larger than a button's height. With u = 20, w =
    // 10, two buttons and width 300, a button is 100 wide, the gap is min (100 / 3, 36) = 33 and
    // the buttons start at 33 and 166.
    row.gap = std::min ((width - n * buttonWidth) / (n + 1), row.buttonHeight);
    int x = std::min (width, std::max (0, (width - n * buttonWidth - (n - 1) * row.gap) / 2));
    int space = width - x;
    for (int i = 0; i < n; ++i)
    {
        const int thisWidth = std::min (space, buttonWidth);
        row.buttons.emplace_back (x, 0, thisWidth, row.buttonHeight);
        space -= thisWidth;
        const int step = std::min (space, row.gap);
        x += thisWidth + step;
        space -= step;
    }
    return row;
}

AppDialogPanel::AppDialogPanel (const juce::String& name) : juce::Component (name) {}

AppDialogPanel::~AppDialogPanel()
{
    // The raw pointers go first, so none is left pointing at a deleted button.
    rowButtons.clear();
    defaultButton = nullptr;
    sixthButton.reset();
    fifthButton.reset();
    fourthButton.reset();
    thirdButton.reset();
    secondButton.reset();
    firstButton.reset();
}

juce::Point<int> AppDialogPanel::updateLayout (int width)
{
    const int n = (int) rowButtons.size();
    const auto row = layoutButtonRow (width, n, getLookAndFeelUnitHeight(), getLookAndFeelUnitWidth());
    const auto size = layoutContent (row.width);
    if (n == 0)
        return size;

    const int y = size.y + row.margin;
    for (size_t i = 0; i < rowButtons.size(); ++i)
        if (rowButtons[i] != nullptr)
            rowButtons[i]->setBounds (row.buttons[i].translated (0, y));
    return { size.x, size.y + row.buttonHeight + 2 * row.margin };
}

void AppDialogPanel::resized()
{
    updateLayout (getWidth());
}

void AppDialogPanel::closeDialog()
{
    closeEnclosingDialog (this, 0);
}

void AppDialogPanel::buttonClicked (juce::Button* button)
{
    if (button == nullptr)
        return;

    // An empty slot never matches, as button is not null here. Refused input returns before
    // closeDialog, so the dialog stays open.
    if (button == firstButton.get() || button == secondButton.get())
    {
        if (! isInputValid())
            return;
        if (button == firstButton.get())
            firstButtonClicked();
        else
            secondButtonClicked();
    }
    else if (button == thirdButton.get())
        thirdButtonClicked();
    else if (button == fourthButton.get())
        fourthButtonClicked();
    else if (button == fifthButton.get() || button == sixthButton.get())
        lastButtonsClicked();
    else
        return;

    closeDialog();
}

bool AppDialogPanel::keyPressed (const juce::KeyPress& key)
{
    const auto modifiers = key.getModifiers();
    const bool plainReturn = key.getKeyCode() == juce::KeyPress::returnKey && ! modifiers.isShiftDown()
                             && ! modifiers.isCtrlDown() && ! modifiers.isAltDown() && ! modifiers.isCommandDown();
    if (! plainReturn || defaultButton == nullptr)
        return false;

    // The key counts as handled even when invalid input keeps the dialog open.
    buttonClicked (defaultButton);
    return true;
}
} // namespace cmn
