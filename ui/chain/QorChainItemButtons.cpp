#include "ui/chain/QorChainItemButtons.h"

#include "common/ui/lookandfeel/BaseLookAndFeel.h"
#include "effects/model/QorEffectInfo.h"
#include "ui/chain/QorEffectComp.h"

namespace qor
{
juce::Colour brightenedFrameColour (juce::Colour c)
{
    const auto lighten = [] (juce::uint8 v) { return (juce::uint8) (int) (255.0f - (float) (255 - v) * 0.71428573f); };
    return juce::Colour (lighten (c.getRed()), lighten (c.getGreen()), lighten (c.getBlue()), c.getAlpha());
}

//==============================================================================
QorActiveLedButton::QorActiveLedButton (QorEffectComp& ownerComp, bool enabled)
    : juce::Button ({}), owner (ownerComp)
{
    setWantsKeyboardFocus (false);
    setEnabled (enabled);
    if (enabled)
        setMouseCursor (juce::MouseCursor::PointingHandCursor);
}

bool QorActiveLedButton::isEffectOn() const
{
    const auto& fx = owner.effect;
    return fx != nullptr && (fx->alwaysOn || fx->typeId == 0 || fx->on > 0.5f);
}

void QorActiveLedButton::paintButton (juce::Graphics& g, bool, bool)
{
    const auto& picture = (isEffectOn() ? onImage : offImage).getImage();
    if (! picture.isValid())
        return;
    const int d = juce::roundToInt (0.85 * std::min (getWidth(), getHeight()));
    if (d <= 0)
        return;
    g.setOpacity (1.0f);
    g.drawImage (picture, (getWidth() - d) / 2, (getHeight() - d) / 2, d, d, 0, 0, picture.getWidth(), picture.getHeight());
}

juce::String QorActiveLedButton::getTooltip()
{
    if (! isEnabled())
        return {};
    return isEffectOn() ? TRANS ("Turn Off") : TRANS ("Turn On");
}

//==============================================================================
QorFavoriteButton::QorFavoriteButton (QorEffectComp& ownerComp, bool readOnly)
    : juce::Button ({}), owner (ownerComp)
{
    setWantsKeyboardFocus (false);
    if (! readOnly)
        setMouseCursor (juce::MouseCursor::PointingHandCursor);
}

void QorFavoriteButton::paintButton (juce::Graphics& g, bool isMouseOver, bool isButtonDown)
{
    const int w = getWidth(), h = getHeight();
    if (isMouseOver || isButtonDown)
    {
        g.setColour (juce::Colours::black.withAlpha ((juce::uint8) (isButtonDown ? 0x40 : 0x1a)));
        g.fillEllipse (0.0f, 0.0f, (float) w, (float) h);
    }

    const int gap = juce::roundToInt (0.1 * cmn::getLookAndFeelUnitHeight());
    const int lw = std::max (w - 2 * gap, 0);
    const int lh = std::max (h - 2 * gap, 0);
    juce::Path star;
    star.addStar ({ (float) (gap + lw / 2), (float) (gap + lh / 2) }, 5, 0.2f * (float) lw, 0.5f * (float) lw);

    juce::Colour outline;
    if (getToggleState())
    {
        g.setColour (juce::Colour (isButtonDown ? 0xffb69647u : 0xffffd264u));
        g.fillPath (star);
        outline = juce::Colour (0xffaa8c42u);
    }
    else
    {
        if (isButtonDown)
        {
            g.setColour (juce::Colour (0xffb69647u));
            g.fillPath (star);
        }
        const auto* lf = cmn::getAppLookAndFeel();
        outline = brightenedFrameColour (lf != nullptr ? lf->frameColour : juce::Colours::grey);
    }
    g.setColour (outline);
    g.strokePath (star, juce::PathStrokeType (1.0f));
}

juce::String QorFavoriteButton::getTooltip()
{
    return getToggleState() ? TRANS ("Remove from favorites") : TRANS ("Add to favorites");
}

//==============================================================================
QorChainItemMenuButton::QorChainItemMenuButton()
    : cmn::SvgDrawableButton (0.15f, 0.65f)
{
    setWantsKeyboardFocus (false);
    setMouseCursor (juce::MouseCursor::PointingHandCursor);
}
} // namespace qor
