#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <array>
#include <memory>

namespace cmn
{
/** The SVG document of a built-in resource, or null when the resource does not load, its outer
    element is not "svg" (in any case) or the document does not parse. */
std::unique_ptr<juce::XmlElement> loadSvgResource (int index);

/** The SVG document held in the bytes: read as text (a UTF-8 or UTF-16 byte-order mark is
    honoured, UTF-8 otherwise), null unless the outer element is "svg" in any case and the whole
    document parses. */
std::unique_ptr<juce::XmlElement> parseSvgDocument (const void* data, size_t numBytes);

/** A copy of the SVG with its direct children painted in the colour: a "fill" or "stroke" that is
    missing, empty or exactly "#000000" becomes the colour's "#rrggbb", and a colour whose alpha lies
    strictly between 0 and 255 adds its opacity as "fill-opacity". Other colours, grandchildren and
    the root are kept; the colour 0x00000000 leaves the copy as it is. */
std::unique_ptr<juce::XmlElement> createRecolouredSvg (const juce::XmlElement& svg, juce::Colour colour);

/** A drawable of the recoloured copy of the SVG (see createRecolouredSvg); `svg` is not changed. */
std::unique_ptr<juce::Drawable> createRecolouredDrawable (const juce::XmlElement& svg, juce::Colour colour);

/** A drawable of the resource's SVG in the colour, or null when the resource does not load. */
std::unique_ptr<juce::Drawable> createColouredSvgDrawable (int index, juce::Colour colour);

/** A drawable of the resource's SVG as it is, or null when the resource does not load. */
std::unique_ptr<juce::Drawable> createSvgDrawable (int index);

/** The colour with the opacity (0..1) as its alpha: 0 at or below 0, 255 at or above 1, else the
    opacity times 255 rounded to the nearest integer. */
juce::Colour withOpacityAsAlpha (juce::Colour colour, float opacity);

/** The eight images of a juce::DrawableButton, in the order of DrawableButton::setImages. */
struct SvgButtonImages
{
    enum Slot
    {
        normal,
        over,
        down,
        disabled,
        normalOn,
        overOn,
        downOn,
        disabledOn,
        numSlots
    };

    std::array<std::unique_ptr<juce::Drawable>, numSlots> slots;

    /** Hands the images to the button, which keeps copies of them. */
    void applyTo (juce::DrawableButton& button) const;
};

/** The two colours of an icon button's images: normal in the look-and-feel's text colour, on in
    onColour (the accent colour when onColour is fully transparent, white when whiteWhenOn is set),
    both with the opacity as alpha. [message] */
struct SvgButtonColours
{
    juce::Colour normal, on;
};
SvgButtonColours getSvgButtonColours (float opacity, bool whiteWhenOn, juce::Colour onColour);

/** Fills the normal and normal-on images of an icon button from an SVG resource, recoloured in the
    colours of getSvgButtonColours, and empties the other six slots. When the resource does not load, all eight slots are left untouched.
    [message] */
void createSvgButtonImages (int index, float opacity, bool whiteWhenOn, juce::Colour onColour,
                            SvgButtonImages& images);
} // namespace cmn
