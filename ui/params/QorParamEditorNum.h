#pragma once

#include "ui/params/QorParamEditorBase.h"
#include "ui/params/QorParamNumControl.h"

namespace qor
{
/** The editor of a number parameter (and of a time parameter without tempo): a knob over the
    displayed range, display offset + step x 0 .. display offset + step x maximum, with the unit in
    its bubble. The stored value is the step index the knob's value gives. [message] */
class QorParamEditorNum : public QorParamEditorBase,
                          public QorParamNumControl::Listener,
                          public juce::ChangeListener
{
public:
    explicit QorParamEditorNum (std::shared_ptr<QorParamInfo> param);
    ~QorParamEditorNum() override;

    /** round ((knob value - offset) / step), within 0 .. maximum. */
    int getValue() const override;
    /** Sets the knob to value x step + offset without notification and stores getValue. */
    void setValue (int value) override;
    juce::Rectangle<int> layoutControl (juce::Rectangle<int> area, juce::Rectangle<int>& nameBounds) override;
    /** The knob's text of its value: the bare number, without the unit. */
    juce::String getValueText() const override;
    void updateTooltip() override;

    void numControlValueChanged (QorParamNumControl* control) override;
    void numControlDragStarted (QorParamNumControl* control) override;
    void numControlDragEnded (QorParamNumControl* control) override;
    void changeListenerCallback (juce::ChangeBroadcaster* source) override;

    QorParamNumControl& getKnob() noexcept { return knob; }

private:
    QorParamNumControl knob;
    int minimum = 0;
    int maximum = 0;
    double offset = 0.0;
    double step = 1.0;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (QorParamEditorNum)
};
} // namespace qor
