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
    const auto steps = step != 0.0 ? (knob.getValue() - offset) / step : 0.0;
    return juce::jlimit (minimum, maximum, QorParamInfo::roundValue (steps));
}

void QorParamEditorNum::setValue (int value)
{
    knob.setValue (value * step + offset, juce::dontSendNotification);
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
} // namespace qor
