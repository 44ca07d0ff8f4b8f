// The application's own pictures: the window icon and logo, and the welcome page's tile.
#include "resources/generator/ArtSupport.h"

#include <cmath>

namespace qor::resgen
{
namespace
{
using namespace art;

// The logo: a control knob turned well up, its value ring in the accent colour, on a dark
// rounded tile. Drawn in units of the image's side so any square size works.
juce::MemoryBlock appIcon (const Request& r)
{
    auto image = canvas (r);
    if (image.getWidth() != image.getHeight())
        fail (r, "the logo is square");
    {
        juce::Graphics g (image);
        const float s = (float) image.getWidth();
        const auto tile = juce::Rectangle<float> (s, s).reduced (s * 0.03f);
        const float corner = s * 0.2f;

        g.setColour (juce::Colours::black.withAlpha (0.35f));
        g.fillRoundedRectangle (tile.translated (0.0f, s * 0.01f), corner);
        g.setGradientFill (juce::ColourGradient::vertical (juce::Colour (0xff2a2f37), tile.getY(), juce::Colour (0xff111317), tile.getBottom()));
        g.fillRoundedRectangle (tile, corner);
        g.setColour (juce::Colour (0xff3a4049));
        g.drawRoundedRectangle (tile.reduced (s * 0.003f), corner, s * 0.006f);

        const auto c = juce::Point<float> (s * 0.5f, s * 0.52f);
        const float sweep = 300.0f * pi / 180.0f;
        const float start = -0.5f * sweep;
        const float value = start + 0.72f * sweep;

        // Scale ticks, the longer ones at the ends and the middle.
        for (int i = 0; i <= 20; ++i)
        {
            const float a = start + sweep * (float) i / 20.0f;
            const bool major = i % 10 == 0;
            juce::Path tick;
            tick.startNewSubPath (polar (c, s * (major ? 0.35f : 0.37f), a));
            tick.lineTo (polar (c, s * 0.405f, a));
            g.setColour (juce::Colour (palette::text).withAlpha (major ? 0.8f : 0.4f));
            g.strokePath (tick, juce::PathStrokeType (s * (major ? 0.016f : 0.011f), juce::PathStrokeType::curved, juce::PathStrokeType::rounded));
        }

        const float ringRadius = s * 0.3f;
        const juce::PathStrokeType ring (s * 0.045f, juce::PathStrokeType::curved, juce::PathStrokeType::rounded);
        juce::Path track, lit;
        track.addCentredArc (c.x, c.y, ringRadius, ringRadius, 0.0f, start, -start, true);
        lit.addCentredArc (c.x, c.y, ringRadius, ringRadius, 0.0f, start, value, true);
        g.setColour (juce::Colour (0xff30353e));
        g.strokePath (track, ring);
        g.setGradientFill (juce::ColourGradient (juce::Colour (0xfff0a45e), c.x - ringRadius, c.y, juce::Colour (palette::accent), c.x + ringRadius, c.y, false));
        g.strokePath (lit, ring);

        const float capRadius = s * 0.22f;
        const auto cap = juce::Rectangle<float> (2.0f * capRadius, 2.0f * capRadius).withCentre (c);
        g.setColour (juce::Colours::black.withAlpha (0.5f));
        g.fillEllipse (cap.translated (0.0f, s * 0.015f).expanded (s * 0.005f));
        g.setGradientFill (juce::ColourGradient::vertical (juce::Colour (0xff4a515d), cap.getY(), juce::Colour (0xff181b20), cap.getBottom()));
        g.fillEllipse (cap);
        g.setColour (juce::Colours::white.withAlpha (0.1f));
        g.drawEllipse (cap.reduced (s * 0.012f), s * 0.006f);
        g.setColour (juce::Colour (0xff0a0b0d));
        g.drawEllipse (cap, s * 0.008f);

        juce::Path pointer;
        pointer.startNewSubPath (polar (c, capRadius * 0.3f, value));
        pointer.lineTo (polar (c, capRadius * 0.82f, value));
        g.setColour (juce::Colour (palette::accent));
        g.strokePath (pointer, juce::PathStrokeType (s * 0.04f, juce::PathStrokeType::curved, juce::PathStrokeType::rounded));
    }
    return encode (r, image);
}

// The welcome page's background, tiled edge to edge: a dark cloth of diagonal threads crossing
// in diamonds, with a faint warm knot where they cross. Every line is drawn again one tile over
// in each direction so the edges meet without a seam.
juce::MemoryBlock welcomeTile (const Request& r)
{
    auto image = canvas (r);
    {
        juce::Graphics g (image);
        const float w = (float) image.getWidth();
        const float h = (float) image.getHeight();
        g.fillAll (juce::Colour (0xff0c0d10));

        g.setColour (juce::Colour (0xff1b1e24));
        for (int k = -2; k <= 2; ++k)
        {
            const float x0 = (float) k * w * 0.5f;
            g.drawLine (x0, 0.0f, x0 + w, h, 1.0f);
            g.drawLine (x0, h, x0 + w, 0.0f, 1.0f);
            g.drawLine (x0 - w, 0.0f, x0, h, 1.0f);
            g.drawLine (x0 - w, h, x0, 0.0f, 1.0f);
        }

        g.setColour (juce::Colour (palette::accent).withAlpha (0.16f));
        // The threads cross every quarter tile across and down, where the quarters' sum is even.
        for (int i = -1; i <= 5; ++i)
            for (int j = -1; j <= 5; ++j)
                if ((i + j) % 2 == 0)
                    g.fillEllipse (juce::Rectangle<float> (2.4f, 2.4f).withCentre ({ (float) i * w * 0.25f, (float) j * h * 0.25f }));
    }
    return encode (r, image);
}

const Registration iconReg ("appIcon", appIcon);
const Registration tileReg ("welcomeTile", welcomeTile);
} // namespace
} // namespace qor::resgen
