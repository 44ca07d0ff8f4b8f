// The editor's graph: grid, scales, the gain track, the hint and the cached response curves.
#include "common/ui/eq/MultiBandEQEditor.h"

#include <cmath>
#include <functional>

namespace cmn
{
namespace
{
// Painting runs from the back to the front: titles, grids and scales first, over the whole
// component, then a clip to the graph area, then the hovered band's curve and the overall response
// on top. The two curves are cached paths, and an empty path is the signal to build it again, so
// anything that changes a band, the hovered band or the layout has to clear them. Positions come
// from the columns' bounds and the graph area, which must be laid out before painting.
juce::String hertzLabel (float hz)
{
    return juce::String (hz, 0) + "Hz";
}

void strokeCurve (juce::Graphics& g, const juce::Path& path, juce::Colour colour, float thickness)
{
    g.setColour (colour);
    g.strokePath (path, juce::PathStrokeType (thickness, juce::PathStrokeType::mitered, juce::PathStrokeType::butt));
}
} // namespace

void MultiBandEQEditor::buildCurve (juce::Path& path, int hoverIndex) const
{
    path.clear();
    // With no usable width the path stays empty, so a later paint tries again.
    if (graphArea.getWidth() < 1.0f)
        return;

    std::function<float (float)> dbAt;
    if (hoverIndex >= 0)
    {
        const auto* band = eq->getBand (hoverIndex);
        if (band == nullptr)
            return;
        // Shelves and peaks carry their gain in their shape; the other types are scaled by it.
        const auto type = band->getType();
        // A low-pass band with a magnitude of 1 and a gain of 2 is thus drawn at about 6 dB, while
        // a peak's magnitude is used as it is.
        const auto k = (type == 6 || type == 7 || type == 8) ? 1.0 : band->getGain();
        dbAt = [band, k] (float hz) { return gainToDb ((float) (band->getMagnitude (hz) * k)); };
    }
    else
    {
        dbAt = [this] (float hz) { return getOverallDb (hz); };
    }

    // One point per pixel: a graph 800 wide gives 800 points, the first taken at minFreq itself.
    path.startNewSubPath (graphArea.getX(), yForDb (dbAt (minFreq)));
    for (auto x = graphArea.getX() + 1.0f; x < graphArea.getRight(); x += 1.0f)
        path.lineTo (x, yForDb (dbAt (frequencyAtX (x))));
}

void MultiBandEQEditor::drawGraph (juce::Graphics& g)
{
    auto& lf = getLook();
    const auto& font = lf.baseFont;
    g.setFont (font);
    const auto lineHeight = 1.2f * font.getHeight();
    const auto width = (float) getWidth();
    const auto height = (float) getHeight();
    const auto toolbarBottom = (float) juce::jmin (getHeight(), toolbar.getHeight());
    const auto typeStrip = graphArea.getY() - toolbarBottom;
    const auto graphBottom = graphArea.getBottom();

    const auto& gain = *gainControl;
    const auto pointHeight = (float) gain.dot.height;
    // The gain track's rungs reach 6 pixels past the column on both sides. Its ends are inset by
    // half the point's height because the value is read at the point's centre: a column at y = 95,
    // 310 high, with a 10 pixel point gives a track from 100 to 400.
    const auto gx = (float) gain.getX() - 6.0f;
    const auto gw = (float) gain.getWidth() + 12.0f;
    const auto gy = (float) gain.getY() + pointHeight / 2.0f;
    const auto gh = (float) gain.getHeight() - pointHeight;

    // The gain column's title, in the strip of the type boxes.
    g.setColour (lf.textColour);
    g.drawText (TRANS ("EQ Gain"),
                juce::Rectangle<float> (graphArea.getRight(), toolbarBottom, width - graphArea.getRight(),
                                        graphArea.getY() - toolbarBottom),
                juce::Justification::centred, false);

    // Horizontal grid: the middle line is 0 dB, thicker and reaching into the scale.
    const auto n = numGridLines;
    // Seven lines cut the graph into eight steps, 6 dB each at a range of 24, and i = 4 falls on
    // the centre. numGridLines must be odd, or the thick line would not lie at 0 dB.
    for (int i = 1; i <= n; ++i)
    {
        const auto y = graphArea.getY() + (float) i * graphArea.getHeight() / (float) (n + 1);
        float thickness = 1.0f;
        if (i == n / 2 + 1)
        {
            g.setColour (lf.frameColour);
            thickness = 2.0f;
            g.fillRect (graphArea.getX() - 10.0f, y, graphArea.getWidth() + 10.0f, thickness);
        }
        else
        {
            g.setColour (lf.frameColour.withAlpha ((juce::uint8) ((i % 2) != 0 ? 0x80 : 0xbf)));
            g.fillRect (graphArea.getX(), y, graphArea.getWidth(), thickness);
        }
        // The same height is repeated on the gain track, so both share one dB scale.
        g.fillRect (gx, y, gw, thickness);
    }
    // The ends of the gain track, in the colour of the last grid line.
    g.fillRect (gx, gy, gw, 1.0f);
    g.fillRect (gx, gy + gh, gw, 1.0f);

    for (auto* column : bandControls)
    {
        g.setColour (column->dot.colour);
        // A strip in the point's colour along the graph's bottom edge ties each column to its
        // point.
        g.fillRect ((float) column->getX(), graphBottom - 2.0f, (float) column->getWidth(), 3.0f);
    }

    if (! bandControls.isEmpty())
    {
        for (auto* column : bandControls)
        {
            const auto x = (float) column->getX();
            const auto w = (float) column->getWidth();
            g.setColour (lf.frameColour);
            g.fillRect (x, graphArea.getY(), 1.0f, graphArea.getHeight() + 10.0f);
            g.setColour (lf.textColour);
            // The label is centred on the column's left edge, so it also marks the end of the
            // column before it. Only the last column needs its end frequency drawn separately,
            // after this loop.
            g.drawText (hertzLabel (column->startFreq),
                        juce::Rectangle<float> (x - w / 2.0f, graphBottom + 10.0f, w, lineHeight),
                        juce::Justification::centred, false);
            for (size_t j = 0; j < column->gridLines.size(); ++j)
            {
                g.setColour (lf.frameColour.withAlpha ((juce::uint8) (j % 2 == 0 ? 0x40 : 0x80)));
                // These positions are already in editor coordinates, so the column's x is not
                // added.
                g.fillRect (column->gridLines[j], graphArea.getY(), 1.0f, graphArea.getHeight());
            }
        }

        g.setColour (lf.frameColour);
        g.fillRect (gx + gw / 2.0f, gy, 2.0f, gh);
        const auto* last = bandControls.getLast();
        const auto x = (float) last->getX();
        const auto w = (float) last->getWidth();
        g.fillRect (x + w - 1.0f, graphArea.getY(), 1.0f, graphArea.getHeight() + 10.0f);
        g.setColour (lf.textColour);
        g.drawText (hertzLabel (last->endFreq),
                    juce::Rectangle<float> (x + w - w / 2.0f, graphBottom + 10.0f, w, lineHeight),
                    juce::Justification::centred, false);
    }

    // The hint on the component's bottom line, under the band columns.
    const auto hintHeight = juce::jmin (lineHeight, height - toolbarBottom);
    g.setColour (lf.frameColour);
    g.drawText (TRANS ("Drag a control point to change params, scroll over a band to change its Q."),
                juce::Rectangle<float> (graphArea.getX(), height - hintHeight, graphArea.getWidth(), hintHeight),
                juce::Justification::centred, false);

    // The dB scale in the left margin: three boxes of the type strip's height, each cut from the
    // space above the hint line that the previous ones left.
    g.setColour (lf.textColour);
    const auto label = juce::String (juce::roundToInt (dbRange)) + "dB";
    juce::Rectangle<float> space (0.0f, toolbarBottom, juce::jmax (graphArea.getX(), 0.0f),
                                  juce::jmax (0.0f, height - hintHeight - toolbarBottom));
    // Each call skips down to the given top and cuts one box, so the calls must go from top to
    // bottom. With a strip of 30 and a graph from 70 to 340, the boxes start at 70, 190 and 310,
    // which lines the labels up with the graph's top, centre and bottom. The jmax calls keep a
    // very small layout from giving negative heights.
    const auto boxFrom = [&] (float top) {
        space.removeFromTop (juce::jmax (0.0f, top - space.getY()));
        return space.removeFromTop (juce::jmax (0.0f, typeStrip));
    };
    g.drawText (label, boxFrom (graphArea.getY()), juce::Justification::centredTop, false);
    g.drawText ("0dB", boxFrom (graphArea.getCentreY() - typeStrip / 2.0f), juce::Justification::centred, false);
    g.drawText ("-" + label, boxFrom (graphBottom - typeStrip), juce::Justification::centredBottom, false);

    // Cuts off whatever a curve draws beyond the graph. The clip is not restored here, so scales
    // and labels have to be drawn before it, and later drawing with the same context stays
    // confined too.
    g.reduceClipRegion (juce::roundToInt (graphArea.getX()), juce::roundToInt (graphArea.getY()),
                        juce::roundToInt (graphArea.getWidth()), juce::roundToInt (graphArea.getHeight()));

    // The upper check covers a hovered index that no longer has a column after the bands were
    // rebuilt.
    if (hoverBand >= 0 && hoverBand < bandControls.size())
    {
        if (hoverCurve.isEmpty())
            buildCurve (hoverCurve, hoverBand);
        strokeCurve (g, hoverCurve, bandControls[hoverBand]->dot.colour.withAlpha ((juce::uint8) 0x80), 2.0f);
    }

    if (responseCurve.isEmpty())
        buildCurve (responseCurve, -1);
    strokeCurve (g, responseCurve, curveColour, 3.0f);
}
} // namespace cmn
