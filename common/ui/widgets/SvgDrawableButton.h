#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

namespace cmn
{
/** An icon button whose images come from a built-in SVG resource, recoloured in the default
    look-and-feel's text colour (normal) and accent colour or white (on). The images are rebuilt
    whenever the look-and-feel changes, so icons follow the colour scheme. Callers set the public
    members after construction and call setSvgResource() again when one that changes the images
    changes. [message] */
class SvgDrawableButton : public juce::DrawableButton
{
public:
    /** The three-dots menu icon. */
    static constexpr int menuDotsResource = 107;

    SvgDrawableButton (int resourceIndex, int style, bool contrastOnImage, float imageMargin, float imageOpacity);
    /** Style ImageFitted, margin 0.15, the opacity in percent. */
    SvgDrawableButton (int resourceIndex, int opacityPercent);
    /** The three-dots menu icon, style ImageFitted. */
    SvgDrawableButton (float imageMargin, float imageOpacity);

    void lookAndFeelChanged() override;
    /** Puts the button back to its normal state before listeners run, so a listener that opens
        a menu or a modal window does not leave it highlighted. */
    void clicked() override;
    void paintButton (juce::Graphics& g, bool shouldDrawButtonAsHighlighted, bool shouldDrawButtonAsDown) override;
    /** The image area: the button less the margin (and the arrow strip), per style. */
    juce::Rectangle<float> getImageBounds() const override;

    /** Shows the resource and rebuilds the images in the current colours; a resource that is not
        an SVG document leaves the button without images. */
    virtual void setSvgResource (int index);

    int resourceIndex = 0;
    /** Alpha of both images, 0..1 (values outside are clamped). */
    float imageOpacity = 1.0f;
    /** Margin round the image as a fraction of the button's height. */
    float imageMargin = 0.15f;
    /** A chevron at the right end; the image keeps clear of it. */
    bool showDropDownArrow = false;
    /** Outline of the background in style ImageOnButtonBackground. */
    bool drawOutline = false;
    /** The "on" image in white, and a filled background when toggled. */
    bool contrastOnImage = false;
    /** Background of a toggled button; alpha 0 means none. */
    juce::Colour customColour = juce::Colours::transparentBlack;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (SvgDrawableButton)
};
} // namespace cmn
