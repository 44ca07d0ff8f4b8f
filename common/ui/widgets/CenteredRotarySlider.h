#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

namespace cmn
{
/** A bipolar knob: its value arc grows from the top centre towards the value, to the left for
    values below the middle of the range and to the right above it. Its text puts a "+" before
    positive values, and a double-click returns it to 0. [message] */
class CenteredRotarySlider : public juce::Slider
{
public:
    /** Draws the whole knob instead of the built-in drawing: graphics, bounds, the rotary
        parameters, the value's proportion, enabled, mouse over, dragging. */
    using Painter = std::function<void (juce::Graphics&, juce::Rectangle<float>, const juce::Slider::RotaryParameters&,
                                        double, bool, bool, bool)>;

    CenteredRotarySlider (double minimum = -7.0, double maximum = 7.0, double interval = 0.0);

    void mouseDoubleClick (const juce::MouseEvent& event) override;
    void paint (juce::Graphics& g) override;
    juce::String getTextFromValue (double value) override;
    double snapValue (double attemptedValue, juce::Slider::DragMode dragMode) override;

    /** The value arc's colour, full when highlighted (under the mouse or dragged). */
    virtual juce::Colour getValueArcColour (bool highlighted);

    /** Empty unless an owner draws the knob itself. */
    Painter customPainter;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (CenteredRotarySlider)
};
} // namespace cmn
