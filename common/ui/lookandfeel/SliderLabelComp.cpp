/*
 * Keeps the wheel from acting on slider text boxes and paints them. Without an application
 * look-and-feel the plain label painting is used; a marked input field goes to the look-and-feel's
 * label drawing; any other box is painted here from the look-and-feel's frame colour, text colour
 * and base font.
 */
#include "common/ui/lookandfeel/SliderLabelComp.h"
#include "common/ui/lookandfeel/LookAndFeelDetail.h"

namespace cmn
{
using lookAndFeelDetail::fieldMarkerColour;

void BaseLookAndFeel::SliderLabelComp::mouseWheelMove (const juce::MouseEvent&, const juce::MouseWheelDetails&)
{
}

juce::MouseCursor BaseLookAndFeel::SliderLabelComp::getMouseCursor()
{
    return juce::MouseCursor::IBeamCursor;
}

void BaseLookAndFeel::SliderLabelComp::paint (juce::Graphics& g)
{
    auto* lf = getAppLookAndFeel();
    if (lf == nullptr)
    {
        juce::Label::paint (g);
        return;
    }

    // A text box marked as an input field (the increment-decrement slider's) is drawn as one.
    if (findColour (juce::Label::backgroundColourId) == juce::Colour (fieldMarkerColour))
    {
        lf->drawLabel (g, *this);
        return;
    }

    const bool enabled = isEnabled();
    // During editing the label's text editor shows the text, so only the frame is drawn, and
    // nothing at all when disabled.
    if (isBeingEdited())
    {
        if (enabled)
        {
            g.setColour (lf->frameColour);
            g.drawRect (getLocalBounds(), 1);
        }
        return;
    }

    g.setColour (lf->frameColour);
    g.drawRect (getLocalBounds(), 1);

    const auto font = lf->baseFont;
    const auto textArea = getBorderSize().subtractedFrom (getLocalBounds());
    g.setColour (enabled ? lf->textColour : lf->textColour.withMultipliedAlpha (0.5f));
    g.setFont (font);
    // The line limit is the whole lines that fit, at least one: a height of 30 with a font height
    // of 14 gives 2.
    g.drawFittedText (getText(), textArea, getJustificationType(),
                      juce::jmax (1, (int) ((float) textArea.getHeight() / font.getHeight())),
                      getMinimumHorizontalScale());
}
} // namespace cmn
