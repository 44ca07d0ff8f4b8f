/*
 * Edits one integer that holds either a plain time or, above the plain steps, a note. The note
 * list and the sync button both work out a stored value and pass it to setValue, where noteIndexOf
 * picks the mode, setMode shows the matching control and the parameter is updated silently; the
 * handler then reports the change. A knob change needs no mode switch, so it stores getValue
 * directly. The note list must be filled before the first setValue, because noteIndexOf checks
 * against its items.
 */
#include "ui/params/QorParamEditorTime.h"

#include "common/ui/lookandfeel/BaseLookAndFeel.h"
#include "effects/model/QorParamInfo.h"

namespace qor
{
namespace
{
// The note code of the quarter note, which turning note sync on selects.
constexpr std::int32_t quarterNoteCode = 11;
} // namespace

QorParamEditorTime::QorParamEditorTime (std::shared_ptr<QorParamInfo> param)
    : QorParamEditorBase (std::move (param)),
      syncToggle (noteSyncIcon, juce::DrawableButton::ImageFitted, true, 0.15f, 1.0f),
      noteSelector (this)
{
    maximum = paramInfo->maximum;
    offset = paramInfo->displayOffset;
    step = paramInfo->displayStep;
    syncText = TRANS ("Note sync");

    // The range stops at the top plain step, so turning the knob cannot produce a note. With
    // maximum 120 and a top plain step of 100, steps 101 .. 120 are left to the note list.
    setupNumControl (knob, offset, getPlainMaximum() * step + offset, step);
    // Added hidden: setMode decides whether it is shown.
    addChildComponent (knob);

    noteSelector.clear (juce::dontSendNotification);
    const auto notes = QorParamInfo::getNoteTable (paramInfo->tempoCount);
    // Item ids start at 1 because a combo box uses id 0 for "nothing selected".
    for (size_t i = 0; i < notes.size(); ++i)
        noteSelector.addItem (QorParamInfo::getNoteSyncText (notes[i]), (int) i + 1);
    noteSelector.setWantsKeyboardFocus (false);
    noteSelector.addListener (this);

    updateTooltip();
    addAndMakeVisible (noteSelector);
    addAndMakeVisible (syncToggle);
    syncToggle.setEnabled (noteSelector.getNumItems() > 0);
    syncToggle.addListener (this);
    if (auto* settings = getSettingsFile())
        settings->addChangeListener (this);

    // The mode is still -1 here, so this call always passes setMode's early return and sets up
    // visibility, button state and name.
    QorParamEditorTime::setValue (paramInfo->getRoundedValue());
}

QorParamEditorTime::~QorParamEditorTime()
{
    if (auto* settings = getSettingsFile())
        settings->removeChangeListener (this);
    syncToggle.removeListener (this);
    noteSelector.removeListener (this);
    knob.removeListener (this);
}

int QorParamEditorTime::getPlainMaximum() const noexcept
{
    // Within 0 .. M, so that a tempo count above the maximum (or below 0) still leaves the knob a
    // range to run over.
    return juce::jlimit (0, juce::jmax (0, maximum), paramInfo->getPlainMaximum());
}

int QorParamEditorTime::noteIndexOf (int value) const
{
    const auto plainMaximum = getPlainMaximum();
    if (paramInfo->tempoCount <= 0 || value <= plainMaximum)
        return -1;
    // With a top plain step of 100, value 101 is note 0 and value 105 is note 4.
    const auto index = value - plainMaximum - 1;
    const auto notes = QorParamInfo::getNoteTable (paramInfo->tempoCount);
    // The index must exist both in the table and in the list, or there would be no item to select.
    return index < (int) notes.size() && index < noteSelector.getNumItems() ? index : -1;
}

//==============================================================================
void QorParamEditorTime::setMode (int newMode)
{
    if (newMode == mode)
        return;
    mode = newMode;
    knob.setVisible (mode == 0);
    noteSelector.setVisible (mode == 1);
    syncToggle.setToggleState (mode == 1, juce::dontSendNotification);
    updateTooltip();

    const auto name = mode == 1 ? syncText : paramInfo->name;
    nameLabel.setText (name.isNotEmpty() ? name + ":" : name, juce::dontSendNotification);
    // The bounds layoutControl returns depend on the mode, so a switch needs a new layout.
    resized();
}

void QorParamEditorTime::setValue (int value)
{
    // The inner jmax keeps the upper limit from falling below the lower one when maximum is
    // negative.
    value = juce::jlimit (minimum, juce::jmax (minimum, maximum), value);
    if (const auto note = noteIndexOf (value); note >= 0)
    {
        setMode (1);
        noteSelector.setSelectedItemIndex (note, juce::dontSendNotification);
    }
    else
    {
        // A note the list does not have shows on the knob, held to the plain range.
        setMode (0);
        knob.setValue (value * step + offset, juce::dontSendNotification);
    }
    // Stores the clamped argument, not what the control reads back. With maximum 120, a top plain
    // step of 100 and an empty note list, 110 shows on the knob as step 100 but stays stored as
    // 110.
    paramInfo->value = value;
}

int QorParamEditorTime::getValue() const
{
    const auto top = juce::jmax (minimum, maximum);
    if (mode == 1)
    {
        const auto selected = noteSelector.getSelectedItemIndex();
        if (selected < 0)
            return juce::jlimit (minimum, top, getPlainMaximum());
        // The reverse of noteIndexOf: with a top plain step of 100, item 4 gives 100 + 1 + 4 =
        // 105.
        return juce::jlimit (minimum, top, getPlainMaximum() + 1 + selected);
    }
    if (mode == 0)
    {
        // As the divisor, a step of 0 is replaced by the result 0.
        const auto steps = step != 0.0 ? (knob.getValue() - offset) / step : 0.0;
        return juce::jlimit (minimum, top, QorParamInfo::roundValue (steps));
    }
    return 0;
}

juce::String QorParamEditorTime::getValueText() const
{
    if (mode == 0)
        return knob.getTextFromValue (knob.getValue(), false);
    if (mode == 1)
    {
        const auto selected = noteSelector.getSelectedItemIndex();
        const auto notes = QorParamInfo::getNoteTable (paramInfo->tempoCount);
        if (selected >= 0 && selected < (int) notes.size())
            return syncText + ", " + QorParamInfo::getNoteSyncText (notes[(size_t) selected]);
    }
    return {};
}

void QorParamEditorTime::updateTooltip()
{
    noteSelector.setTooltip (showTooltip ? syncText : juce::String());
    syncToggle.setTooltip (showTooltip ? syncText + " " + TRANS ("on/off") : juce::String());
}

//==============================================================================
juce::Rectangle<int> QorParamEditorTime::layoutControl (juce::Rectangle<int> area, juce::Rectangle<int>& nameBounds)
{
    updateParamNumControlStyle (knob);
    const auto knobBounds = getKnobBounds (area);

    auto row = getComboBounds (area);
    const auto s = juce::roundToInt (1.7 * (double) cmn::getLookAndFeelUnitHeight());
    const auto side = s - 4;
    // The button's right edge lands on that of the area or of the row, whichever is further left,
    // because its side is s - 4.
    const auto x = juce::jmin (area.getRight() - s + 4, row.getRight() - side);
    const juce::Rectangle<int> toggle (x, nameBounds.getY() + 2, side, side);
    // The list gives way only when the button comes within 2 pixels of it vertically. With the row
    // ending at 200 and x = 180, 24 pixels are cut and the list ends at 176. The test on s makes
    // sure the button has a positive size.
    if (s >= 5 && ! row.isEmpty() && toggle.intersects (row.expanded (0, 2)))
        row.removeFromRight (juce::jmin (row.getWidth(), row.getRight() - x + 4));

    knob.setBounds (knobBounds);
    syncToggle.setBounds (toggle);
    noteSelector.setBounds (row);
    return mode == 0 ? knobBounds : mode == 1 ? row : juce::Rectangle<int>();
}

//==============================================================================
void QorParamEditorTime::numControlValueChanged (QorParamNumControl*)
{
    paramInfo->value = getValue();
    notifyValueChanged();
}

void QorParamEditorTime::numControlDragStarted (QorParamNumControl*) { notifyEditStarted(); }
void QorParamEditorTime::numControlDragEnded (QorParamNumControl*) { notifyEditEnded(); }

void QorParamEditorTime::comboBoxChanged (juce::ComboBox* box)
{
    if (box != &noteSelector)
        return;
    // With nothing selected the index is -1 and the sum is the top plain step, so setValue
    // switches back to the knob.
    setValue (noteSelector.getSelectedItemIndex() + getPlainMaximum() + 1);
    notifyValueChanged();
}

void QorParamEditorTime::buttonClicked (juce::Button* button)
{
    if (button != &syncToggle)
        return;
    if (mode == 1)
    {
        // The default may itself be a note step; the limit makes sure that switching sync off ends
        // in a plain time.
        setValue (juce::jmin (paramInfo->defaultStep, getPlainMaximum()));
    }
    else
    {
        // Without a note list there is no note to sync to (the button is disabled then).
        if (noteSelector.getNumItems() == 0)
            return;
        const auto notes = QorParamInfo::getNoteTable (paramInfo->tempoCount);
        // The last note stands in when the quarter note is not found in the loop below.
        auto note = noteSelector.getNumItems() - 1;
        for (int i = 0; i < (int) notes.size() && i < noteSelector.getNumItems(); ++i)
            if (notes[(size_t) i] == quarterNoteCode)
            {
                note = i;
                break;
            }
        setValue (getPlainMaximum() + 1 + note);
    }
    // setValue is silent, so this is the single report of the switch.
    notifyValueChanged();
    resized();
}

void QorParamEditorTime::changeListenerCallback (juce::ChangeBroadcaster*)
{
    knob.repaint();
}
} // namespace qor
