/*
 * Translates between a parameter's stored step index and a knob that runs over displayed values. A
 * user's change comes in through the knob's listener callbacks, is turned into a step by stepOf,
 * stored in the parameter and then reported, while setValue moves the knob the other way and
 * reports nothing. The knob asks this editor for its texts, so a speed's rate or a note can
 * replace the plain number without changing what is stored.
 */
#include "ui/params/QorParamEditorNum.h"

#include "effects/model/QorParamInfo.h"

#include <cmath>

namespace qor
{
QorParamEditorNum::QorParamEditorNum (std::shared_ptr<QorParamInfo> param)
    : QorParamEditorBase (std::move (param))
{
    maximum = paramInfo->maximum;
    offset = paramInfo->displayOffset;
    step = paramInfo->displayStep;
    speed = QorModulationSpeedTexts::find (*paramInfo);
    // With offset 10, step 0.5 and maximum 100 the knob runs from 10 to 60 in steps of 0.5.
    setupNumControl (knob, offset, maximum * step + offset, step);
    addAndMakeVisible (knob);
    QorParamEditorNum::setValue (paramInfo->getRoundedValue());
    if (auto* settings = getSettingsFile())
        settings->addChangeListener (this);
}

QorParamEditorNum::~QorParamEditorNum()
{
    if (auto* settings = getSettingsFile())
        settings->removeChangeListener (this);
}

int QorParamEditorNum::getValue() const
{
    return stepOf (knob.getValue());
}

int QorParamEditorNum::stepOf (double knobValue) const
{
    // A step of 0 would divide by zero, so each knob value then means step 0. With offset 10 and
    // step 0.5, a knob value of 12.5 gives 2.5 / 0.5 = 5.
    const auto steps = step != 0.0 ? (knobValue - offset) / step : 0.0;
    return juce::jlimit (minimum, maximum, QorParamInfo::roundValue (steps));
}

void QorParamEditorNum::setValue (int value)
{
    knob.setValue (value * step + offset, juce::dontSendNotification);
    // Storing what the knob reads back, not the argument, keeps the parameter within minimum ..
    // maximum for an out-of-range value.
    paramInfo->value = getValue();
}

juce::Rectangle<int> QorParamEditorNum::layoutControl (juce::Rectangle<int> area, juce::Rectangle<int>&)
{
    updateParamNumControlStyle (knob);
    knob.setBounds (imageStrip != nullptr ? getLocalBounds() : getKnobBounds (area));
    return knob.getBounds();
}

juce::String QorParamEditorNum::getValueText() const
{
    return knob.getTextFromValue (knob.getValue(), false);
}

void QorParamEditorNum::updateTooltip()
{
    knob.setTooltip (showTooltip ? paramInfo->description : juce::String());
}

void QorParamEditorNum::numControlValueChanged (QorParamNumControl*)
{
    paramInfo->value = getValue();
    notifyValueChanged();
}

void QorParamEditorNum::numControlDragStarted (QorParamNumControl*) { notifyEditStarted(); }
void QorParamEditorNum::numControlDragEnded (QorParamNumControl*) { notifyEditEnded(); }

void QorParamEditorNum::changeListenerCallback (juce::ChangeBroadcaster*)
{
    knob.repaint();
}

//==============================================================================
double QorParamEditorNum::ValueKnob::getValueFromText (const juce::String& text) const
{
    const auto number = QorParamNumControl::getValueFromText (text);
    if (owner.speed == nullptr)
        return number;
    const auto found = QorModulationSpeedTexts::getStepForRate (*owner.speed, number, owner.maximum);
    // The knob expects a value in its own displayed range, so the step found is converted back.
    return found * owner.step + owner.offset;
}

juce::String QorParamEditorNum::ValueKnob::getTextFromValue (double value, bool withSuffix) const
{
    const auto& param = *owner.paramInfo;
    if (owner.speed != nullptr)
    {
        const auto text = QorModulationSpeedTexts::getRateText (QorModulationSpeedTexts::getRate (*owner.speed, owner.stepOf (value)));
        return withSuffix ? text + getTextValueSuffix() : text;
    }

    // A note value of a synced time is a note, not a time: its text carries no unit.
    if (param.type == QorParamInfo::typeTime && param.tempoCount > 0)
    {
        const auto notes = QorParamInfo::getNoteTable (param.tempoCount);
        // If the top plain step is 100, step 101 is note 0, and a plain time gives a negative
        // index and falls through to the number. The 64-bit type keeps the subtraction from
        // overflowing.
        const auto note = (std::int64_t) owner.stepOf (value) - param.getPlainMaximum() - 1;
        if (note >= 0 && note < (std::int64_t) notes.size())
            return QorParamInfo::getNoteSyncText (notes[(size_t) note]);
    }
    return QorParamNumControl::getTextFromValue (value, withSuffix);
}
} // namespace qor
