/*
 * Puts a knob over whole-number indexes and lets it display and accept the entries of a
 * comma-separated list. The knob converts through its owner's list and range, so both are filled
 * in before the knob is created and given its range. A user's change is stored before it is
 * reported; setValue moves the knob silently.
 */
#include "ui/params/QorParamEditorNumList.h"

#include "effects/model/QorParamInfo.h"

namespace qor
{
QorParamEditorNumList::RotaryEnumControl::RotaryEnumControl (QorParamEditorNumList& editor)
    : owner (editor)
{
}

double QorParamEditorNumList::RotaryEnumControl::getValueFromText (const juce::String& text) const
{
    const auto& values = owner.values;
    // The exact match comes first, so an entry that is not a number can still be typed.
    if (const auto exact = values.indexOf (text); exact >= 0)
        return exact;
    if (values.isEmpty())
        return 0;

    const auto a = text.getDoubleValue();
    if (a <= values[0].getDoubleValue())
        return 0;
    if (a >= values[values.size() - 1].getDoubleValue())
        return values.size() - 1;
    // Rounds up to the next entry, not to the nearest: in "10,20,50" a typed 21 gives index 2,
    // because 20 < 21 <= 50.
    for (int i = 1; i < values.size(); ++i)
        if (values[i - 1].getDoubleValue() < a && a <= values[i].getDoubleValue())
            return i;
    return 0;
}

juce::String QorParamEditorNumList::RotaryEnumControl::getTextFromValue (double value, bool) const
{
    const auto i = juce::jlimit (owner.minimum, owner.maximum, juce::roundToInt (value));
    return owner.values[i];
}

//==============================================================================
QorParamEditorNumList::QorParamEditorNumList (std::shared_ptr<QorParamInfo> param)
    : QorParamEditorBase (std::move (param))
{
    maximum = paramInfo->maximum;
    // Spaces stay in the entries: in "10, 20" a typed "20" misses the exact match but is still
    // found by its number.
    values = juce::StringArray::fromTokens (paramInfo->listText, ",", {});
    knob = std::make_unique<RotaryEnumControl> (*this);
    knob->setSliderStyle (juce::Slider::RotaryHorizontalVerticalDrag);
    updateParamNumControlStyle (*knob);
    knob->setRange (minimum, maximum, 1);
    knob->oneBasedDisplay = paramInfo->noZero;
    QorParamEditorNumList::setValue (paramInfo->getRoundedValue());
    updateTooltip();
    // Added only after the range and the first value are set, so the setup cannot reach
    // numControlValueChanged.
    knob->addListener (this);
    knob->repaint();
    addAndMakeVisible (*knob);
    if (auto* settings = getSettingsFile())
        settings->addChangeListener (this);
}

QorParamEditorNumList::~QorParamEditorNumList()
{
    if (auto* settings = getSettingsFile())
        settings->removeChangeListener (this);
    // The knob holds a reference to this editor, so it is destroyed while the list and range it
    // reads still exist.
    knob.reset();
}

int QorParamEditorNumList::getValue() const
{
    return juce::jlimit (minimum, maximum, QorParamInfo::roundValue (knob->getValue()));
}

void QorParamEditorNumList::setValue (int value)
{
    knob->setValue (juce::jlimit (minimum, maximum, value), juce::dontSendNotification);
    paramInfo->value = getValue();
}

juce::Rectangle<int> QorParamEditorNumList::layoutControl (juce::Rectangle<int> area, juce::Rectangle<int>&)
{
    updateParamNumControlStyle (*knob);
    knob->setBounds (getKnobBounds (area));
    return knob->getBounds();
}

juce::String QorParamEditorNumList::getValueText() const
{
    return knob->getTextFromValue (knob->getValue(), false);
}

void QorParamEditorNumList::updateTooltip()
{
    knob->setTooltip (showTooltip ? paramInfo->description : juce::String());
}

void QorParamEditorNumList::numControlValueChanged (QorParamNumControl*)
{
    paramInfo->value = getValue();
    notifyValueChanged();
}

void QorParamEditorNumList::changeListenerCallback (juce::ChangeBroadcaster*)
{
    knob->repaint();
}
} // namespace qor
