#include "ui/tools/QorPaintHelpers.h"

#include "common/ui/lookandfeel/BaseLookAndFeel.h"

#include <cinttypes>
#include <cmath>
#include <cstdio>

namespace qor
{
namespace
{
juce::Colour frameColour()
{
    if (auto* lf = cmn::getAppLookAndFeel())
        return lf->frameColour;
    return juce::LookAndFeel::getDefaultLookAndFeel().findColour (juce::GroupComponent::outlineColourId);
}

int roundEvenPrecise (double value) noexcept
{
    return (int) std::nearbyint (value); // halves go to the even neighbour
}

void drawCornerMark (juce::Graphics& g, const juce::Image& image, float x, float y)
{
    const auto t = juce::AffineTransform::scale (10.0f / (float) image.getWidth(), 10.0f / (float) image.getHeight())
                       .translated (x, y);
    g.drawImageTransformed (image, t, false);
}
} // namespace

void drawPanelCornerImages (juce::Graphics& g, const juce::Rectangle<float>& r)
{
    const auto& image = getSharedImageHolder (QorSharedImage::CornerMarks).get (paintResources::cornerMarks);
    if (! image.isValid() || g.isClipEmpty())
        return;

    juce::Graphics::ScopedSaveState state (g);
    g.setColour (frameColour().withAlpha ((juce::uint8) 0xe6));

    const auto x = r.getX(), y = r.getY();
    const auto right = x + juce::jmax (r.getWidth() - 20.0f, 0.0f);
    const auto bottom = y + juce::jmax (r.getHeight() - 16.0f, 0.0f) - 2.0f;
    drawCornerMark (g, image, x + 10.0f, y + 8.0f);
    drawCornerMark (g, image, right, y + 8.0f);
    drawCornerMark (g, image, x + 10.0f, bottom);
    drawCornerMark (g, image, right, bottom);
}

void drawImageStripFrame (QorImageHolder& holder, int resourceIndex, juce::Graphics& g,
                          const juce::Rectangle<float>& area, bool enabled, double position)
{
    const auto& image = holder.get (resourceIndex);
    if (! image.isValid())
        return;

    const auto width = image.getWidth();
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
    g.setColour (frameColour().withAlpha ((juce::uint8) (enabled ? 255 : roundEvenPrecise (0.9 * 255.0))));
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
    const auto tr = (int) (W - tw) - 4;
    g.drawFittedText (text, 4, 0, tr - (textLeft ? 0 : juce::jmin (4, tr)), (int) H,
                      textLeft ? juce::Justification::centredLeft : juce::Justification::centredRight, 2, 0.0f);
}

void drawRoundedDarkPanel (juce::Graphics& g, const juce::Rectangle<int>& area, bool framed)
{
    const auto c = (float) cmn::getLookAndFeelUnitHeight() / 3.3f;
    const auto x = (float) area.getX(), y = (float) area.getY();
    const auto w = (float) area.getWidth(), h = (float) area.getHeight();
    if (w <= 0.0f || h <= 0.0f)
        return;

    const auto cw = juce::jmin (c, w), ch = juce::jmin (c, h);
    g.setColour (juce::Colour (0xff222222));
    g.fillRect (juce::Rectangle<float> (x, y, cw, h));
    g.fillRect (juce::Rectangle<float> (x + w - cw, y, cw, h));
    const auto innerW = juce::jmax (0.0f, w - 2.0f * cw);
    g.fillRect (juce::Rectangle<float> (x + cw, y, innerW, ch));
    g.fillRect (juce::Rectangle<float> (x + cw, y + h - ch, innerW, ch));

    const auto shadowW = w - juce::jmin (w, 3.0f), shadowH = h - juce::jmin (h, 3.0f);
    g.setColour (juce::Colour (0x80000000));
    g.drawRoundedRectangle (x + 1.5f, y + 1.5f, shadowW, shadowH, c, 3.0f);
    g.setColour (juce::Colour (0xff17191a));
    g.fillRoundedRectangle (x, y, shadowW, shadowH, c);

    if (! framed)
        return;
    g.setColour (frameColour());
    g.drawRoundedRectangle (x + 0.5f, y + 0.5f, juce::jmax (w - 4.0f, 0.0f), juce::jmax (h - 4.0f, 0.0f), c, 1.0f);
    drawPanelCornerImages (g, { x - 4.0f, y - 3.0f, juce::jmax (w + 5.0f, 0.0f), juce::jmax (h + 3.0f, 0.0f) });
}

juce::String toHexIdString (juce::int64 value)
{
    char text[24] = {};
    std::snprintf (text, sizeof (text), "0x%08" PRIx64, (std::uint64_t) value);
    return juce::String (text);
}
} // namespace qor
