#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

namespace cmn
{
/** A slider that can lay out its own text box and track: while `layoutCallback` is set, the
    program's look-and-feel takes the slider's layout from it instead of computing one. Set it
    before the slider is sized (or call resized() after changing it). [message] */
class LayoutSlider : public juce::Slider
{
public:
    using juce::Slider::Slider;

    /** Given the slider, the bounds of its text box and of its track in its own coordinates. */
    std::function<juce::Slider::SliderLayout (juce::Slider&)> layoutCallback;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (LayoutSlider)
};
} // namespace cmn
