/*
 * Paints the value box of a knob, in the palette's frame and text colours where there is a palette
 * and in the label's own colours otherwise. paint() draws the frame and leaves the text to
 * drawLabelText(), which a subclass can replace.
 */
#include "ui/params/QorParamNumControlLabel.h"

#include "common/ui/lookandfeel/BaseLookAndFeel.h"
#include "ui/params/QorParamNumControl.h"

namespace qor
{
QorParamNumControlLabel::QorParamNumControlLabel()
    : cmn::AppLabel ({}, {})
{
    setFont (QorParamNumControl::getBaseFont());
}

void QorParamNumControlLabel::paint (juce::Graphics& g)
{
    const auto* palette = cmn::paletteFor (*this);
    const auto frame = palette != nullptr ? palette->frameColour : findColour (juce::Label::outlineColourId);
    // isEnabled() is false when the box or any of its parents is disabled.
    const auto enabled = isEnabled();

    // The open editor shows the text itself, so only the frame is drawn here, and nothing at all
    // when disabled.
    if (isBeingEdited())
    {
        if (enabled)
        {
            g.setColour (frame);
            g.drawRect (getLocalBounds(), 1);
        }
        return;
    }

    g.setColour (frame);
    g.drawRect (getLocalBounds(), 1);

    const auto text = palette != nullptr ? palette->textColour : findColour (juce::Label::textColourId);
    g.setColour (enabled ? text : text.withMultipliedAlpha (0.5f));
    const auto font = getFont();
    g.setFont (font);
    const auto area = getBorderSize().subtractedFrom (getLocalBounds());
    // An area 40 high with a font 15 high gives two lines; an area lower than the font still gets
    // one.
    drawLabelText (g, area, juce::jmax (1, (int) ((float) area.getHeight() / font.getHeight())));
}

void QorParamNumControlLabel::drawLabelText (juce::Graphics& g, juce::Rectangle<int> area, int maximumLines)
{
    g.drawFittedText (getText(), area, getJustificationType(), maximumLines, getMinimumHorizontalScale());
}

juce::MouseCursor QorParamNumControlLabel::getMouseCursor()
{
    return juce::MouseCursor::IBeamCursor;
}

void QorParamNumControlLabel::mouseWheelMove (const juce::MouseEvent&, const juce::MouseWheelDetails&)
{
}
} // namespace qor
