// The effect panels' pictures. Every background and film strip is drawn from the panel layout
// table, so the pictures and the places the panels give their controls always agree: a flat face
// in the effect group's colour with darker edges, the effect's name, each control's name beside
// it and a seat under it (a dark screen under a selector's place); knobs, faders, sliders and the
// volume treadle as 65 frames over their range, switches, footswitches, LEDs and buttons as two
// frames (a channel LED three), a selector's place as one empty frame.
#include "resources/generator/PanelArt.h"

#include "resources/generator/ArtSupport.h"

#include <cmath>
#include <iostream>

namespace qor::resgen
{
namespace panelart
{
namespace
{
using namespace art;
using Kind = QorStripKind;

constexpr size_t artBudgetBytes = 16u << 20; // every panel picture together, in the pack

// Both pointers refer into the layout table and own nothing, so they are valid only while that
// table exists unchanged.
struct StripUse
{
    const QorPanelLayout* panel;
    const QorStripPlacement* control;
};

juce::String describe (const QorStripPlacement& c)
{
    return "control " + juce::String (c.controlId);
}

// A placement must lie inside its panel and have an area and a frame to draw.
void checkPlacement (const Request& r, const QorPanelLayout& panel, const QorStripPlacement& c)
{
    // Left, top, width and height as fractions of the panel.
    const auto* b = c.relativeBounds;
    // Lets a right or lower edge that sums to a hair over 1 through rounding still count as
    // inside.
    constexpr double slack = 1.0e-9;
    // Written as a negated whole so that a NaN, which makes a comparison false, is rejected as
    // well.
    if (! (b[0] >= 0.0 && b[1] >= 0.0 && b[2] > 0.0 && b[3] > 0.0 && b[0] + b[2] <= 1.0 + slack && b[1] + b[3] <= 1.0 + slack))
        fail (r, juce::String (panel.className) + " places " + describe (c) + " outside the panel");
    // The first two drawBox values are an offset and may have either sign; the last two are a
    // size. drawnArea divides by the frame size, so zero has to be stopped here.
    if (c.frameWidth <= 0 || c.frameHeight <= 0 || c.drawBox[2] <= 0 || c.drawBox[3] <= 0)
        fail (r, juce::String (panel.className) + " gives " + describe (c) + " no frame size");
}

void checkRowSize (const Request& r, int width, int height)
{
    // A row with fewer than two arguments counts as 0 x 0 and so fails against a real size. The
    // manifest repeats the table's dimensions on purpose of this comparison: changing one side
    // alone stops the build.
    const int rowWidth = r.args.size() >= 2 ? r.args[0].getIntValue() : 0;
    const int rowHeight = r.args.size() >= 2 ? r.args[1].getIntValue() : 0;
    if (rowWidth != width || rowHeight != height)
        fail (r, "the manifest row gives " + juce::String (rowWidth) + " x " + juce::String (rowHeight) + ", the panel table "
                     + juce::String (width) + " x " + juce::String (height));
}

// ---- Control frames

// Each knob picture has a cap of its own colour, so the pedals do not all look alike.
struct KnobLook
{
    juce::uint32 cap, pointer;
};

// The resource number picks the look, so a knob keeps its colours from run to run: resource 10
// takes entry 10 % 4 = 2. The divisor must equal the number of looks, and the number must not be
// negative.
KnobLook knobLook (int resource)
{
    static constexpr KnobLook looks[] { { 0xff1d1f23, 0xfff2f2f2 }, { 0xffe9e3cf, 0xff16181c }, { 0xffb9bec6, 0xff101114 },
                                        { 0xff2b3f63, 0xfff6f6f6 } };
    return looks[resource % 4];
}

// Sweeps 288 degrees, from 216 at 0 to 504 at 1, with 0.5 landing on a full turn of 360. drawSeat
// places its ticks with this same function, so a change here moves the pointer and the scale
// together.
float knobAngle (float proportion)
{
    return pi * (1.2f + 1.6f * proportion);
}

void drawKnob (juce::Graphics& g, juce::Rectangle<float> frame, float proportion, KnobLook look)
{
    const auto c = frame.getCentre();
    // The cap fills 86 percent of the shorter side. The shadow reaches 1.1 * r below the centre,
    // or 47.3 pixels in a frame of 100, and so still fits into the half height of 50.
    const float r = 0.5f * juce::jmin (frame.getWidth(), frame.getHeight()) * 0.86f;
    const auto cap = juce::Rectangle<float> (2.0f * r, 2.0f * r).withCentre (c);

    // Painted from the bottom up: shadow, dark rim, cap face and highlight, so each layer leaves a
    // ring of the one before visible.
    g.setColour (juce::Colours::black.withAlpha (0.35f));
    g.fillEllipse (cap.translated (0.0f, r * 0.06f).expanded (r * 0.04f));
    const auto capColour = juce::Colour (look.cap);
    g.setColour (capColour.darker (0.5f));
    g.fillEllipse (cap);
    g.setColour (capColour);
    g.fillEllipse (cap.reduced (r * 0.12f));
    g.setColour (capColour.brighter (0.25f));
    g.drawEllipse (cap.reduced (r * 0.12f), juce::jmax (1.0f, r * 0.03f));

    juce::Path pointer;
    const float angle = knobAngle (proportion);
    // The line starts off the centre and stops short of the rim: for r = 43 it runs from 8.6 to
    // 40.85 pixels. The width has a floor of 2 pixels so that it survives in small frames.
    pointer.startNewSubPath (polar (c, r * 0.2f, angle));
    pointer.lineTo (polar (c, r * 0.95f, angle));
    g.setColour (juce::Colour (look.pointer));
    g.strokePath (pointer, juce::PathStrokeType (juce::jmax (2.0f, r * 0.13f), juce::PathStrokeType::curved, juce::PathStrokeType::rounded));
}

// A fader cap on its slot, at the bottom for 0 and the top for 1.
void drawFader (juce::Graphics& g, juce::Rectangle<float> frame, float proportion)
{
    const float w = frame.getWidth();
    // The slot is shorter than the frame by one cap height, which equals the cap's travel, so the
    // cap's centre runs from one end of the slot to the other.
    const auto slot = juce::Rectangle<float> (w * 0.16f, frame.getHeight() - w * 0.5f).withCentre (frame.getCentre());
    g.setColour (juce::Colour (0xff15171a));
    g.fillRoundedRectangle (slot, slot.getWidth() * 0.5f);

    const float capHeight = w * 0.5f;
    // Keeps the whole cap inside the frame at both ends.
    const float travel = frame.getHeight() - capHeight;
    // y grows downwards, hence 1 - proportion. A frame of 40 x 200 has a cap 20 high and a travel
    // of 180; at 0.25 the cap's top is 135 below the frame's top.
    const auto cap = juce::Rectangle<float> (frame.getX() + w * 0.06f, frame.getY() + travel * (1.0f - proportion), w * 0.88f, capHeight);
    g.setColour (juce::Colours::black.withAlpha (0.4f));
    g.fillRoundedRectangle (cap.translated (0.0f, 2.0f), 3.0f);
    g.setColour (juce::Colour (0xff30343b));
    g.fillRoundedRectangle (cap, 3.0f);
    g.setColour (juce::Colour (0xfff2f2f2));
    g.fillRect (cap.withSizeKeepingCentre (cap.getWidth() * 0.8f, juce::jmax (2.0f, capHeight * 0.14f)));
}

// A treadle seen from above: its toe end moves down the frame as the pedal is pushed.
void drawTreadle (juce::Graphics& g, juce::Rectangle<float> frame, float proportion)
{
    const float w = frame.getWidth();
    const float h = frame.getHeight();
    const auto housing = frame.reduced (w * 0.04f, h * 0.02f);
    g.setColour (juce::Colour (0xff202328));
    g.fillRoundedRectangle (housing, w * 0.06f);

    // Heel fixed at the bottom; the toe edge from high and wide (up) to low and narrow (down).
    const float heel = housing.getBottom() - h * 0.05f;
    // The toe edge drops by 30 percent of the height over the range: in a frame 200 high it goes
    // from 8 to 68 pixels below the housing's top. The heel does not depend on proportion, so the
    // plate appears to shorten.
    const float toe = housing.getY() + h * (0.04f + 0.3f * proportion);
    const float toeInset = w * (0.1f + 0.06f * proportion);
    const float heelInset = w * 0.12f;
    juce::Path plate;
    plate.startNewSubPath (housing.getX() + toeInset, toe);
    plate.lineTo (housing.getRight() - toeInset, toe);
    plate.lineTo (housing.getRight() - heelInset, heel);
    plate.lineTo (housing.getX() + heelInset, heel);
    plate.closeSubPath();
    g.setColour (juce::Colour (0xff4a4f58).interpolatedWith (juce::Colour (0xff2e3238), proportion));
    g.fillPath (plate);

    g.setColour (juce::Colour (0xff15171a));
    // Seven grooves at even steps between toe and heel, leaving both edges free. They are placed
    // relative to the moving toe, so they crowd together as the pedal goes down.
    for (int i = 1; i <= 7; ++i)
    {
        const float t = (float) i / 8.0f;
        const float y = toe + (heel - toe) * t;
        // Follows the plate's slanted side at this height and adds a margin, so the groove stays
        // on the plate at any pedal position.
        const float inset = toeInset + (heelInset - toeInset) * t + w * 0.05f;
        g.fillRect (juce::Rectangle<float> (housing.getX() + inset, y - 1.5f, housing.getWidth() - 2.0f * inset, 3.0f));
    }
}

// A toggle lever, up when on; a lamp under it shows the state too.
void drawToggle (juce::Graphics& g, juce::Rectangle<float> frame, bool on)
{
    const float w = frame.getWidth();
    const auto c = frame.getCentre();
    const auto nut = juce::Rectangle<float> (w * 0.6f, w * 0.6f).withCentre (c);
    g.setColour (juce::Colour (0xff8c929b));
    g.fillEllipse (nut);
    g.setColour (juce::Colour (0xff3b3f46));
    g.drawEllipse (nut, juce::jmax (1.0f, w * 0.04f));

    const float reach = frame.getHeight() * 0.38f;
    juce::Path lever;
    lever.startNewSubPath (c);
    // Negative y points up, so on lifts the lever. The ball drawn last uses the same end point and
    // covers the lever's tip; the two expressions must stay equal.
    lever.lineTo (c.x, c.y + (on ? -reach : reach));
    g.setColour (juce::Colour (0xffe0e3e8));
    g.strokePath (lever, juce::PathStrokeType (w * 0.2f, juce::PathStrokeType::curved, juce::PathStrokeType::rounded));
    g.setColour (juce::Colour (0xff2a2d33));
    g.fillEllipse (juce::Rectangle<float> (w * 0.3f, w * 0.3f).withCentre ({ c.x, c.y + (on ? -reach : reach) }));
}

// A stomp switch: a nut round a dome, pressed lower, smaller and darker.
void drawFootswitch (juce::Graphics& g, juce::Rectangle<float> frame, bool down)
{
    const float s = juce::jmin (frame.getWidth(), frame.getHeight());
    const auto c = frame.getCentre();
    juce::Path nut;
    nut.addPolygon (c, 6, s * 0.46f, pi / 6.0f);
    g.setColour (juce::Colour (0xff9aa0a8));
    g.fillPath (nut);
    g.setColour (juce::Colour (0xff50555d));
    g.strokePath (nut, juce::PathStrokeType (juce::jmax (1.0f, s * 0.02f)));

    // With s = 100 the radius goes from 34 to 30 and the centre drops by 3. Either way the dome
    // stays within the nut, whose flat sides are about 39.8 from the centre.
    const float radius = s * (down ? 0.3f : 0.34f);
    const auto dome = juce::Rectangle<float> (2.0f * radius, 2.0f * radius).withCentre (c.translated (0.0f, down ? s * 0.03f : 0.0f));
    const auto top = down ? juce::Colour (0xff9ba1aa) : juce::Colour (0xffeef0f3);
    const auto bottom = down ? juce::Colour (0xff4c5159) : juce::Colour (0xff8d939c);
    g.setGradientFill (juce::ColourGradient::vertical (top, dome.getY(), bottom, dome.getBottom()));
    g.fillEllipse (dome);
    g.setColour (juce::Colour (0xff2c2f35));
    g.drawEllipse (dome, juce::jmax (1.0f, s * 0.025f));
}

// Dark at frame 0; lit red at frame 1 and, for a channel LED, lit green at frame 2.
void drawLed (juce::Graphics& g, juce::Rectangle<float> frame, int index)
{
    // Any frame after the first is lit; index 2 alone turns the light green.
    const bool lit = index > 0;
    const auto light = juce::Colour (index == 2 ? 0xff3cff5a : 0xffff4a2e);
    const float s = juce::jmin (frame.getWidth(), frame.getHeight());
    const auto c = frame.getCentre();
    if (lit)
    {
        // The halo comes before the bezel, which covers its middle. It fades to nothing at half
        // the shorter side, so no hard edge shows where the frame ends.
        g.setGradientFill (juce::ColourGradient (light.withAlpha (0.7f), c.x, c.y, light.withAlpha (0.0f), c.x + s * 0.5f, c.y, true));
        g.fillEllipse (juce::Rectangle<float> (s, s).withCentre (c));
    }
    // Half of the frame's shorter side, leaving the rest to the halo. The frame is therefore about
    // twice as wide as the visible lamp.
    const auto bezel = juce::Rectangle<float> (s * 0.5f, s * 0.5f).withCentre (c);
    g.setColour (juce::Colour (0xff2a2c30));
    g.fillEllipse (bezel);
    const auto lens = bezel.reduced (s * 0.06f);
    g.setColour (lit ? light : juce::Colour (0xff5a1410));
    g.fillEllipse (lens);
    g.setColour (juce::Colours::white.withAlpha (lit ? 0.7f : 0.25f));
    g.fillEllipse (lens.withSizeKeepingCentre (lens.getWidth() * 0.35f, lens.getHeight() * 0.35f).translated (-s * 0.05f, -s * 0.05f));
}

// What a small key shows.
enum class Mark
{
    Assign, Menu, Previous, Next, Open, Plain
};

// A small key: "CTRL" for the controller assignment, three dots for the menu, arrows for the
// selector's buttons; a plain dot where one picture serves several buttons.
void drawButton (juce::Graphics& g, juce::Rectangle<float> frame, bool pressed, Mark mark)
{
    // The margin is at least one pixel, which leaves room for the rim; the shadow below is shifted
    // by 1.5 pixels, or 0.5 when pressed, so the key seems to sink.
    const auto key = frame.reduced (juce::jmax (1.0f, frame.getHeight() * 0.08f));
    const float radius = key.getHeight() * 0.2f;
    g.setColour (juce::Colours::black.withAlpha (0.4f));
    g.fillRoundedRectangle (key.translated (0.0f, pressed ? 0.5f : 1.5f), radius);
    g.setColour (pressed ? juce::Colour (0xff1b1d21) : juce::Colour (0xff363a42));
    g.fillRoundedRectangle (key, radius);
    g.setColour (pressed ? juce::Colour (palette::accent) : juce::Colour (0xff777d87));
    g.drawRoundedRectangle (key.reduced (0.5f), radius, 1.0f);

    // The mark moves down one pixel with the press, while the key's outline stays put.
    const auto face = key.translated (0.0f, pressed ? 1.0f : 0.0f);
    const auto c = face.getCentre();
    // The unit for the dots and arrows, taken from the shorter side so that they scale with the
    // key: 50 pixels give d = 8 and menu dots 17.6 apart.
    const float d = juce::jmin (key.getHeight(), key.getWidth()) * 0.16f;
    g.setColour (pressed ? juce::Colour (palette::accent) : juce::Colour (0xffe8eaee));
    juce::Path arrow;
    // The dots and the text are finished in their own cases and return; the arrow cases just build
    // the path and share the fill after the switch.
    switch (mark)
    {
        case Mark::Menu:
            for (int i = -1; i <= 1; ++i)
                g.fillEllipse (juce::Rectangle<float> (d, d).withCentre (c.translated ((float) i * 2.2f * d, 0.0f)));
            return;
        case Mark::Assign:
            // Limited by height and by width, so that the four letters also shrink on a narrow
            // key.
            g.setFont (pinnedFont (juce::jmin (key.getHeight() * 0.5f, key.getWidth() * 0.24f), true));
            g.drawText ("CTRL", face, juce::Justification::centred, false);
            return;
        case Mark::Plain:
            g.fillEllipse (juce::Rectangle<float> (1.6f * d, 1.6f * d).withCentre (c));
            return;
        case Mark::Previous: arrow.addTriangle (c.x - 1.5f * d, c.y, c.x + 1.2f * d, c.y - 1.5f * d, c.x + 1.2f * d, c.y + 1.5f * d); break;
        case Mark::Next: arrow.addTriangle (c.x + 1.5f * d, c.y, c.x - 1.2f * d, c.y - 1.5f * d, c.x - 1.2f * d, c.y + 1.5f * d); break;
        case Mark::Open: arrow.addTriangle (c.x, c.y + 1.3f * d, c.x - 1.6f * d, c.y - 1.1f * d, c.x + 1.6f * d, c.y - 1.1f * d); break;
    }
    g.fillPath (arrow);
}

// Looks at every place that shows the picture. If two panels both use it for their previous button
// it gets that arrow; if it serves previous in one and next in another, it gets the plain dot,
// since neither arrow would suit both. uses must not be empty.
Mark markOf (const std::vector<StripUse>& uses)
{
    const int id = uses.front().control->controlId;
    for (const auto& use : uses)
        if (use.control->controlId != id)
            return Mark::Plain;
    switch (id)
    {
        case QorControlId::controllerAssign: return Mark::Assign;
        case QorControlId::effectMenu: return Mark::Menu;
        case QorControlId::previous: return Mark::Previous;
        case QorControlId::next: return Mark::Next;
        case QorControlId::open: return Mark::Open;
        default: return Mark::Plain;
    }
}

void drawFrame (juce::Graphics& g, juce::Rectangle<float> frame, const QorStripPlacement& c, Mark mark, int index)
{
    // The first frame stands for 0 and the last for 1: with 65 frames index 32 gives 32 / 64 =
    // 0.5. A single frame takes 0, which avoids dividing by zero.
    const float proportion = c.frameCount > 1 ? (float) index / (float) (c.frameCount - 1) : 0.0f;
    // The pressed or switched-on state of the two-frame kinds. An LED gets the index itself, since
    // it may have a third state.
    const bool second = index == 1;
    switch (c.kind)
    {
        case Kind::Knob: drawKnob (g, frame, proportion, knobLook (c.resource)); break;
        case Kind::Fader:
        case Kind::Slider: drawFader (g, frame, proportion); break;
        case Kind::Pedal: drawTreadle (g, frame, proportion); break;
        case Kind::Switch: drawToggle (g, frame, second); break;
        case Kind::Footswitch: drawFootswitch (g, frame, second); break;
        case Kind::Led: drawLed (g, frame, index); break;
        case Kind::Button: drawButton (g, frame, second, mark); break;
        case Kind::Placeholder: break;
    }
}

// Draws one picture for all the placements that share it. The first placement is the model, so the
// others must agree with it in kind, frame size and frame count; otherwise some panel would cut
// the strip in the wrong places. Relative bounds and draw boxes may differ, as they do not affect
// the strip.
juce::MemoryBlock drawStrip (const Request& r, const std::vector<StripUse>& uses)
{
    const auto& first = *uses.front().control;
    for (const auto& use : uses)
    {
        checkPlacement (r, *use.panel, *use.control);
        if (use.control->kind != first.kind || use.control->frameWidth != first.frameWidth || use.control->frameHeight != first.frameHeight
            || use.control->frameCount != first.frameCount)
            fail (r, juce::String (use.panel->className) + " gives " + describe (*use.control) + " another kind or frame size than "
                         + juce::String (uses.front().panel->className) + " gives " + describe (first));
    }
    const int frames = first.frameCount;
    if (frames < 1)
        fail (r, juce::String (uses.front().panel->className) + " gives " + describe (first) + " no frames");
    const auto mark = markOf (uses);
    // Frames are stacked downwards: 65 frames of 80 x 80 need a row of 80 x 5200.
    checkRowSize (r, first.frameWidth, first.frameHeight * frames);

    auto image = canvas (r);
    {
        // The context lives in a block of its own so that drawing is complete before encode reads
        // the image.
        juce::Graphics g (image);
        for (int i = 0; i < frames; ++i)
        {
            const auto area = juce::Rectangle<int> (0, i * first.frameHeight, first.frameWidth, first.frameHeight);
            // Restores the clip at the end of each round. Without it the next region would be
            // intersected with this one, and everything after the first frame would come out
            // empty.
            juce::Graphics::ScopedSaveState state (g);
            // Keeps shadows and thick strokes from spilling into the neighbouring frame, where
            // they would flicker as the control moves.
            g.reduceClipRegion (area);
            drawFrame (g, area.toFloat(), first, mark, i);
        }
    }
    return encode (r, image, { { "frame_w", first.frameWidth }, { "frame_h", first.frameHeight } });
}

// ---- Backgrounds

juce::Rectangle<float> toPixels (const double* b, float width, float height)
{
    return { (float) b[0] * width, (float) b[1] * height, (float) b[2] * width, (float) b[3] * height };
}

// Where the panel shows the control's frame at the face's natural size: the frame fitted and
// centred in the control's rectangle (whole pixels), stretched to the draw size about the origin
// and moved by the draw offset, so the seat under a control lies under what is drawn there.
juce::Rectangle<float> drawnArea (const QorStripPlacement& c, float width, float height)
{
    const auto* b = c.relativeBounds;
    // Rounding the near edges down and the far edges up gives the smallest whole-pixel rectangle
    // that covers the control.
    const double left = std::floor (b[0] * width), top = std::floor (b[1] * height);
    const double aw = std::ceil ((b[0] + b[2]) * width) - left, ah = std::ceil ((b[1] + b[3]) * height) - top;
    const double fw = c.frameWidth, fh = c.frameHeight;
    // The smaller ratio lets the whole frame fit without distortion; the leftover on the other
    // axis is split evenly when x and y are worked out.
    const double s = std::min (aw / fw, ah / fh);
    // Stretching about the origin moves the position as well as the size. Take a control area of
    // 100 x 100 at left 200, a frame of 50 x 50 and a draw box with offset 5 and width 60: s is 2,
    // x is 200 * 60 / 50 + 5 * 2 = 250 and the width is 120.
    const double x = (left + (aw - fw * s) / 2.0) * c.drawBox[2] / fw + c.drawBox[0] * s;
    const double y = (top + (ah - fh * s) / 2.0) * c.drawBox[3] / fh + c.drawBox[1] * s;
    return { (float) x, (float) y, (float) (c.drawBox[2] * s), (float) (c.drawBox[3] * s) };
}

// What lies under a control on the face: a shadowed ring, a slot, a plate.
void drawSeat (juce::Graphics& g, juce::Rectangle<float> area, Kind kind, juce::Colour face)
{
    const auto shade = face.darker (0.7f);
    const float s = juce::jmin (area.getWidth(), area.getHeight());
    switch (kind)
    {
        case Kind::Knob:
        {
            // The scale: eleven ticks round the pointer's sweep.
            const auto c = area.getCentre();
            g.setColour (shade);
            // Ticks fall at every tenth of the range, 28.8 degrees apart, with the outer two at
            // the pointer's end stops.
            for (int i = 0; i <= 10; ++i)
            {
                const float a = knobAngle ((float) i / 10.0f);
                juce::Path tick;
                // The cap's radius is 0.43 of the shorter side, so ticks from 0.455 to 0.52 show
                // just outside it: 45.5 to 52 pixels for a knob of 100. A larger cap in drawKnob
                // would hide them.
                tick.startNewSubPath (polar (c, s * 0.455f, a));
                tick.lineTo (polar (c, s * 0.52f, a));
                g.strokePath (tick, juce::PathStrokeType (juce::jmax (1.5f, s * 0.025f)));
            }
            break;
        }
        case Kind::Fader:
        case Kind::Slider:
            g.setColour (shade);
            for (int i = 0; i <= 6; ++i)
            {
                // A quarter of the width is half the cap's height in drawFader, so the marks
                // follow the cap's centre. For an area of 40 x 200 they run from 10 to 190 below
                // the top, 30 pixels apart.
                const float y = area.getY() + area.getWidth() * 0.25f + (area.getHeight() - area.getWidth() * 0.5f) * (float) i / 6.0f;
                g.fillRect (juce::Rectangle<float> (area.getX() - 6.0f, y - 0.75f, 5.0f, 1.5f));
                g.fillRect (juce::Rectangle<float> (area.getRight() + 1.0f, y - 0.75f, 5.0f, 1.5f));
            }
            break;
        case Kind::Footswitch:
            g.setColour (shade.withAlpha (0.5f));
            // Slightly larger than the footswitch's frame, so a soft ring remains visible around
            // the nut.
            g.fillEllipse (juce::Rectangle<float> (s * 1.08f, s * 1.08f).withCentre (area.getCentre()));
            break;
        case Kind::Switch:
        case Kind::Pedal:
            g.setColour (shade.withAlpha (0.45f));
            g.fillRoundedRectangle (area.expanded (4.0f), 8.0f);
            break;
        case Kind::Placeholder:
            // The screen the program writes the selected item on.
            g.setColour (juce::Colour (0xff0b1410));
            g.fillRoundedRectangle (area.expanded (6.0f), 6.0f);
            g.setColour (face.darker (1.2f));
            g.drawRoundedRectangle (area.expanded (6.0f), 6.0f, 3.0f);
            break;
        // These bring their own bezel or key in the strip, so the face needs nothing beneath them.
        case Kind::Led:
        case Kind::Button:
            break;
    }
}

// Each of the pictures one panel class shows for several effects carries a pattern of its own
// across the face: a wave of its own frequency and height.
void drawDecoration (juce::Graphics& g, juce::Rectangle<float> face, int which, juce::Colour colour)
{
    juce::Path wave;
    // Picture 0 gets 2 cycles at 3 percent of the face height, picture 1 gets 3.5 cycles at 4.2
    // percent. The baseline lies 8 percent above the bottom edge, so the troughs stay on the face
    // up to picture 4, at 7.8 percent.
    const float amplitude = face.getHeight() * (0.03f + 0.012f * (float) which);
    const float cycles = 2.0f + 1.5f * (float) which;
    const float y = face.getBottom() - face.getHeight() * 0.08f;
    // Both ends are included, so t reaches 1 and the wave ends at the right edge of the face.
    for (int i = 0; i <= 200; ++i)
    {
        const float t = (float) i / 200.0f;
        const auto point = juce::Point<float> (face.getX() + t * face.getWidth(), y - amplitude * std::sin (2.0f * pi * cycles * t));
        if (i == 0)
            wave.startNewSubPath (point);
        else
            wave.lineTo (point);
    }
    g.setColour (colour);
    g.strokePath (wave, juce::PathStrokeType (3.0f));
}

// Paints in layers: edge and face, decoration, seats, the effect's name, then the control labels,
// so that text lies on top. which must be a valid index into the panel's backgrounds; it selects
// the name and the wave, while all the panel's pictures share the same controls and colour.
juce::MemoryBlock drawBackground (const Request& r, const QorPanelLayout& panel, int which)
{
    // Checked before any drawing because drawnArea relies on positive frame sizes.
    for (const auto& c : panel.controls)
        checkPlacement (r, panel, c);
    checkRowSize (r, panel.naturalWidth, panel.naturalHeight);

    auto image = canvas (r);
    {
        juce::Graphics g (image);
        const float w = (float) image.getWidth();
        const float h = (float) image.getHeight();
        const auto face = juce::Colour (panel.colour);
        const auto bounds = image.getBounds().toFloat();
        const float corner = juce::jmin (w, h) * 0.04f;
        const float edge = juce::jmin (w, h) * 0.025f;

        // The dark shape fills the whole picture and the face is laid over it, inset by edge, so
        // what remains visible becomes the border.
        g.setColour (face.darker (0.8f));
        g.fillRoundedRectangle (bounds, corner);
        const auto inner = bounds.reduced (edge);
        g.setGradientFill (juce::ColourGradient::vertical (face.brighter (0.15f), inner.getY(), face.darker (0.2f), inner.getBottom()));
        g.fillRoundedRectangle (inner, corner * 0.7f);
        g.setColour (face.brighter (0.45f).withAlpha (0.7f));
        g.drawRoundedRectangle (inner.reduced (0.5f), corner * 0.7f, 1.0f);

        // A panel with a single picture needs no mark to tell it from its siblings.
        if (panel.backgrounds.size() > 1)
            drawDecoration (g, inner, which, face.darker (0.5f));
        for (const auto& c : panel.controls)
            drawSeat (g, drawnArea (c, w, h), c.kind, face);

        const auto ink = face.darker (2.5f);
        g.setColour (ink);
        g.setFont (pinnedFont (panel.nameBounds[3] * h * 0.7f, true));
        // One line at most, squeezed to no less than 60 percent of its width when the name is too
        // long for the box.
        g.drawFittedText (panel.backgrounds[(size_t) which].name, toPixels (panel.nameBounds, w, h).toNearestInt(), juce::Justification::centred, 1, 0.6f);

        // A panel 600 high gets 19.8; below about 333 the floor of 11 takes over to keep the
        // labels readable.
        const auto labelFont = pinnedFont (juce::jmax (11.0f, h * 0.033f), true);
        for (const auto& c : panel.controls)
        {
            // A null label means the control has no text on the face.
            if (c.label == nullptr)
                continue;
            const auto area = drawnArea (c, w, h);
            // An LED's name is no larger than the LED.
            g.setFont (c.kind == Kind::Led ? labelFont.withHeight (juce::jmax (9.0f, area.getHeight())) : labelFont);
            // Below the control, or above it where the face ends too soon.
            const float boxHeight = h * 0.04f;
            // The label must also clear the dark border. On a panel of 600 x 400 the box is 16
            // high and the border 10: a control ending at 370 needs 389 of the 390 available and
            // is labelled below, one ending at 380 would need 399 and is labelled above.
            const bool roomBelow = area.getBottom() + 3.0f + boxHeight <= h - juce::jmin (w, h) * 0.025f;
            // Twelve pixels wider than the control on either side, so a short name over a small
            // control need not be squeezed. The text is set against the edge nearest the control
            // in both cases.
            const auto box = juce::Rectangle<float> (area.getCentreX() - 0.5f * area.getWidth() - 12.0f,
                                                     roomBelow ? area.getBottom() + 3.0f : area.getY() - 3.0f - boxHeight,
                                                     area.getWidth() + 24.0f, boxHeight);
            g.drawFittedText (c.label, box.toNearestInt(), roomBelow ? juce::Justification::centredTop : juce::Justification::centredBottom, 1, 0.6f);
        }
    }
    return encode (r, image);
}

// Panel art's share of the pack so far, printed with each picture.
size_t& bytesSoFar()
{
    // Set to zero once and kept for the whole run, so the total spans separate calls of panelArt.
    // It is a plain counter without a lock, which suits main's calling one generator after
    // another.
    static size_t total = 0;
    return total;
}
} // namespace

// Finds what the number means by searching the table, since a request does not say whether it
// wants a background or a strip. A background needs one match, and a later match replaces an
// earlier one; a strip gathers all the placements that use it, so drawStrip can compare them.
juce::MemoryBlock draw (const Request& r, const std::vector<QorPanelLayout>& table)
{
    const QorPanelLayout* background = nullptr;
    int which = 0;
    std::vector<StripUse> uses;
    for (const auto& panel : table)
    {
        for (size_t i = 0; i < panel.backgrounds.size(); ++i)
            if (panel.backgrounds[i].resource == r.number)
            {
                background = &panel;
                which = (int) i;
            }
        for (const auto& c : panel.controls)
            if (c.resource == r.number)
                uses.push_back ({ &panel, &c });
    }
    // One number can hold one picture only, so a use in both roles is an error in the table.
    if (background != nullptr && ! uses.empty())
        fail (r, "the panel table uses the number both as a background and as a strip");
    // The code after this relies on fail not returning: with no uses, drawStrip would read the
    // front of an empty list.
    if (background == nullptr && uses.empty())
        fail (r, "the panel table does not use the number");
    return background != nullptr ? drawBackground (r, *background, which) : drawStrip (r, uses);
}

namespace
{
juce::MemoryBlock panelArt (const Request& r)
{
    auto picture = draw (r, getPanelLayouts());
    auto& total = bytesSoFar();
    // Counts the encoded size, not the pixels, and includes the current picture. The budget
    // therefore trips at the first picture that takes the sum past it, after the line with the
    // sizes has been printed.
    total += picture.getSize();
    std::cout << "panelArt " << r.number << ": " << picture.getSize() << " bytes, panel art so far " << total << " bytes\n";
    if (total > artBudgetBytes)
        fail (r, "the panel art outgrows its " + juce::String ((int) (artBudgetBytes >> 20)) + " MB");
    return picture;
}

// The text is the generator name to put in the fourth column of a manifest row; renaming it here
// means changing those rows too.
const Registration panelArtReg ("panelArt", panelArt);
} // namespace
} // namespace panelart
} // namespace qor::resgen
