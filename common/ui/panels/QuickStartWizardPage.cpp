/*
 * Paints a page in layers: an opaque background, the picture fitted inside it, then the text in a
 * band at the top. setText() and resized() keep the band in step with the text and the page size,
 * and paint() only reads it. Word wrapping is worked out afresh at each paint from the current
 * font and band width.
 */
#include "common/ui/panels/QuickStartWizardPage.h"

#include "common/ui/lookandfeel/BaseLookAndFeel.h"

#include <cmath>

namespace cmn
{
QuickStartWizardPage::QuickStartWizardPage (juce::Image imageToShow)
    : image (std::move (imageToShow))
{
    // Holds because paint() first fills the whole page with a colour of full alpha.
    setOpaque (true);
}

void QuickStartWizardPage::setText (const juce::String& newText)
{
    text = newText;
    // New text doesn't change the page's size, so the band has to be recomputed by a direct call.
    resized();
    repaint();
}

void QuickStartWizardPage::resized()
{
    if (text.isEmpty())
    {
        textArea = {};
        return;
    }
    const auto m = juce::roundToInt (0.6 * getLookAndFeelUnitHeight());
    textArea = { m, m, juce::jmax (0, getWidth() - 2 * m),
                 juce::jmin (juce::jmax (0, getHeight() - 2 * m), textHeight) };
}

void QuickStartWizardPage::paint (juce::Graphics& g)
{
    g.fillAll (backgroundColour);

    const auto w = (float) getWidth();
    const auto h = (float) getHeight();
    if (image.isValid() && w > 0.0f && h > 0.0f)
    {
        // Scaled to fit, proportions kept, centred.
        const auto iw = (float) image.getWidth();
        const auto ih = (float) image.getHeight();
        float width = 0.0f, height = 0.0f;
        // True when fitting the height would make the picture too wide. For a 400 x 300 image on
        // an 800 x 800 page, 800 * 400 / 300 is about 1067, so the width decides: it is drawn 800
        // x 600, 100 from the top.
        if (w < h * iw / ih)
        {
            width = w;
            height = ih * w / iw;
        }
        else
        {
            width = h * iw / ih;
            height = h;
        }
        g.drawImage (image, juce::roundToInt ((w - width) / 2.0f), juce::roundToInt ((h - height) / 2.0f),
                     juce::roundToInt (width), juce::roundToInt (height), 0, 0, image.getWidth(), image.getHeight());
    }

    if (text.isEmpty())
        return;

    const auto* lf = getAppLookAndFeel();
    // Whole-number division: a third of 52 is 17, so three full lines take 51 and a fourth gets
    // the 1 pixel left. Lines after that have no height.
    const auto lineHeight = textHeight / 3;
    const auto font = (lf != nullptr ? lf->boldFont : juce::Font (15.0f, juce::Font::bold))
                          .withHeight ((float) lineHeight);
    const auto accent = lf != nullptr ? lf->accentColour : juce::Colours::darkblue;
    const auto colour = juce::Colour ((juce::uint8) (accent.getRed() * 0.625f),
                                      (juce::uint8) (accent.getGreen() * 0.625f),
                                      (juce::uint8) (accent.getBlue() * 0.625f), accent.getAlpha());

    juce::Graphics::ScopedSaveState state (g);
    g.reduceClipRegion (textArea);
    g.setFont (font);
    g.setColour (colour);

    auto y = textArea.getY();
    auto room = textArea.getHeight();
    const auto drawLine = [&] (const juce::String& line) {
        const auto lineH = juce::jmin (room, lineHeight);
        g.drawText (line, textArea.getX(), y, textArea.getWidth(), lineH, juce::Justification::centred, false);
        y += lineH;
        room -= lineH;
    };

    juce::StringArray words;
    words.addTokens (text, " ", {});
    juce::String line;
    for (const auto& word : words)
    {
        const auto candidate = line + word + " ";
        // The measured text includes the trailing space, and its width is rounded up before the
        // comparison.
        if ((float) textArea.getWidth() < std::ceil (font.getStringWidthFloat (candidate)))
        {
            drawLine (line);
            line = word + " ";
        }
        else
        {
            line = candidate;
        }
    }
    // The loop draws a line only when the next word overflows it, so the last line is still
    // pending here.
    if (line.isNotEmpty())
        drawLine (line);
}
} // namespace cmn
