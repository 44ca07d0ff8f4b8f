// The quick-start wizard's eight pages: a title and a few lines on the left, a drawing of what
// the page is about on the right. Drawn in the product palette with our own icons; text uses the
// pinned font so that the pictures come out the same on every machine.
#include "resources/generator/ArtSupport.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <cmath>

namespace qor::resgen
{
namespace
{
using namespace art;

// Resource numbers run on from here without a gap: 1543 is page 0 and 1550 is page 7. Moving this
// value shifts which text and drawing every number gets.
constexpr int firstPage = 1543;
// Sizes both tables, texts and drawings, and is printed in the "STEP n OF 8" line. Raising it
// without filling both tables still compiles, but leaves null entries that quickStartPage would
// then draw or call.
constexpr int pageCount = 8;

// Holds pointers to string literals, which live as long as the program, so the table can be
// constexpr and nothing has to be freed.
struct PageText
{
    const char* title;
    const char* body;
};

// Indexed by page, in the same order as the drawings table further down. The compiler cannot check
// that the two orders agree, so moving an entry here means moving its function there as well.
constexpr PageText texts[pageCount] = {
    { "Connect your guitar",
      "Plug your guitar into an input of your audio interface and connect headphones or monitors to its outputs. "
      "Turn the monitors down before the first note." },
    { "Choose the audio device",
      "Pick your audio interface, the input your guitar is on and the outputs you listen to. "
      "A small buffer keeps the delay between string and sound short." },
    { "Presets and banks",
      "The preset list holds your sounds. Click one to play it, or step through them with "
      "the previous and next buttons." },
    { "The effects chain",
      "Every preset is a chain of stomps, an amp, a cabinet and rack effects. "
      "Drag effects from the palette into the chain and click one to edit it." },
    { "Tools",
      "Below the chain wait the rhythm player, the backing track, the ideas recorder and the loop station. "
      "A green lamp on a tab shows a player that is running." },
    { "Tuner",
      "Click the tuning fork in the toolbar. Play one open string at a time and turn the peg until "
      "the needle stands in the middle." },
    { "Undo and save",
      "Every change can be undone and redone. Save keeps your changes in the preset; "
      "discard brings back what was stored." },
    { "Preferences",
      "Language, appearance, MIDI control and the audio device are set in the preferences, "
      "opened with the options button." },
};

// Shared by the text column and the page drawings. Objects in one source file are initialised from
// top to bottom, so these colours are set before the registration at the end of it.
const juce::Colour textColour (palette::text);
const juce::Colour accentColour (palette::accent);
const juce::Colour dimText (0xff8a919c);

// Word-wrapped text from the top of the area; gives the height of the lines it drew.
float drawWrapped (juce::Graphics& g, const juce::String& text, const juce::Font& font, juce::Rectangle<float> area, float leading)
{
    // addJustifiedText takes the baseline of the first line, not its top, so the ascent is added
    // to make the text start at the area's upper edge. Leading is extra space between lines. Only
    // the width limits the layout: long text runs on below the area. The colour is the one the
    // caller has set.
    juce::GlyphArrangement glyphs;
    glyphs.addJustifiedText (font, text, area.getX(), area.getY() + font.getAscent(), area.getWidth(), juce::Justification::left, leading);
    glyphs.draw (g);
    // The range 0, -1 takes in all glyphs, so the result reaches to the bottom of the last line.
    // The caller uses it to place what comes next, whether the text took one line or several.
    return glyphs.getBoundingBox (0, -1, true).getBottom() - area.getY();
}

// Draws a single line in the current colour, so callers set the colour first. The final false
// turns the ellipsis off: text too wide for its area is cut, so the widths passed in have to fit
// the words. The font stays set on the context afterwards.
void drawLabel (juce::Graphics& g, const juce::String& text, juce::Rectangle<float> area, float height,
                juce::Justification justification = juce::Justification::centred, bool bold = false)
{
    g.setFont (pinnedFont (height, bold));
    g.drawText (text, area, justification, false);
}

// The icon keeps its proportions and is fitted centred into the area, so an area that is not
// square leaves room at two sides. The request is passed on because the icon is looked up through
// it.
void drawIcon (juce::Graphics& g, const Request& r, const juce::String& name, juce::Rectangle<float> area, juce::Colour colour)
{
    icon (r, iconFile (r, name), colour)->drawWithin (g, area, juce::RectanglePlacement::centred, 1.0f);
}

// A raised tile with an icon, as the toolbar buttons and palette entries look.
void drawIconTile (juce::Graphics& g, const Request& r, const juce::String& name, juce::Rectangle<float> tile, juce::Colour colour, bool lit = false)
{
    // A lit tile is a translucent accent tint, so what lies beneath shows through it.
    g.setColour (lit ? accentColour.withAlpha (0.18f) : juce::Colour (palette::button));
    g.fillRoundedRectangle (tile, 8.0f);
    g.setColour (lit ? accentColour : juce::Colour (palette::frame));
    g.drawRoundedRectangle (tile.reduced (0.5f), 8.0f, 1.5f);
    // The inset is a fifth of the width on each side, so the icon grows with the tile: a 48 pixel
    // tile gives 28.8 pixels, a 62 pixel tile 37.2.
    drawIcon (g, r, name, tile.reduced (tile.getWidth() * 0.2f), colour);
}

// Position runs from 0 to 1 over a 300 degree sweep, with 0.5 pointing straight up. For 0.6 the
// angle is -150 + 180 = 30 degrees, to the right of the top. The value is not clamped, so a
// position outside the range turns the pointer into the gap at the bottom.
void drawKnob (juce::Graphics& g, juce::Point<float> c, float radius, float position)
{
    const float sweep = 300.0f * juce::MathConstants<float>::pi / 180.0f;
    const float angle = -0.5f * sweep + position * sweep;
    const auto cap = juce::Rectangle<float> (2.0f * radius, 2.0f * radius).withCentre (c);
    g.setGradientFill (juce::ColourGradient::vertical (juce::Colour (0xff474e5a), cap.getY(), juce::Colour (0xff1b1e24), cap.getBottom()));
    g.fillEllipse (cap);
    g.setColour (juce::Colour (0xff0b0c0f));
    g.drawEllipse (cap, 1.5f);
    g.setColour (accentColour);
    // Angles count clockwise from straight up, so sine gives x and cosine gives y, subtracted
    // because y grows downwards. The tuner's dial uses the same scheme.
    g.drawLine ({ c, { c.x + radius * 0.8f * std::sin (angle), c.y - radius * 0.8f * std::cos (angle) } }, 3.0f);
}

void drawSwitch (juce::Graphics& g, juce::Rectangle<float> track, bool on)
{
    const float radius = track.getHeight() * 0.5f;
    g.setColour (on ? accentColour : juce::Colour (0xff2c3038));
    g.fillRoundedRectangle (track, radius);
    g.setColour (on ? accentColour.darker (0.6f) : juce::Colour (palette::frame));
    g.drawRoundedRectangle (track.reduced (0.5f), radius, 1.0f);
    // The knob is 4 pixels larger than the track is high, so it stands out by 2 pixels above,
    // below and at its end. A 48 by 20 track therefore needs a slot 52 pixels wide, which is what
    // the preferences page sets aside.
    const auto knob = juce::Rectangle<float> (track.getHeight() + 4.0f, track.getHeight() + 4.0f)
                          .withCentre ({ on ? track.getRight() - radius : track.getX() + radius, track.getCentreY() });
    g.setGradientFill (juce::ColourGradient::vertical (juce::Colour (0xfff0f2f5), knob.getY(), juce::Colour (0xffa3a9b3), knob.getBottom()));
    g.fillEllipse (knob);
}

void drawCable (juce::Graphics& g, juce::Point<float> from, juce::Point<float> to)
{
    juce::Path cable;
    cable.startNewSubPath (from);
    const float bend = (to.x - from.x) * 0.5f;
    // Both control points lie at the horizontal midpoint, 40 pixels below their own end, so the
    // cable sags whatever the height of its ends. At its middle it hangs 30 pixels below their
    // average. The bend is signed, so a cable drawn from right to left works too.
    cable.cubicTo (from.translated (bend, 40.0f), to.translated (-bend, 40.0f), to);
    g.setColour (juce::Colour (0xff0b0c0f));
    g.strokePath (cable, juce::PathStrokeType (7.0f, juce::PathStrokeType::curved, juce::PathStrokeType::rounded));
    g.setColour (juce::Colour (0xff3a4049));
    // The second stroke is 3 pixels narrower than the first and leaves a dark edge of 1.5 pixels
    // on either side. In the opposite order the dark stroke would hide it.
    g.strokePath (cable, juce::PathStrokeType (4.0f, juce::PathStrokeType::curved, juce::PathStrokeType::rounded));
}

void drawJack (juce::Graphics& g, juce::Point<float> c, const juce::String& label)
{
    g.setColour (juce::Colour (0xff0b0c0f));
    g.fillEllipse (juce::Rectangle<float> (18.0f, 18.0f).withCentre (c));
    g.setColour (juce::Colour (0xffa3a9b3));
    g.drawEllipse (juce::Rectangle<float> (18.0f, 18.0f).withCentre (c), 2.0f);
    g.setColour (dimText);
    // The label's centre is 22 pixels above the jack's, which leaves 4 pixels between the label
    // box and the ring's 18 pixel circle.
    drawLabel (g, label, juce::Rectangle<float> (60.0f, 18.0f).withCentre (c.translated (0.0f, -22.0f)), 13.0f);
}

// Offsets inside the interface box count from its top left corner, while the plug and the
// headphones are placed from the panel's edges. A panel of another size therefore moves them apart
// or together, and only the cables adapt.
void connectPage (juce::Graphics& g, const Request& r, juce::Rectangle<float> a)
{
    const auto box = juce::Rectangle<float> (a.getX() + 85.0f, a.getY() + 60.0f, 180.0f, 100.0f);
    g.setGradientFill (juce::ColourGradient::vertical (juce::Colour (0xff3a404a), box.getY(), juce::Colour (0xff22262d), box.getBottom()));
    g.fillRoundedRectangle (box, 10.0f);
    g.setColour (juce::Colour (0xff0b0c0f));
    g.drawRoundedRectangle (box, 10.0f, 2.0f);
    drawKnob (g, box.getTopLeft().translated (72.0f, 34.0f), 14.0f, 0.6f);
    drawKnob (g, box.getTopLeft().translated (112.0f, 34.0f), 14.0f, 0.4f);
    // Five level bars, the first three lit. The last one ends at 136 + 28 + 4 = 168, inside the
    // box's width of 180.
    for (int i = 0; i < 5; ++i)
    {
        g.setColour (i < 3 ? juce::Colour (palette::meter) : juce::Colour (0xff2c3038));
        g.fillRoundedRectangle (box.getX() + 136.0f + (float) i * 7.0f, box.getY() + 28.0f, 4.0f, 12.0f, 1.5f);
    }
    const auto input = box.getTopLeft().translated (30.0f, 74.0f);
    const auto output = box.getTopLeft().translated (150.0f, 74.0f);
    drawJack (g, input, "IN");
    drawJack (g, output, "OUT");

    // The guitar's plug comes in from the left; the headphones hang off the output.
    const auto plug = juce::Point<float> (a.getX() + 24.0f, a.getBottom() - 60.0f);
    // The cable goes in after the jacks and before the plug, so it covers the socket at one end
    // and disappears under the plug at the other. The plug's top is 3 pixels above the cable's
    // end, so no gap shows.
    drawCable (g, plug, input);
    g.setColour (juce::Colour (0xffa3a9b3));
    g.fillRoundedRectangle (juce::Rectangle<float> (14.0f, 34.0f).withCentre (plug.translated (0.0f, 14.0f)), 3.0f);
    const auto phones = juce::Rectangle<float> (a.getRight() - 130.0f, a.getBottom() - 150.0f, 110.0f, 110.0f);
    // Ends at the lower left of the icon's area. The headphones are drawn afterwards and lie over
    // the cable's end.
    drawCable (g, output, phones.getCentre().translated (-38.0f, 30.0f));
    drawIcon (g, r, "audition", phones, textColour);
    g.setColour (dimText);
    drawLabel (g, "guitar", juce::Rectangle<float> (100.0f, 20.0f).withCentre (plug.translated (10.0f, 46.0f)), 15.0f);
}

// Needs no icons, so the request stays unnamed; the parameter is there to match PageDrawing.
void devicePage (juce::Graphics& g, const Request&, juce::Rectangle<float> a)
{
    const char* rows[][2] = { { "Device", "USB audio interface" }, { "Input", "Input 1 (guitar)" },
                              { "Output", "Outputs 1 + 2" }, { "Sample rate", "48000 Hz" }, { "Buffer size", "128 samples" } };
    // The 5 is the number of rows and the 50 is the row height used in the loop. Adding a row
    // means changing this height too, or the last row gets no space.
    auto area = a.withSizeKeepingCentre (a.getWidth() - 48.0f, 5.0f * 50.0f);
    for (const auto& row : rows)
    {
        auto line = area.removeFromTop (50.0f);
        g.setColour (textColour);
        drawLabel (g, row[0], line.removeFromLeft (110.0f), 16.0f, juce::Justification::centredLeft);
        // What is left after the label has taken its 110 pixels. The field is 50 - 18 = 32 pixels
        // high.
        const auto field = line.reduced (0.0f, 9.0f);
        g.setColour (juce::Colour (palette::button));
        g.fillRoundedRectangle (field, 5.0f);
        g.setColour (juce::Colour (palette::frame));
        g.drawRoundedRectangle (field.reduced (0.5f), 5.0f, 1.0f);
        g.setColour (juce::Colour (0xfff2f3f5));
        drawLabel (g, row[1], field.reduced (10.0f, 0.0f), 15.0f, juce::Justification::centredLeft);
        juce::Path arrow;
        const auto tip = juce::Point<float> (field.getRight() - 16.0f, field.getCentreY() + 3.0f);
        // The tip is the lowest point, 3 pixels below the field's middle, and the base is 3 pixels
        // above it, so the arrow is centred vertically.
        arrow.addTriangle (tip.translated (-5.0f, -6.0f), tip.translated (5.0f, -6.0f), tip);
        g.setColour (accentColour);
        g.fillPath (arrow);
    }
}

void presetsPage (juce::Graphics& g, const Request& r, juce::Rectangle<float> a)
{
    const char* names[] = { "Clean Sky", "Warm Crunch", "Glass Chorus", "Stack Lead", "Low Rumble", "Spring Room" };
    auto area = a.reduced (24.0f, 24.0f);
    // Six rows of 38 pixels, one per name. With the 14 pixel space and the 48 pixel buttons the
    // page uses 290 pixels of the inset area.
    auto list = area.removeFromTop (6.0f * 38.0f);
    for (int i = 0; i < 6; ++i)
    {
        auto row = list.removeFromTop (38.0f);
        const bool selected = i == 2;
        // The highlight is filled before the number is sliced off the row, so it spans the full
        // width. The texts come later and turn white to stand out on the accent colour.
        if (selected)
        {
            g.setColour (accentColour);
            g.fillRoundedRectangle (row.reduced (0.0f, 2.0f), 5.0f);
        }
        g.setColour (selected ? juce::Colours::white : dimText);
        // The number is padded to three digits, so the first row reads 001.
        drawLabel (g, juce::String (i + 1).paddedLeft ('0', 3), row.removeFromLeft (60.0f), 15.0f);
        g.setColour (selected ? juce::Colours::white : textColour);
        drawLabel (g, names[i], row, 17.0f, juce::Justification::centredLeft, selected);
    }
    area.removeFromTop (14.0f);
    // Two 48 pixel tiles and a 24 pixel space make 120. Taking one tile from each end leaves that
    // space in the middle.
    auto buttons = area.removeFromTop (48.0f).withSizeKeepingCentre (48.0f * 2.0f + 24.0f, 48.0f);
    drawIconTile (g, r, "previous", buttons.removeFromLeft (48.0f), textColour);
    drawIconTile (g, r, "next", buttons.removeFromRight (48.0f), textColour);
}

void chainPage (juce::Graphics& g, const Request& r, juce::Rectangle<float> a)
{
    const char* blocks[][2] = { { "stomps", "Stomp" }, { "amps", "Amp" }, { "cabinets", "Cabinet" }, { "racks", "Rack" } };
    const float tile = 62.0f;
    // Shares what remains between 24 pixel margins and four tiles among three gaps: a panel 350
    // wide gives (350 - 48 - 248) / 3 = 18. Below 296 the gap turns negative and the tiles
    // overlap.
    const float gap = (a.getWidth() - 48.0f - 4.0f * tile) / 3.0f;
    const float y = a.getCentreY() - tile * 0.5f - 20.0f;
    g.setColour (juce::Colour (palette::frame));
    // The signal line comes before the tiles so that it runs beneath them, at half their height.
    g.drawLine (a.getX() + 6.0f, y + tile * 0.5f, a.getRight() - 6.0f, y + tile * 0.5f, 3.0f);
    for (int i = 0; i < 4; ++i)
    {
        const auto t = juce::Rectangle<float> (a.getX() + 24.0f + (float) i * (tile + gap), y, tile, tile);
        drawIconTile (g, r, blocks[i][0], t, i == 1 ? accentColour : textColour, i == 1);
        g.setColour (textColour);
        // The caption is widened by 10 pixels on each side, to 82, because the text may be wider
        // than its tile.
        drawLabel (g, blocks[i][1], t.withY (t.getBottom() + 8.0f).withHeight (20.0f).expanded (10.0f, 0.0f), 15.0f);
    }
    g.setColour (dimText);
    drawLabel (g, "in", juce::Rectangle<float> (a.getX(), y - 26.0f, 40.0f, 20.0f), 14.0f);
    drawLabel (g, "out", juce::Rectangle<float> (a.getRight() - 40.0f, y - 26.0f, 40.0f, 20.0f), 14.0f);
}

void toolsPage (juce::Graphics& g, const Request& r, juce::Rectangle<float> a)
{
    const char* tabs[] = { "Rhythm", "Backing", "Recorder", "Looper" };
    // Height of the tab strip plus the page; both are sliced from this area below with the same
    // numbers.
    auto area = a.withSizeKeepingCentre (a.getWidth() - 32.0f, 36.0f + 220.0f);
    auto strip = area.removeFromTop (36.0f);
    const float tabWidth = strip.getWidth() / 4.0f;
    for (int i = 0; i < 4; ++i)
    {
        auto tab = strip.removeFromLeft (tabWidth).reduced (2.0f, 0.0f);
        // The first tab has the same fill as the page under it, so the two read as one surface and
        // the tab looks selected.
        g.setColour (i == 0 ? juce::Colour (palette::button) : juce::Colour (palette::panel));
        g.fillRoundedRectangle (tab, 5.0f);
        const auto lamp = juce::Rectangle<float> (10.0f, 10.0f).withCentre ({ tab.getX() + 14.0f, tab.getCentreY() });
        g.setColour (i == 0 ? juce::Colour (palette::meter) : juce::Colour (0xff3a4049));
        g.fillEllipse (lamp);
        g.setColour (i == 0 ? juce::Colour (0xfff2f3f5) : dimText);
        drawLabel (g, tabs[i], tab.withTrimmedLeft (24.0f), 14.0f, juce::Justification::centredLeft);
    }
    auto page = area.removeFromTop (220.0f);
    g.setColour (juce::Colour (palette::button));
    g.fillRect (page);
    for (int i = 0; i < 3; ++i)
    {
        const auto c = juce::Point<float> (page.getX() + 60.0f + (float) i * 100.0f, page.getY() + 62.0f);
        // Positions 0.25, 0.5 and 0.75 turn the pointers to -75, 0 and 75 degrees.
        drawKnob (g, c, 24.0f, 0.25f + 0.25f * (float) i);
        g.setColour (dimText);
        drawLabel (g, i == 0 ? "Tempo" : i == 1 ? "Volume" : "Style", juce::Rectangle<float> (90.0f, 18.0f).withCentre (c.translated (0.0f, 40.0f)), 13.0f);
    }
    // A strip of 190 pixels, three tiles and two spaces, ending 20 pixels above the page's bottom.
    // The slices below must follow in this order, tile and space in turn, to use it up exactly.
    auto transport = juce::Rectangle<float> (page.getX(), page.getBottom() - 70.0f, page.getWidth(), 50.0f).withSizeKeepingCentre (3.0f * 50.0f + 2.0f * 20.0f, 50.0f);
    drawIconTile (g, r, "start-playback", transport.removeFromLeft (50.0f), juce::Colour (palette::meter));
    transport.removeFromLeft (20.0f);
    drawIconTile (g, r, "stop", transport.removeFromLeft (50.0f), textColour);
    transport.removeFromLeft (20.0f);
    drawIconTile (g, r, "start-recording", transport.removeFromLeft (50.0f), juce::Colour (palette::warning));
}

void tunerPage (juce::Graphics& g, const Request& r, juce::Rectangle<float> a)
{
    // The needle's pivot. The dial, the needle and the note are all measured from here.
    const auto c = juce::Point<float> (a.getCentreX(), a.getBottom() - 50.0f);
    const float radius = 150.0f;
    const float half = 1.0f; // radians either side of straight up
    // Draws 21 ticks, 0.1 radian apart, from -1 to 1. Every fifth is longer and thicker, including
    // both ends and the middle: it starts at radius 128 instead of 138, and all end at 150.
    for (int i = -10; i <= 10; ++i)
    {
        const float angle = half * (float) i / 10.0f;
        const bool major = i % 5 == 0;
        const float inner = radius - (major ? 22.0f : 12.0f);
        g.setColour (i == 0 ? accentColour : textColour.withAlpha (major ? 0.8f : 0.4f));
        g.drawLine ({ { c.x + inner * std::sin (angle), c.y - inner * std::cos (angle) },
                      { c.x + radius * std::sin (angle), c.y - radius * std::cos (angle) } },
                    major ? 3.0f : 2.0f);
    }
    // Slightly less than one tick to the right of the middle. On the scale marked -50 to +50 this
    // is +4, so the string looks almost in tune.
    const float needle = 0.08f;
    g.setColour (accentColour);
    g.drawLine ({ c, { c.x + (radius - 6.0f) * std::sin (needle), c.y - (radius - 6.0f) * std::cos (needle) } }, 4.0f);
    g.fillEllipse (juce::Rectangle<float> (16.0f, 16.0f).withCentre (c));

    g.setColour (dimText);
    // The end labels lie on the dial's outermost angles, 18 pixels outside the ticks. At 1 radian
    // and radius 168 that is about 141 pixels sideways and 91 up from the pivot.
    drawLabel (g, "-50", juce::Rectangle<float> (50.0f, 20.0f).withCentre ({ c.x - (radius + 18.0f) * std::sin (half), c.y - (radius + 18.0f) * std::cos (half) }), 14.0f);
    drawLabel (g, "+50", juce::Rectangle<float> (50.0f, 20.0f).withCentre ({ c.x + (radius + 18.0f) * std::sin (half), c.y - (radius + 18.0f) * std::cos (half) }), 14.0f);
    g.setColour (juce::Colour (0xfff2f3f5));
    // The box's centre is 210 pixels above the pivot and its lower edge 175, which keeps it 25
    // pixels clear of the top of the dial.
    drawLabel (g, "E", juce::Rectangle<float> (120.0f, 70.0f).withCentre (c.translated (0.0f, -radius - 60.0f)), 64.0f, juce::Justification::centred, true);
    drawIconTile (g, r, "tuner", juce::Rectangle<float> (a.getX() + 16.0f, a.getY() + 16.0f, 48.0f, 48.0f), accentColour, true);
}

void undoPage (juce::Graphics& g, const Request& r, juce::Rectangle<float> a)
{
    const char* items[][2] = { { "undo", "Undo" }, { "redo", "Redo" }, { "discard", "Discard" }, { "save", "Save" } };
    const float tile = 58.0f;
    // Moved up by 40 pixels from the centre to make room for the captions and the row of history
    // dots.
    auto row = a.withSizeKeepingCentre (4.0f * tile + 3.0f * 22.0f, tile).translated (0.0f, -40.0f);
    for (const auto& item : items)
    {
        const auto t = row.removeFromLeft (tile);
        // After the last tile the row is already empty; removing more than is left takes nothing
        // and does no harm.
        row.removeFromLeft (22.0f);
        // The entries are char pointers, and comparing those directly would compare addresses. The
        // String makes it a comparison of text.
        const bool save = juce::String (item[0]) == "save";
        drawIconTile (g, r, item[0], t, save ? accentColour : textColour, save);
        g.setColour (textColour);
        drawLabel (g, item[1], t.withY (t.getBottom() + 8.0f).withHeight (20.0f).expanded (12.0f, 0.0f), 15.0f);
    }
    // The history the buttons walk: earlier edits dimmed, the newest in the accent colour.
    const auto base = juce::Point<float> (a.getCentreX() - 100.0f, a.getCentreY() + 90.0f);
    // Five dots, 50 pixels apart, spread evenly from -100 to +100 around the panel's centre. The
    // earlier ones rise in opacity from 0.25 to 0.55.
    for (int i = 0; i < 5; ++i)
    {
        g.setColour (i == 4 ? accentColour : textColour.withAlpha (0.25f + 0.1f * (float) i));
        g.fillEllipse (juce::Rectangle<float> (14.0f, 14.0f).withCentre (base.translated ((float) i * 50.0f, 0.0f)));
        // The first dot has nothing before it. Each link runs from 10 pixels after the previous
        // dot's centre to 10 before this one's, 3 pixels clear of the 7 pixel radius, and takes
        // this dot's colour.
        if (i > 0)
            g.drawLine (base.x + (float) i * 50.0f - 40.0f, base.y, base.x + (float) i * 50.0f - 10.0f, base.y, 2.0f);
    }
}

void preferencesPage (juce::Graphics& g, const Request& r, juce::Rectangle<float> a)
{
    drawIconTile (g, r, "options", juce::Rectangle<float> (a.getX() + 16.0f, a.getY() + 16.0f, 48.0f, 48.0f), accentColour, true);
    const char* rows[][2] = { { "Language", "English" }, { "Dark theme", "on" }, { "MIDI control", "off" },
                              { "Keep the screen on", "on" }, { "Audio device", "USB audio interface" } };
    // The tile ends 64 pixels below the panel's top, so the rows start 22 pixels beneath it.
    auto area = a.reduced (24.0f, 0.0f).withTrimmedTop (86.0f);
    for (const auto& row : rows)
    {
        auto line = area.removeFromTop (50.0f);
        g.setColour (juce::Colour (palette::frame));
        // Drawn before the label is sliced off, while the line still has its full width.
        g.drawLine (line.getX(), line.getBottom(), line.getRight(), line.getBottom(), 1.0f);
        g.setColour (textColour);
        drawLabel (g, row[0], line.removeFromLeft (170.0f), 16.0f, juce::Justification::centredLeft);
        // The value itself selects the control: "on" and "off" become a switch, anything else is
        // written as text. A String is used so that the comparison is by content.
        const juce::String value (row[1]);
        if (value == "on" || value == "off")
            drawSwitch (g, line.removeFromRight (52.0f).withSizeKeepingCentre (48.0f, 20.0f), value == "on");
        else
        {
            g.setColour (dimText);
            drawLabel (g, value, line, 15.0f, juce::Justification::centredRight);
        }
    }
}

using PageDrawing = void (*) (juce::Graphics&, const Request&, juce::Rectangle<float>);
// Pairs with texts by index. A function in the wrong place compiles and simply puts another page's
// picture beside the text.
constexpr PageDrawing drawings[pageCount] = { connectPage, devicePage, presetsPage, chainPage, toolsPage, tunerPage, undoPage, preferencesPage };

// args: width, height. The page is chosen by the resource number, in the wizard's order.
juce::MemoryBlock quickStartPage (const Request& r)
{
    // Number 1545 gives page 2, the presets page, shown as step 3. The range check has to come
    // first because page indexes both tables without any further test.
    const int page = r.number - firstPage;
    if (page < 0 || page >= pageCount)
        fail (r, "is no quick-start page");

    auto image = canvas (r);
    {
        // The inner braces end the graphics context before the image is encoded, so that all
        // drawing has reached the pixels by then.
        juce::Graphics g (image);
        const auto bounds = image.getBounds().toFloat();
        g.setGradientFill (juce::ColourGradient::vertical (juce::Colour (0xff1d2026), 0.0f, juce::Colour (0xff111317), bounds.getBottom()));
        g.fillAll();

        // Text column: the step, the title under an accent rule, the explanation.
        auto column = bounds.withWidth (bounds.getWidth() * 0.46f).reduced (44.0f, 52.0f);
        g.setColour (accentColour);
        drawLabel (g, "STEP " + juce::String (page + 1) + " OF " + juce::String (pageCount), column.removeFromTop (22.0f), 15.0f,
                   juce::Justification::centredLeft, true);
        column.removeFromTop (10.0f);
        g.setColour (juce::Colour (0xfff2f3f5));
        // The title is drawn and measured in the column as it stands, and only then is its height
        // plus 20 removed. The accent rule and the body thus move down by themselves when a title
        // wraps.
        column.removeFromTop (drawWrapped (g, texts[page].title, pinnedFont (32.0f, true), column, 0.0f) + 20.0f);
        g.setColour (accentColour);
        g.fillRoundedRectangle (column.removeFromTop (4.0f).withWidth (56.0f), 2.0f);
        column.removeFromTop (22.0f);
        g.setColour (textColour);
        // Comes last and takes whatever height is left. Nothing limits it, so a longer text or a
        // smaller page can run past the column's end.
        drawWrapped (g, texts[page].body, pinnedFont (19.0f), column, 6.0f);

        // Drawing panel.
        const auto panel = bounds.withTrimmedLeft (bounds.getWidth() * 0.46f).reduced (28.0f, 40.0f).withTrimmedRight (12.0f);
        // The shadow is the panel's own shape, 3 pixels lower, and has to be painted before the
        // panel covers it.
        g.setColour (juce::Colours::black.withAlpha (0.35f));
        g.fillRoundedRectangle (panel.translated (0.0f, 3.0f), 12.0f);
        g.setColour (juce::Colour (palette::panelRaised));
        g.fillRoundedRectangle (panel, 12.0f);
        g.setColour (juce::Colour (palette::frame));
        g.drawRoundedRectangle (panel.reduced (0.5f), 12.0f, 1.0f);
        {
            // Clips the drawing to the panel's rectangle, so fixed offsets that do not fit are cut
            // off instead of running into the text. The saved state brings back the clip, colour
            // and font afterwards.
            juce::Graphics::ScopedSaveState state (g);
            g.reduceClipRegion (panel.toNearestInt());
            drawings[page] (g, r, panel);
        }
    }
    return encode (r, image);
}

// Constructed at program start, it ties the function to the name given here. The function itself
// has internal linkage, so this object is what makes it reachable from outside the file.
const Registration quickStartPageReg ("quickStartPage", quickStartPage);
} // namespace
} // namespace qor::resgen
