#pragma once

#include "ui/params/QorModulationSpeedTexts.h"
#include "ui/params/QorParamEditorBase.h"
#include "ui/params/QorParamNumControl.h"

namespace qor
{
/** The editor of a number parameter (and of a time parameter without tempo): a knob over the
    displayed range, display offset + step x 0 .. display offset + step x maximum, with the unit in
    its bubble. The stored value is the step index the knob's value gives. [message]

    Two kinds of parameter read differently from that range. A modulation speed whose model runs
    a speed table (QorModulationSpeedTexts) shows and takes the rate the model plays. A
    tempo-synced time edited on a plain knob (a picture panel's) names a stored note value by its
    note ("1/4") instead of a time. */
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

    /** The knob's texts for a value: the speed's rate, a synced time's note, else the number. */
    class ValueKnob : public QorParamNumControl
    {
    public:
        explicit ValueKnob (const QorParamEditorNum& owner) : owner (owner) {}

        /** A speed reads the typed rate in Hz and takes the step whose rate is nearest. */
        double getValueFromText (const juce::String& text) const override;
        juce::String getTextFromValue (double value, bool withSuffix) const override;

    private:
        const QorParamEditorNum& owner;
    };

    void numControlValueChanged (QorParamNumControl* control) override;
    void numControlDragStarted (QorParamNumControl* control) override;
    void numControlDragEnded (QorParamNumControl* control) override;
    void changeListenerCallback (juce::ChangeBroadcaster* source) override;

    QorParamNumControl& getKnob() noexcept { return knob; }

    /** The stored step a knob value stands for: round ((value - offset) / step) within 0 ..
        maximum. */
    int stepOf (double knobValue) const;

private:
    // Set before the knob's range: its texts read them.
    int minimum = 0;
    int maximum = 0;
    double offset = 0.0;
    double step = 1.0;
    const QorModulationSpeedTexts::Entry* speed = nullptr;
    ValueKnob knob { *this };

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (QorParamEditorNum)
};
} // namespace qor
