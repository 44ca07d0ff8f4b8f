/*
 * Draws one frame of a vertical picture strip, draws a toggle switch with its text from a two-part
 * picture, and formats a 64-bit value as hexadecimal. Both painters first fetch their picture from
 * an image holder. Without one the strip draws nothing, while the switch falls back on the
 * look-and-feel's own drawing.
 */
#include "ui/tools/QorPaintHelpers.h"

#include "common/ui/lookandfeel/BaseLookAndFeel.h"

#include <cinttypes>
#include <cmath>
#include <cstdio>

namespace qor
{
namespace
{
int roundEvenPrecise (double value) noexcept
{
    return (int) std::nearbyint (value); // halves go to the even neighbour
}
} // namespace

void drawImageStripFrame (QorImageHolder& holder, int resourceIndex, juce::Graphics& g,
                          const juce::Rectangle<float>& area, bool enabled, double position)
{
    const auto& image = holder.get (resourceIndex);
    if (! image.isValid())
        return;

    const auto width = image.getWidth();
    // Frames are squares as wide as the strip, so a 64 x 640 picture holds 10; a picture wider
    // than it is tall gives 0 and is not drawn.
    const auto frames = image.getHeight() / width;
    if (frames <= 0)
        return;
    // Positions outside 0..1 (or not a number) land on the first or the last frame.
    const auto index = std::isfinite (position) ? juce::jlimit (0, frames - 1, roundEvenPrecise ((frames - 1) * position)) : 0;

    if (area.getWidth() <= 0.0f || area.getHeight() <= 0.0f)
        return;

    const auto frameW = (double) width, frameH = (double) width;
    const auto areaW = (double) area.getWidth(), areaH = (double) area.getHeight();
    double w, h;
    // In a 100 x 60 area the height decides: the frame becomes 60 x 60, with 20 left over on each
    // side.
    if (areaH * frameW / frameH > areaW)
    {
        w = areaW;
        h = areaW * frameH / frameW;
    }
    else
    {
        h = areaH;
        w = areaH * frameW / frameH;
    }
    const auto x = (double) area.getX() + (areaW - w) / 2.0;
    const auto y = (double) area.getY() + (areaH - h) / 2.0;

    juce::Graphics::ScopedSaveState state (g);
    // The image takes only its opacity from this colour: 255 when enabled, else 230, since 229.5
    // goes to the even neighbour.
    g.setColour (panelFrameColour().withAlpha ((juce::uint8) (enabled ? 255 : roundEvenPrecise (0.9 * 255.0))));
    g.drawImage (image, roundEvenPrecise (x), roundEvenPrecise (y), roundEvenPrecise (w), roundEvenPrecise (h), 0, index * width, width, width);
}

void drawImageSwitchButton (juce::Graphics& g, juce::Button& button, bool highlighted, bool down,
                            bool textLeft, bool alternative)
{
    auto* lf = dynamic_cast<cmn::BaseLookAndFeel*> (&button.getLookAndFeel());
    const auto& image = getSharedImageHolder (QorSharedImage::ImageSwitch).get (paintResources::imageSwitch);
    if (! image.isValid())
    {
        if (lf != nullptr)
            lf->drawSwitchButton (g, button, highlighted, down, textLeft, alternative);
        return;
    }

    const auto W = (float) button.getWidth(), H = (float) button.getHeight();
    const auto th = 0.7f * H;
    const auto tw = 2.5f * th;
    if (th <= 0.0f || tw <= 0.0f)
        return;

    const auto half = image.getHeight() / 2;
    const auto source = button.getToggleState() ? juce::Rectangle<int> (0, half, image.getWidth(), image.getHeight() - half)
                                                 : juce::Rectangle<int> (0, 0, image.getWidth(), half);
    {
        juce::Graphics::ScopedSaveState state (g);
        g.setOpacity (1.0f);
        g.drawImage (image.getClippedImage (source), { W - tw, (H - th) / 2.0f, tw, th },
                     juce::RectanglePlacement::stretchToFit);
    }

    const auto text = button.getButtonText();
    if (text.isEmpty())
        return;

    const auto textColour = lf != nullptr ? lf->textColour : button.findColour (juce::ToggleButton::textColourId);
    // isEnabled() is false when the button or any of its parents is disabled.
    g.setColour (button.isEnabled() ? textColour : textColour.withMultipliedAlpha (0.5f));
    g.setFont (lf != nullptr ? lf->baseFont : juce::Font (15.0f));
    // With a width of 200 and a 70 wide switch tr is 126: left-aligned text may run from 4 up to
    // the switch at 130, right-aligned text ends 4 px short of it.
    const auto tr = (int) (W - tw) - 4;
    g.drawFittedText (text, 4, 0, tr - (textLeft ? 0 : juce::jmin (4, tr)), (int) H,
                      textLeft ? juce::Justification::centredLeft : juce::Justification::centredRight, 2, 0.0f);
}

juce::String toHexIdString (juce::int64 value)
{
    char text[24] = {};
    // The cast keeps the bits, so -1 prints as 0xffffffffffffffff; its 18 characters and the
    // terminator fit in the 24.
    std::snprintf (text, sizeof (text), "0x%08" PRIx64, (std::uint64_t) value);
    return juce::String (text);
}
} // namespace qor
