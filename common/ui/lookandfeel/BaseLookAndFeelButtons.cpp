// Buttons and image buttons: flat text buttons, tick-box toggles, drawable and image buttons.
#include "common/ui/lookandfeel/BaseLookAndFeel.h"
#include "common/ui/lookandfeel/LookAndFeelDetail.h"

#include <cmath>

namespace cmn
{
using lookAndFeelDetail::scaledRgb;
namespace
{
// Rounds up so a fractional width is never cut short: 41.2 pixels of text needs 42, where a plain
// cast would give 41.
int textWidthInFont (const juce::Font& font, const juce::String& text)
{
    return (int) std::ceil (font.getStringWidthFloat (text));
}
} // namespace

void BaseLookAndFeel::drawButtonBackground (juce::Graphics& g, juce::Button& button, const juce::Colour&,
                                            bool shouldDrawButtonAsHighlighted, bool shouldDrawButtonAsDown)
{
    // The state decides the colours; the colour JUCE passes in is not used.
    drawImageButtonBackground (g, button, true, shouldDrawButtonAsHighlighted, shouldDrawButtonAsDown);
}

// The height follows the button but stops at the base font's own height. With a 15-high base font,
// a 20-high button gets 12 (0.6 * 20), while a 40-high one gets 15 instead of 24.
juce::Font BaseLookAndFeel::getTextButtonFont (juce::TextButton&, int buttonHeight)
{
    return baseFont.withHeight (juce::jmin (0.6f * (float) buttonHeight, baseFont.getHeight()));
}

void BaseLookAndFeel::drawButtonText (juce::Graphics& g, juce::TextButton& textButton, bool, bool)
{
    drawTextButtonText (g, textButton, textButton.getWidth());
}

// Adds one button height to the text width as padding, so taller buttons get wider margins. A
// 24-high button with 50 pixels of text comes out 74 wide. The text is measured in the font
// getTextButtonFont picks for this height.
int BaseLookAndFeel::getTextButtonWidthToFitText (juce::TextButton& textButton, int buttonHeight)
{
    return buttonHeight + textWidthInFont (getTextButtonFont (textButton, buttonHeight), textButton.getButtonText());
}

// Everything is sized from the font height. With a height of 20 and a 14-high base font, fontSize
// is 14, the tick area is 15.4 square and starts at y = 2.3, and the label starts at x = 20.
void BaseLookAndFeel::drawToggleButton (juce::Graphics& g, juce::ToggleButton& toggleButton,
                                        bool shouldDrawButtonAsHighlighted, bool shouldDrawButtonAsDown)
{
    const auto width = toggleButton.getWidth();
    const auto height = toggleButton.getHeight();

    // Passing true also counts focus held by a child component. The focus frame is painted first,
    // so the tick box and label go on top of it.
    if (toggleButton.hasKeyboardFocus (true))
    {
        g.setColour (accentColour.withAlpha ((juce::uint8) 0x80));
        g.drawRect (0, 0, width, height, 1);
    }

    const auto fontSize = juce::jmin (baseFont.getHeight(), 0.75f * (float) height);
    const auto tickSize = 1.1f * fontSize;
    const bool enabled = toggleButton.isEnabled();

    drawTickBox (g, toggleButton, 4.0f, ((float) height - tickSize) * 0.5f, tickSize, tickSize,
                 toggleButton.getToggleState(), enabled, shouldDrawButtonAsHighlighted, shouldDrawButtonAsDown);

    g.setColour (enabled ? textColour : textColour.withMultipliedAlpha (0.5f));
    g.setFont (baseFont.withHeight (fontSize));

    // drawTickBox fills only three quarters of the tick area, so the box ends before this point.
    // In the example above it spans 4 to 15.55, and the label begins at 20.
    const auto textX = (int) (tickSize + 5.0f);
    g.drawFittedText (toggleButton.getButtonText(), textX, 0, width - textX - 2, height,
                      juce::Justification::centredLeft, 10);
}

// Measures in the full-height base font, although drawToggleButton may shrink it on low buttons. A
// 20-high button with 60 pixels of text becomes 20 + 60 + 32 = 112 wide; the height is kept.
void BaseLookAndFeel::changeToggleButtonWidthToFitText (juce::ToggleButton& toggleButton)
{
    const auto height = toggleButton.getHeight();
    toggleButton.setSize (juce::jmin (height, 24) + textWidthInFont (baseFont, toggleButton.getButtonText()) + 32,
                          height);
}

// The box is a square of 0.75 * w, set against the left edge and a little below the middle: a 16
// by 16 area gives a 12-pixel box, 2.4 pixels down instead of 2. Disabled boxes use the same
// colours at half alpha.
void BaseLookAndFeel::drawTickBox (juce::Graphics& g, juce::Component&, float x, float y, float w, float h,
                                   bool ticked, bool isEnabled, bool shouldDrawButtonAsHighlighted,
                                   bool shouldDrawButtonAsDown)
{
    const auto boxSize = 0.75f * w;
    const juce::Rectangle<float> box (x, y + (h - boxSize) * 0.6f, boxSize, boxSize);
    const auto k = isEnabled ? 1.0f : 0.5f;

    juce::Colour outline;
    if (ticked)
    {
        auto fill = accentColour.withMultipliedAlpha (k);
        // Down is tested before highlighted because a pressed button usually has the mouse over it
        // too, and the pressed look has to win.
        if (shouldDrawButtonAsDown)
            fill = fill.contrasting (0.2f);
        else if (shouldDrawButtonAsHighlighted)
            fill = fill.contrasting (0.1f);

        g.setGradientFill (
            juce::ColourGradient (fill.brighter (4.0f * gradientAmount), 0.0f, 0.0f, fill, 0.0f, boxSize, false));
        // Taken from the accent colour, not from fill, so hovering and pressing change only the
        // inside of the box.
        outline = scaledRgb (accentColour, 0.8f).withMultipliedAlpha (k);
    }
    else
    {
        const auto fill = shouldDrawButtonAsDown          ? buttonDownColour
                          : shouldDrawButtonAsHighlighted ? buttonOverColour
                                                          : buttonColour;
        g.setColour (fill.withMultipliedAlpha (k));
        outline = frameColour.withMultipliedAlpha (k);
    }
    g.fillRect (box);

    // The outline is drawn after the fill, which would otherwise cover it.
    g.setColour (outline);
    g.drawRect (box, 1.0f);

    if (ticked)
    {
        // The tick is laid out in units of w / 8, in which the box is 6 units wide. With w = 16
        // the scale is 2, so the low point (2.5, 6.0) lands 5 across and 12 down from the box
        // corner, on its lower edge.
        juce::Path tick;
        tick.startNewSubPath (1.0f, 3.2f);
        tick.lineTo (2.5f, 6.0f);
        tick.lineTo (5.1f, 1.6f);

        const auto scale = w / 8.0f;
        g.setColour (juce::Colours::white.withMultipliedAlpha (k));
        g.strokePath (tick, juce::PathStrokeType (2.0f),
                      juce::AffineTransform::scale (scale).translated (box.getX(), box.getY()));
    }
}

// Only the ImageAboveTextLabel style gets the full button background and a caption. The other
// styles get at most a flat hover or press fill and return before any text is drawn.
void BaseLookAndFeel::drawDrawableButton (juce::Graphics& g, juce::DrawableButton& drawableButton,
                                          bool shouldDrawButtonAsHighlighted, bool shouldDrawButtonAsDown)
{
    const bool withLabel = drawableButton.getStyle() == juce::DrawableButton::ImageAboveTextLabel;

    if (withLabel)
    {
        drawButtonBackground (g, drawableButton, buttonColour, shouldDrawButtonAsHighlighted, shouldDrawButtonAsDown);
    }
    else if (shouldDrawButtonAsDown || shouldDrawButtonAsHighlighted)
    {
        // Icon buttons show no background until the mouse comes over them.
        g.setColour (shouldDrawButtonAsDown ? buttonDownColour : buttonOverColour);
        g.fillRect (drawableButton.getLocalBounds());
    }

    if (! withLabel)
        return;

    const auto height = drawableButton.getHeight();
    // The caption takes a quarter of the height, at most 16: a 40-high button gets 10, a 100-high
    // one 16. Heights of 2 or less round to zero and draw no text.
    auto textHeight = juce::roundToInt (0.25f * (float) height);
    if (textHeight <= 0)
        return;
    textHeight = juce::jmin (textHeight, 16);

    const auto colourId = drawableButton.getToggleState() ? juce::DrawableButton::textColourOnId
                                                          : juce::DrawableButton::textColourId;
    g.setColour (drawableButton.findColour (colourId)
                     .withMultipliedAlpha (drawableButton.isEnabled() ? 1.0f : 0.4f));
    g.setFont (plainFont.withHeight ((float) textHeight));
    g.drawFittedText (drawableButton.getButtonText(), 2, height - textHeight - 1, drawableButton.getWidth() - 4,
                      textHeight, juce::Justification::centred, 1);
}

// Draws up to two passes. A fully transparent overlay draws just the image, an opaque one just the
// tinted shape, and one in between draws the image with the tint over it.
void BaseLookAndFeel::drawImageButton (juce::Graphics& g, juce::Image* image, int imageX, int imageY, int imageW,
                                       int imageH, const juce::Colour& overlayColour, float imageOpacity,
                                       juce::ImageButton& imageButton)
{
    if (image == nullptr || ! image->isValid())
        return;

    if (! imageButton.isEnabled())
        imageOpacity *= 0.3f;

    // The image is stretched to the area, whatever its proportions.
    const auto transform = juce::RectanglePlacement (juce::RectanglePlacement::stretchToFit)
                               .getTransformToFit (image->getBounds().toFloat(),
                                                   juce::Rectangle<int> (imageX, imageY, imageW, imageH).toFloat());

    if (! overlayColour.isOpaque())
    {
        g.setOpacity (imageOpacity);
        g.drawImageTransformed (*image, transform, false);
    }

    if (! overlayColour.isTransparent())
    {
        // The last argument, true, uses the image's alpha channel as a mask for the current
        // colour, so the tint follows the image's shape and does not fill the whole rectangle.
        g.setColour (overlayColour);
        g.drawImageTransformed (*image, transform, true);
    }
}
} // namespace cmn
