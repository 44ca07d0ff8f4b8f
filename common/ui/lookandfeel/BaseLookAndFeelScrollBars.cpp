// Scroll bars: no track and no buttons, only a capsule thumb in the button colours.
#include "common/ui/lookandfeel/BaseLookAndFeel.h"

namespace cmn
{
namespace
{
// Pressed wins over hovered, as both are usually true during a drag. The thumb and the arrow
// buttons share this choice.
juce::Colour thumbFill (const BaseLookAndFeel& lf, bool over, bool down)
{
    return down ? lf.buttonDownColour : over ? lf.buttonOverColour : lf.buttonColour;
}
} // namespace

bool BaseLookAndFeel::areScrollbarButtonsVisible()
{
    // JUCE asks this when it lays out a scroll bar; without buttons the thumb can use the full
    // length.
    return false;
}

void BaseLookAndFeel::drawScrollbarButton (juce::Graphics& g, juce::ScrollBar&, int width, int height,
                                           int buttonDirection, bool, bool shouldDrawButtonAsHighlighted,
                                           bool shouldDrawButtonAsDown)
{
    const auto w = (float) width, h = (float) height;
    juce::Path arrow;
    // The directions run clockwise from 0 for up to 3 for left. Any other value returns before
    // something is painted.
    switch (buttonDirection)
    {
        case 0: arrow.addTriangle (0.5f * w, 0.2f * h, 0.1f * w, 0.7f * h, 0.9f * w, 0.7f * h); break;
        case 1: arrow.addTriangle (0.8f * w, 0.5f * h, 0.3f * w, 0.1f * h, 0.3f * w, 0.9f * h); break;
        case 2: arrow.addTriangle (0.5f * w, 0.8f * h, 0.1f * w, 0.3f * h, 0.9f * w, 0.3f * h); break;
        case 3: arrow.addTriangle (0.2f * w, 0.5f * h, 0.7f * w, 0.1f * h, 0.7f * w, 0.9f * h); break;
        default: return;
    }

    g.setColour (thumbFill (*this, shouldDrawButtonAsHighlighted, shouldDrawButtonAsDown));
    g.fillPath (arrow);
    g.setColour (buttonOutlineColour);
    g.strokePath (arrow, juce::PathStrokeType (1.0f));
}

void BaseLookAndFeel::drawScrollbar (juce::Graphics& g, juce::ScrollBar&, int x, int y, int width, int height,
                                     bool isScrollbarVertical, int thumbStartPosition, int thumbSize, bool isMouseOver,
                                     bool isMouseDown)
{
    // A bar with nothing to scroll has no thumb and stays empty.
    if (thumbSize <= 0)
        return;

    // A quarter of the thickness is cut off on all four sides, so the capsule is half as thick as
    // the bar. For a vertical bar 16 wide and a thumb of 40, that gives 8 by 32.
    const auto inset = 0.25f * (float) (isScrollbarVertical ? width : height);
    const auto thumb = isScrollbarVertical
                           ? juce::Rectangle<float> ((float) x + inset, (float) thumbStartPosition + inset,
                                                     (float) width - 2.0f * inset, (float) thumbSize - 2.0f * inset)
                           : juce::Rectangle<float> ((float) thumbStartPosition + inset, (float) y + inset,
                                                     (float) thumbSize - 2.0f * inset, (float) height - 2.0f * inset);
    // Half the capsule's thickness as the radius turns its ends into semicircles.
    const auto corner = 0.5f * (isScrollbarVertical ? thumb.getWidth() : thumb.getHeight());

    juce::Path capsule;
    capsule.addRoundedRectangle (thumb, corner);
    g.setColour (thumbFill (*this, isMouseOver, isMouseDown));
    g.fillPath (capsule);
    g.setColour (buttonOutlineColour);
    g.strokePath (capsule, juce::PathStrokeType (1.0f));
}

juce::ImageEffectFilter* BaseLookAndFeel::getScrollbarEffect()
{
    return nullptr;
}

int BaseLookAndFeel::getMinimumScrollbarThumbSize (juce::ScrollBar& scrollBar)
{
    // Twice the thickness keeps the shortest thumb longer than it is wide after the inset: a bar
    // 16 wide gives 32, drawn as 8 by 24.
    return 2 * juce::jmin (scrollBar.getWidth(), scrollBar.getHeight());
}

int BaseLookAndFeel::getDefaultScrollbarWidth()
{
    // The added half makes the rounding go up: a unit height of 17 gives 15.3 and ends as 16.
    return juce::roundToInt (0.9f * (float) unitHeight + 0.5f);
}

int BaseLookAndFeel::getScrollbarButtonSize (juce::ScrollBar& scrollBar)
{
    // Follows the thickness of the bar, which is its width when vertical and its height when
    // horizontal.
    return (scrollBar.isVertical() ? scrollBar.getWidth() : scrollBar.getHeight()) + 2;
}
} // namespace cmn
