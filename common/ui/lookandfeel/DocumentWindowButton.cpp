/*
 * Paints a title bar button as a single filled shape. paintButton picks the text colour and the
 * shape for the toggle state, getShapeColour turns the button's state into a fill, and the shape
 * is then scaled into a centred square.
 */
#include "common/ui/lookandfeel/DocumentWindowButton.h"

namespace cmn
{
namespace
{
// Walks from the component up to the top-level parent; one disabled component on the way is
// enough.
bool isDisabledWithParents (const juce::Component& component)
{
    for (auto* c = &component; c != nullptr; c = c->getParentComponent())
        if (! c->isEnabled())
            return true;
    return false;
}
} // namespace

BaseLookAndFeel::DocumentWindowButton::DocumentWindowButton (const juce::String& name, juce::Colour colourToUse,
                                                             const juce::Path& normal, const juce::Path& toggled)
    : juce::Button (name),
      colour (colourToUse),
      normalShape (normal),
      toggledShape (toggled)
{
    setTooltip (name);
}

BaseLookAndFeel::DocumentWindowButton::~DocumentWindowButton() = default;

juce::Colour BaseLookAndFeel::DocumentWindowButton::getShapeColour (juce::Colour text,
                                                                    bool shouldDrawButtonAsHighlighted,
                                                                    bool shouldDrawButtonAsDown) const
{
    // The order decides: disabled wins over the mouse state, and a button that is pressed but not
    // highlighted keeps its resting colour. Resting is the text colour at half strength,
    // highlighted the button's own colour at three quarters, and pressed a brighter version of it.
    if (isDisabledWithParents (*this))
        return text.withAlpha ((juce::uint8) 0x99);
    if (! shouldDrawButtonAsHighlighted)
        return text.withAlpha ((juce::uint8) 0x80);
    if (! shouldDrawButtonAsDown)
        return colour.withAlpha ((juce::uint8) 0xbf);
    return colour.brighter (0.4f);
}

void BaseLookAndFeel::DocumentWindowButton::paintButton (juce::Graphics& g, bool shouldDrawButtonAsHighlighted,
                                                         bool shouldDrawButtonAsDown)
{
    // Tinted by the application's look-and-feel, whichever look-and-feel the window has.
    juce::Colour text = juce::Colours::black;
    // Falls back to the button's own look-and-feel, and to black if neither is available.
    if (auto* lf = getAppLookAndFeel())
        text = lf->textColour;
    else if (auto* own = dynamic_cast<BaseLookAndFeel*> (&getLookAndFeel()))
        text = own->textColour;

    const auto& shape = getToggleState() ? toggledShape : normalShape;
    const auto factor = shouldDrawButtonAsDown ? 0.6f : 0.65f;
    // A button of 30 by 20 gets a shape of 9.75, or 9 while pressed, so it shrinks slightly under
    // a click.
    const auto side = 0.75f * factor * (float) juce::jmin (getWidth(), getHeight());
    const auto square = getLocalBounds().toFloat().withSizeKeepingCentre (side, side);

    g.setColour (getShapeColour (text, shouldDrawButtonAsHighlighted, shouldDrawButtonAsDown));
    g.fillPath (shape, shape.getTransformToScaleToFit (square, true));
}
} // namespace cmn
