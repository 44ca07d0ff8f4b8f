// Tooltips, call-out boxes and progress bars.
#include "common/ui/lookandfeel/BaseLookAndFeel.h"

namespace cmn
{
namespace
{
// Limit handed to the text layout, so a longer tip wraps onto more lines instead of getting wider.
constexpr float maxTooltipWidth = 400.0f;

// Multiplies the alpha already in the colour instead of replacing it. The cap comes before the
// cast to eight bits: 1.5 times an alpha of 200 is 300, which would wrap round to 44 and turn a
// stronger colour into a faint one. The factor must not be negative, because there is no lower
// limit.
juce::Colour withScaledAlpha (juce::Colour c, float factor)
{
    return c.withAlpha ((juce::uint8) juce::jmin (255, juce::roundToInt (factor * (float) c.getAlpha())));
}

// The bar of a known progress: a rounded-looking gradient with a highlight over its top part.
void drawKnownProgress (juce::Graphics& g, juce::Colour base, int width, int height, double progress)
{
    // One pixel stays free at each side, so the bar's full length is the width less 2: at width
    // 102 a progress of 0.25 gives 25 pixels.
    const auto l = juce::jlimit (0.0f, (float) (width - 2), (float) progress * (float) (width - 2));
    // Under half a pixel of length, or with no height left between the margins, there is nothing
    // worth painting.
    if (l <= 0.5f || height <= 2)
        return;

    const auto inner = (float) (height - 2);
    const juce::Rectangle<float> bar (1.0f, 1.0f, l, inner);
    const auto dark = base.darker (0.2f);
    const auto faint = withScaledAlpha (base, 0.3f);

    // Both gradient points have x = 0, so the colours change only from top to bottom. The dark
    // ends fade within 3 percent to a faint tone, and the full colour lies at 40 percent of the
    // height.
    juce::ColourGradient body (dark, 0.0f, 1.0f, dark, 0.0f, (float) (height - 1), false);
    body.addColour (0.03, faint);
    body.addColour (0.4, base);
    body.addColour (0.97, faint);
    g.setGradientFill (body);
    g.fillRect (bar);

    // The highlight fades to full transparency exactly where its rectangle ends: with an inner
    // height of 20 both stop at y = 9. A rectangle reaching less far down would show a hard lower
    // edge.
    g.setGradientFill (juce::ColourGradient (base.brighter (0.1f), 0.0f, 0.06f * inner + 1.0f,
                                             juce::Colour (0x00ffffff), 0.0f, 0.4f * inner + 1.0f, false));
    g.fillRect (juce::Rectangle<float> (1.0f, 1.0f, l, 0.4f * inner));

    // The frame goes on last, over both fills. For an opaque base colour the factor 1.5 changes
    // nothing, as the alpha is capped at 255.
    g.setColour (withScaledAlpha (base.darker (0.4f), 1.5f));
    g.drawRect (bar, 0.5f);
}

// The turning arc of an unknown progress over a ring in the panel colour.
void drawProgressArc (juce::Graphics& g, int width, int height, juce::uint32 rotationDegrees, juce::Colour ringColour,
                      juce::Colour arcColour)
{
    // The circle sits in the largest centred square, 2 pixels in from its sides. The 4-pixel
    // stroke reaches 2 pixels outwards from the radius, so it just touches the square and is not
    // cut off.
    const auto s = juce::jmin (width, height);
    const auto d = (float) juce::jmax (0, s - 4);
    const auto x0 = (width - s) / 2 + 2;
    const auto y0 = (height - s) / 2 + 2;
    const juce::Point<float> centre ((float) x0 + d / 2.0f, (float) y0 + d / 2.0f);
    const auto radius = d / 2.0f;

    if (! ringColour.isTransparent())
    {
        juce::Path circle;
        circle.addCentredArc (centre.x, centre.y, radius, radius, 0.0f, 0.0f, juce::MathConstants<float>::twoPi,
                              true);
        g.setColour (ringColour);
        g.strokePath (circle, juce::PathStrokeType (4.0f));
    }

    // The arc grows through the first half of the turn and shrinks through the second, and never
    // gets shorter than 135 degrees.
    const auto rot = (float) (rotationDegrees % 360);
    // Fraction of the turn, from 0 up to but not including 1. At 0.375 the start is 135 and the
    // end 315 degrees, a length of 180. At 0.5 both formulas give 180 to 517.5, so the change from
    // growing to shrinking shows no jump. Angles beyond 360 are fine for the arc.
    const auto n = rot / 360.0f;
    auto start = rot;
    auto end = rot + 22.5f;
    if (n >= 0.25f && n < 0.5f)
    {
        end = rot + 22.5f + (4.0f * n - 1.0f) * 315.0f;
    }
    else if (n >= 0.5f)
    {
        end = rot + 22.5f + 315.0f;
        start = end - 22.5f - (1.0f - (2.0f * n - 1.0f)) * 315.0f;
    }
    if (end - start < 135.0f)
        end = start + 135.0f;

    juce::Path arc;
    arc.addCentredArc (centre.x, centre.y, radius, radius, 0.0f, juce::degreesToRadians (start),
                       juce::degreesToRadians (end), true);
    // The extra rotation reaches 405 degrees over a full turn. Near the end the start angle
    // approaches 675, and 675 + 405 = 1080 is three whole turns, so the arc meets its position at
    // 0 without a jump. Changing 2.25 or 315 alone would break that.
    arc.applyTransform (juce::AffineTransform::rotation (n * 2.25f * juce::MathConstants<float>::pi, centre.x,
                                                         centre.y));

    g.setColour (arcColour);
    g.strokePath (arc, juce::PathStrokeType (4.0f));
}
} // namespace

//==============================================================================
juce::TextLayout BaseLookAndFeel::layoutTooltipText (const juce::String& text, const juce::Font& font,
                                                     juce::Colour colour)
{
    juce::AttributedString s;
    s.setJustification (juce::Justification::centred);
    s.setWordWrap (juce::AttributedString::byWord);
    s.append (text, font, colour);

    juce::TextLayout layout;
    layout.createLayoutWithBalancedLineLengths (s, maxTooltipWidth);
    return layout;
}

// Measures with the same layout call that drawTooltip paints with, so the lines break alike in
// both. The colour passed here has no influence on the size.
juce::Rectangle<int> BaseLookAndFeel::getTooltipBounds (const juce::String& tipText, juce::Point<int> screenPos,
                                                        juce::Rectangle<int> parentArea)
{
    const auto layout = layoutTooltipText (tipText, baseFont, juce::Colours::black);
    // Adds 14 pixels to the width and 6 to the height; the extra half makes the rounding go up, so
    // a text width of 100.2 becomes 115. The centred justification spreads the spare room round
    // the text.
    const auto w = juce::roundToInt (layout.getWidth() + 14.0f + 0.5f);
    const auto h = juce::roundToInt (layout.getHeight() + 6.0f + 0.5f);

    // Away from the pointer towards the middle of the area, so the tip never covers what it explains.
    const auto x = screenPos.x > parentArea.getCentreX() ? screenPos.x - (w + 12) : screenPos.x + 24;
    // Like x, this flips sides only beyond the middle; a pointer exactly on the centre gets the
    // tip below and to its right.
    const auto y = screenPos.y > parentArea.getCentreY() ? screenPos.y - (h + 6) : screenPos.y + 6;
    // Moves the tip back inside the area, and shrinks it if it is larger than the area.
    return juce::Rectangle<int> (x, y, w, h).constrainedWithin (parentArea);
}

void BaseLookAndFeel::drawTooltip (juce::Graphics& g, const juce::String& text, int width, int height)
{
    const juce::Rectangle<float> area ((float) width, (float) height);
    g.setColour (isDarkScheme() ? buttonColour : panelColour);
    g.fillRect (area);
    layoutTooltipText (text, baseFont, textColour).draw (g, area);
}

//==============================================================================
void BaseLookAndFeel::drawCallOutBoxBackground (juce::CallOutBox& callOutBox, juce::Graphics& g, const juce::Path& path,
                                                juce::Image& cachedImage)
{
    // The blurred shadow is rendered once and kept in the caller's image. A new path, size or
    // shadow colour shows only after the caller has reset that image to null.
    if (cachedImage.isNull())
    {
        cachedImage = juce::Image (juce::Image::ARGB, callOutBox.getWidth(), callOutBox.getHeight(), true);
        juce::Graphics shadow (cachedImage);
        juce::DropShadow (shadowColour, 8, { 0, 2 }).drawForPath (shadow, path);
    }

    // The shadow comes first, so that the panel fill covers the part of it under the box.
    g.drawImageAt (cachedImage, 0, 0);
    g.setColour (panelColour);
    g.fillPath (path);
    g.setColour (frameColour);
    g.strokePath (path, juce::PathStrokeType (2.0f));
}

int BaseLookAndFeel::getCallOutBoxBorderSize (const juce::CallOutBox&)
{
    // This margin has to hold the shadow as well, which needs about 10 pixels with its radius of 8
    // and its offset of 2.
    return 20;
}

float BaseLookAndFeel::getCallOutBoxCornerSize (const juce::CallOutBox&)
{
    return 9.0f;
}

//==============================================================================
void BaseLookAndFeel::drawProgressBar (juce::Graphics& g, juce::ProgressBar& progressBar, int width, int height,
                                       double progress, const juce::String& textToShow)
{
    // The clock is read only here. The drawing below takes the time as an argument, so equal
    // arguments and colours give an equal picture.
    drawProgressBarAt (g, progressBar, width, height, progress, textToShow, juce::Time::getMillisecondCounter());
}

void BaseLookAndFeel::drawProgressBarAt (juce::Graphics& g, juce::ProgressBar&, int width, int height,
                                         double progress, const juce::String& textToShow, juce::uint32 milliseconds)
{
    // The bar is opaque, so the background is filled in both styles: nothing of the arc's
    // earlier positions may stay behind.
    g.setColour (fieldColour);
    g.fillRect (0, 0, width, height);

    // Exactly 1.0 counts as unknown, as do negative values and NaN, which fails both comparisons.
    if (progress >= 0.0 && progress < 1.0)
    {
        drawKnownProgress (g, meterColour, width, height, progress);
    }
    else
    {
        // The arc takes the application's meter colour, like every other busy indicator.
        const auto* app = getAppLookAndFeel();
        // One degree per 10 milliseconds makes a turn of 3.6 seconds: at 4500 ms the angle is 450
        // % 360 = 90.
        drawProgressArc (g, width, height, (milliseconds / 10) % 360, panelColour,
                         app != nullptr ? app->meterColour : meterColour);
    }

    if (textToShow.isNotEmpty())
    {
        g.setColour (textColour);
        g.setFont (baseFont.withHeight (0.6f * (float) height));
        g.drawText (textToShow, 0, 0, width, height, juce::Justification::centred, false);
    }
}

bool BaseLookAndFeel::isProgressBarOpaque (juce::ProgressBar&)
{
    // JUCE paints nothing behind an opaque component, so this answer relies on drawProgressBarAt
    // filling the whole area first.
    return true;
}

// Only an exactly square bar is circular; 20 by 21 pixels is already linear.
BaseLookAndFeel::ProgressBarStyle BaseLookAndFeel::getDefaultProgressBarStyle (const juce::ProgressBar& bar) const
{
    return bar.getWidth() == bar.getHeight() ? ProgressBarStyle::Circular : ProgressBarStyle::Linear;
}
} // namespace cmn
