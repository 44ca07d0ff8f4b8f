// Small images of the controls and meters: the knob film strips of the tool pages, the parameter
// knobs' cap, the gain slider's thumbs, the panel corner mark, the level bar, the tool tabs'
// indicators, the image switch, the parameter switches, the DSP meter's bar, the effect on/off
// switch with its indicator and the chain's branch bypass switch. Each is drawn at the size its manifest row fixes; the geometry scales
// with that size.
#include "resources/generator/ArtSupport.h"

#include <cmath>

namespace qor::resgen
{
namespace
{
using namespace art;

constexpr float knobSweep = 300.0f * pi / 180.0f; // from 7 o'clock round to 5 o'clock

juce::Path arc (juce::Point<float> centre, float radius, float from, float to)
{
    juce::Path p;
    p.addCentredArc (centre.x, centre.y, radius, radius, 0.0f, from, to, true);
    return p;
}

// One knob frame of size s at the top-left of (x, y). Style "accent": a dark cap with a value
// ring in the accent colour; "plain": a brushed light cap with a dark pointer and no ring.
void drawKnob (juce::Graphics& g, juce::Rectangle<float> area, float position, bool accentStyle)
{
    const float s = area.getWidth();
    const auto c = area.getCentre();
    const float start = -0.5f * knobSweep;
    const float angle = start + position * knobSweep;
    const juce::PathStrokeType thin (s * 0.03f, juce::PathStrokeType::curved, juce::PathStrokeType::rounded);

    // Scale: eleven ticks round the sweep.
    g.setColour (juce::Colour (palette::buttonOutline).withAlpha (0.55f));
    for (int i = 0; i <= 10; ++i)
    {
        const float a = start + knobSweep * (float) i / 10.0f;
        juce::Path tick;
        tick.startNewSubPath (polar (c, s * 0.435f, a));
        tick.lineTo (polar (c, s * 0.48f, a));
        g.strokePath (tick, thin);
    }

    const float ringRadius = s * 0.385f;
    if (accentStyle)
    {
        const juce::PathStrokeType ring (s * 0.05f, juce::PathStrokeType::curved, juce::PathStrokeType::rounded);
        g.setColour (juce::Colour (0xff2a2f37));
        g.strokePath (arc (c, ringRadius, start, -start), ring);
        if (position > 0.0f)
        {
            g.setColour (juce::Colour (palette::accent));
            g.strokePath (arc (c, ringRadius, start, angle), ring);
        }
    }

    // Cap: a shadow, the body lit from above, a dark rim.
    const float capRadius = s * (accentStyle ? 0.31f : 0.34f);
    const auto cap = juce::Rectangle<float> (2.0f * capRadius, 2.0f * capRadius).withCentre (c);
    g.setColour (juce::Colours::black.withAlpha (0.45f));
    g.fillEllipse (cap.translated (0.0f, s * 0.03f).expanded (s * 0.01f));
    const auto top = accentStyle ? juce::Colour (0xff474e5a) : juce::Colour (0xffd9dde3);
    const auto bottom = accentStyle ? juce::Colour (0xff1b1e24) : juce::Colour (0xff7c838e);
    g.setGradientFill (juce::ColourGradient (top, c.x, cap.getY(), bottom, c.x, cap.getBottom(), false));
    g.fillEllipse (cap);
    g.setColour (juce::Colour (0xff0b0c0f));
    g.drawEllipse (cap, s * 0.02f);
    g.setColour (juce::Colours::white.withAlpha (accentStyle ? 0.12f : 0.35f));
    g.drawEllipse (cap.reduced (s * 0.03f), s * 0.015f);

    // Pointer.
    juce::Path pointer;
    pointer.startNewSubPath (polar (c, capRadius * 0.3f, angle));
    pointer.lineTo (polar (c, capRadius * 0.85f, angle));
    g.setColour (accentStyle ? juce::Colour (palette::accent) : juce::Colour (0xff202328));
    g.strokePath (pointer, juce::PathStrokeType (s * 0.055f, juce::PathStrokeType::curved, juce::PathStrokeType::rounded));
}

// args: width, height, style. The strip is one column of square frames, the pointer swept over
// 300 degrees from the first frame to the last.
juce::MemoryBlock knobStrip (const Request& r)
{
    auto image = canvas (r);
    const int size = image.getWidth();
    const int frames = image.getHeight() / size;
    if (frames < 2 || frames * size != image.getHeight())
        fail (r, "a knob strip must hold two or more whole square frames");
    const auto style = r.args[2];
    if (style != "accent" && style != "plain")
        fail (r, "knob style must be accent or plain");

    {
        juce::Graphics g (image);
        for (int i = 0; i < frames; ++i)
        {
            const auto area = juce::Rectangle<int> (0, i * size, size, size).toFloat();
            juce::Graphics::ScopedSaveState state (g);
            g.reduceClipRegion (area.toNearestInt());
            drawKnob (g, area, (float) i / (float) (frames - 1), style == "accent");
        }
    }
    return encode (r, image, { { "frame_w", size }, { "frame_h", size } });
}

// The parameter knobs' cap, drawn under their code-painted pointer: a round dark cap lit from the
// upper left, with a soft drop shadow and a thin bright rim, on transparent corners. args: width,
// height (square).
juce::MemoryBlock knobCap (const Request& r)
{
    auto image = canvas (r);
    if (image.getWidth() != image.getHeight())
        fail (r, "a knob cap must be square");
    {
        juce::Graphics g (image);
        const float s = (float) image.getWidth();
        const auto c = image.getBounds().toFloat().getCentre();
        const auto cap = juce::Rectangle<float> (s * 0.84f, s * 0.84f).withCentre (c);

        // The shadow fades out over a few rings below the cap.
        for (int i = 6; i >= 1; --i)
        {
            g.setColour (juce::Colours::black.withAlpha (0.07f));
            g.fillEllipse (cap.expanded (s * 0.008f * (float) i).translated (0.0f, s * 0.012f));
        }

        juce::ColourGradient body (juce::Colour (0xff596170), c.x - s * 0.2f, c.y - s * 0.25f,
                                   juce::Colour (palette::panel), c.x + s * 0.25f, c.y + s * 0.38f, true);
        body.addColour (0.55, juce::Colour (palette::button));
        g.setGradientFill (body);
        g.fillEllipse (cap);

        // A face slightly inset from the skirt, and the rim catching the light.
        g.setColour (juce::Colours::black.withAlpha (0.35f));
        g.drawEllipse (cap.reduced (s * 0.07f), s * 0.012f);
        g.setColour (juce::Colour (palette::buttonOutline).withAlpha (0.30f));
        g.drawEllipse (cap.reduced (s * 0.005f), s * 0.01f);
    }
    return encode (r, image);
}

// A fader cap, upright, twice as high as wide: grip lines above and below an accent centre line.
juce::MemoryBlock sliderThumb (const Request& r)
{
    auto image = canvas (r);
    {
        juce::Graphics g (image);
        const float w = (float) image.getWidth();
        const float h = (float) image.getHeight();
        const float u = w / 20.0f; // the smallest thumb's pixel
        const auto body = juce::Rectangle<float> (0.0f, 0.0f, w, h).reduced (1.0f * u, 0.5f * u);

        g.setColour (juce::Colours::black.withAlpha (0.5f));
        g.fillRoundedRectangle (body.translated (0.0f, 0.5f * u), 2.5f * u);
        g.setGradientFill (juce::ColourGradient::vertical (juce::Colour (0xff5b626e), body.getY(), juce::Colour (0xff262a31), body.getBottom()));
        g.fillRoundedRectangle (body, 2.5f * u);
        g.setColour (juce::Colour (0xff0d0f12));
        g.drawRoundedRectangle (body, 2.5f * u, 1.0f * u);

        g.setColour (juce::Colours::white.withAlpha (0.18f));
        for (int i = 1; i <= 3; ++i)
        {
            const float dy = (float) i * 3.5f * u;
            g.fillRect (juce::Rectangle<float> (body.getX() + 3.0f * u, h * 0.5f - dy, body.getWidth() - 6.0f * u, 1.0f * u));
            g.fillRect (juce::Rectangle<float> (body.getX() + 3.0f * u, h * 0.5f + dy - 1.0f * u, body.getWidth() - 6.0f * u, 1.0f * u));
        }
        g.setColour (juce::Colour (palette::accent));
        g.fillRect (juce::Rectangle<float> (body.getX() + 1.5f * u, h * 0.5f - 1.0f * u, body.getWidth() - 3.0f * u, 2.0f * u));
    }
    return encode (r, image);
}

// A screw head for the panels' corners; drawn small and at the frame colour's opacity.
juce::MemoryBlock cornerMark (const Request& r)
{
    auto image = canvas (r);
    {
        juce::Graphics g (image);
        const float s = (float) image.getWidth();
        const auto head = juce::Rectangle<float> (s, s).reduced (s * 0.08f);
        g.setGradientFill (juce::ColourGradient (juce::Colour (0xffd6dae0), head.getX(), head.getY(),
                                                 juce::Colour (0xff5d636d), head.getRight(), head.getBottom(), false));
        g.fillEllipse (head);
        g.setColour (juce::Colour (0xff1a1c20));
        g.drawEllipse (head, s * 0.06f);

        juce::Path slot;
        slot.startNewSubPath (polar (head.getCentre(), s * 0.3f, -0.25f * pi));
        slot.lineTo (polar (head.getCentre(), s * 0.3f, 0.75f * pi));
        g.strokePath (slot, juce::PathStrokeType (s * 0.12f, juce::PathStrokeType::curved, juce::PathStrokeType::rounded));
    }
    return encode (r, image);
}

// The parameters panel's backdrop, stretched over the whole panel: a soft vertical shade with a
// fine border. The bottom two rows are a spare strip the panel leaves out, so that the stretched
// border keeps one pixel at every size.
juce::MemoryBlock paramsBackdrop (const Request& r)
{
    auto image = canvas (r);
    {
        juce::Graphics g (image);
        const float w = (float) image.getWidth(), h = (float) image.getHeight() - 2.0f;
        g.setGradientFill (juce::ColourGradient::vertical (juce::Colour (palette::panelRaised), 0.0f, juce::Colour (palette::panel), h));
        g.fillRect (juce::Rectangle<float> (w, h));
        g.setColour (juce::Colour (palette::frame));
        g.drawRect (juce::Rectangle<float> (w, h), 1.0f);
        g.setColour (juce::Colours::white.withAlpha (0.05f));
        g.drawHorizontalLine (1, 1.0f, w - 1.0f);
    }
    return encode (r, image);
}

// A rounded corner mark, the same in all four corners: a ring around a dot, drawn white so that
// the frame colour and opacity it is drawn with tint it.
juce::MemoryBlock roundedCorner (const Request& r)
{
    auto image = canvas (r);
    {
        juce::Graphics g (image);
        const float s = (float) image.getWidth();
        const auto ring = juce::Rectangle<float> (s, s).reduced (s * 0.15f);
        g.setColour (juce::Colours::white);
        g.drawEllipse (ring, s * 0.1f);
        g.fillEllipse (ring.reduced (s * 0.25f));
    }
    return encode (r, image);
}

// The lit part of a level meter: green at the bottom, yellow above, red at the top.
juce::MemoryBlock levelBar (const Request& r)
{
    auto image = canvas (r);
    {
        juce::Graphics g (image);
        const float h = (float) image.getHeight();
        juce::ColourGradient gradient (juce::Colour (palette::warning), 0.0f, 0.0f, juce::Colour (palette::meter), 0.0f, h, false);
        gradient.addColour (0.08, juce::Colour (palette::warning));
        gradient.addColour (0.25, juce::Colour (0xffe8c33a));
        gradient.addColour (0.5, juce::Colour (0xff3fbf2a));
        g.setGradientFill (gradient);
        g.fillAll();
    }
    return encode (r, image);
}

// The tool tabs' indicator: an unlit lamp while the page's player is stopped; a lit one while it
// runs, whose translucent centre lets the tab's white mark show through as its hot spot.
juce::MemoryBlock toolTabIcon (const Request& r)
{
    const auto state = r.args[2];
    if (state != "stopped" && state != "running")
        fail (r, "the tab icon's state must be stopped or running");
    auto image = canvas (r);
    {
        juce::Graphics g (image);
        const float s = (float) image.getWidth();
        const auto c = juce::Point<float> (s * 0.5f, s * 0.5f);
        const auto lamp = juce::Rectangle<float> (s * 0.68f, s * 0.68f).withCentre (c);
        if (state == "running")
        {
            g.setGradientFill (juce::ColourGradient (juce::Colour (palette::meter).withAlpha (0.45f), c.x, c.y,
                                                     juce::Colour (palette::meter).withAlpha (0.0f), c.x, 0.0f, true));
            g.fillEllipse (juce::Rectangle<float> (s, s));
            g.setGradientFill (juce::ColourGradient (juce::Colour (0x6049e03a), c.x, c.y,
                                                     juce::Colour (palette::meter), c.x, lamp.getY(), true));
            g.fillEllipse (lamp);
            g.setColour (juce::Colour (0xff03761a));
        }
        else
        {
            g.setGradientFill (juce::ColourGradient::vertical (juce::Colour (0xff5b626e), lamp.getY(), juce::Colour (0xff23272e), lamp.getBottom()));
            g.fillEllipse (lamp);
            g.setColour (juce::Colour (0xff0d0f12));
        }
        g.drawEllipse (lamp, s * 0.06f);
    }
    return encode (r, image);
}

// The switch of a switch parameter: a lever between two lamps, four frames stacked: 0 lever right
// with the right lamp lit, 1 lever left with the left lamp lit, 2 and 3 the same levers with both
// lamps dark (the effect is off). args: width, height, lamp colours: "green" (both lamps green)
// or "red" (the left, off lamp red).
juce::MemoryBlock paramSwitch (const Request& r)
{
    auto image = canvas (r);
    if (image.getHeight() % 4 != 0 || image.getWidth() < image.getHeight() / 4)
        fail (r, "a parameter switch is four frames, each at least as wide as high, one above the other");
    const auto lamps = r.args[2];
    if (lamps != "green" && lamps != "red")
        fail (r, "switch lamps must be green or red");
    {
        juce::Graphics g (image);
        const float w = (float) image.getWidth();
        const float h = (float) image.getHeight() / 4.0f;
        const auto green = juce::Colour (0xff1cd226);
        const auto leftLit = lamps == "red" ? juce::Colour (palette::warning) : green;
        for (int frame = 0; frame < 4; ++frame)
        {
            const auto area = juce::Rectangle<float> (0.0f, (float) frame * h, w, h);
            const bool right = frame % 2 == 0;
            const bool lit = frame < 2;

            // Lamps at both ends.
            const float lampSize = h * 0.42f;
            for (const bool leftLamp : { true, false })
            {
                const auto lamp = juce::Rectangle<float> (lampSize, lampSize)
                                      .withCentre ({ leftLamp ? area.getX() + h * 0.45f : area.getRight() - h * 0.45f, area.getCentreY() });
                const bool on = lit && (leftLamp != right);
                const auto colour = leftLamp ? leftLit : green;
                g.setColour (juce::Colour (0xff0b0c0f));
                g.fillEllipse (lamp.expanded (h * 0.05f));
                g.setColour (on ? colour : colour.withMultipliedBrightness (0.22f));
                g.fillEllipse (lamp);
                if (on)
                {
                    g.setColour (juce::Colours::white.withAlpha (0.55f));
                    g.fillEllipse (lamp.reduced (lampSize * 0.3f).translated (-lampSize * 0.1f, -lampSize * 0.1f));
                }
            }

            // The slot and the lever.
            const auto slot = area.reduced (h * 0.95f, h * 0.3f);
            g.setColour (juce::Colour (0xff0b0c0f));
            g.fillRoundedRectangle (slot, slot.getHeight() * 0.5f);
            g.setColour (juce::Colour (palette::frame));
            g.drawRoundedRectangle (slot.reduced (0.5f), slot.getHeight() * 0.5f, 1.0f);
            const float leverW = slot.getWidth() * 0.45f;
            const auto lever = juce::Rectangle<float> (leverW, h * 0.62f)
                                   .withCentre ({ right ? slot.getRight() - leverW * 0.5f : slot.getX() + leverW * 0.5f, area.getCentreY() });
            g.setGradientFill (juce::ColourGradient::vertical (juce::Colour (0xffe4e7ec), lever.getY(), juce::Colour (0xff8d939d), lever.getBottom()));
            g.fillRoundedRectangle (lever, h * 0.1f);
            g.setColour (juce::Colour (0xff14161a));
            g.drawRoundedRectangle (lever.reduced (0.5f), h * 0.1f, 1.0f);
        }
    }
    return encode (r, image);
}

// A slide switch of two frames, off above on; each frame 2.5 times as wide as high.
juce::MemoryBlock imageSwitch (const Request& r)
{
    auto image = canvas (r);
    if (image.getHeight() % 2 != 0 || std::abs ((float) image.getWidth() / (0.5f * (float) image.getHeight()) - 2.5f) > 0.01f)
        fail (r, "an image switch is two frames of 2.5 : 1, one above the other");
    {
        juce::Graphics g (image);
        const float w = (float) image.getWidth();
        const float h = 0.5f * (float) image.getHeight();
        for (int on = 0; on <= 1; ++on)
        {
            const auto frame = juce::Rectangle<float> (0.0f, (float) on * h, w, h);
            const auto track = frame.reduced (h * 0.1f, h * 0.14f);
            const float radius = track.getHeight() * 0.5f;
            g.setColour (on != 0 ? juce::Colour (palette::accent) : juce::Colour (0xff2c3038));
            g.fillRoundedRectangle (track, radius);
            g.setColour (on != 0 ? juce::Colour (palette::accent).darker (0.6f) : juce::Colour (palette::frame));
            g.drawRoundedRectangle (track.reduced (0.5f), radius, 1.0f);

            const float d = track.getHeight() + h * 0.12f;
            const auto knob = juce::Rectangle<float> (d, d).withCentre ({ on != 0 ? track.getRight() - radius : track.getX() + radius, frame.getCentreY() });
            g.setColour (juce::Colours::black.withAlpha (0.4f));
            g.fillEllipse (knob.translated (0.0f, h * 0.04f));
            g.setGradientFill (juce::ColourGradient::vertical (juce::Colour (0xfff0f2f5), knob.getY(), juce::Colour (0xffa3a9b3), knob.getBottom()));
            g.fillEllipse (knob.reduced (0.5f));
            g.setColour (juce::Colour (0xff14161a));
            g.drawEllipse (knob.reduced (0.5f), 1.0f);
        }
    }
    return encode (r, image);
}

// The DSP meter's bar, a thin horizontal strip. args: width, height, part: "track" (the dark groove
// the fill runs in) or "fill" (green at the left through yellow to red at the right, so that the
// part the meter shows turns red only as the load nears the whole budget).
juce::MemoryBlock dspMeterBar (const Request& r)
{
    const auto part = r.args[2];
    if (part != "track" && part != "fill")
        fail (r, "the meter bar's part must be track or fill");
    auto image = canvas (r);
    if (image.getWidth() < image.getHeight())
        fail (r, "a meter bar is at least as wide as high");
    {
        juce::Graphics g (image);
        const float w = (float) image.getWidth();
        const float h = (float) image.getHeight();
        if (part == "track")
        {
            g.fillAll (juce::Colour (0xff0b0c0f));
            g.setColour (juce::Colour (palette::panelRaised));
            g.fillRect (juce::Rectangle<float> (0.0f, h - 1.0f, w, 1.0f));
        }
        else
        {
            juce::ColourGradient gradient (juce::Colour (palette::meter), 0.0f, 0.0f, juce::Colour (palette::warning), w, 0.0f, false);
            gradient.addColour (0.6, juce::Colour (0xff3fbf2a));
            gradient.addColour (0.8, juce::Colour (0xffe8c33a));
            g.setGradientFill (gradient);
            g.fillAll();
            g.setColour (juce::Colours::white.withAlpha (0.25f));
            g.fillRect (juce::Rectangle<float> (0.0f, 0.0f, w, 1.0f));
        }
    }
    return encode (r, image);
}

// The big on/off switch of the selected effect: a foot switch seen from the front, six frames
// stacked: 0 on, 1 on and hovered, 2 on and pressed, 3 off, 4 off and hovered, 5 off and pressed.
// The frame's height is the width times 18 / 38.
juce::MemoryBlock onOffSwitch (const Request& r)
{
    auto image = canvas (r);
    if (image.getHeight() % 6 != 0)
        fail (r, "an on/off switch is six frames, one above the other");
    {
        juce::Graphics g (image);
        const float w = (float) image.getWidth();
        const float h = (float) image.getHeight() / 6.0f;
        for (int frame = 0; frame < 6; ++frame)
        {
            const bool on = frame < 3;
            const bool over = frame % 3 == 1;
            const bool down = frame % 3 == 2;
            const auto area = juce::Rectangle<float> (0.0f, (float) frame * h, w, h);
            const auto body = area.reduced (w * 0.04f, h * 0.08f).translated (0.0f, down ? h * 0.04f : 0.0f);
            const float radius = body.getHeight() * 0.3f;

            g.setColour (juce::Colours::black.withAlpha (0.5f));
            g.fillRoundedRectangle (body.translated (0.0f, down ? h * 0.02f : h * 0.06f), radius);
            auto top = juce::Colour (over ? palette::buttonOver : palette::button).brighter (down ? 0.0f : 0.25f);
            g.setGradientFill (juce::ColourGradient::vertical (top, body.getY(), juce::Colour (palette::panel), body.getBottom()));
            g.fillRoundedRectangle (body, radius);
            g.setColour (juce::Colour (0xff0b0c0f));
            g.drawRoundedRectangle (body.reduced (0.5f), radius, 1.0f);

            // The lamp on the left and the word mark of the state as a bar on the right.
            const float lampSize = body.getHeight() * 0.42f;
            const auto lamp = juce::Rectangle<float> (lampSize, lampSize).withCentre ({ body.getX() + body.getHeight() * 0.55f, body.getCentreY() });
            const auto lit = juce::Colour (palette::meter);
            g.setColour (juce::Colour (0xff0b0c0f));
            g.fillEllipse (lamp.expanded (h * 0.05f));
            g.setColour (on ? lit : lit.withMultipliedBrightness (0.22f));
            g.fillEllipse (lamp);
            if (on)
            {
                g.setColour (juce::Colours::white.withAlpha (0.5f));
                g.fillEllipse (lamp.reduced (lampSize * 0.3f).translated (-lampSize * 0.1f, -lampSize * 0.1f));
            }
            const auto mark = juce::Rectangle<float> (lamp.getRight() + body.getHeight() * 0.35f, body.getCentreY() - h * 0.06f,
                                                      body.getRight() - lamp.getRight() - body.getHeight() * 0.7f, h * 0.12f);
            g.setColour (on ? juce::Colour (palette::text) : juce::Colour (palette::frame));
            g.fillRoundedRectangle (mark, mark.getHeight() * 0.5f);
        }
    }
    return encode (r, image, { { "frame_w", image.getWidth() }, { "frame_h", image.getHeight() / 6 } });
}

// The strip under the on/off switch: two frames stacked, a lit green line (on) above a dark one
// (off).
juce::MemoryBlock onOffIndicator (const Request& r)
{
    auto image = canvas (r);
    if (image.getHeight() % 2 != 0)
        fail (r, "an on/off indicator is two frames, one above the other");
    {
        juce::Graphics g (image);
        const float w = (float) image.getWidth();
        const float h = (float) image.getHeight() / 2.0f;
        for (int frame = 0; frame < 2; ++frame)
        {
            const auto line = juce::Rectangle<float> (0.0f, (float) frame * h, w, h).reduced (w * 0.1f, h * 0.25f);
            g.setColour (juce::Colour (0xff0b0c0f));
            g.fillRoundedRectangle (line.expanded (0.5f), line.getHeight() * 0.5f);
            g.setColour (frame == 0 ? juce::Colour (palette::meter) : juce::Colour (palette::meter).withMultipliedBrightness (0.2f));
            g.fillRoundedRectangle (line, line.getHeight() * 0.5f);
        }
    }
    return encode (r, image, { { "frame_w", image.getWidth() }, { "frame_h", image.getHeight() / 2 } });
}

// The bypass switch beside a Splitter's row: an upright toggle, two frames stacked, each 1 : 2.18
// (44 x 96 at the manifest's size, shown at about half that). The upper frame is the bypassed
// row: lever down, lamp dark; the lower frame the processing row: lever up, lamp lit green. The
// body fills the middle two thirds of its frame: the switches of two rows of the chain's height
// overlap by a sixth of a frame, and there each shows the other's clear margin.
juce::MemoryBlock bypassSwitch (const Request& r)
{
    auto image = canvas (r);
    if (image.getHeight() % 2 != 0 || image.getHeight() / 2 < image.getWidth())
        fail (r, "a bypass switch is two upright frames, one above the other");
    {
        juce::Graphics g (image);
        const float w = (float) image.getWidth();
        const float h = 0.5f * (float) image.getHeight();
        for (int frame = 0; frame < 2; ++frame)
        {
            const bool processing = frame == 1;
            const auto area = juce::Rectangle<float> (0.0f, (float) frame * h, w, h);
            const auto body = area.reduced (w * 0.06f, h / 6.0f);
            const float radius = body.getWidth() * 0.28f;

            g.setColour (juce::Colours::black.withAlpha (0.45f));
            g.fillRoundedRectangle (body.translated (0.0f, w * 0.03f), radius);
            g.setGradientFill (juce::ColourGradient::vertical (juce::Colour (palette::button), body.getY(),
                                                               juce::Colour (palette::panel), body.getBottom()));
            g.fillRoundedRectangle (body, radius);
            g.setColour (juce::Colour (0xff0b0c0f));
            g.drawRoundedRectangle (body.reduced (0.5f), radius, 1.0f);

            // The lamp at the top.
            const float lampSize = body.getWidth() * 0.42f;
            const auto lamp = juce::Rectangle<float> (lampSize, lampSize)
                                  .withCentre ({ body.getCentreX(), body.getY() + body.getWidth() * 0.34f });
            const auto green = juce::Colour (0xff1cd226);
            g.setColour (juce::Colour (0xff0b0c0f));
            g.fillEllipse (lamp.expanded (w * 0.04f));
            g.setColour (processing ? green : green.withMultipliedBrightness (0.2f));
            g.fillEllipse (lamp);
            if (processing)
            {
                g.setColour (juce::Colours::white.withAlpha (0.5f));
                g.fillEllipse (lamp.reduced (lampSize * 0.3f).translated (-lampSize * 0.1f, -lampSize * 0.1f));
            }

            // The slot below it and the lever at its upper or lower end.
            const auto slot = juce::Rectangle<float> (body.getWidth() * 0.34f, body.getHeight() * 0.46f)
                                  .withCentre ({ body.getCentreX(), body.getY() + body.getHeight() * 0.66f });
            g.setColour (juce::Colour (0xff0b0c0f));
            g.fillRoundedRectangle (slot, slot.getWidth() * 0.5f);
            g.setColour (juce::Colour (palette::frame));
            g.drawRoundedRectangle (slot.reduced (0.5f), slot.getWidth() * 0.5f, 1.0f);
            const float leverSize = body.getWidth() * 0.5f;
            const float leverY = processing ? slot.getY() + leverSize * 0.35f : slot.getBottom() - leverSize * 0.35f;
            const auto lever = juce::Rectangle<float> (leverSize, leverSize).withCentre ({ body.getCentreX(), leverY });
            g.setColour (juce::Colours::black.withAlpha (0.4f));
            g.fillEllipse (lever.translated (0.0f, w * 0.03f));
            g.setGradientFill (juce::ColourGradient::vertical (juce::Colour (0xffe4e7ec), lever.getY(), juce::Colour (0xff8d939d),
                                                               lever.getBottom()));
            g.fillEllipse (lever.reduced (0.5f));
            g.setColour (juce::Colour (0xff14161a));
            g.drawEllipse (lever.reduced (0.5f), 1.0f);
        }
    }
    return encode (r, image, { { "frame_w", image.getWidth() }, { "frame_h", image.getHeight() / 2 } });
}

const Registration knobReg ("knobStrip", knobStrip);
const Registration capReg ("knobCap", knobCap);
const Registration thumbReg ("sliderThumb", sliderThumb);
const Registration cornerReg ("cornerMark", cornerMark);
const Registration barReg ("levelBar", levelBar);
const Registration paramsBackdropReg ("paramsBackdrop", paramsBackdrop);
const Registration roundedCornerReg ("roundedCorner", roundedCorner);
const Registration tabReg ("toolTabIcon", toolTabIcon);
const Registration switchReg ("imageSwitch", imageSwitch);
const Registration paramSwitchReg ("paramSwitch", paramSwitch);
const Registration meterBarReg ("dspMeterBar", dspMeterBar);
const Registration onOffSwitchReg ("onOffSwitch", onOffSwitch);
const Registration onOffIndicatorReg ("onOffIndicator", onOffIndicator);
const Registration bypassSwitchReg ("bypassSwitch", bypassSwitch);
} // namespace
} // namespace qor::resgen
