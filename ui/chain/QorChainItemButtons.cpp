/*
 * Draws the small controls that sit on the chain's items and segments: an effect's lamp, a
 * branch's bypass switch, a favourite star and a menu button. The lamp and the switch look up
 * their owner's current state on each paint and tooltip request, so a repaint is enough to show a
 * change. The star instead relies on its toggle state, which has to be set from outside before it
 * paints. None of these classes handles a click itself; whoever creates a button attaches the
 * action.
 */
#include "ui/chain/QorChainItemButtons.h"

#include "common/ui/lookandfeel/BaseLookAndFeel.h"
#include "effects/model/QorEffectInfo.h"
#include "ui/chain/QorChainSegmentComp.h"
#include "ui/chain/QorEffectComp.h"
#include "ui/main/QorImageHolder.h"

namespace qor
{
juce::Colour brightenedFrameColour (juce::Colour c)
{
    // Shrinks each channel's distance from white by two sevenths, then truncates. A channel of 0
    // gives 72, 128 gives 164 and 255 stays 255, so the result fits a byte without wrapping.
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
    // A missing effect counts as off. paintEffectBox applies the same three conditions to light
    // the plate, so a change here has to be made there too, or lamp and plate disagree.
    return fx != nullptr && (fx->alwaysOn || fx->typeId == 0 || fx->on > 0.5f);
}

void QorActiveLedButton::paintButton (juce::Graphics& g, bool, bool)
{
    const auto& picture = (isEffectOn() ? onImage : offImage).getImage();
    if (! picture.isValid())
        return;
    // The lamp is a square of 85% of the shorter side, centred: a 20 x 30 button gives d = 17,
    // drawn at (1, 6).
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
QorBypassBranchButton::QorBypassBranchButton (QorChainSegmentComp& ownerSegment, bool readOnly, int branchIndex)
    : juce::Button ({}), owner (ownerSegment), branch (branchIndex)
{
    setWantsKeyboardFocus (false);
    setEnabled (! readOnly);
    if (! readOnly)
        setMouseCursor (juce::MouseCursor::PointingHandCursor);
}

bool QorBypassBranchButton::isBranchBypassed() const
{
    return owner.isBranchBypassed (branch);
}

const juce::Image& QorBypassBranchButton::getPicture()
{
    return getSharedImageHolder (QorSharedImage::BypassBranchOff).get (picture);
}

// Compares the button's width with the width the frame would have at full button height, and lets
// the tighter side decide. A 60 x 30 frame in a 20 x 40 button would need a width of 80, so the
// width limits it: 20 x 10, placed at (0, 15).
juce::Rectangle<int> QorBypassBranchButton::placeFrame (int w, int h, int fw, int fh)
{
    if (w <= 0 || h <= 0 || fw <= 0 || fh <= 0)
        return {};
    // Doubles keep the ratios below from being cut by integer division.
    const double width = w, height = h, frameWidth = fw, frameHeight = fh;
    double dw = 0.0, dh = 0.0;
    if (width < height * frameWidth / frameHeight)
    {
        dw = width;
        dh = width * frameHeight / frameWidth;
    }
    else
    {
        dw = height * frameWidth / frameHeight;
        dh = height;
    }
    return { juce::roundToInt ((width - dw) / 2.0), juce::roundToInt ((height - dh) / 2.0), juce::roundToInt (dw),
             juce::roundToInt (dh) };
}

void QorBypassBranchButton::paintButton (juce::Graphics& g, bool, bool)
{
    const auto& image = getPicture();
    const int fw = image.getWidth();
    // The picture stacks two frames of equal height. If it has no pixels, fw and fh are 0,
    // placeFrame returns an empty rectangle and nothing is painted.
    const int fh = image.getHeight() / 2;
    const auto target = placeFrame (getWidth(), getHeight(), fw, fh);
    if (target.isEmpty())
        return;
    // The upper half shows the bypassed state, the lower half the processing one.
    const int sourceY = isBranchBypassed() ? 0 : fh;
    g.setOpacity (1.0f);
    g.drawImage (image, target.getX(), target.getY(), target.getWidth(), target.getHeight(), 0, sourceY, fw, fh);
}

juce::String QorBypassBranchButton::getTooltip()
{
    if (! isEnabled())
        return {};
    return TRANS ("Processing / Bypass");
}

//==============================================================================
QorFavoriteButton::QorFavoriteButton (QorEffectComp& ownerComp, bool readOnly)
    : juce::Button ({}), owner (ownerComp)
{
    // Unlike the lamp and the switch, the star stays enabled when read-only; only the hand cursor
    // is withheld.
    setWantsKeyboardFocus (false);
    if (! readOnly)
        setMouseCursor (juce::MouseCursor::PointingHandCursor);
}

void QorFavoriteButton::paintButton (juce::Graphics& g, bool isMouseOver, bool isButtonDown)
{
    const int w = getWidth(), h = getHeight();
    if (isMouseOver || isButtonDown)
    {
        // The shading goes down before the star so that it lies behind it. The cast selects the
        // withAlpha overload that takes 0 to 255 rather than the float one that takes 0 to 1.
        g.setColour (juce::Colours::black.withAlpha ((juce::uint8) (isButtonDown ? 0x40 : 0x1a)));
        g.fillEllipse (0.0f, 0.0f, (float) w, (float) h);
    }

    const int gap = juce::roundToInt (0.1 * cmn::getLookAndFeelUnitHeight());
    const int lw = std::max (w - 2 * gap, 0);
    const int lh = std::max (h - 2 * gap, 0);
    juce::Path star;
    // Both radii come from the width alone. With a unit height of 20 and a 24 x 24 button, gap is
    // 2 and lw is 20, so the star is centred on (12, 12) with an inner radius of 4 and an outer
    // one of 10.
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
        // A star that is off is filled only while pressed, in the same darker tone as a pressed
        // one that is on; otherwise just its outline shows.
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
