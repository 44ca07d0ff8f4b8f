#include "ui/params/layout/QorPanelLayout.h"

#include <algorithm>

namespace qor
{
namespace
{
constexpr std::uint32_t stompColour = 0xff00cc00;
constexpr std::uint32_t rackColour = 0xff0094e9;

using Kind = QorStripKind;
namespace Id = QorControlId;

// The panel's natural size, for rows laid out in its pixels.
struct Canvas
{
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
    p.relativeBounds[0] = (double) x / c.width;
    p.relativeBounds[1] = (double) y / c.height;
    p.relativeBounds[2] = (double) frameWidth / c.width;
    p.relativeBounds[3] = (double) frameHeight / c.height;
    p.drawBox[2] = frameWidth;
    p.drawBox[3] = frameHeight;
    p.label = label;
    return p;
}

// A row given in fractions of the panel, with its own offset and stretch.
QorStripPlacement given (int id, int resource, Kind kind, int frameWidth, int frameHeight, double x, double y, double w,
                         double h, int offsetX, int offsetY, int drawWidth, int drawHeight, const char* label = nullptr)
{
    QorStripPlacement p { id, resource, kind, frameWidth, frameHeight, { x, y, w, h }, { offsetX, offsetY, drawWidth, drawHeight }, label };
    return p;
}

// Where the panel's name is printed, in its natural pixels.
void nameAt (QorPanelLayout& p, int x, int y, int w, int h)
{
    const double b[4] { (double) x / p.naturalWidth, (double) y / p.naturalHeight, (double) w / p.naturalWidth, (double) h / p.naturalHeight };
    std::copy (b, b + 4, p.nameBounds);
}

// The resource numbers of a pedal's four own buttons.
struct Specials
{
    int footswitch, led, assign, menu;
};

// The pedal face's top row (LED in the middle, the assign and menu buttons either side) and its
// footswitch at the bottom, centred on the face.
void addPedalSpecials (std::vector<QorStripPlacement>& controls, Canvas c, Specials s, int footswitchY = 318)
{
    const int mid = c.width / 2;
    controls.push_back (at (c, Id::footswitch, s.footswitch, Kind::Footswitch, 100, 100, mid - 50, footswitchY));
    controls.push_back (at (c, Id::led, s.led, Kind::Led, 52, 52, mid - 26, 14));
    controls.push_back (at (c, Id::controllerAssign, s.assign, Kind::Button, 64, 32, mid - 110, 24));
    controls.push_back (at (c, Id::effectMenu, s.menu, Kind::Button, 64, 32, mid + 46, 24));
}

// A row of equal knobs centred on the face, one per (index, label), left to right.
void addKnobRow (std::vector<QorStripPlacement>& controls, Canvas c, int resource, int size, int gap, int y,
                 std::initializer_list<std::pair<int, const char*>> knobs)
{
    const int count = (int) knobs.size();
    int x = (c.width - (count * size + (count - 1) * gap)) / 2;
    for (const auto& [index, label] : knobs)
    {
        controls.push_back (at (c, index, resource, Kind::Knob, size, size, x, y, label));
        x += size + gap;
    }
}

// A pedal of 432 x 450 with one row of knobs.
QorPanelLayout pedal (const char* className, std::uint32_t id, const char* name, int background, Specials s, int knobResource,
                      int knobSize, std::initializer_list<std::pair<int, const char*>> knobs, int width = 432)
{
    const Canvas c { width, 450 };
    QorPanelLayout p { className, { id }, name, stompColour, { background }, c.width, c.height, {} };
    addPedalSpecials (p.controls, c, s);
    addKnobRow (p.controls, c, knobResource, knobSize, 18, 86 + (112 - knobSize) / 2, knobs);
    nameAt (p, 24, 232, c.width - 48, 68);
    return p;
}

QorPanelLayout booster()
{
    // The face is 432 x 450, so that the knob's rectangle comes out square.
    QorPanelLayout p { "QorGainEditor", { 0x030000 }, "Booster", stompColour, { 1213 }, 432, 450, {} };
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

QorPanelLayout noiseReducer()
{
    const Canvas c { 432, 450 };
    QorPanelLayout p { "QorNoiseReductionEditor", { 0x020000 }, "Noise Reducer", stompColour, { 1225 }, c.width, c.height, {} };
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
    QorPanelLayout p { "QorSplitter2Editor", { 0x500600 }, "Splitter", stompColour, { 1232 }, c.width, c.height, {} };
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
    QorPanelLayout p { "QorGraphEqGuitarEditor", { 0x010000 }, "GuitarEQ", stompColour, { 1219 }, c.width, c.height, {} };
    addPedalSpecials (p.controls, c, { 1223, 1221, 1220, 1222 });
    const char* const bands[] { "160 Hz", "400 Hz", "800 Hz", "1.6 kHz", "3.2 kHz", "6.4 kHz", "12 kHz", "Level (dB)" };
    for (int i = 0; i < 8; ++i)
        p.controls.push_back (at (c, i, 1224, Kind::Fader, 44, 150, 42 + i * 66, 78, bands[i]));
    nameAt (p, 24, 254, 552, 58);
    return p;
}

QorPanelLayout volume()
{
    const Canvas c { 432, 450 };
    QorPanelLayout p { "QorVolumePedalEditor", { 0x070000 }, "Volume", stompColour, { 1240 }, c.width, c.height, {} };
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

QorPanelLayout modDelay()
{
    const Canvas c { 880, 400 };
    QorPanelLayout p { "QorModDelayEditor", { 0x270000 }, "ModDly", rackColour, { 1165 }, c.width, c.height, {} };
    p.controls = {
        at (c, Id::footswitch, 1170, Kind::Footswitch, 100, 100, 56, 240),
        at (c, Id::led, 1168, Kind::Led, 52, 52, 80, 150),
        at (c, Id::controllerAssign, 1166, Kind::Button, 64, 32, 700, 30),
        at (c, Id::effectMenu, 1169, Kind::Button, 64, 32, 780, 30),
    };
    int x = 220;
    for (const auto& [index, label] : { std::pair { 0, "Time" }, { 1, "Feedback" }, { 2, "Tone" }, { 3, "Speed" }, { 4, "Mix" } })
    {
        p.controls.push_back (at (c, index, 1167, Kind::Knob, 112, 112, x, 150, label));
        x += 128;
    }
    nameAt (p, 56, 36, 560, 64);
    return p;
}

std::vector<QorPanelLayout> makeLayouts()
{
    const std::initializer_list<std::pair<int, const char*>> driveTone { { 0, "Drive" }, { 2, "Tone" }, { 1, "Level" } };
    return {
        booster(),
        pedal ("QorCompressorEditor", 0x050000, "Compressor", 1207, { 1212, 1210, 1208, 1211 }, 1209, 108,
               { { 0, "Sense" }, { 1, "Level" } }),
        noiseReducer(),
        splitter(),
        guitarEq(),
        volume(),
        modDelay(),
        pedal ("QorDriveTubeOdEditor", 0x0B0200, "T-Scream", 1201, { 1206, 1204, 1202, 1205 }, 1203, 104, driveTone),
        pedal ("QorMetalDistEditor", 0x0C0000, "Metal DS", 1195, { 1200, 1198, 1196, 1199 }, 1197, 96,
               { { 0, "Dist" }, { 4, "Bass" }, { 3, "Middle" }, { 2, "Treble" }, { 1, "Level" } }, 600),
        pedal ("QorZadavuzEditor", 0x0B0D00, "Zadavuz", 1177, { 1182, 1180, 1178, 1181 }, 1179, 112, { { 0, "Level" } }),
        pedal ("QorEdgeDriveEditor", 0x0B0C00, "Edgedrive", 1171, { 1176, 1174, 1172, 1175 }, 1173, 104, driveTone),
        pedal ("QorWickedRatEditor", 0x0B0E00, "WickedRat", 1183, { 1188, 1186, 1184, 1187 }, 1185, 104, driveTone),
        pedal ("QorZulusDriveEditor", 0x0B0F00, "Zulus", 1189, { 1194, 1192, 1190, 1193 }, 1191, 104, driveTone),
    };
}
} // namespace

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
    return 1;
}

const QorStripPlacement* QorPanelLayout::findControl (int controlId) const noexcept
{
    const auto it = std::find_if (controls.begin(), controls.end(), [controlId] (const auto& c) { return c.controlId == controlId; });
    return it != controls.end() ? &*it : nullptr;
}

const std::vector<QorPanelLayout>& getPanelLayouts()
{
    static const std::vector<QorPanelLayout> layouts = makeLayouts();
    return layouts;
}

const QorPanelLayout* findPanelLayout (std::uint32_t effectId)
{
    for (const auto& p : getPanelLayouts())
        if (std::find (p.effectIds.begin(), p.effectIds.end(), effectId) != p.effectIds.end())
            return &p;
    return nullptr;
}
} // namespace qor
