#pragma once

#include "common/ui/lookandfeel/BaseLookAndFeel.h"
#include "common/ui/widgets/AppLabel.h"

namespace cmn
{
/** The text box of every slider. The wheel over it does nothing (so it never moves the slider
    beneath), it shows the text cursor, and it paints with the application's default
    look-and-feel whatever look-and-feel the slider has. */
class BaseLookAndFeel::SliderLabelComp : public AppLabel
{
public:
    using AppLabel::AppLabel;

    void mouseWheelMove (const juce::MouseEvent& event, const juce::MouseWheelDetails& wheel) override;
    juce::MouseCursor getMouseCursor() override;
    void paint (juce::Graphics& g) override;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (SliderLabelComp)
};
} // namespace cmn
