// Icons of the built-in effects: a pictogram of the effect's family drawn in white on a rounded
// tile of its group colour. The icon table of the effect model says which resource belongs to
// which effect; the catalogue table gives the group and the pictogram.
#include "effects/model/QorEffectIconTable.h"
#include "resources/generator/EffectCatalogueTable.h"
#include "resources/generator/Generator.h"

#include <juce_graphics/juce_graphics.h>

#include <cmath>

namespace qor::resgen
{
namespace
{
using namespace catalogue;

// The pictogram coordinates further down are literal pixels laid out for this 40 by 30 canvas,
// whose centre is (20, 15). Changing the size alone enlarges or shrinks the tile and leaves the
// drawings where they are.
constexpr int iconWidth = 40;
constexpr int iconHeight = 30;
constexpr float pi = juce::MathConstants<float>::pi;

// Samples a sine at 49 points joined by straight lines. The cycles are counted over the whole span
// x0 to x1, and the phase is in radians.
juce::Path wave (float x0, float x1, float yMid, float amplitude, float cycles, float phase = 0.0f)
{
    juce::Path p;
    constexpr int steps = 48;
    for (int i = 0; i <= steps; ++i)
    {
        const float t = (float) i / steps;
        // Subtracting makes positive half-waves point up, since y grows downwards.
        const float y = yMid - amplitude * std::sin (2.0f * pi * cycles * t + phase);
        const float x = x0 + (x1 - x0) * t;
        if (i == 0)
            p.startNewSubPath (x, y);
        else
            p.lineTo (x, y);
    }
    return p;
}

// A sine clipped at a fraction of its amplitude: softly for a drive, hard for a distortion.
juce::Path clippedWave (float clip, float cycles)
{
    juce::Path p;
    constexpr int steps = 64;
    for (int i = 0; i <= steps; ++i)
    {
        const float t = (float) i / steps;
        const float s = std::sin (2.0f * pi * cycles * t);
        // Dividing by clip stretches the limited sine back to -1..1, so every variant spans the
        // full height from y 7 to 23 and only the flatness of the tops changes. With clip 0.25, a
        // sine of 0.5 is held at 0.25, becomes 1 and lands on y 7. The clip must be above zero.
        const float y = 15.0f - 8.0f * juce::jlimit (-clip, clip, s) / clip;
        const float x = 8.0f + 24.0f * t;
        if (i == 0)
            p.startNewSubPath (x, y);
        else
            p.lineTo (x, y);
    }
    return p;
}

// Returns a closed outline with a shaft 2 pixels thick, its tip at the second point and a head as
// wide as it is long. Callers fill it rather than stroke it.
juce::Path arrow (juce::Point<float> from, juce::Point<float> to, float head)
{
    juce::Path p;
    p.addArrow ({ from, to }, 2.0f, head, head);
    return p;
}

// Draws over whatever is already on the canvas and leaves the colour set to white.
void drawPictogram (juce::Graphics& g, Pictogram kind)
{
    const juce::PathStrokeType stroke (2.0f, juce::PathStrokeType::curved, juce::PathStrokeType::rounded);
    const auto strokePath = [&g, &stroke] (const juce::Path& p) { g.strokePath (p, stroke); };
    g.setColour (juce::Colours::white);

    switch (kind)
    {
        case Pictogram::Unknown:
        {
            juce::Path q;
            // JUCE measures arc angles clockwise from the top, so this runs from 9 o'clock over
            // the top to just past 3 o'clock. The final true starts a new sub-path, and the line
            // that follows continues from the arc's end to form the hook.
            q.addCentredArc (20.0f, 11.0f, 5.0f, 5.0f, 0.0f, -0.5f * pi, 0.6f * pi, true);
            q.lineTo (20.0f, 18.0f);
            strokePath (q);
            g.fillEllipse (18.5f, 21.0f, 3.0f, 3.0f);
            break;
        }
        case Pictogram::Splitter:
        {
            juce::Path p;
            p.startNewSubPath (7.0f, 15.0f);
            p.lineTo (15.0f, 15.0f);
            // Each branch begins its own sub-path at the fork, because cubicTo continues from the
            // last point and the lower curve would otherwise start at the end of the upper one.
            p.startNewSubPath (15.0f, 15.0f);
            p.cubicTo (19.0f, 15.0f, 19.0f, 8.0f, 24.0f, 8.0f);
            p.startNewSubPath (15.0f, 15.0f);
            p.cubicTo (19.0f, 15.0f, 19.0f, 22.0f, 24.0f, 22.0f);
            strokePath (p);
            g.fillEllipse (25.0f, 5.5f, 6.0f, 5.0f);
            g.fillEllipse (25.0f, 19.5f, 6.0f, 5.0f);
            break;
        }
        case Pictogram::Gate:
        {
            // One and a half cycles end on a zero crossing, so the wave finishes at y 15, exactly
            // where the flat line takes over.
            strokePath (wave (7.0f, 20.0f, 15.0f, 7.0f, 1.5f));
            juce::Path flat;
            flat.startNewSubPath (20.0f, 15.0f);
            flat.lineTo (33.0f, 15.0f);
            strokePath (flat);
            break;
        }
        case Pictogram::Boost:
            g.fillPath (arrow ({ 20.0f, 25.0f }, { 20.0f, 5.0f }, 10.0f));
            break;
        case Pictogram::Compressor:
            // The tips stop at y 12 and 18, leaving a gap of 2 pixels on either side of the bar
            // that covers 14 to 16.
            g.fillPath (arrow ({ 20.0f, 3.0f }, { 20.0f, 12.0f }, 8.0f));
            g.fillPath (arrow ({ 20.0f, 27.0f }, { 20.0f, 18.0f }, 8.0f));
            g.fillRect (8.0f, 14.0f, 24.0f, 2.0f);
            break;
        case Pictogram::Equalizer:
        {
            const float heights[] { 8.0f, 14.0f, 10.0f, 17.0f, 12.0f, 6.0f };
            // Bars hang from a common baseline at y 24, so the top is 24 minus the height. A pitch
            // of 4.4 with width 3 puts the last bar at x 30 to 33.
            for (int i = 0; i < 6; ++i)
                g.fillRect (8.0f + 4.4f * (float) i, 24.0f - heights[i], 3.0f, heights[i]);
            break;
        }
        case Pictogram::Drive:
            strokePath (clippedWave (0.75f, 1.5f));
            break;
        case Pictogram::Distortion:
            strokePath (clippedWave (0.25f, 2.0f));
            break;
        case Pictogram::Fuzz:
            // At 0.08 the sine reaches its limit almost at once, which makes the wave look nearly
            // square.
            strokePath (clippedWave (0.08f, 3.0f));
            break;
        case Pictogram::Volume:
        {
            juce::Path wedge;
            wedge.addTriangle (7.0f, 24.0f, 33.0f, 24.0f, 33.0f, 6.0f);
            g.fillPath (wedge);
            break;
        }
        case Pictogram::Amp:
            g.drawRoundedRectangle (6.0f, 6.0f, 28.0f, 18.0f, 2.5f, 2.0f);
            g.fillRect (9.0f, 9.0f, 22.0f, 3.0f);
            for (int i = 0; i < 5; ++i)
                g.fillEllipse (9.0f + 4.6f * (float) i, 16.0f, 3.5f, 3.5f);
            break;
        case Pictogram::Cabinet:
            g.drawRoundedRectangle (9.0f, 4.0f, 22.0f, 22.0f, 2.0f, 2.0f);
            g.drawEllipse (13.0f, 8.0f, 14.0f, 14.0f, 2.0f);
            g.fillEllipse (18.0f, 13.0f, 4.0f, 4.0f);
            break;
        case Pictogram::Impulse:
        {
            g.fillRect (9.0f, 5.0f, 2.5f, 20.0f);
            juce::Path tail;
            tail.startNewSubPath (11.0f, 25.0f);
            for (int i = 0; i <= 24; ++i)
            {
                const float x = 11.0f + (float) i;
                // The absolute value folds the decaying cosine upwards so that the tail never
                // drops below the baseline at y 25. At i = 0 both factors are 1, giving the
                // highest point, y 11.
                tail.lineTo (x, 25.0f - 14.0f * std::exp (-0.18f * (float) i) * std::abs (std::cos (0.9f * (float) i)));
            }
            strokePath (tail);
            break;
        }
        case Pictogram::Delay:
            for (int i = 0; i < 4; ++i)
            {
                // Each bar is 0.7 times the one before: 18, 12.6, 8.8 and about 6.2 pixels.
                const float h = 18.0f * std::pow (0.7f, (float) i);
                g.fillRect (8.0f + 7.0f * (float) i, 24.0f - h, 3.5f, h);
            }
            break;
        case Pictogram::Reverb:
            for (int i = 0; i < 3; ++i)
            {
                juce::Path arc;
                const float r = 5.0f + 5.0f * (float) i;
                // From 36 to 144 degrees clockwise from the top, the arcs open around the
                // right-hand side of the dot, with radii 5, 10 and 15.
                arc.addCentredArc (9.0f, 15.0f, r, r, 0.0f, 0.2f * pi, 0.8f * pi, true);
                strokePath (arc);
            }
            g.fillEllipse (6.0f, 12.0f, 6.0f, 6.0f);
            break;
        case Pictogram::Phaser:
            strokePath (wave (7.0f, 33.0f, 11.0f, 4.0f, 1.5f));
            // Half a turn of phase mirrors the upper wave, so the two bulge apart and together,
            // touching at (20, 15).
            strokePath (wave (7.0f, 33.0f, 19.0f, 4.0f, 1.5f, pi));
            break;
        case Pictogram::Chorus:
            strokePath (wave (7.0f, 33.0f, 15.0f, 7.0f, 1.5f));
            strokePath (wave (7.0f, 33.0f, 15.0f, 5.0f, 1.5f, 0.6f));
            break;
        case Pictogram::None:
        default:
            break;
    }
}

// Returns the first effect in catalogue order that uses the resource; if several share an icon,
// that one's pictogram and group decide the look. The colour is written only on a match, and the
// pointer refers into the catalogue's own list.
const Effect* effectWithIcon (int resource, juce::Colour& colour)
{
    for (const auto& group : groups())
    {
        for (const auto& fx : group.effects)
        {
            if (QorEffectIconTable::getResource ((QorEffectTypeId) fx.id) == resource)
            {
                // The hex number is read as alpha, red, green and blue from the top byte down, so
                // its leading digits set the opacity.
                colour = juce::Colour ((juce::uint32) juce::String (group.colour).getHexValue32());
                return &fx;
            }
        }
    }
    return nullptr;
}

juce::MemoryBlock effectIcon (const Request& r)
{
    juce::Colour colour;
    const auto* fx = effectWithIcon (r.number, colour);
    if (fx == nullptr)
        throw std::runtime_error ("resource " + std::to_string (r.number) + " is no catalogued effect's icon");

    // The image starts cleared, so the corners outside the rounded tile stay transparent. The
    // software image type keeps drawing in JUCE's own renderer instead of a native one.
    juce::Image image (juce::Image::ARGB, iconWidth, iconHeight, true, juce::SoftwareImageType());
    {
        // The inner scope ends the graphics context before the image is encoded.
        juce::Graphics g (image);
        // The inset of one pixel leaves room for the outline, which is centred on the tile's edge
        // and so reaches half a pixel beyond it.
        const auto tile = juce::Rectangle<float> (1.0f, 1.0f, (float) iconWidth - 2.0f, (float) iconHeight - 2.0f);
        g.setColour (colour);
        g.fillRoundedRectangle (tile, 5.0f);
        g.setColour (colour.darker (0.5f));
        g.drawRoundedRectangle (tile, 5.0f, 1.0f);
        drawPictogram (g, fx->pictogram);
    }
    juce::MemoryOutputStream out;
    juce::PNGImageFormat().writeImageToStream (image, out);
    return out.getMemoryBlock();
}

const Registration reg ("effectIcon", effectIcon);
} // namespace
} // namespace qor::resgen
