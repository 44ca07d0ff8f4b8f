#pragma once

#include "common/ui/lookandfeel/BaseLookAndFeel.h"

namespace cmn
{
/** A minimise, maximise or close button of a window's title bar: a flat shape with no background,
    tinted by the default look-and-feel's text colour and by the button's own colour under the
    mouse. Its name is its tooltip. */
class BaseLookAndFeel::DocumentWindowButton : public juce::Button
{
public:
    DocumentWindowButton (const juce::String& name, juce::Colour colour, const juce::Path& normalShape,
                          const juce::Path& toggledShape);
    ~DocumentWindowButton() override;

    void paintButton (juce::Graphics& g, bool shouldDrawButtonAsHighlighted, bool shouldDrawButtonAsDown) override;

    /** The colour the shape is filled with in a state, given the text colour to tint with. */
    juce::Colour getShapeColour (juce::Colour text, bool shouldDrawButtonAsHighlighted,
                                 bool shouldDrawButtonAsDown) const;

    juce::Colour colour;
    juce::Path normalShape, toggledShape;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (DocumentWindowButton)
};
} // namespace cmn
