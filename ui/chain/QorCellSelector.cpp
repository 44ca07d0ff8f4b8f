/*
 * Lists the device's cells with their names and reports the chosen one to listeners. The
 * constructor reads the texts and empty flags once, so the list does not follow later changes to
 * the device. OK, Cancel and a double click all end in buttonClicked, which posts the reply and
 * then closes the enclosing dialog. The row number is the cell number throughout.
 */
#include "ui/chain/QorCellSelector.h"

#include "common/core/MathUtil.h"
#include "common/ui/dialogs/CloseEnclosingDialog.h"
#include "common/ui/lookandfeel/BaseLookAndFeel.h"
#include "engine/QorPresetManager.h"
#include "engine/device/QorDevice.h"
#include "engine/device/QorDeviceManager.h"
#include "engine/device/QorPresetData.h"
#include "engine/device/QorScopedDeviceLock.h"

namespace qor
{
namespace
{
juce::Font cellSelectorBaseFont()
{
    if (const auto* lf = cmn::getAppLookAndFeel())
        return lf->baseFont;
    return juce::Font (15.0f);
}
} // namespace

QorCellSelector::QorCellSelector (const QorDeviceManager* manager, QorCommandId commandToReport)
    : command (commandToReport)
{
    if (manager != nullptr)
        if (const auto device = manager->getDevice())
        {
            // The numbering used when the device has no preset manager.
            int format = 1;
            {
                const QorScopedDeviceLock lock (manager);
                if (const auto* presets = device->getPresetManager())
                    format = presets->getBankLetterNumbering();
            }
            // The list has numListedCells rows however many cells the manager has; rows past its
            // count show a number without a name and count as empty.
            const int cells = juce::jmin (numListedCells, manager->getNumCells());
            for (int i = 0; i < numListedCells; ++i)
            {
                juce::String name;
                bool empty = true;
                if (i < cells)
                {
                    // Locked for one cell at a time, so the device is released between rows and
                    // while the text is put together.
                    const QorScopedDeviceLock lock (manager);
                    if (const auto preset = device->getCell (i))
                    {
                        name = preset->name;
                        empty = preset->chain.items.isEmpty();
                    }
                }
                rowTexts.add ("[ " + QorPresetManager::formatPresetNumber (i, format) + " ]  " + name);
                // Grows in step with rowTexts, so one row index fits both.
                emptyCells.push_back (empty);
            }
            const int current = manager->getCurrentCell();
            // The scratch cell has no row, so -1 leaves the list without a selection and without a
            // mark.
            currentCell = current == QorDevice::scratchCell ? -1 : current;
        }

    setOpaque (true);

    // Set after the texts are filled, since the list asks its model for the rows and can select
    // only a row it knows of.
    listBox.setModel (this);
    listBox.setRowHeight (computeRowHeight (cellSelectorBaseFont()));
    listBox.setMultipleSelectionEnabled (false);
    listBox.updateContent();
    if (currentCell >= 0 && currentCell < rowTexts.size())
    {
        listBox.selectRow (currentCell, true);
        // The list has no height yet, so scrolling waits for the first resized that gives it one.
        scrollPending = true;
    }
    addAndMakeVisible (listBox);

    const int u = cmn::getLookAndFeelUnitHeight();
    const int buttonHeight = cmn::roundHalfEvenToInt (1.8f * (float) u);
    for (auto* button : { &okButton, &cancelButton })
    {
        // resized reads the button widths back from here; with a unit height of 20 a button is 36
        // high and 108 wide.
        button->setSize (3 * buttonHeight, buttonHeight);
        addAndMakeVisible (*button);
        button->addListener (this);
    }
    okButton.setButtonText (TRANS ("OK"));
    cancelButton.setButtonText (TRANS ("Cancel"));
}

QorCellSelector::~QorCellSelector()
{
    okButton.removeListener (this);
    cancelButton.removeListener (this);
    // The list box is destroyed after this body, so it must not keep this object as its model.
    listBox.setModel (nullptr);
}

int QorCellSelector::computeRowHeight (const juce::Font& baseFont)
{
    // At least 1, so that a tiny font cannot give rows without height; a font height of 15 gives
    // 27.
    return juce::jmax (1, cmn::roundHalfEvenToInt (1.8f * baseFont.getHeight()));
}

//==============================================================================
void QorCellSelector::paintListBoxItem (int row, juce::Graphics& g, int width, int height, bool selected, bool mouseOver)
{
    if (row < 0 || row >= getNumRows())
        return;

    const auto* lf = cmn::getAppLookAndFeel();
    if (lf != nullptr && (selected || mouseOver))
        g.fillAll (selected ? lf->buttonDownColour : lf->buttonOverColour);

    const auto textColour = lf != nullptr ? lf->textColour : juce::Colours::black;
    // Without a current cell the text starts 4 pixels in. With one, each row leaves a square
    // column at the left, marked or not, so the names line up.
    int x0 = juce::jmin (width, 4);
    if (currentCell >= 0 && currentCell < getNumRows())
    {
        const int side = juce::jmin (width, height);
        x0 = side;
        if (row == currentCell)
        {
            // A row 27 high and at least as wide gets an inset of 9 and so a 9 by 9 mark in the
            // middle of the column.
            const int inset = height / 3;
            g.setColour (textColour);
            g.fillRect (inset, inset, juce::jmax (side - 2 * inset, 0), juce::jmax (height - 2 * inset, 0));
        }
    }

    g.setFont (cellSelectorBaseFont());
    g.setColour (textColour.withAlpha (isCellEmpty (row) ? 0.5f : 1.0f));
    g.drawText (rowTexts[row], juce::Rectangle<int> (x0, 0, juce::jmax (0, width - x0), juce::jmax (0, height)),
                juce::Justification::centredLeft, true);
}

void QorCellSelector::listBoxItemDoubleClicked (int, const juce::MouseEvent&)
{
    // The row passed in is ignored: the reply takes the list's selected row, as a click on OK
    // does.
    buttonClicked (&okButton);
}

void QorCellSelector::buttonClicked (juce::Button* button)
{
    // Listeners get -1 for Cancel, and also for OK with no row selected.
    int cell = -1;
    if (button == &okButton)
        cell = listBox.getSelectedRow (0);
    else if (button != &cancelButton)
        return;

    // The reply is posted before the call-out is told to close, so it always arrives first.
    juce::WeakReference<QorCellSelector> weakThis (this);
    // If the selector is deleted before the message runs, no reply is sent.
    juce::MessageManager::callAsync ([weakThis, cell] {
        if (auto* self = weakThis.get())
        {
            const auto id = self->command;
            self->listeners.call ([cell, id] (Listener& l) { l.cellSelected (cell, id); });
        }
    });
    cmn::closeEnclosingDialog (this, 0);
}

void QorCellSelector::paint (juce::Graphics& g)
{
    if (const auto* lf = cmn::getAppLookAndFeel())
        g.fillAll (lf->panelColour);
    else
        g.fillAll (findColour (juce::ResizableWindow::backgroundColourId));
}

void QorCellSelector::resized()
{
    const int u = cmn::getLookAndFeelUnitHeight();
    const int W = getWidth(), H = getHeight();
    // With a unit height of 20 and a size of 400 by 300, the margin m is 12, the inner width f
    // 376, the button height b 36 and e 228. The two 108 wide buttons leave 160, so each gap s is
    // 53: OK starts at x 65, Cancel at 226, both at y 240. The list gets 228 - 17 = 211 in height.
    // When height is short, the buttons take theirs before the list.
    const int m = cmn::roundHalfEvenToInt (0.6f * (float) u);
    const int f = juce::jmax (W - 2 * m, 0);
    const int e0 = juce::jmax (H - 2 * m, 0);
    const int e1 = e0 - juce::jmin (e0, m);
    const int b = juce::jmin (e1, cmn::roundHalfEvenToInt (1.8f * (float) u));
    const int e = e1 - b;
    const int okW = okButton.getWidth(), cancelW = cancelButton.getWidth();
    const int s = (f - okW - cancelW) / 3;
    const int a1 = juce::jmin (f, s);
    const int w1 = juce::jmin (f - a1, okW);
    const int r = f - a1 - w1;
    const int a2 = juce::jmin (r, s);
    const int w2 = juce::jmin (r - a2, cancelW);

    okButton.setBounds (m + a1, m + e, w1, b);
    cancelButton.setBounds (m + a1 + w1 + a2, m + e, w2, b);
    listBox.setBounds (m, m, f, e - juce::jmin (e, cmn::roundHalfEvenToInt (1.7f * (float) u) / 2));

    // Done once only, so a later resize does not undo the user's own scrolling.
    if (scrollPending && listBox.getHeight() > 0)
    {
        // The current row and the one before it (the first row for rows 0 and 1) are on screen.
        scrollPending = false;
        listBox.scrollToEnsureRowIsOnscreen (currentCell);
        listBox.scrollToEnsureRowIsOnscreen (juce::jmax (0, currentCell - 1));
    }
}
} // namespace qor
