/*
 * Draws one picture on a tinted page. The constructor keeps the image; each paint fills the
 * background, asks pictureArea for the place and lays shadow, picture and frame over one another
 * in that order. The two static helpers use no state, so colour and layout can be worked out
 * without a page.
 */
#include "app/QorQuickStartPage.h"

#include "common/ui/lookandfeel/BaseLookAndFeel.h"

namespace qor
{
QorQuickStartPage::QorQuickStartPage (juce::Image p)
    : cmn::QuickStartWizardPage (p), picture (std::move (p))
{
    setOpaque (true);
}

juce::Colour QorQuickStartPage::backgroundFor (juce::Colour c)
{
    // A channel moves towards 255 and never past it: 0 gives 58 (58.8 cut down) and 255 stays 255.
    const auto brighten = [] (juce::uint8 v) { return (juce::uint8) (255 - (255 - (int) v) / 1.3); };
    return juce::Colour (brighten (c.getRed()), brighten (c.getGreen()), brighten (c.getBlue()), c.getAlpha());
}

juce::Rectangle<float> QorQuickStartPage::pictureArea (int width, int height, int pictureWidth, int pictureHeight)
{
    const int roomWidth = width - 2 * margin, roomHeight = height - 2 * margin;
    if (roomWidth <= 0 || roomHeight <= 0 || pictureWidth <= 0 || pictureHeight <= 0)
        return {};
    // The smaller ratio makes both sides fit: an 800x400 picture on a 424x324 page has 400x300 of
    // room, scales by 0.5 and lands at 12, 62.
    const double scale = juce::jmin ((double) roomWidth / pictureWidth, (double) roomHeight / pictureHeight);
    const double fittedWidth = pictureWidth * scale, fittedHeight = pictureHeight * scale;
    return { (float) ((roomWidth - fittedWidth) / 2.0 + margin), (float) ((roomHeight - fittedHeight) / 2.0 + margin),
             (float) fittedWidth, (float) fittedHeight };
}

void QorQuickStartPage::paint (juce::Graphics& g)
{
    const auto* palette = cmn::paletteFor (*this);
    const auto button = palette != nullptr ? palette->buttonColour : findColour (juce::TextButton::buttonColourId);
    const auto frame = palette != nullptr ? palette->frameColour : juce::Colours::grey;
    // Filled before the early returns, so a page without a picture still gets its background.
    g.fillAll (backgroundFor (button));

    if (! picture.isValid())
        return;
    const auto area = pictureArea (getWidth(), getHeight(), picture.getWidth(), picture.getHeight());
    if (area.isEmpty())
        return;

    g.setColour (juce::Colour (0xff202020));
    g.fillRoundedRectangle (area.translated ((float) shadowOffset, (float) shadowOffset), 4.0f);
    const auto whole = area.toNearestInt();
    g.drawImage (picture, whole.getX(), whole.getY(), whole.getWidth(), whole.getHeight(), 0, 0, picture.getWidth(),
                 picture.getHeight());
    g.setColour (frame);
    g.drawRect (whole, 1);
}
} // namespace qor
