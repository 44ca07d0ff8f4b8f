/*
 * Builds the table that says, panel by panel, which picture strip goes where, with positions kept
 * as fractions so that a panel can be drawn at any size. makeLayouts() collects the builders'
 * results; a builder begins with panel(), which fixes the natural size, adds controls through
 * at(), given() or place(), and sets the title with nameAt(), which needs that size.
 * getPanelLayouts() keeps the table in a static, and the two find functions return pointers into
 * stored data, or null. A control id is either a parameter index or a QorControlId value, so the
 * two must not overlap within a panel.
 */
#include "ui/params/layout/QorPanelLayout.h"

#include <algorithm>
#include <cmath>
#include <utility>

namespace qor
{
namespace
{
// One colour per family, not per effect: modulation() takes rackColour as rack() does, and
// impulse() takes cabinetColour like the two cabinets.
constexpr std::uint32_t stompColour = 0xff00cc00;
constexpr std::uint32_t ampColour = 0xffdd1111;
constexpr std::uint32_t cabinetColour = 0xff008080;
constexpr std::uint32_t rackColour = 0xff0094e9;

using Kind = QorStripKind;
namespace Id = QorControlId;
using Knobs = std::initializer_list<std::pair<int, const char*>>;

// The panel's natural size, for rows laid out in its pixels.
struct Canvas
{
    // Fractions are taken against this size, so moving a row to another canvas changes its place
    // unless its pixel numbers change too.
    int width, height;
};

// A control whose frame, at the panel's natural size, fills its rectangle exactly: the rectangle
// is the frame at (x, y), drawn without offset or stretch.
QorStripPlacement at (Canvas c, int id, int resource, Kind kind, int frameWidth, int frameHeight, int x, int y,
                      const char* label = nullptr)
{
    QorStripPlacement p;
    p.controlId = id;
    p.resource = resource;
    p.kind = kind;
    p.frameWidth = frameWidth;
    p.frameHeight = frameHeight;
    p.frameCount = getStripFrameCount (kind);
    // The casts keep this out of integer division, which would turn these fractions into 0. On a
    // 432 wide panel, x = 80 gives 0.185 and a 108 wide frame gives 0.25.
    p.relativeBounds[0] = (double) x / c.width;
    p.relativeBounds[1] = (double) y / c.height;
    p.relativeBounds[2] = (double) frameWidth / c.width;
    p.relativeBounds[3] = (double) frameHeight / c.height;
    // The drawn size is counted in the frame's own pixels, before the strip is scaled to its
    // rectangle; equal to the frame size, it means no stretch.
    p.drawBox[2] = frameWidth;
    p.drawBox[3] = frameHeight;
    p.label = label;
    return p;
}

// A row given in fractions of the panel, with its own offset and stretch.
QorStripPlacement given (int id, int resource, Kind kind, int frameWidth, int frameHeight, double x, double y, double w,
                         double h, int offsetX, int offsetY, int drawWidth, int drawHeight, const char* label = nullptr)
{
    // These initialisers are positional, so they must follow the member order of
    // QorStripPlacement. The second inner brace is the draw box: offset x, offset y, drawn width,
    // drawn height.
    return { id, resource, kind, frameWidth, frameHeight, getStripFrameCount (kind), { x, y, w, h },
             { offsetX, offsetY, drawWidth, drawHeight }, label };
}

// The transparent place-holder: one frame for every panel, stretched and moved so that at any size
// it covers the place it gives exactly (the place is what matters; nothing shows).
QorStripPlacement place (Canvas c, int id, int x, int y, int width, int height)
{
    // Width and height of the place must be above zero, since the scale worked out from them is
    // divided by below.
    constexpr int frame = 64;
    auto p = at (c, id, 1279, Kind::Placeholder, frame, frame, x, y);
    // at() has filled in a 64 x 64 rectangle here; the place's real size replaces it, while the
    // position stays as at() set it.
    p.relativeBounds[2] = (double) width / c.width;
    p.relativeBounds[3] = (double) height / c.height;
    // The strip fits the frame into the place, centres it, stretches about the origin and moves it.
    const double s = std::min ((double) width / frame, (double) height / frame);
    // The smaller scale wins, so the frame is centred along the longer side. For the 460 x 97
    // place at (120, 40) in cabinet(), s = 97 / 64 = 1.5156, tx = 120 + (460 - 97) / 2 = 301.5 and
    // ty = 40.
    const double tx = x + (width - frame * s) / 2.0, ty = y + (height - frame * s) / 2.0;
    // Dividing by s goes back to frame pixels, because the strip's own fit multiplies by s again.
    // In the same example this gives 304 x 64, 303.5 having been rounded up.
    const int drawWidth = (int) std::lround (width / s), drawHeight = (int) std::lround (height / s);
    p.drawBox[2] = drawWidth;
    p.drawBox[3] = drawHeight;
    // Stretching about the origin also moves the frame's corner, from tx to tx * drawWidth / 64,
    // so the offset has to bring it back to x. In the example 301.5 goes to 1432.1, and (120 -
    // 1432.1) / 1.5156 gives -866. Rounding can leave the edge a fraction of a pixel off.
    p.drawBox[0] = (int) std::lround ((x - tx * drawWidth / frame) / s);
    // Along the side that set the scale nothing needs moving: with drawHeight 64 and ty equal to
    // y, this comes to 0.
    p.drawBox[1] = (int) std::lround ((y - ty * drawHeight / frame) / s);
    return p;
}

// Where the panel's name is printed, in its natural pixels.
void nameAt (QorPanelLayout& p, int x, int y, int w, int h)
{
    // Divides by the natural size already stored in the layout, so panel() must have run first. On
    // a 432 x 450 face, x = 24 becomes 0.056.
    const double b[4] { (double) x / p.naturalWidth, (double) y / p.naturalHeight, (double) w / p.naturalWidth, (double) h / p.naturalHeight };
    std::copy (b, b + 4, p.nameBounds);
}

// Common start for the builders. It leaves controls and nameBounds to the caller, and a panel that
// serves several effects passes one background entry for each effect id.
QorPanelLayout panel (const char* className, std::uint32_t colour, std::vector<QorPanelBackground> backgrounds, Canvas c)
{
    QorPanelLayout p;
    p.className = className;
    p.colour = colour;
    p.backgrounds = std::move (backgrounds);
    p.naturalWidth = c.width;
    p.naturalHeight = c.height;
    return p;
}

// The resource numbers of a panel's four own buttons; 0 where it has none.
struct Specials
{
    // Filled by position as { footswitch, led, assign, menu }. Only amp() tests for a 0, and only
    // for the LED; pedal(), rack() and modulation() place all four, so their rows need real
    // numbers throughout.
    int footswitch, led, assign, menu;
};

// A row of equal knobs, one per (index, label), left to right from x.
void addKnobRow (std::vector<QorStripPlacement>& controls, Canvas c, int resource, int size, int x, int step, int y, Knobs knobs)
{
    // The order of the list sets the place on the panel and the number in each pair sets the
    // parameter, so knobs can be rearranged without touching the parameter indices.
    for (const auto& [index, label] : knobs)
    {
        // The step runs from left edge to left edge, so it must include the knob's own size: 104
        // wide knobs with a step of 122 leave 18 pixels between them.
        controls.push_back (at (c, index, resource, Kind::Knob, size, size, x, y, label));
        x += step;
    }
}

// ---- Pedals: 432 x 450 (600 wide for five knobs or more), the LED between the two small
// buttons at the top, knobs below, the name and the footswitch at the bottom.

void addPedalSpecials (std::vector<QorStripPlacement>& controls, Canvas c, Specials s)
{
    // Everything hangs on the middle, so the same offsets serve both widths. At 432 the middle is
    // 216: the LED starts at 190, the left button ends at 170 and the right one starts at 262,
    // each 46 from the middle.
    const int mid = c.width / 2;
    controls.push_back (at (c, Id::footswitch, s.footswitch, Kind::Footswitch, 100, 100, mid - 50, 318));
    controls.push_back (at (c, Id::led, s.led, Kind::Led, 52, 52, mid - 26, 14));
    controls.push_back (at (c, Id::controllerAssign, s.assign, Kind::Button, 64, 32, mid - 110, 24));
    controls.push_back (at (c, Id::effectMenu, s.menu, Kind::Button, 64, 32, mid + 46, 24));
}

// Builds a whole pedal from one table row. The width must be raised by the caller when the knobs
// need it, as nothing here checks that the row fits.
QorPanelLayout pedal (const char* className, std::uint32_t id, const char* name, int background, Specials s, int knobResource,
                      int knobSize, Knobs knobs, int width = 432)
{
    const Canvas c { width, 450 };
    auto p = panel (className, stompColour, { { background, id, name } }, c);
    addPedalSpecials (p.controls, c, s);
    const int count = (int) knobs.size(), gap = 18;
    // Centres the row on the face and in a 112 pixel band from y = 86. Three 104 knobs take 3 *
    // 104 + 2 * 18 = 348, so x = 42 and y = 90. Five 96 knobs take 552: x = 24 on a 600 wide face,
    // but -60 on a 432 wide one.
    addKnobRow (p.controls, c, knobResource, knobSize, (c.width - (count * knobSize + (count - 1) * gap)) / 2, knobSize + gap,
                86 + (112 - knobSize) / 2, knobs);
    nameAt (p, 24, 232, c.width - 48, 68);
    return p;
}

QorPanelLayout booster()
{
    // The face is 432 x 450, so that the knob's rectangle comes out square.
    auto p = panel ("QorGainEditor", stompColour, { { 1213, 0x030000, "Booster" } }, { 432, 450 });
    // The fractions apply to width and height separately. The knob's 0.267574 of 432 and 0.256654
    // of 450 both come to about 115.5 pixels, which is why the face size matters here.
    p.controls = {
        given (0, 1215, Kind::Knob, 124, 124, 0.360544, 0.134981, 0.267574, 0.256654, -4, -14, 124, 124, "Gain"),
        given (Id::footswitch, 1218, Kind::Footswitch, 138, 154, 0.371882, 0.612167, 0.247166, 0.214829, -3, -4, 138, 154),
        given (Id::led, 1216, Kind::Led, 77, 77, 0.421769, 0.020913, 0.133787, 0.115970, -3, -4, 77, 77),
        given (Id::controllerAssign, 1214, Kind::Button, 89, 44, 0.240363, 0.058935, 0.147392, 0.072243, 0, 0, 89, 44),
        given (Id::effectMenu, 1217, Kind::Button, 89, 44, 0.619048, 0.055133, 0.147392, 0.072243, 0, 0, 89, 44),
    };
    nameAt (p, 24, 200, 384, 66);
    return p;
}

// Uses the common pedal buttons but not pedal() itself, because that can only lay out equal knobs
// and parameter 1 is a two-frame switch.
QorPanelLayout noiseReducer()
{
    const Canvas c { 432, 450 };
    auto p = panel ("QorNoiseReductionEditor", stompColour, { { 1225, 0x020000, "Noise Reducer" } }, c);
    addPedalSpecials (p.controls, c, { 1230, 1228, 1226, 1229 });
    p.controls.push_back (at (c, 0, 1227, Kind::Knob, 108, 108, 80, 88, "Sens"));
    p.controls.push_back (at (c, 1, 1231, Kind::Switch, 56, 96, 282, 94, "Mode"));
    nameAt (p, 24, 232, 384, 68);
    return p;
}

QorPanelLayout splitter()
{
    // No footswitch and no LED: a splitter is never switched off.
    const Canvas c { 640, 420 };
    auto p = panel ("QorSplitter2Editor", stompColour, { { 1232, 0x500600, "Splitter" } }, c);
    // The first six parameters form two rows of three, at y = 100 and y = 262, which share their
    // pictures column by column. Parameter 6 belongs to both branches and sits midway, at (100 +
    // 262) / 2 = 181.
    p.controls = {
        at (c, Id::controllerAssign, 1233, Kind::Button, 64, 32, 36, 24),
        at (c, Id::effectMenu, 1237, Kind::Button, 64, 32, 540, 24),
        at (c, 0, 1238, Kind::Switch, 56, 96, 70, 100, "A-Bypass"),
        at (c, 1, 1235, Kind::Knob, 96, 96, 180, 100, "A-Pan"),
        at (c, 2, 1234, Kind::Knob, 96, 96, 310, 100, "A-Level"),
        at (c, 3, 1238, Kind::Switch, 56, 96, 70, 262, "B-Bypass"),
        at (c, 4, 1235, Kind::Knob, 96, 96, 180, 262, "B-Pan"),
        at (c, 5, 1234, Kind::Knob, 96, 96, 310, 262, "B-Level"),
        at (c, 6, 1235, Kind::Knob, 96, 96, 480, 181, "Width"),
    };
    nameAt (p, 120, 16, 400, 56);
    return p;
}

QorPanelLayout guitarEq()
{
    const Canvas c { 600, 450 };
    auto p = panel ("QorGraphEqGuitarEditor", stompColour, { { 1219, 0x010000, "GuitarEQ" } }, c);
    addPedalSpecials (p.controls, c, { 1223, 1221, 1220, 1222 });
    // The labels are read by parameter index, so their order and their count of eight must match
    // the loop below.
    const char* const bands[] { "160 Hz", "400 Hz", "800 Hz", "1.6 kHz", "3.2 kHz", "6.4 kHz", "12 kHz", "Level (dB)" };
    // Faders start every 66 pixels: parameter 0 at 42 and parameter 7 at 42 + 7 * 66 = 504, ending
    // at 548 on the 600 wide face.
    for (int i = 0; i < 8; ++i)
        p.controls.push_back (at (c, i, 1224, Kind::Fader, 44, 150, 42 + i * 66, 78, bands[i]));
    nameAt (p, 24, 254, 552, 58);
    return p;
}

QorPanelLayout volume()
{
    const Canvas c { 432, 450 };
    auto p = panel ("QorVolumePedalEditor", stompColour, { { 1240, 0x070000, "Volume" } }, c);
    // LED and small buttons stand where addPedalSpecials() would put them at this width. The
    // footswitch moves right to x = 282, leaving the left side to the tall pedal picture, hence
    // the rows written out.
    p.controls = {
        at (c, Id::footswitch, 1242, Kind::Footswitch, 100, 100, 282, 300),
        at (c, Id::led, 1246, Kind::Led, 52, 52, 190, 14),
        at (c, Id::controllerAssign, 1241, Kind::Button, 64, 32, 106, 24),
        at (c, Id::effectMenu, 1243, Kind::Button, 64, 32, 262, 24),
        at (c, 0, 1245, Kind::Pedal, 168, 232, 48, 82, "Pedal Pos."),
        at (c, 1, 1244, Kind::Knob, 92, 92, 286, 104, "Pan"),
    };
    nameAt (p, 24, 344, 240, 60);
    return p;
}

// ---- Rack units: 880 x 400, the footswitch and LED at the left, a row of knobs, the small
// buttons at the top right.

QorPanelLayout rack (const char* className, std::vector<QorPanelBackground> backgrounds, Specials s, int knobResource, Knobs knobs)
{
    const Canvas c { 880, 400 };
    // The backgrounds are handed on by move, so the parameter is empty for practical purposes
    // afterwards and must not be read again below.
    auto p = panel (className, rackColour, std::move (backgrounds), c);
    p.controls = {
        at (c, Id::footswitch, s.footswitch, Kind::Footswitch, 100, 100, 56, 240),
        at (c, Id::led, s.led, Kind::Led, 52, 52, 80, 150),
        at (c, Id::controllerAssign, s.assign, Kind::Button, 64, 32, 700, 30),
        at (c, Id::effectMenu, s.menu, Kind::Button, 64, 32, 780, 30),
    };
    // There is room for five knobs: they start at 220, 348, 476, 604 and 732, and the last ends at
    // 844 of 880. A sixth would run past the right edge.
    addKnobRow (p.controls, c, knobResource, 112, 220, 128, 150, knobs);
    nameAt (p, 56, 36, 560, 64);
    return p;
}

// ---- Amplifier heads: 1560 x 420, the footswitch and pilot LED at the left, the seven knobs in
// catalogue order, the small buttons at the right; the face is as wide as the given knob row of the
// one head whose rows are given implies (square knob rectangles).

constexpr int ampKnobStep = 118;

// Listed in the order seen on the panel, with the parameter index in front: Bass is parameter 4
// but stands second. Index 5 gets no knob. At namespace scope the list's elements live as long as
// the list itself, so passing it by value to addKnobRow() is sound.
const Knobs ampKnobs { { 0, "Gain" }, { 4, "Bass" }, { 3, "Middle" }, { 2, "Treble" }, { 6, "Presence" }, { 1, "Master" }, { 7, "Level (dB)" } };

// knobX and buttonX let a head shift its knobs and small buttons to the right; the rest of the
// face stays where it is.
QorPanelLayout amp (const char* className, std::uint32_t id, const char* name, int background, Specials s, int knobResource,
                    int knobX = 340, int buttonX = 1206)
{
    const Canvas c { 1560, 420 };
    auto p = panel (className, ampColour, { { background, id, name } }, c);
    p.controls.push_back (at (c, Id::footswitch, s.footswitch, Kind::Footswitch, 84, 84, 72, 262));
    // Heads such as Comet and Pantera pass 0 and get no LED row at all, so findControl() returns
    // null for their LED.
    if (s.led != 0)
        p.controls.push_back (at (c, Id::led, s.led, Kind::Led, 30, 30, 242, 318));
    p.controls.push_back (at (c, Id::controllerAssign, s.assign, Kind::Button, 34, 34, buttonX, 308));
    p.controls.push_back (at (c, Id::effectMenu, s.menu, Kind::Button, 34, 34, buttonX + 110, 308));
    // Seven knobs from x = 340 put the last at 340 + 6 * 118 = 1048, ending at 1160, ahead of the
    // first small button at 1206.
    addKnobRow (p.controls, c, knobResource, 112, knobX, ampKnobStep, 268, ampKnobs);
    nameAt (p, 60, 36, 760, 120);
    return p;
}

QorPanelLayout bogdan()
{
    auto p = panel ("QorAmpBogdanAmpEditor", ampColour, { { 1110, 0x0E0400, "Bogdan" } }, { 1560, 420 });
    // Indexed by parameter, not by position in the knob table; the null entry keeps index 6 and
    // index 7 in their places, as parameter 5 has no knob.
    const char* const labels[] { "Gain", "Master", "Treble", "Middle", "Bass", nullptr, "Presence", "Level (dB)" };
    struct KnobRow
    {
        int index;
        double x, y, w, h;
    };
    // Widths are fractions of 1560 and heights of 420: 0.078039 gives 121.7 and 0.290557 gives
    // 122.0, nearly square. The columns lie about 0.0757 apart, or 118 pixels, which matches
    // ampKnobStep.
    const KnobRow knobs[] {
        { 0, 0.215630, 0.630000, 0.077581, 0.288000 }, { 4, 0.291436, 0.629540, 0.078039, 0.290557 },
        { 3, 0.367403, 0.629540, 0.078039, 0.290557 }, { 2, 0.442680, 0.629540, 0.078039, 0.290557 },
        { 6, 0.517956, 0.629540, 0.078039, 0.290557 }, { 1, 0.593923, 0.629540, 0.078039, 0.290557 },
        { 7, 0.669890, 0.629540, 0.078039, 0.290557 },
    };
    for (const auto& k : knobs)
        p.controls.push_back (given (k.index, 1112, Kind::Knob, 152, 152, k.x, k.y, k.w, k.h, 5, 5, 158, 158, labels[k.index]));
    p.controls.push_back (given (Id::footswitch, 1113, Kind::Footswitch, 84, 84, 0.045636, 0.618000, 0.055904, 0.196000, 9, 6, 84, 84));
    p.controls.push_back (given (Id::led, 1114, Kind::Led, 42, 42, 0.156303, 0.760000, 0.018254, 0.064000, 0, 0, 42, 42));
    p.controls.push_back (given (Id::controllerAssign, 1111, Kind::Button, 29, 31, 0.773531, 0.734000, 0.021107, 0.080000, 0, 0, 29, 31));
    p.controls.push_back (given (Id::effectMenu, 1111, Kind::Button, 29, 31, 0.844267, 0.734000, 0.021107, 0.080000, 0, 0, 29, 31));
    nameAt (p, 60, 36, 760, 120);
    return p;
}

QorPanelLayout fourteenCali()
{
    // The channel switch shares the footswitch's picture; its LED has a third frame, one colour
    // per channel. The knob row and the small buttons make room for the switch.
    auto p = amp ("QorFourteenAmpEditor", 0x0E0800, "Fourteen Cali", 1120, { 1125, 1124, 1122, 1121 }, 1123, 452, 1332);
    // amp() has already placed an 84 x 84 footswitch and a two-frame LED, so both are corrected in
    // place, through a reference. The footswitch is rebuilt because its picture's frames are 84 x
    // 88; the old height would cut the strip wrongly. Only the LED's frame count changes, as its
    // size and place still hold.
    for (auto& c : p.controls)
        if (c.controlId == Id::footswitch)
            c = at ({ 1560, 420 }, Id::footswitch, 1125, Kind::Footswitch, 84, 88, 72, 262);
        else if (c.controlId == Id::led)
            c.frameCount = 3;
    // Spans about x = 327 to 411 in natural pixels. It would overlap a knob at the usual 340, but
    // clears the row that starts at 452 here.
    p.controls.push_back (given (Id::channelSwitch, 1125, Kind::Footswitch, 84, 88, 0.209926, 0.668675, 0.0536224, 0.220884, 10, -7, 84, 88));
    return p;
}

// ---- Selector panels: a dark screen on which the program writes the chosen item, with the
// previous, next and open buttons beside it.

void addSelectorButtons (std::vector<QorStripPlacement>& controls, int previous, int next, int open, const double (&rows)[3][4])
{
    // Each row holds x, y, width and height as fractions of the panel, and the rows must come as
    // previous, next, open. The array type fixes the shape, so a missing row cannot pass as a
    // shorter table.
    controls.push_back (given (Id::previous, previous, Kind::Button, 52, 27, rows[0][0], rows[0][1], rows[0][2], rows[0][3], 0, 0, 52, 27));
    controls.push_back (given (Id::next, next, Kind::Button, 52, 27, rows[1][0], rows[1][1], rows[1][2], rows[1][3], 0, 0, 52, 27));
    controls.push_back (given (Id::open, open, Kind::Button, 45, 21, rows[2][0], rows[2][1], rows[2][2], rows[2][3], 0, 0, 45, 21));
}

QorPanelLayout impulse()
{
    const Canvas c { 1860, 414 };
    auto p = panel ("QorImpulseResponseEditor", cabinetColour, { { 1156, 0x3E0000, "IR Processor" } }, c);
    // Parameter 0 is the screen, so it gets a place instead of a picture. It ends at 130 + 390 =
    // 520, and the first selector button starts at 0.290194 * 1860, about 540.
    p.controls = {
        at (c, Id::footswitch, 1164, Kind::Footswitch, 100, 100, 1500, 150),
        at (c, Id::led, 1159, Kind::Led, 52, 52, 1650, 174),
        at (c, Id::controllerAssign, 1157, Kind::Button, 64, 32, 1620, 30),
        at (c, Id::effectMenu, 1162, Kind::Button, 64, 32, 1720, 30),
        place (c, 0, 130, 156, 390, 97),
    };
    // Numbering goes on from 1, since 0 is taken by the screen. The four knobs end at 820 + 3 *
    // 150 + 120 = 1390, before the footswitch at 1500.
    addKnobRow (p.controls, c, 1158, 120, 820, 150, 146, { { 1, "Low Cut (Hz)" }, { 2, "Hi Cut (kHz)" }, { 3, "Mix" }, { 4, "Level (dB)" } });
    const double rows[3][4] { { 0.290194, 0.449275, 0.0370582, 0.0917874 }, { 0.329532, 0.449275, 0.0370582, 0.0917874 },
                              { 0.368301, 0.458937, 0.0370582, 0.0652174 } };
    addSelectorButtons (p.controls, 1163, 1161, 1160, rows);
    nameAt (p, 130, 30, 600, 90);
    return p;
}

// The cabinets share the footswitch, the small buttons and the selector buttons' pictures.
void addCabinetSpecials (std::vector<QorStripPlacement>& controls, Canvas c, int footswitchX, int footswitchY, int buttonsX)
{
    // No LED row is added for either cabinet, unlike impulse(), which places its own; code that
    // wants one must accept a null from findControl().
    controls.push_back (at (c, Id::footswitch, 1154, Kind::Footswitch, 100, 100, footswitchX, footswitchY));
    controls.push_back (at (c, Id::controllerAssign, 1142, Kind::Button, 64, 32, buttonsX, 24));
    controls.push_back (at (c, Id::effectMenu, 1152, Kind::Button, 64, 32, buttonsX + 90, 24));
}

QorPanelLayout cabinet()
{
    const Canvas c { 1428, 420 };
    auto p = panel ("QorIrCabGuitarMonoEditor", cabinetColour, { { 1141, 0x120000, "Guitar IRs Cab" } }, c);
    addCabinetSpecials (p.controls, c, 60, 250, 1230);
    p.controls.push_back (place (c, 0, 120, 40, 460, 97));
    p.controls.push_back (at (c, 1, 1155, Kind::Slider, 40, 120, 630, 206, "Position"));
    p.controls.push_back (at (c, 2, 1155, Kind::Slider, 40, 120, 716, 206, "Distance"));
    // Parameters 1 and 2 are the sliders above, so the knobs begin at 3. The last one ends at 820
    // + 3 * 140 + 100 = 1340 on a 1428 wide face.
    addKnobRow (p.controls, c, 1149, 100, 820, 140, 216, { { 3, "Low Cut (Hz)" }, { 4, "Hi Cut (kHz)" }, { 5, "Mix" }, { 6, "Level (dB)" } });
    const double rows[3][4] { { 0.211637, 0.376984, 0.0387906, 0.0714286 }, { 0.250428, 0.376984, 0.0387906, 0.0714286 },
                              { 0.2915, 0.380952, 0.0347975, 0.0535714 } };
    addSelectorButtons (p.controls, 1153, 1151, 1150, rows);
    nameAt (p, 640, 40, 560, 90);
    return p;
}

QorPanelLayout cabinetHd()
{
    const Canvas c { 1124, 460 };
    auto p = panel ("QorIrCabGuitarMonoExEditor", cabinetColour, { { 1143, 0x120100, "Guitar IRs Cab HD" } }, c);
    addCabinetSpecials (p.controls, c, 990, 160, 900);
    p.controls.push_back (place (c, 0, 40, 166, 440, 100));
    p.controls.push_back (at (c, 1, 1147, Kind::Knob, 96, 96, 100, 310, "Mic Model"));
    // Three calls make one even row, split only because the knob pictures differ. The step of 130
    // carries through: 100, then 230 and 360, then 490, 620, 750 and 880.
    addKnobRow (p.controls, c, 1148, 96, 230, 130, 310, { { 2, "Mic Position" }, { 3, "Mic Distance" } });
    addKnobRow (p.controls, c, 1145, 96, 490, 130, 310, { { 4, "Low Cut (Hz)" }, { 5, "Hi Cut (kHz)" }, { 6, "Mix" }, { 7, "Level (dB)" } });
    const double rows[3][4] { { 0.200778, 0.279468, 0.0373541, 0.0475285 }, { 0.238132, 0.279468, 0.0373541, 0.0475285 },
                              { 0.275486, 0.281369, 0.0326848, 0.0361217 } };
    addSelectorButtons (p.controls, 1153, 1151, 1150, rows);

    // Microphone 0-3, position 0-2, distance 0-2, each lit while its setting is chosen.
    const std::pair<double, double> leds[] { { 0.337743, 0.193916 }, { 0.354864, 0.150190 }, { 0.382879, 0.150190 },
                                             { 0.400000, 0.193916 }, { 0.423346, 0.174905 }, { 0.448249, 0.148289 },
                                             { 0.471595, 0.174905 }, { 0.500389, 0.174905 }, { 0.526070, 0.148289 },
                                             { 0.550195, 0.174905 } };
    const char* const ledLabels[] { "57", "421", "414", "160", "C", "M", "E", "N", "M", "F" };
    // The ids run on from Id::indicatorLed in steps of one, so ten numbers from there must stay
    // free. Offsets 0 to 3 are the microphones, 4 to 6 the positions and 7 to 9 the distances:
    // position 1 is offset 4 + 1 = 5, labelled "M".
    for (int k = 0; k < 10; ++k)
        p.controls.push_back (given (Id::indicatorLed + k, 1146, Kind::Led, 22, 22, leds[k].first, leds[k].second, 0.0101167, 0.0247148,
                                     0, 0, 22, 22, ledLabels[k]));
    nameAt (p, 650, 70, 320, 70);
    return p;
}

// The chorus and the phaser: 1819 x 433, the screen at the left, the knobs in the middle.
QorPanelLayout modulation (const char* className, std::uint32_t id, const char* name, int background, Specials s, int knobResource,
                           int previous, int next, int open, Knobs knobs)
{
    const Canvas c { 1819, 433 };
    auto p = panel (className, rackColour, { { background, id, name } }, c);
    p.controls = {
        at (c, Id::footswitch, s.footswitch, Kind::Footswitch, 100, 100, 1600, 180),
        at (c, Id::led, s.led, Kind::Led, 52, 52, 1624, 104),
        at (c, Id::controllerAssign, s.assign, Kind::Button, 64, 32, 1560, 24),
        at (c, Id::effectMenu, s.menu, Kind::Button, 64, 32, 1680, 24),
        place (c, 4, 130, 185, 370, 60),
    };
    // Five knobs, as the chorus has, end at 800 + 4 * 150 + 120 = 1520, just short of the small
    // button at 1560.
    addKnobRow (p.controls, c, knobResource, 120, 800, 150, 150, knobs);
    const double rows[3][4] { { 0.289216, 0.454965, 0.0392157, 0.0831409 }, { 0.326797, 0.454965, 0.0392157, 0.0831409 },
                              { 0.365468, 0.454965, 0.0343137, 0.0692841 } };
    addSelectorButtons (p.controls, previous, next, open, rows);
    nameAt (p, 130, 50, 600, 90);
    return p;
}

std::vector<QorPanelLayout> makeLayouts()
{
    // Shared by the pedals with this set of three. Tone is parameter 2 but is listed second, so it
    // appears between Drive and Level.
    const Knobs driveTone { { 0, "Drive" }, { 2, "Tone" }, { 1, "Level" } };
    return {
        booster(),
        pedal ("QorCompressorEditor", 0x050000, "Compressor", 1207, { 1212, 1210, 1208, 1211 }, 1209, 108,
               { { 0, "Sense" }, { 1, "Level" } }),
        noiseReducer(),
        splitter(),
        guitarEq(),
        volume(),
        rack ("QorModDelayEditor", { { 1165, 0x270000, "ModDly" } }, { 1170, 1168, 1166, 1169 }, 1167,
              { { 0, "Time" }, { 1, "Feedback" }, { 2, "Tone" }, { 3, "Speed" }, { 4, "Mix" } }),
        pedal ("QorDriveTubeOdEditor", 0x0B0200, "T-Scream", 1201, { 1206, 1204, 1202, 1205 }, 1203, 104, driveTone),
        pedal ("QorMetalDistEditor", 0x0C0000, "Metal DS", 1195, { 1200, 1198, 1196, 1199 }, 1197, 96,
               { { 0, "Dist" }, { 4, "Bass" }, { 3, "Middle" }, { 2, "Treble" }, { 1, "Level" } }, 600),
        pedal ("QorZadavuzEditor", 0x0B0D00, "Zadavuz", 1177, { 1182, 1180, 1178, 1181 }, 1179, 112, { { 0, "Level" } }),
        pedal ("QorEdgeDriveEditor", 0x0B0C00, "Edgedrive", 1171, { 1176, 1174, 1172, 1175 }, 1173, 104, driveTone),
        pedal ("QorWickedRatEditor", 0x0B0E00, "WickedRat", 1183, { 1188, 1186, 1184, 1187 }, 1185, 104, driveTone),
        pedal ("QorZulusDriveEditor", 0x0B0F00, "Zulus", 1189, { 1194, 1192, 1190, 1193 }, 1191, 104, driveTone),
        amp ("QorJcCleanAmpEditor", 0x0D0100, "JcClean", 1104, { 1109, 1107, 1105, 1108 }, 1106),
        amp ("QorPvNumAmpEditor", 0x0E0200, "PvNum", 1137, { 1140, 1136, 1138, 1138 }, 1139),
        amp ("QorAmpCometAmpEditor", 0x0E0300, "Comet", 1115, { 1119, 0, 1117, 1116 }, 1118),
        bogdan(),
        amp ("QorAmpPanteraAmpEditor", 0x0E0500, "Pantera", 1132, { 1135, 0, 1133, 1133 }, 1134),
        amp ("QorMegaBlackfaceAmpEditor", 0x0E0C00, "Mega Black", 1126, { 1130, 1131, 1127, 1129 }, 1128),
        fourteenCali(),
        // One panel for seven reverbs, each with a picture of its own.
        rack ("QorReverbEditor",
              { { 1276, 0x300000, "Spring Rvb" }, { 1266, 0x320000, "Canyon Rvb" }, { 1267, 0x330000, "Chamber Rvb" },
                { 1269, 0x350000, "Hall Rvb" }, { 1273, 0x360000, "Plate Rvb" }, { 1275, 0x370000, "Room Rvb" },
                { 1265, 0x3A0000, "Arena Rvb" } },
              { 1274, 1271, 1268, 1272 }, 1270, { { 0, "Time" }, { 3, "PreDelay" }, { 1, "LoDamp" }, { 2, "HiDamp" }, { 4, "Mix" } }),
        impulse(),
        cabinet(),
        cabinetHd(),
        modulation ("QorBiChorusEditor", 0x1B0000, "Dual Chorus", 1247, { 1254, 1255, 1248, 1252 }, 1249, 1253, 1251, 1250,
                    { { 0, "Speed A" }, { 3, "Speed B" }, { 1, "Depth" }, { 2, "Reso" }, { 5, "Mix" } }),
        modulation ("QorPhaserEditor", 0x160000, "Phase Machine", 1256, { 1263, 1264, 1257, 1261 }, 1258, 1262, 1260, 1259,
                    { { 0, "Speed" }, { 1, "Depth" }, { 2, "Reso" }, { 3, "Freq" } }),
    };
}
} // namespace

// The number of pictures in a strip depends on its kind alone; at() and given() both ask here, so
// strips of one kind must share a length. A strip that differs has to be corrected afterwards, as
// fourteenCali() does with its LED.
int getStripFrameCount (QorStripKind kind) noexcept
{
    switch (kind)
    {
        case QorStripKind::Knob:
        case QorStripKind::Fader:
        case QorStripKind::Pedal:
        case QorStripKind::Slider:
            return 65;
        case QorStripKind::Switch:
        case QorStripKind::Footswitch:
        case QorStripKind::Led:
        case QorStripKind::Button:
            return 2;
        case QorStripKind::Placeholder:
            return 1;
    }
    // Reached only by a value outside the listed kinds. With no default case in the switch, a
    // compiler can still warn when a new kind is not handled.
    return 1;
}

// Linear search that returns the first match, or null when the panel lacks the control. The
// pointer goes into this layout's own list, so it lasts only while the layout lives and its list
// is not changed.
const QorStripPlacement* QorPanelLayout::findControl (int controlId) const noexcept
{
    const auto it = std::find_if (controls.begin(), controls.end(), [controlId] (const auto& c) { return c.controlId == controlId; });
    return it != controls.end() ? &*it : nullptr;
}

const std::vector<QorPanelLayout>& getPanelLayouts()
{
    // Built on the first call, with the language ensuring that this happens once even if several
    // threads arrive together. The table is const afterwards, so references and pointers into it
    // stay good until the program shuts down.
    static const std::vector<QorPanelLayout> layouts = makeLayouts();
    return layouts;
}

const QorPanelLayout* findPanelLayout (std::uint32_t effectId)
{
    // Compares the whole id, so variants of an effect need entries of their own. Id 0x350000
    // matches the fourth reverb background and returns the shared reverb panel; which background
    // matched is not reported, so the caller has to find that entry again.
    for (const auto& p : getPanelLayouts())
        for (const auto& b : p.backgrounds)
            if (b.effectId == effectId)
                return &p;
    return nullptr;
}
} // namespace qor
