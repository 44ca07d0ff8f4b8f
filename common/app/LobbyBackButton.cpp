/*
 * Draws a tinted back-arrow icon in place of the base button's own images. The icon is loaded and
 * recoloured ahead of time and rebuilt when the look-and-feel changes, so painting only fits the
 * kept drawable into an inset area and picks its opacity.
 */
#include "common/app/LobbyBackButton.h"

#include "common/ui/lookandfeel/BaseLookAndFeel.h"
#include "common/ui/lookandfeel/SvgResources.h"

namespace cmn
{
LobbyBackButton::LobbyBackButton (juce::Colour colour)
    : juce::DrawableButton ({}, juce::DrawableButton::ImageFitted),
      iconColour (colour)
{
    setOpaque (false);
    setTooltip (TRANS ("Back"));
    updateIcon();
}

juce::Colour LobbyBackButton::getEffectiveColour() const
{
    if (iconColour.getAlpha() != 0)
        return iconColour;
    if (auto* lf = dynamic_cast<BaseLookAndFeel*> (&juce::LookAndFeel::getDefaultLookAndFeel()))
        return lf->textColour.withAlpha ((juce::uint8) 0xcc);
    return juce::LookAndFeel::getDefaultLookAndFeel().findColour (juce::Label::textColourId).withAlpha ((juce::uint8) 0xcc);
}

// The old icon goes first, so a resource that fails to load leaves none and paintButton draws
// nothing.
void LobbyBackButton::updateIcon()
{
    icon.reset();
    if (auto svg = loadSvgResource (iconResource))
        icon = createRecolouredDrawable (*svg, getEffectiveColour());
    repaint();
}

void LobbyBackButton::lookAndFeelChanged()
{
    juce::DrawableButton::lookAndFeelChanged();
    updateIcon();
}

void LobbyBackButton::paintButton (juce::Graphics& g, bool highlighted, bool down)
{
    if (icon == nullptr)
        return;
    // Integer division: a 60 by 60 button gets margins of 7 and leaves 46 by 46 for the icon.
    const int dx = getWidth() / 8;
    const int dy = getHeight() / 8;
    const juce::Rectangle<float> area ((float) dx, (float) dy, (float) juce::jmax (0, getWidth() - 2 * dx),
                                       (float) juce::jmax (0, getHeight() - 2 * dy));
    const float opacity = highlighted ? (down ? 0.2f : 0.5f) : 1.0f;
    icon->drawWithin (g, area, juce::RectanglePlacement::centred | juce::RectanglePlacement::onlyReduceInSize, opacity);
}
} // namespace cmn
