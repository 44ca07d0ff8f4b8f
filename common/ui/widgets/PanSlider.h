#pragma once

#include "common/ui/widgets/CenteredRotarySlider.h"

namespace cmn
{
/** A pan knob from -100 to 100 in steps of 1 with the text "Pan: ", a green value arc and its
    own listeners. The mouse wheel moves it. [message] */
class PanSlider : public CenteredRotarySlider
{
public:
    class Listener
    {
    public:
        virtual ~Listener() = default;
        virtual void panSliderValueChanged (PanSlider* slider, float value) = 0;
        virtual void panSliderDragStarted (PanSlider* slider, float startValue) = 0;
        virtual void panSliderDragEnded (PanSlider* slider, float startValue, float endValue) = 0;
    };

    PanSlider();

    juce::String getTextFromValue (double value) override;
    juce::Colour getValueArcColour (bool highlighted) override;

    float dragStartValue = 0.0f;
    juce::ListenerList<Listener> listeners;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (PanSlider)
};
} // namespace cmn
