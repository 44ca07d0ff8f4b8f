/*
 * Shows an SVG resource as a button's images and paints what lies behind and beside them. The
 * constructors all end in the first one, which stores the settings before setSvgResource() builds
 * the images from them; a look-and-feel change runs the same rebuild with the stored index.
 * Painting picks a background from the style and toggle state, while getImageBounds() works out
 * where the image goes and leaves room for the arrow.
 */
#include "common/ui/widgets/SvgDrawableButton.h"

#include "common/ui/lookandfeel/BaseLookAndFeel.h"
#include "common/ui/lookandfeel/SvgResources.h"

namespace cmn
{
namespace
{
constexpr int buttonEdgeIndent = 3;

// Width of the strip kept for the drop-down arrow, as a square of 0.8 x height.
int arrowSize (int height)
{
    return juce::roundToInt (0.8f * (float) height);
}
} // namespace

SvgDrawableButton::SvgDrawableButton (int resourceIndex_, int style, bool contrastOnImage_, float imageMargin_,
                                      float imageOpacity_)
    : juce::DrawableButton ({}, (juce::DrawableButton::ButtonStyle) style),
      resourceIndex (resourceIndex_),
      imageOpacity (imageOpacity_),
      imageMargin (imageMargin_),
      contrastOnImage (contrastOnImage_)
{
    setEdgeIndent (buttonEdgeIndent);
    // A virtual call from a constructor runs this class's version, so an override in a subclass is
    // not reached here.
    setSvgResource (resourceIndex);
}

SvgDrawableButton::SvgDrawableButton (int resourceIndex_, int opacityPercent)
    : SvgDrawableButton (resourceIndex_, juce::DrawableButton::ImageFitted, false, 0.15f,
                         (float) opacityPercent / 100.0f)
{
}

SvgDrawableButton::SvgDrawableButton (float imageMargin_, float imageOpacity_)
    : SvgDrawableButton (menuDotsResource, juce::DrawableButton::ImageFitted, false, imageMargin_, imageOpacity_)
{
}

void SvgDrawableButton::setSvgResource (int index)
{
    // Kept so that lookAndFeelChanged() can rebuild the same icon.
    resourceIndex = index;
    // On a button background the contrast images are used even if contrastOnImage is false.
    const bool contrast = getStyle() == juce::DrawableButton::ImageOnButtonBackground || contrastOnImage;

    // A resource that does not load leaves every slot empty: the button shows no image. An icon
    // of no opacity is left out as well: the recolouring keeps a colour of alpha 0 opaque.
    SvgButtonImages images;
    if (imageOpacity > 0.0f)
        createSvgButtonImages (index, imageOpacity, contrast, juce::Colours::transparentBlack, images);
    images.applyTo (*this);
}

void SvgDrawableButton::lookAndFeelChanged()
{
    juce::DrawableButton::lookAndFeelChanged();
    setSvgResource (resourceIndex);
}

void SvgDrawableButton::clicked()
{
    setState (juce::Button::buttonNormal);
    repaint();
}

void SvgDrawableButton::paintButton (juce::Graphics& g, bool shouldDrawButtonAsHighlighted,
                                     bool shouldDrawButtonAsDown)
{
    // Without an application look-and-feel JUCE paints the button, and neither customColour nor
    // the arrow is used.
    auto* lf = getAppLookAndFeel();
    if (lf == nullptr)
    {
        juce::DrawableButton::paintButton (g, shouldDrawButtonAsHighlighted, shouldDrawButtonAsDown);
        return;
    }

    const auto width = getWidth();
    const auto height = getHeight();
    const bool enabled = isEnabled();
    const bool toggled = getToggleState();

    if (getStyle() == juce::DrawableButton::ImageOnButtonBackground)
    {
        lf->drawImageButtonBackground (g, *this, drawOutline, shouldDrawButtonAsHighlighted, shouldDrawButtonAsDown,
                                       customColour);
    }
    else if (toggled && contrastOnImage)
    {
        // The white "on" icon needs a filled background to stand on.
        const bool custom = customColour.getAlpha() > 0;
        // A customColour with any alpha above 0 wins; otherwise the look-and-feel picks the fill.
        // The outline colour it also returns is not used.
        auto fill = customColour;
        if (! custom)
        {
            juce::Colour outline;
            lf->getButtonColours (enabled, true, hasKeyboardFocus (false), shouldDrawButtonAsDown,
                                  shouldDrawButtonAsHighlighted, fill, outline);
        }
        lf->fillButtonArea (g, fill, width, height, ! custom);
    }
    else
    {
        lf->drawDrawableButton (g, *this, shouldDrawButtonAsHighlighted, shouldDrawButtonAsDown);
    }

    if (showDropDownArrow)
    {
        // A button of 100 x 20 gives size 16, so the arrow is passed 84, 2, 13 and 16.
        const auto size = arrowSize (height);
        BaseLookAndFeel::drawDropDownArrow (g, toggled ? juce::Colours::white : lf->textColour, enabled,
                                            (float) (width - size), (float) (height - size) / 2.0f,
                                            (float) (size - 3), (float) size);
    }
}

juce::Rectangle<float> SvgDrawableButton::getImageBounds() const
{
    const auto width = getWidth();
    const auto height = getHeight();
    const auto style = getStyle();

    auto imageWidth = width;
    auto imageHeight = height;
    // Only half the arrow's size is taken off: 8 of 100 pixels at height 20. The jmin keeps a very
    // narrow button from going negative.
    if (showDropDownArrow)
        imageWidth -= juce::jmin (width, arrowSize (height) / 2);

    // The stretched style ignores the margin but still leaves room for the arrow.
    if (style == juce::DrawableButton::ImageStretched)
        return { 0.0f, 0.0f, (float) imageWidth, (float) imageHeight };

    // Both margins come from the height and are capped at 30 percent of their own side. At 100 x
    // 20 with margin 0.15 and the arrow, both are 3 and the image gets 86 x 14.
    const auto margin = juce::roundToInt (imageMargin * (float) height);
    auto ix = juce::jmin (margin, juce::roundToInt (0.3f * (float) width));
    auto iy = juce::jmin (margin, juce::roundToInt (0.3f * (float) height));

    // Leaves a tenth of the height, at most 16 pixels, free for the label.
    if (style == juce::DrawableButton::ImageAboveTextLabel)
        imageHeight = juce::jmax (0, height - juce::jmin (juce::roundToInt (0.1f * (float) height), 16));

    if (style == juce::DrawableButton::ImageOnButtonBackground)
    {
        // At least a quarter of each side stays free, so the background shows round the icon.
        ix = juce::jmax (ix, width / 4);
        iy = juce::jmax (iy, height / 4);
    }

    // On narrow buttons the arrow and margins can exceed the width; the size then stops at 0.
    return { (float) ix, (float) iy, (float) juce::jmax (0, imageWidth - 2 * ix),
             (float) juce::jmax (0, imageHeight - 2 * iy) };
}
} // namespace cmn
