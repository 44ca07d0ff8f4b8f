#pragma once

#include "ui/params/QorParamBoolControl.h"
#include "ui/params/QorParamEditorBase.h"

namespace qor
{
/** The editor of a switch parameter: the slide switch between the two enumeration texts (the
    first left of it, the second right). The stored value is 0 or 1. [message] */
class QorParamEditorBool : public QorParamEditorBase,
                           public juce::Button::Listener,
                           public juce::ChangeListener
{
public:
    explicit QorParamEditorBool (std::shared_ptr<QorParamInfo> param);
    ~QorParamEditorBool() override;

    int getValue() const override;
    /** Stores the value within 0 .. maximum and sets the switch without notification. */
    void setValue (int value) override;
    juce::Rectangle<int> layoutControl (juce::Rectangle<int> area, juce::Rectangle<int>& nameBounds) override;
    juce::String getValueText() const override;
    void updateTooltip() override;

    void buttonClicked (juce::Button* button) override;
    void changeListenerCallback (juce::ChangeBroadcaster* source) override;

    QorParamBoolControl& getSwitch() noexcept { return toggle; }
    const cmn::AppLabel& getLeftLabel() const noexcept { return leftLabel; }
    const cmn::AppLabel& getRightLabel() const noexcept { return rightLabel; }

private:
    cmn::AppLabel leftLabel, rightLabel;
    QorParamBoolControl toggle;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (QorParamEditorBool)
};
} // namespace qor
