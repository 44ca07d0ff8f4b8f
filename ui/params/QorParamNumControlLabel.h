#pragma once

#include "common/ui/widgets/AppLabel.h"

namespace qor
{
/** The knob's text box: the value in the base font inside a one-pixel frame, an I-beam pointer,
    dimmed text while disabled, and no wheel (a wheel over the box does not reach the knob). */
class QorParamNumControlLabel : public cmn::AppLabel
{
public:
    QorParamNumControlLabel();

    void paint (juce::Graphics& g) override;
    juce::MouseCursor getMouseCursor() override;
    void mouseWheelMove (const juce::MouseEvent& e, const juce::MouseWheelDetails& wheel) override;

    /** Draws the text fitted into area with the label's justification and minimum horizontal
        scale, in at most maximumLines lines. */
    virtual void drawLabelText (juce::Graphics& g, juce::Rectangle<int> area, int maximumLines);

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (QorParamNumControlLabel)
};
} // namespace qor
