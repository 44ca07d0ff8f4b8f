/*
 * Paints the dark rounded panels. drawRoundedDarkPanel lays down edge strips, a shadow and the
 * fill, each over the one before, and the framed form then adds an outline and calls
 * drawPanelCornerImages, which places one picture four times.
 */
#include "ui/main/QorPanelPainting.h"

#include "common/ui/lookandfeel/BaseLookAndFeel.h"

namespace qor
{
namespace
{
// Maps the whole picture to 10 x 10 whatever its own size, so a 40-pixel one is scaled by 0.25.
// The move comes after the scaling, which leaves x and y unscaled. The picture must not be empty,
// as its size is a divisor.
void drawCornerMark (juce::Graphics& g, const juce::Image& image, float x, float y)
{
    const auto t = juce::AffineTransform::scale (10.0f / (float) image.getWidth(), 10.0f / (float) image.getHeight())
                       .translated (x, y);
    g.drawImageTransformed (image, t, false);
}
} // namespace

juce::Colour panelFrameColour()
{
    if (auto* lf = cmn::getAppLookAndFeel())
        return lf->frameColour;
    return juce::LookAndFeel::getDefaultLookAndFeel().findColour (juce::GroupComponent::outlineColourId);
}

void drawPanelCornerImages (juce::Graphics& g, const juce::Rectangle<float>& r)
{
    const auto& image = getSharedImageHolder (QorSharedImage::CornerMarks).get (paintResources::cornerMarks);
    if (! image.isValid() || g.isClipEmpty())
        return;

    juce::Graphics::ScopedSaveState state (g);
    g.setColour (panelFrameColour().withAlpha ((juce::uint8) 0xe6));

    const auto x = r.getX(), y = r.getY();
    // For r = 200 x 100 at the origin the right marks start at 180 and the lower ones at 82, so
    // they end 10 and 8 pixels inside, as the left and upper ones begin.
    const auto right = x + juce::jmax (r.getWidth() - 20.0f, 0.0f);
    const auto bottom = y + juce::jmax (r.getHeight() - 16.0f, 0.0f) - 2.0f;
    drawCornerMark (g, image, x + 10.0f, y + 8.0f);
    drawCornerMark (g, image, right, y + 8.0f);
    drawCornerMark (g, image, x + 10.0f, bottom);
    drawCornerMark (g, image, right, bottom);
}

void drawRoundedDarkPanel (juce::Graphics& g, const juce::Rectangle<int>& area, bool framed)
{
    const auto c = (float) cmn::getLookAndFeelUnitHeight() / 3.3f;
    const auto x = (float) area.getX(), y = (float) area.getY();
    const auto w = (float) area.getWidth(), h = (float) area.getHeight();
    if (w <= 0.0f || h <= 0.0f)
        return;

    // The strips are never wider than the panel itself. They colour the corners that the rounded
    // fill leaves open.
    const auto cw = juce::jmin (c, w), ch = juce::jmin (c, h);
    g.setColour (juce::Colour (0xff222222));
    g.fillRect (juce::Rectangle<float> (x, y, cw, h));
    g.fillRect (juce::Rectangle<float> (x + w - cw, y, cw, h));
    const auto innerW = juce::jmax (0.0f, w - 2.0f * cw);
    g.fillRect (juce::Rectangle<float> (x + cw, y, innerW, ch));
    g.fillRect (juce::Rectangle<float> (x + cw, y + h - ch, innerW, ch));

    // The 3 pixels held back leave the shadow its place: at w = 100 the fill ends at 97, while the
    // 3-pixel stroke around 1.5 to 98.5 reaches 100.
    const auto shadowW = w - juce::jmin (w, 3.0f), shadowH = h - juce::jmin (h, 3.0f);
    g.setColour (juce::Colour (0x80000000));
    g.drawRoundedRectangle (x + 1.5f, y + 1.5f, shadowW, shadowH, c, 3.0f);
    g.setColour (juce::Colour (0xff17191a));
    g.fillRoundedRectangle (x, y, shadowW, shadowH, c);

    if (! framed)
        return;
    g.setColour (panelFrameColour());
    // The half pixel puts the line on whole pixels: at w = 100 it covers 0 to 97, ending with the
    // fill.
    g.drawRoundedRectangle (x + 0.5f, y + 0.5f, juce::jmax (w - 4.0f, 0.0f), juce::jmax (h - 4.0f, 0.0f), c, 1.0f);
    drawPanelCornerImages (g, { x - 4.0f, y - 3.0f, juce::jmax (w + 5.0f, 0.0f), juce::jmax (h + 3.0f, 0.0f) });
}
} // namespace qor
