// The effect panels' pictures and their layout table: every picture of the table decodes through
// the image cache with its frame size, each panel shows exactly its controls with their pictures,
// every control's frame lands on its place on the panel, knobs turn as the knob painter expects,
// two-state pictures show two states, and bad tables stop the build naming the number.
#include "common/core/ResourceStore.h"
#include "common/ui/lookandfeel/ResourceImage.h"
#include "resources/generator/ArtSupport.h"
#include "resources/generator/EffectCatalogueTable.h"
#include "resources/generator/PanelArt.h"
#include "tests/common/ui/RenderProbe.h"
#include "ui/params/layout/QorPanelLayout.h"

#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <set>
#include <tuple>

namespace
{
using qor::QorPanelLayout;
using qor::QorStripKind;
using qor::QorStripPlacement;
namespace Id = qor::QorControlId;

// One expected row of the layout table. The background map must hold at least one effect, because
// the lookup of the panel starts from its first key.
struct ExpectedPanel
{
    const char* className;
    // A panel may serve several effects with one set of controls: the reverb row has seven effect
    // ids, each with its own picture.
    std::map<std::uint32_t, int> backgrounds; // effect id -> its picture
    std::map<int, int> strips;                // control id -> resource number
};

// Every control with a picture, by panel, and the picture it shows.
// 0 for a button the panel does not show.
std::map<int, int> pedalStrips (std::initializer_list<int> parameters, int knob, int footswitch, int led, int assign, int menu)
{
    // A zero drops the button from the map, so the later comparison also fails if the panel does
    // show it. The splitter passes 0 for footswitch and led and so expects only assign and menu
    // among the four buttons.
    std::map<int, int> strips;
    for (const auto& [id, number] : { std::pair { Id::footswitch, footswitch }, { Id::led, led }, { Id::controllerAssign, assign },
                                      { Id::effectMenu, menu } })
        if (number != 0)
            strips[id] = number;
    // Parameter indices serve directly as control ids. They stay small, while the button ids start
    // at 8192, so a knob does not overwrite a button entry here.
    for (const int p : parameters)
        strips[p] = knob;
    return strips;
}

// The amplifier heads share one set of seven knobs, and index 5 is left out. With four buttons a
// head has 11 strips, and 10 where the led is 0.
std::map<int, int> ampStrips (int knob, int footswitch, int led, int assign, int menu)
{
    return pedalStrips ({ 0, 1, 2, 3, 4, 6, 7 }, knob, footswitch, led, assign, menu);
}

// Adds the rows to the strips: the selector's place and buttons, parameters with other pictures.
std::map<int, int> with (std::map<int, int> strips, std::initializer_list<std::pair<const int, int>> more)
{
    // Assignment replaces an entry with the same id, so a row given here wins over the one from
    // pedalStrips. The map is taken by value, which leaves the caller's copy alone.
    for (const auto& [id, number] : more)
        strips[id] = number;
    return strips;
}

// The expectations are built once, on first use, and handed out by reference. Their order does not
// matter, because panels are looked up by effect id and not by position.
const std::vector<ExpectedPanel>& expectedPanels()
{
    // Within a row the first five numbers after the parameter list are knob, footswitch, led,
    // assign and menu. They are plain integers, so two swapped ones still compile and show up only
    // as a failed comparison.
    static const std::vector<ExpectedPanel> panels {
        { "QorGainEditor", { { 0x030000, 1213 } }, pedalStrips ({ 0 }, 1215, 1218, 1216, 1214, 1217) },
        { "QorCompressorEditor", { { 0x050000, 1207 } }, pedalStrips ({ 0, 1 }, 1209, 1212, 1210, 1208, 1211) },
        { "QorNoiseReductionEditor", { { 0x020000, 1225 } }, with (pedalStrips ({ 0 }, 1227, 1230, 1228, 1226, 1229), { { 1, 1231 } }) },
        { "QorSplitter2Editor", { { 0x500600, 1232 } },
          with (pedalStrips ({ 1, 4, 6 }, 1235, 0, 0, 1233, 1237), { { 0, 1238 }, { 3, 1238 }, { 2, 1234 }, { 5, 1234 } }) },
        { "QorGraphEqGuitarEditor", { { 0x010000, 1219 } }, pedalStrips ({ 0, 1, 2, 3, 4, 5, 6, 7 }, 1224, 1223, 1221, 1220, 1222) },
        { "QorVolumePedalEditor", { { 0x070000, 1240 } }, with (pedalStrips ({ 1 }, 1244, 1242, 1246, 1241, 1243), { { 0, 1245 } }) },
        { "QorModDelayEditor", { { 0x270000, 1165 } }, pedalStrips ({ 0, 1, 2, 3, 4 }, 1167, 1170, 1168, 1166, 1169) },
        { "QorDriveTubeOdEditor", { { 0x0B0200, 1201 } }, pedalStrips ({ 0, 1, 2 }, 1203, 1206, 1204, 1202, 1205) },
        { "QorMetalDistEditor", { { 0x0C0000, 1195 } }, pedalStrips ({ 0, 1, 2, 3, 4 }, 1197, 1200, 1198, 1196, 1199) },
        { "QorZadavuzEditor", { { 0x0B0D00, 1177 } }, pedalStrips ({ 0 }, 1179, 1182, 1180, 1178, 1181) },
        { "QorEdgeDriveEditor", { { 0x0B0C00, 1171 } }, pedalStrips ({ 0, 1, 2 }, 1173, 1176, 1174, 1172, 1175) },
        { "QorWickedRatEditor", { { 0x0B0E00, 1183 } }, pedalStrips ({ 0, 1, 2 }, 1185, 1188, 1186, 1184, 1187) },
        { "QorZulusDriveEditor", { { 0x0B0F00, 1189 } }, pedalStrips ({ 0, 1, 2 }, 1191, 1194, 1192, 1190, 1193) },
        { "QorJcCleanAmpEditor", { { 0x0D0100, 1104 } }, ampStrips (1106, 1109, 1107, 1105, 1108) },
        { "QorPvNumAmpEditor", { { 0x0E0200, 1137 } }, ampStrips (1139, 1140, 1136, 1138, 1138) },
        { "QorAmpCometAmpEditor", { { 0x0E0300, 1115 } }, ampStrips (1118, 1119, 0, 1117, 1116) },
        { "QorAmpBogdanAmpEditor", { { 0x0E0400, 1110 } }, ampStrips (1112, 1113, 1114, 1111, 1111) },
        { "QorAmpPanteraAmpEditor", { { 0x0E0500, 1132 } }, ampStrips (1134, 1135, 0, 1133, 1133) },
        { "QorMegaBlackfaceAmpEditor", { { 0x0E0C00, 1126 } }, ampStrips (1128, 1130, 1131, 1127, 1129) },
        { "QorFourteenAmpEditor", { { 0x0E0800, 1120 } }, with (ampStrips (1123, 1125, 1124, 1122, 1121), { { Id::channelSwitch, 1125 } }) },
        { "QorReverbEditor",
          { { 0x300000, 1276 }, { 0x320000, 1266 }, { 0x330000, 1267 }, { 0x350000, 1269 }, { 0x360000, 1273 }, { 0x370000, 1275 },
            { 0x3A0000, 1265 } },
          pedalStrips ({ 0, 1, 2, 3, 4 }, 1270, 1274, 1271, 1268, 1272) },
        { "QorImpulseResponseEditor", { { 0x3E0000, 1156 } },
          with (pedalStrips ({ 1, 2, 3, 4 }, 1158, 1164, 1159, 1157, 1162), { { 0, 1279 }, { Id::previous, 1163 }, { Id::next, 1161 }, { Id::open, 1160 } }) },
        { "QorIrCabGuitarMonoEditor", { { 0x120000, 1141 } },
          with (pedalStrips ({ 3, 4, 5, 6 }, 1149, 1154, 0, 1142, 1152),
                { { 0, 1279 }, { 1, 1155 }, { 2, 1155 }, { Id::previous, 1153 }, { Id::next, 1151 }, { Id::open, 1150 } }) },
        { "QorIrCabGuitarMonoExEditor", { { 0x120100, 1143 } },
          with (pedalStrips ({ 4, 5, 6, 7 }, 1145, 1154, 0, 1142, 1152),
                { { 0, 1279 }, { 1, 1147 }, { 2, 1148 }, { 3, 1148 }, { Id::previous, 1153 }, { Id::next, 1151 }, { Id::open, 1150 },
                  { Id::indicatorLed + 0, 1146 }, { Id::indicatorLed + 1, 1146 }, { Id::indicatorLed + 2, 1146 }, { Id::indicatorLed + 3, 1146 },
                  { Id::indicatorLed + 4, 1146 }, { Id::indicatorLed + 5, 1146 }, { Id::indicatorLed + 6, 1146 }, { Id::indicatorLed + 7, 1146 },
                  { Id::indicatorLed + 8, 1146 }, { Id::indicatorLed + 9, 1146 } }) },
        { "QorBiChorusEditor", { { 0x1B0000, 1247 } },
          with (pedalStrips ({ 0, 1, 2, 3, 5 }, 1249, 1254, 1255, 1248, 1252), { { 4, 1279 }, { Id::previous, 1253 }, { Id::next, 1251 }, { Id::open, 1250 } }) },
        { "QorPhaserEditor", { { 0x160000, 1256 } },
          with (pedalStrips ({ 0, 1, 2, 3 }, 1258, 1263, 1264, 1257, 1261), { { 4, 1279 }, { Id::previous, 1262 }, { Id::next, 1260 }, { Id::open, 1259 } }) },
    };
    return panels;
}

// The kinds with a continuous travel. expectedFrames gives them 65 frames, and the two-state test
// skips them because neighbouring frames of a turning knob may hardly differ.
bool isAnalogue (QorStripKind kind)
{
    return kind == QorStripKind::Knob || kind == QorStripKind::Fader || kind == QorStripKind::Pedal || kind == QorStripKind::Slider;
}

// Knobs and their like turn through 65 frames; the channel LED has a frame per channel besides
// its dark one; the selector's place is one empty frame; everything else has two states.
int expectedFrames (const QorStripPlacement& c)
{
    // The order of the checks matters: the analogue kinds and the placeholder are taken out first,
    // so the last line sees only lamps, buttons and switches.
    if (isAnalogue (c.kind))
        return 65;
    if (c.kind == QorStripKind::Placeholder)
        return 1;
    // 1124 is the led of the panel for 0x0E0800, the one amplifier with a channel switch. Its
    // strip has one dark frame and two lit ones, hence 3.
    return c.resource == 1124 ? 3 : 2;
}

// A control's rectangle on a panel of W x H: the smallest integer rectangle holding it.
juce::Rectangle<double> controlBounds (const QorStripPlacement& c, int width, int height)
{
    // The four values are left, top, width and height as fractions of the panel.
    const auto* b = c.relativeBounds;
    // Near edges round down and far edges round up, so the rectangle never cuts into the
    // fractional one. On a panel 101 wide, left 0.11 and width 0.2 give 11.11 and 31.31, so the
    // rectangle runs from 11 to 32 and is 21 wide.
    const double left = std::floor (b[0] * width), top = std::floor (b[1] * height);
    // The far edge is rounded from the sum of position and size. Rounding the size alone could
    // leave the rectangle short of the true edge.
    const double right = std::ceil ((b[0] + b[2]) * width), bottom = std::ceil ((b[1] + b[3]) * height);
    return { left, top, right - left, bottom - top };
}

// Where a strip draws a frame into an area: fitted and centred, then stretched to the draw size
// about the origin, then moved by the draw offset.
juce::AffineTransform frameTransform (const QorStripPlacement& c, juce::Rectangle<double> area)
{
    const double fw = c.frameWidth, fh = c.frameHeight;
    // The smaller ratio keeps the frame's proportions and makes it fit both ways. A 40 x 40 frame
    // in a 100 x 50 area gets min(2.5, 1.25) = 1.25 and is 50 x 50.
    const double s = std::min (area.getWidth() / fw, area.getHeight() / fh);
    // The space left over is split evenly. In the 100 x 50 example the frame is 50 wide, so it
    // starts 25 to the right of the area's left edge.
    const double tx = area.getX() + (area.getWidth() - fw * s) / 2.0;
    const double ty = area.getY() + (area.getHeight() - fh * s) / 2.0;
    // The draw box holds an offset in its first two values and a size in its last two. With the
    // size equal to the frame, both factors are 1.
    const double kx = c.drawBox[2] / fw, ky = c.drawBox[3] / fh;
    // Stretching is about the panel's origin, so it moves the position too, while the offset is
    // scaled by the fit alone. For a 152 frame with box 5, 5, 158, 158 in a 76 x 76 area at x =
    // 100: s is 0.5, the scale is 0.5 * 158 / 152 = 0.52, and x becomes 103.95 + 2.5 = 106.45.
    return { (float) (s * kx), 0.0f, (float) (tx * kx + c.drawBox[0] * s), 0.0f, (float) (s * ky), (float) (ty * ky + c.drawBox[1] * s) };
}

juce::Rectangle<double> drawnFrame (const QorStripPlacement& c, int width, int height)
{
    const auto t = frameTransform (c, controlBounds (c, width, height));
    // The transform only scales and moves, so its translation is the drawn frame's top left corner
    // and its two scales times the frame size give the extent. A rotation or shear in
    // frameTransform would break this shortcut.
    return { t.mat02, t.mat12, t.mat00 * c.frameWidth, t.mat11 * c.frameHeight };
}

// Frames are stacked from top to bottom, so frame i starts at i times the frame height. The
// clipped image shares the strip's pixels instead of copying them. The index must be below the
// frame count, since the area is cut to the strip's bounds.
juce::Image frameOf (const juce::Image& strip, int frameWidth, int frameHeight, int index)
{
    return strip.getClippedImage ({ 0, index * frameHeight, frameWidth, frameHeight });
}

// Averages the difference per channel, from 0 to 255. Both images need the same size, and it must
// not be zero because of the division. If a tenth of the pixels change by 60 in red, green and
// blue, the result is 180 * 0.1 / 4 = 4.5.
double meanDifference (const juce::Image& a, const juce::Image& b)
{
    double sum = 0.0;
    for (int y = 0; y < a.getHeight(); ++y)
        for (int x = 0; x < a.getWidth(); ++x)
        {
            const auto p = a.getPixelAt (x, y), q = b.getPixelAt (x, y);
            sum += std::abs (p.getRed() - q.getRed()) + std::abs (p.getGreen() - q.getGreen()) + std::abs (p.getBlue() - q.getBlue())
                   + std::abs (p.getAlpha() - q.getAlpha());
        }
    return sum / (4.0 * a.getWidth() * a.getHeight());
}

// Sums the four channels of one pixel without averaging, so the range is 0 to 1020. Thresholds for
// this function and for meanDifference are not interchangeable.
int colourDistance (juce::Colour p, juce::Colour q)
{
    return std::abs (p.getRed() - q.getRed()) + std::abs (p.getGreen() - q.getGreen()) + std::abs (p.getBlue() - q.getBlue())
           + std::abs (p.getAlpha() - q.getAlpha());
}

TEST (PanelArt, EachPanelShowsExactlyItsControlsWithTheirPictures)
{
    const auto& table = qor::getPanelLayouts();
    // Equal sizes together with finding each expected panel below also rule out a surplus panel in
    // the table.
    ASSERT_EQ (table.size(), expectedPanels().size());
    size_t placements = 0;
    for (const auto& expected : expectedPanels())
    {
        SCOPED_TRACE (expected.className);
        // One effect id is enough to find the panel. The panel's other effects are covered by
        // comparing the whole background map below.
        const auto* panel = qor::findPanelLayout (expected.backgrounds.begin()->first);
        ASSERT_NE (panel, nullptr);
        EXPECT_STREQ (panel->className, expected.className);
        std::map<std::uint32_t, int> backgrounds;
        for (const auto& b : panel->backgrounds)
            backgrounds[b.effectId] = b.resource;
        EXPECT_EQ (backgrounds, expected.backgrounds);
        // Building the map with emplace reports a control id that occurs twice on a panel. Plain
        // assignment would let the later row hide the earlier one.
        std::map<int, int> strips;
        for (const auto& c : panel->controls)
            EXPECT_TRUE (strips.emplace (c.controlId, c.resource).second) << "control " << c.controlId << " twice";
        // Comparing whole maps fails for a missing control, an extra control and a wrong picture
        // alike.
        EXPECT_EQ (strips, expected.strips);
        placements += panel->controls.size();
    }
    // The first thirteen panels of the expectations, up to QorZulusDriveEditor, hold 95 controls,
    // and the other thirteen hold 159. Adding or removing a control means changing this sum as
    // well as the panel's row.
    EXPECT_EQ (placements, 95u + 159u);

    // The amplifier heads' knobs run in the catalogue's order from the left.
    for (const std::uint32_t amp : { 0x0D0100u, 0x0E0200u, 0x0E0300u, 0x0E0400u, 0x0E0500u, 0x0E0C00u, 0x0E0800u })
    {
        const auto* panel = qor::findPanelLayout (amp);
        ASSERT_NE (panel, nullptr);
        // Starts below any valid position, so the first knob passes the strict comparison.
        double left = -1.0;
        // These are parameter indices in the order the knobs stand on the face, which is not
        // numeric order. On 0x0E0400 the left edges run 0.2156, 0.2914, 0.3674, 0.4427, 0.5180,
        // 0.5939, 0.6699.
        for (const int index : { 0, 4, 3, 2, 6, 1, 7 })
        {
            const auto* knob = panel->findControl (index);
            ASSERT_NE (knob, nullptr) << panel->className << " " << index;
            EXPECT_GT (knob->relativeBounds[0], left) << panel->className << " " << index;
            left = knob->relativeBounds[0];
        }
    }
    // A control the panel does not have is answered with null, so callers of findControl must
    // check the result before using it.
    EXPECT_EQ (qor::findPanelLayout (0x0B0200)->findControl (Id::channelSwitch), nullptr);
}

// One row to be matched digit for digit. The bounds are left, top, width and height as fractions
// of the panel; the box is x and y offset, then width and height, in the frame's pixels.
struct GivenRow
{
    std::uint32_t effectId;
    int id, resource;
    double bounds[4];
    int box[4];
};

// The rows whose places are given: the Booster's, the Bogdan's, the channel switch, the selector
// buttons and the HD cabinet's indicator LEDs.
std::vector<GivenRow> givenRows()
{
    std::vector<GivenRow> rows {
        { 0x030000, 0, 1215, { 0.360544, 0.134981, 0.267574, 0.256654 }, { -4, -14, 124, 124 } },
        { 0x030000, 8192, 1218, { 0.371882, 0.612167, 0.247166, 0.214829 }, { -3, -4, 138, 154 } },
        { 0x030000, 8193, 1216, { 0.421769, 0.020913, 0.133787, 0.115970 }, { -3, -4, 77, 77 } },
        { 0x030000, 8194, 1214, { 0.240363, 0.058935, 0.147392, 0.072243 }, { 0, 0, 89, 44 } },
        { 0x030000, 8195, 1217, { 0.619048, 0.055133, 0.147392, 0.072243 }, { 0, 0, 89, 44 } },
        { 0x0E0400, 0, 1112, { 0.215630, 0.630000, 0.077581, 0.288000 }, { 5, 5, 158, 158 } },
        { 0x0E0400, 4, 1112, { 0.291436, 0.629540, 0.078039, 0.290557 }, { 5, 5, 158, 158 } },
        { 0x0E0400, 3, 1112, { 0.367403, 0.629540, 0.078039, 0.290557 }, { 5, 5, 158, 158 } },
        { 0x0E0400, 2, 1112, { 0.442680, 0.629540, 0.078039, 0.290557 }, { 5, 5, 158, 158 } },
        { 0x0E0400, 6, 1112, { 0.517956, 0.629540, 0.078039, 0.290557 }, { 5, 5, 158, 158 } },
        { 0x0E0400, 1, 1112, { 0.593923, 0.629540, 0.078039, 0.290557 }, { 5, 5, 158, 158 } },
        { 0x0E0400, 7, 1112, { 0.669890, 0.629540, 0.078039, 0.290557 }, { 5, 5, 158, 158 } },
        { 0x0E0400, 8192, 1113, { 0.045636, 0.618000, 0.055904, 0.196000 }, { 9, 6, 84, 84 } },
        { 0x0E0400, 8193, 1114, { 0.156303, 0.760000, 0.018254, 0.064000 }, { 0, 0, 42, 42 } },
        { 0x0E0400, 8194, 1111, { 0.773531, 0.734000, 0.021107, 0.080000 }, { 0, 0, 29, 31 } },
        { 0x0E0400, 8195, 1111, { 0.844267, 0.734000, 0.021107, 0.080000 }, { 0, 0, 29, 31 } },
        { 0x0E0800, Id::channelSwitch, 1125, { 0.209926, 0.668675, 0.0536224, 0.220884 }, { 10, -7, 84, 88 } },
        { 0x3E0000, Id::previous, 1163, { 0.290194, 0.449275, 0.0370582, 0.0917874 }, { 0, 0, 52, 27 } },
        { 0x3E0000, Id::next, 1161, { 0.329532, 0.449275, 0.0370582, 0.0917874 }, { 0, 0, 52, 27 } },
        { 0x3E0000, Id::open, 1160, { 0.368301, 0.458937, 0.0370582, 0.0652174 }, { 0, 0, 45, 21 } },
        { 0x120000, Id::previous, 1153, { 0.211637, 0.376984, 0.0387906, 0.0714286 }, { 0, 0, 52, 27 } },
        { 0x120000, Id::next, 1151, { 0.250428, 0.376984, 0.0387906, 0.0714286 }, { 0, 0, 52, 27 } },
        { 0x120000, Id::open, 1150, { 0.2915, 0.380952, 0.0347975, 0.0535714 }, { 0, 0, 45, 21 } },
        { 0x120100, Id::previous, 1153, { 0.200778, 0.279468, 0.0373541, 0.0475285 }, { 0, 0, 52, 27 } },
        { 0x120100, Id::next, 1151, { 0.238132, 0.279468, 0.0373541, 0.0475285 }, { 0, 0, 52, 27 } },
        { 0x120100, Id::open, 1150, { 0.275486, 0.281369, 0.0326848, 0.0361217 }, { 0, 0, 45, 21 } },
    };
    // These two panels place the selector's three buttons identically and differ only in the
    // pictures, so one set of bounds serves both.
    for (const auto& [effectId, previous, next, open] : { std::tuple { 0x1B0000u, 1253, 1251, 1250 }, { 0x160000u, 1262, 1260, 1259 } })
    {
        rows.push_back ({ effectId, Id::previous, previous, { 0.289216, 0.454965, 0.0392157, 0.0831409 }, { 0, 0, 52, 27 } });
        rows.push_back ({ effectId, Id::next, next, { 0.326797, 0.454965, 0.0392157, 0.0831409 }, { 0, 0, 52, 27 } });
        rows.push_back ({ effectId, Id::open, open, { 0.365468, 0.454965, 0.0343137, 0.0692841 }, { 0, 0, 45, 21 } });
    }
    // Left and top of the ten LEDs. Size, draw box and picture are the same for the whole row and
    // are filled in by the loop below.
    const std::pair<double, double> leds[] { { 0.337743, 0.193916 }, { 0.354864, 0.150190 }, { 0.382879, 0.150190 },
                                             { 0.400000, 0.193916 }, { 0.423346, 0.174905 }, { 0.448249, 0.148289 },
                                             { 0.471595, 0.174905 }, { 0.500389, 0.174905 }, { 0.526070, 0.148289 },
                                             { 0.550195, 0.174905 } };
    // The LED ids are consecutive from indicatorLed, so the position in the array decides the id.
    // Reordering the pairs would assign the places to the wrong LEDs.
    for (int k = 0; k < 10; ++k)
        rows.push_back ({ 0x120100, Id::indicatorLed + k, 1146, { leds[k].first, leds[k].second, 0.0101167, 0.0247148 }, { 0, 0, 22, 22 } });
    return rows;
}

TEST (PanelArt, GivenRowsStandAsGiven)
{
    const auto rows = givenRows();
    // Five rows for the Booster, eleven for the Bogdan, one channel switch, three selector buttons
    // on each of five panels, and ten LEDs. The count catches a row lost from the list, which
    // would otherwise just go untested.
    EXPECT_EQ (rows.size(), 5u + 11u + 1u + 15u + 10u);
    for (const auto& row : rows)
    {
        SCOPED_TRACE (juce::String::toHexString ((int) row.effectId) + " control " + juce::String (row.id));
        const auto* panel = qor::findPanelLayout (row.effectId);
        ASSERT_NE (panel, nullptr);
        const auto* c = panel->findControl (row.id);
        ASSERT_NE (c, nullptr);
        EXPECT_EQ (c->resource, row.resource);
        for (int i = 0; i < 4; ++i)
        {
            // Exact equality on doubles works because both sides come from the same decimal
            // digits. Rounding or recomputing a bound in the table fails here.
            EXPECT_EQ (c->relativeBounds[i], row.bounds[i]);
            EXPECT_EQ (c->drawBox[i], row.box[i]);
        }
        // Where nothing moves the frame, the frame is the draw size.
        if (row.box[0] == 0 && row.box[1] == 0)
        {
            // With frame and draw size equal, the stretch factors in frameTransform are 1 and the
            // frame is only fitted and centred.
            EXPECT_EQ (c->frameWidth, row.box[2]);
            EXPECT_EQ (c->frameHeight, row.box[3]);
        }
    }
    // The Bogdan's knob strip is the one the strip's own example draws: 65 frames of 152 x 152.
    const auto* bogdanKnob = qor::findPanelLayout (0x0E0400)->findControl (0);
    // The draw box for this knob is 158 x 158, so it is drawn about 4 per cent larger than its
    // fitted frame.
    EXPECT_EQ (bogdanKnob->frameWidth, 152);
    EXPECT_EQ (bogdanKnob->frameHeight, 152);

    // Knob rectangles come out square on the faces whose rows are given.
    for (const std::uint32_t effectId : { 0x030000u, 0x0E0400u })
    {
        const auto* panel = qor::findPanelLayout (effectId);
        // Knob 4 stands for the Bogdan because its width and height are shared by knobs 3, 2, 6, 1
        // and 7. Knob 0 has slightly different ones.
        const auto* knob = panel->findControl (effectId == 0x030000u ? 0 : 4);
        // Width and height are fractions of different lengths, so they are turned into pixels
        // before the ratio is taken. The ratio may be off by 2 per cent.
        EXPECT_NEAR (knob->relativeBounds[2] * panel->naturalWidth / (knob->relativeBounds[3] * panel->naturalHeight), 1.0, 0.02) << effectId;
    }
}

TEST (PanelArt, TheSelectorsPlaceIsOneEmptyFrame)
{
    const cmn::ResourceImage place (1279);
    ASSERT_TRUE (place.hasImage());
    // Image height equal to frame height is what makes this a strip of a single frame.
    EXPECT_EQ (place.getImage().getHeight(), place.getFrameHeight());
    EXPECT_EQ (place.getImage().getWidth(), place.getFrameWidth());
    // Any visible pixel would show around the text written on the selector's place. The ASSERT
    // ends the test at the first such pixel instead of reporting each one.
    for (int y = 0; y < place.getImage().getHeight(); ++y)
        for (int x = 0; x < place.getImage().getWidth(); ++x)
            ASSERT_EQ (place.getImage().getPixelAt (x, y).getAlpha(), 0) << x << ", " << y;
}

TEST (PanelArt, EveryPictureDecodesThroughTheImageCacheWithItsFrames)
{
    // Remembers the first placement seen for each picture number, across panels. Later placements
    // with that number are compared against it.
    std::map<int, const QorStripPlacement*> byNumber;
    for (const auto& panel : qor::getPanelLayouts())
    {
        SCOPED_TRACE (panel.className);
        // An empty list would skip the size checks on the picture below without any failure.
        ASSERT_FALSE (panel.backgrounds.empty());
        for (const auto& b : panel.backgrounds)
        {
            const auto number = b.resource;
            const cmn::ResourceImage background (number);
            ASSERT_TRUE (background.hasImage()) << number;
            // A panel has one natural size for its effects, so the seven reverb pictures must
            // agree in size. The fractional bounds of the controls are measured against it.
            EXPECT_EQ (background.getImage().getWidth(), panel.naturalWidth) << number;
            EXPECT_EQ (background.getImage().getHeight(), panel.naturalHeight) << number;
            EXPECT_GE (panel.naturalHeight, 400);
            EXPECT_LE (panel.naturalHeight, 480);
        }

        for (const auto& c : panel.controls)
        {
            SCOPED_TRACE (c.controlId);
            // One number, one kind and one frame size, however many controls show it.
            if (const auto [it, added] = byNumber.emplace (c.resource, &c); ! added)
            {
                // When the number is already present, emplace leaves the old entry and returns it,
                // so this compares with the first user. Picture 1146 gets here nine times for its
                // ten LEDs, and 1279 is shared by five panels.
                EXPECT_EQ (it->second->kind, c.kind) << c.resource;
                EXPECT_EQ (it->second->frameWidth, c.frameWidth) << c.resource;
                EXPECT_EQ (it->second->frameHeight, c.frameHeight) << c.resource;
            }

            const cmn::ResourceImage strip (c.resource);
            // The checks below read sizes from the image, so a picture that failed to decode ends
            // the test here.
            ASSERT_TRUE (strip.hasImage()) << c.resource;
            EXPECT_EQ (strip.getFrameWidth(), c.frameWidth) << c.resource;
            EXPECT_EQ (strip.getFrameHeight(), c.frameHeight) << c.resource;
            EXPECT_EQ (strip.getImage().getWidth(), c.frameWidth) << c.resource;
            // The next lines divide by the frame height, and an integer division by zero would
            // bring down the whole test program.
            ASSERT_GT (c.frameHeight, 0);
            EXPECT_EQ (strip.getImage().getHeight() % c.frameHeight, 0) << c.resource;
            // The count in the table and the count in the picture are checked separately against
            // the kind, so a mismatch shows which side is wrong. A knob with 152 high frames needs
            // a strip 65 * 152 = 9880 high.
            EXPECT_EQ (c.frameCount, expectedFrames (c)) << c.resource;
            EXPECT_EQ (strip.getImage().getHeight() / c.frameHeight, expectedFrames (c)) << c.resource;
            // The longer side of a frame is limited to 154 pixels, and to 240 for the pedal kind.
            EXPECT_LE (std::max (c.frameWidth, c.frameHeight), c.kind == QorStripKind::Pedal ? 240 : 154) << c.resource;
        }
    }
    // Distinct strip pictures: 67 on the first thirteen panels of the expectations and 72 more on
    // the others. Shared numbers count once, so this is smaller than the number of placements.
    EXPECT_EQ (byNumber.size(), 67u + 72u);
}

TEST (PanelArt, EveryControlsFrameLandsOnItsPlaceOnThePanel)
{
    for (const auto& panel : qor::getPanelLayouts())
    {
        SCOPED_TRACE (panel.className);
        const juce::Rectangle<double> face (0.0, 0.0, panel.naturalWidth, panel.naturalHeight);
        for (const auto& c : panel.controls)
        {
            SCOPED_TRACE (c.controlId);
            const auto* b = c.relativeBounds;
            EXPECT_TRUE (b[0] >= 0.0 && b[1] >= 0.0 && b[2] > 0.0 && b[3] > 0.0);
            // The sum is checked, not just the position: a control starting at 0.9 with width 0.2
            // would end at 1.1, off the panel.
            EXPECT_LE (b[0] + b[2], 1.0);
            EXPECT_LE (b[1] + b[3], 1.0);

            const auto area = controlBounds (c, panel.naturalWidth, panel.naturalHeight);
            const auto drawn = drawnFrame (c, panel.naturalWidth, panel.naturalHeight);
            // The drawn frame may leave its own control rectangle because of the draw box, but not
            // the panel, apart from half a pixel of tolerance.
            EXPECT_TRUE (face.expanded (0.5).contains (drawn)) << drawn.toString();
            const auto covered = drawn.getIntersection (area);
            // At least half of the control's rectangle must be covered by the drawn frame. A
            // square frame without offset in an area twice as wide as high covers exactly half,
            // the least that passes.
            EXPECT_GE (covered.getWidth() * covered.getHeight(), 0.5 * area.getWidth() * area.getHeight()) << drawn.toString();
        }
    }
}

TEST (PanelArt, KnobFramesPointWhereTheKnobPainterTurnsThem)
{
    // The first, middle and last frame. By the angle formula below they point to 216, 360 and 504
    // degrees, that is lower left, straight up and lower right.
    const int probes[] { 0, 32, 64 };
    std::set<int> seen;
    for (const auto& panel : qor::getPanelLayouts())
        for (const auto& c : panel.controls)
        {
            // The kind is tested first, so only knob pictures enter the set. A picture used by
            // several knobs is examined once.
            if (c.kind != QorStripKind::Knob || ! seen.insert (c.resource).second)
                continue;
            SCOPED_TRACE (c.resource);
            const cmn::ResourceImage strip (c.resource);
            ASSERT_TRUE (strip.hasImage());
            const auto centre = juce::Point<float> (0.5f * (float) c.frameWidth, 0.5f * (float) c.frameHeight);
            // The probe lies at 35 per cent of the shorter side from the centre, where the pointer
            // has to be visible. For a 152 frame that is 53.2 pixels.
            const float tip = 0.35f * (float) std::min (c.frameWidth, c.frameHeight);
            for (const int i : probes)
            {
                // Clockwise from 12 o'clock: 1.2 pi at the first frame, 2.8 pi at the last.
                const float angle = juce::MathConstants<float>::pi * (1.2f + 1.6f * (float) i / 64.0f);
                // Sine gives x and cosine gives y because the angle counts from the top, and y is
                // subtracted because image rows run downwards. In a 152 frame, frame 32 is probed
                // at (76, 23) and frame 0 at (45, 119).
                const int x = juce::roundToInt (centre.x + tip * std::sin (angle));
                const int y = juce::roundToInt (centre.y - tip * std::cos (angle));
                const auto onPointer = frameOf (strip.getImage(), c.frameWidth, c.frameHeight, i).getPixelAt (x, y);
                for (const int j : probes)
                    if (j != i)
                    {
                        // The same spot is read in the other probed frames, where the pointer
                        // should be elsewhere. A reversed strip or a different sweep puts the
                        // pointer away from the spot and the difference falls short.
                        const auto elsewhere = frameOf (strip.getImage(), c.frameWidth, c.frameHeight, j).getPixelAt (x, y);
                        EXPECT_GT (colourDistance (onPointer, elsewhere), 200) << "frame " << i << " against " << j;
                    }
            }
        }
    // Without this, a table with no knob at all would pass the test untouched.
    EXPECT_FALSE (seen.empty());
}

TEST (PanelArt, TwoStatePicturesShowTwoStates)
{
    std::set<int> seen;
    for (const auto& panel : qor::getPanelLayouts())
        for (const auto& c : panel.controls)
        {
            // The two kind checks come before the insert, so skipped pictures do not enter the set
            // that is examined at the end.
            if (isAnalogue (c.kind) || c.kind == QorStripKind::Placeholder || ! seen.insert (c.resource).second)
                continue;
            SCOPED_TRACE (c.resource);
            const cmn::ResourceImage strip (c.resource);
            // Each pair of frames is compared once, so two frames give one comparison and three
            // give three. The mean difference must exceed 3.0 on a scale up to 255, which a small
            // lamp on a large frame has to reach too.
            ASSERT_TRUE (strip.hasImage());
            // Every state differs from every other (the channel LED's three as well).
            for (int a = 0; a < c.frameCount; ++a)
                for (int b = a + 1; b < c.frameCount; ++b)
                    EXPECT_GT (meanDifference (frameOf (strip.getImage(), c.frameWidth, c.frameHeight, a),
                                               frameOf (strip.getImage(), c.frameWidth, c.frameHeight, b)),
                               3.0)
                        << a << " against " << b;
        }
    // Confirms that the loop really reached the three-state LED, the indicator LEDs' picture and
    // the noise reduction's second control. A change of their kind would otherwise drop them
    // silently.
    EXPECT_TRUE (seen.count (1124) == 1 && seen.count (1146) == 1 && seen.count (1231) == 1);
}

TEST (PanelArt, UnusedPanelNumbersStayPlaceholders)
{
    // These numbers appear in no row of expectedPanels, yet they must still hold a decodable
    // picture.
    for (const int number : { 1144, 1236, 1239, 1277, 1278 })
    {
        SCOPED_TRACE (number);
        // The stored bytes are decoded directly here, without the ResourceImage wrapper used by
        // the other tests.
        const auto image = juce::ImageFileFormat::loadFrom (cmn::getResourceData (number), (size_t) cmn::getResourceStoredSize (number));
        ASSERT_TRUE (image.isValid());
        EXPECT_EQ (image.getWidth(), 4);
        EXPECT_EQ (image.getHeight(), 4);
        EXPECT_EQ (image.getPixelAt (1, 1), juce::Colour (0xff606060));
    }
}

// The longest text the program writes on a screen, in the font it scales with the screen's
// height h, fits the screen's line at natural size.
TEST (PanelArt, TheLongestChoiceFitsItsScreen)
{
    // One selector screen to measure. The font height is a ratio, so it follows the height of the
    // control's rectangle on the panel.
    struct Screen
    {
        std::uint32_t effectId;
        int selector;                     // the parameter whose choices the screen shows
        float fontPerHeight;              // the line's font height over the screen's height
        juce::StringArray more;           // other texts on a line of the same font
    };
    // The selector is parameter 0 on the two cabinets and parameter 4 on the other two panels, the
    // same controls that show picture 1279.
    const Screen screens[] {
        { 0x120000, 0, 24.0f / 97.0f, {} },
        { 0x120100, 0, 24.0f / 97.0f, { "Dynamic 57", "Dynamic 421", "Condenser 414", "Ribbon 160" } },
        { 0x1B0000, 4, 24.0f / 40.0f, {} },
        { 0x160000, 4, 24.0f / 40.0f, {} },
    };
    for (const auto& screen : screens)
    {
        SCOPED_TRACE (juce::String::toHexString ((int) screen.effectId));
        // Works on a copy, since the choices found in the catalogue are appended to it.
        auto texts = screen.more;
        for (const auto& group : qor::resgen::catalogue::groups())
            for (const auto& effect : group.effects)
                if (effect.id == screen.effectId)
                    for (const auto& param : effect.params)
                        if (param.idx == screen.selector)
                            for (const auto& choice : param.choices)
                                texts.add (choice.text);
        // On a screen with no extra texts, an effect id or selector that matches nothing in the
        // catalogue leaves the list empty. That fails here instead of passing with nothing
        // measured.
        ASSERT_GT (texts.size(), 2);

        const auto* panel = qor::findPanelLayout (screen.effectId);
        ASSERT_NE (panel, nullptr);
        const auto* place = panel->findControl (screen.selector);
        ASSERT_NE (place, nullptr);
        EXPECT_EQ (place->kind, QorStripKind::Placeholder);
        const auto area = controlBounds (*place, panel->naturalWidth, panel->naturalHeight);
        // The ratio turns the screen's pixel height into a font height: a screen 97 high at 24 /
        // 97 gets a font of 24.
        const auto font = qor::resgen::art::pinnedFont ((float) area.getHeight() * screen.fontPerHeight, true);
        for (const auto& text : texts)
            EXPECT_LE (font.getStringWidthFloat (text), area.getWidth()) << text;
    }
}

// The panels at their natural size with every control at its first frame, then its last, for a
// look by eye when QOR_UI_RENDER_DIR is set.
TEST (PanelArt, PanelsRenderWithTheirControlsForALookByEye)
{
    // Renders each background twice, so a panel shared by several effects is drawn once per effect
    // and state, with the same controls on top.
    for (const auto& panel : qor::getPanelLayouts())
        for (const auto& [number, effectId, name] : panel.backgrounds)
            for (const bool last : { false, true })
        {
            const cmn::ResourceImage background (number);
            ASSERT_TRUE (background.hasImage());
            // Starts fully transparent, so a spot left uncovered shows up in the alpha check
            // below. The software image type keeps the pixels in ordinary memory.
            juce::Image shown (juce::Image::ARGB, panel.naturalWidth, panel.naturalHeight, true, juce::SoftwareImageType());
            {
                // The inner scope ends the graphics context before the pixels are read, so that
                // drawing is finished by then.
                juce::Graphics g (shown);
                g.drawImageAt (background.getImage(), 0, 0);
                for (const auto& c : panel.controls)
                {
                    const cmn::ResourceImage strip (c.resource);
                    // The last frame is the lit or far state of a strip. A placeholder has a
                    // single frame, so both passes draw frame 0.
                    const int frame = last ? c.frameCount - 1 : 0;
                    const auto area = controlBounds (c, panel.naturalWidth, panel.naturalHeight);
                    // Uses the same transform that the placement test measures, so a picture kept
                    // for viewing shows the geometry checked there.
                    g.drawImageTransformed (frameOf (strip.getImage(), c.frameWidth, c.frameHeight, frame), frameTransform (c, area));
                }
            }
            // The face stays opaque where the controls sit: nothing punches a hole in it.
            EXPECT_EQ (shown.getPixelAt (panel.naturalWidth / 2, panel.naturalHeight / 2).getAlpha(), 255) << panel.className;
            qor::test::keepRender (shown, juce::String ("panel-") + name + (last ? "-last" : "-first"));
        }
}

// ---- Bad tables stop the build, naming the number.

qor::resgen::Request request (int width, int height)
{
    return { 4242, "png", { juce::String (width), juce::String (height) }, {} };
}

// A 200 x 400 panel whose background is 4243, so that 4242 belongs to its controls alone. The
// name's rectangle lies inside the panel, so it adds no fault of its own.
QorPanelLayout panelWith (std::vector<QorStripPlacement> controls)
{
    QorPanelLayout p { "QorTestEditor", 0xff00cc00, { { 4243, 0x123400, "Test" } }, 200, 400, std::move (controls) };
    const double name[4] { 0.1, 0.5, 0.8, 0.1 };
    std::copy (name, name + 4, p.nameBounds);
    return p;
}

// A knob showing 4242 with 65 square frames and a draw box equal to the frame. At the default size
// its strip is 40 x 2600.
QorStripPlacement knobAt (int id, double x, double y, double w, double h, int size = 40)
{
    return { id, 4242, QorStripKind::Knob, size, size, 65, { x, y, w, h }, { 0, 0, size, size }, "Knob" };
}

// Passes only if drawing throws a std::exception whose text contains 4242, so a failed build can
// be traced to its picture.
void expectBuildStops (const qor::resgen::Request& r, const std::vector<QorPanelLayout>& table, const char* why)
{
    SCOPED_TRACE (why);
    try
    {
        qor::resgen::panelart::draw (r, table);
        // Reached only when draw returns normally. It records the failure without throwing, so the
        // remaining cases still run.
        ADD_FAILURE() << "drawn from a bad table";
    }
    catch (const std::exception& e)
    {
        EXPECT_TRUE (juce::String (e.what()).contains ("4242")) << e.what();
    }
}

TEST (PanelArt, BadTablesStopTheBuildNamingTheNumber)
{
    // A good table draws: the failures below come from the fault each case adds.
    const auto good = panelWith ({ knobAt (0, 0.1, 0.1, 0.2, 0.1), knobAt (1, 0.5, 0.1, 0.2, 0.1) });
    // The two knobs share one number with the same kind, frame size and count, which is allowed.
    EXPECT_GT (qor::resgen::panelart::draw (request (40, 40 * 65), { good }).getSize(), 0u);

    // 0.9 + 0.2 = 1.1, so the position itself is valid and only the far edge is out of range.
    expectBuildStops (request (40, 40 * 65), { panelWith ({ knobAt (0, 0.9, 0.1, 0.2, 0.1) }) }, "right edge past the panel");
    expectBuildStops (request (40, 40 * 65), { panelWith ({ knobAt (0, 0.1, -0.01, 0.2, 0.1) }) }, "above the panel");
    expectBuildStops (request (40, 40 * 65), { panelWith ({ knobAt (0, 0.1, 0.1, 0.2, 0.0) }) }, "no height");

    // The second knob alone is changed, so both rows still name 4242 and now contradict each
    // other.
    auto twoKinds = good;
    twoKinds.controls[1].kind = QorStripKind::Fader;
    expectBuildStops (request (40, 40 * 65), { twoKinds }, "two kinds for one number");
    auto twoSizes = good;
    twoSizes.controls[1].frameHeight = 41;
    expectBuildStops (request (40, 40 * 65), { twoSizes }, "two frame sizes for one number");
    auto twoCounts = good;
    twoCounts.controls[1].frameCount = 3;
    expectBuildStops (request (40, 40 * 65), { twoCounts }, "two frame counts for one number");
    // Each panel is consistent by itself. Only a comparison across the whole table sees frames of
    // 40 and 48 for the same number.
    auto acrossPanels = panelWith ({ knobAt (0, 0.1, 0.1, 0.2, 0.1, 48) });
    expectBuildStops (request (40, 40 * 65), { good, acrossPanels }, "two frame sizes on two panels");

    // 64 frames make 2560 rows where the table needs 40 * 65 = 2600.
    expectBuildStops (request (40, 40 * 64), { good }, "manifest row one frame short");
    expectBuildStops (request (41, 40 * 65), { good }, "manifest row too wide");
    expectBuildStops (request (40, 40 * 65), {}, "number not in the table");

    // Turns 4242 into the panel's background and moves the controls to 4244, so the number is not
    // claimed as a strip as well.
    auto background = good;
    background.backgrounds = { { 4242, 0x123400, "Test" } };
    for (auto& c : background.controls)
        c.resource = 4244;
    // The size must match the panel's 200 x 400 exactly; one row less is refused.
    expectBuildStops (request (200, 399), { background }, "background row not the natural size");
    auto misplacedOnBackground = background;
    // 0.85 + 0.2 = 1.05 puts the second knob past the right edge. The background must be refused
    // for it, although the misplaced control shows another number.
    misplacedOnBackground.controls[1].relativeBounds[0] = 0.85;
    expectBuildStops (request (200, 400), { misplacedOnBackground }, "background with a control off the panel");
    // The unchanged background table draws at its right size, which ties the two failures above to
    // the wrong height and the moved control.
    EXPECT_GT (qor::resgen::panelart::draw (request (200, 400), { background }).getSize(), 0u);
}
} // namespace
