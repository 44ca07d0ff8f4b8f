/*
 * Turns built-in SVG resources into drawables in a chosen colour. The bytes are parsed into an XML
 * document, a copy of it is recoloured, and the framework builds the drawable from that copy; a
 * failed load or parse comes back as null. The button helpers take the same path with theme
 * colours, which end up fixed in the drawables, so a theme change shows only once the images are
 * created again.
 */
#include "common/ui/lookandfeel/SvgResources.h"

#include "common/core/ResourceStore.h"
#include "common/ui/lookandfeel/ThemeColours.h"

#include <cstdio>
#include <limits>

namespace cmn
{
namespace
{
// Icons are drawn in black, or with a fill or stroke left out, where they take the colour.
bool takesTheColour (const juce::String& value)
{
    // A missing attribute reads as an empty string. The match is exact, so "none", "black" and
    // "#000" are kept.
    return value.isEmpty() || value == "#000000";
}

juce::String colourText (juce::Colour colour)
{
    // The alpha is masked off, and the padding restores leading zeros: 0xff00ff80 gives "#00ff80",
    // not "#ff80".
    return "#" + juce::String::toHexString (static_cast<int> (colour.getARGB() & 0x00ffffffu)).paddedLeft ('0', 6);
}

// The opacity in the general decimal format with six significant digits (alpha 0x80: "0.501961").
juce::String opacityText (float opacity)
{
    char text[32];
    std::snprintf (text, sizeof (text), "%g", static_cast<double> (opacity));
    return text;
}
} // namespace

std::unique_ptr<juce::XmlElement> parseSvgDocument (const void* data, size_t numBytes)
{
    // The conversion to text takes an int size, so a block too large for one is refused before the
    // cast.
    if (data == nullptr || numBytes == 0 || numBytes > static_cast<size_t> (std::numeric_limits<int>::max()))
        return nullptr;

    const auto text = juce::String::createStringFromData (data, static_cast<int> (numBytes));

    // The outer element alone first: a resource of another kind is turned away without parsing it whole.
    juce::XmlDocument outer (text);
    const auto outerElement = outer.getDocumentElement (true);
    if (outerElement == nullptr || ! outerElement->getTagName().equalsIgnoreCase ("svg"))
        return nullptr;

    // The first document was asked for its outer element only, so a fresh one reads the text from
    // the start.
    juce::XmlDocument whole (text);
    return whole.getDocumentElement();
}

std::unique_ptr<juce::XmlElement> loadSvgResource (int index)
{
    juce::MemoryBlock content;
    if (! loadResource (index, content))
        return nullptr;
    return parseSvgDocument (content.getData(), content.getSize());
}

std::unique_ptr<juce::XmlElement> createRecolouredSvg (const juce::XmlElement& svg, juce::Colour colour)
{
    auto copy = std::make_unique<juce::XmlElement> (svg);
    if (colour.getARGB() == 0)
        return copy;

    const auto fill = colourText (colour);
    const auto opacity = colour.getFloatAlpha();
    const bool translucent = opacity > 0.0f && opacity < 1.0f;

    // Only direct children are visited. A group gets the attributes itself, and by SVG's
    // inheritance rules the shapes inside it that set none of their own follow it.
    for (auto* child : copy->getChildIterator())
    {
        // Text between the tags is a node too, but it has no tag to carry attributes.
        if (child->isTextElement())
            continue;

        if (takesTheColour (child->getStringAttribute ("fill")))
            child->setAttribute ("fill", fill);
        if (takesTheColour (child->getStringAttribute ("stroke")))
            child->setAttribute ("stroke", fill);
        // Set on every child element, also on one that kept its own fill, and it replaces a
        // fill-opacity already there. The stroke's opacity is not changed.
        if (translucent)
            child->setAttribute ("fill-opacity", opacityText (opacity));
    }
    return copy;
}

std::unique_ptr<juce::Drawable> createRecolouredDrawable (const juce::XmlElement& svg, juce::Colour colour)
{
    auto copy = createRecolouredSvg (svg, colour);

    // The outer tag is accepted in any case; the framework's parser wants it in lower case.
    if (copy->getTagName() != "svg" && copy->getTagName().equalsIgnoreCase ("svg"))
        copy->setTagName ("svg");

    return juce::Drawable::createFromSVG (*copy);
}

std::unique_ptr<juce::Drawable> createColouredSvgDrawable (int index, juce::Colour colour)
{
    if (const auto svg = loadSvgResource (index))
        return createRecolouredDrawable (*svg, colour);
    return nullptr;
}

std::unique_ptr<juce::Drawable> createSvgDrawable (int index)
{
    // The default colour is 0x00000000, the value for which the recolouring returns its copy
    // unchanged.
    return createColouredSvgDrawable (index, juce::Colour());
}

juce::Colour withOpacityAsAlpha (juce::Colour colour, float opacity)
{
    // Limited before the cast to eight bits, where an opacity of 1.2 would give 306 and wrap to
    // 50. An opacity of 0.4 gives 102.
    const auto alpha = opacity <= 0.0f ? 0 : opacity >= 1.0f ? 255 : juce::roundToInt (opacity * 255.0f);
    return colour.withAlpha (static_cast<juce::uint8> (alpha));
}

void SvgButtonImages::applyTo (juce::DrawableButton& button) const
{
    // Empty slots are passed as null. The button requires a normal image, so that slot must be
    // filled before this call.
    button.setImages (slots[normal].get(), slots[over].get(), slots[down].get(), slots[disabled].get(),
                      slots[normalOn].get(), slots[overOn].get(), slots[downOn].get(), slots[disabledOn].get());
}

SvgButtonColours getSvgButtonColours (float opacity, bool whiteWhenOn, juce::Colour onColour)
{
    // The order matters: white replaces even a given onColour. The alpha of onColour only decides
    // whether the accent colour steps in, as the opacity then replaces it.
    if (onColour.getAlpha() == 0)
        onColour = getThemeAccentColour();
    if (whiteWhenOn)
        onColour = juce::Colours::white;
    return { withOpacityAsAlpha (getThemeTextColour(), opacity), withOpacityAsAlpha (onColour, opacity) };
}

void createSvgButtonImages (int index, float opacity, bool whiteWhenOn, juce::Colour onColour,
                            SvgButtonImages& images)
{
    // Loaded once for both images, and before any slot is touched, so that a failure leaves the
    // earlier set whole.
    const auto svg = loadSvgResource (index);
    if (svg == nullptr)
        return;

    const auto colours = getSvgButtonColours (opacity, whiteWhenOn, onColour);
    images.slots[SvgButtonImages::normal] = createRecolouredDrawable (*svg, colours.normal);
    images.slots[SvgButtonImages::normalOn] = createRecolouredDrawable (*svg, colours.on);

    // Emptied so that images from an earlier call do not stay beside the new pair.
    for (auto slot : { SvgButtonImages::over, SvgButtonImages::down, SvgButtonImages::disabled,
                       SvgButtonImages::overOn, SvgButtonImages::downOn, SvgButtonImages::disabledOn })
        images.slots[slot].reset();
}
} // namespace cmn
