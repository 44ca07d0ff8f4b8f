#pragma once

#include "ui/params/QorParamEditorBase.h"
#include "ui/params/QorParamNumControl.h"

namespace qor
{
/** The editor of a number-list parameter: a knob over the list's indexes 0 .. maximum that shows
    and takes the list's values ("10,20,50" shows 20 at index 1). Its drags report nothing; each
    value change is stored and reported. [message] */
class QorParamEditorNumList : public QorParamEditorBase,
                              public QorParamNumControl::Listener,
                              public juce::ChangeListener
{
public:
    /** The knob that writes list values instead of indexes. */
    class RotaryEnumControl : public QorParamNumControl
    {
    public:
        explicit RotaryEnumControl (QorParamEditorNumList& owner);

        /** The index of the first list value equal to the text; else, reading the text as a
            number a: 0 at or below the first value, the last index at or above the last, else
            the first index i with value[i - 1] < a <= value[i]. */
        double getValueFromText (const juce::String& text) const override;
        /** The list value at the rounded index (within the owner's range); empty past the list. */
        juce::String getTextFromValue (double value, bool withSuffix) const override;

    private:
        QorParamEditorNumList& owner;
    };

    explicit QorParamEditorNumList (std::shared_ptr<QorParamInfo> param);
    ~QorParamEditorNumList() override;

    int getValue() const override;
    void setValue (int value) override;
    juce::Rectangle<int> layoutControl (juce::Rectangle<int> area, juce::Rectangle<int>& nameBounds) override;
    juce::String getValueText() const override;
    void updateTooltip() override;

    void numControlValueChanged (QorParamNumControl* control) override;
    void numControlDragStarted (QorParamNumControl*) override {}
    void numControlDragEnded (QorParamNumControl*) override {}
    void changeListenerCallback (juce::ChangeBroadcaster* source) override;

    QorParamNumControl& getKnob() noexcept { return *knob; }
    const juce::StringArray& getListValues() const noexcept { return values; }

private:
    int minimum = 0;
    int maximum = 0;
    juce::StringArray values;
    std::unique_ptr<RotaryEnumControl> knob;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (QorParamEditorNumList)
};
} // namespace qor
