// The effect panels' pictures and their layout table: every picture of the table decodes through
// the image cache with its frame size, each panel shows exactly its controls with their pictures,
// every control's frame lands on its place on the panel, knobs turn as the knob painter expects,
// two-state pictures show two states, and bad tables stop the build naming the number.
#include "common/core/ResourceStore.h"
#include "common/ui/lookandfeel/ResourceImage.h"
#include "resources/generator/PanelArt.h"
#include "tests/common/ui/RenderProbe.h"
#include "ui/params/layout/QorPanelLayout.h"

#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <set>

namespace
{
using qor::QorPanelLayout;
using qor::QorStripKind;
using qor::QorStripPlacement;
namespace Id = qor::QorControlId;

struct ExpectedPanel
{
    const char* className;
    std::uint32_t effectId;
    int background;
    std::map<int, int> strips; // control id -> resource number
};

// Every control with a picture, by panel, and the picture it shows.
std::map<int, int> pedalStrips (std::initializer_list<int> parameters, int knob, int footswitch, int led, int assign, int menu)
{
    std::map<int, int> strips { { Id::footswitch, footswitch }, { Id::led, led }, { Id::controllerAssign, assign }, { Id::effectMenu, menu } };
    for (const int p : parameters)
        strips[p] = knob;
    return strips;
}

const std::vector<ExpectedPanel>& expectedPanels()
{
    static const std::vector<ExpectedPanel> panels {
        { "QorGainEditor", 0x030000, 1213, pedalStrips ({ 0 }, 1215, 1218, 1216, 1214, 1217) },
        { "QorCompressorEditor", 0x050000, 1207, pedalStrips ({ 0, 1 }, 1209, 1212, 1210, 1208, 1211) },
        { "QorNoiseReductionEditor", 0x020000, 1225,
          { { 0, 1227 }, { 1, 1231 }, { Id::footswitch, 1230 }, { Id::led, 1228 }, { Id::controllerAssign, 1226 }, { Id::effectMenu, 1229 } } },
        { "QorSplitter2Editor", 0x500600, 1232,
          { { 0, 1238 }, { 3, 1238 }, { 1, 1235 }, { 4, 1235 }, { 6, 1235 }, { 2, 1234 }, { 5, 1234 },
            { Id::controllerAssign, 1233 }, { Id::effectMenu, 1237 } } },
        { "QorGraphEqGuitarEditor", 0x010000, 1219, pedalStrips ({ 0, 1, 2, 3, 4, 5, 6, 7 }, 1224, 1223, 1221, 1220, 1222) },
        { "QorVolumePedalEditor", 0x070000, 1240,
          { { 0, 1245 }, { 1, 1244 }, { Id::footswitch, 1242 }, { Id::led, 1246 }, { Id::controllerAssign, 1241 }, { Id::effectMenu, 1243 } } },
        { "QorModDelayEditor", 0x270000, 1165, pedalStrips ({ 0, 1, 2, 3, 4 }, 1167, 1170, 1168, 1166, 1169) },
        { "QorDriveTubeOdEditor", 0x0B0200, 1201, pedalStrips ({ 0, 1, 2 }, 1203, 1206, 1204, 1202, 1205) },
        { "QorMetalDistEditor", 0x0C0000, 1195, pedalStrips ({ 0, 1, 2, 3, 4 }, 1197, 1200, 1198, 1196, 1199) },
        { "QorZadavuzEditor", 0x0B0D00, 1177, pedalStrips ({ 0 }, 1179, 1182, 1180, 1178, 1181) },
        { "QorEdgeDriveEditor", 0x0B0C00, 1171, pedalStrips ({ 0, 1, 2 }, 1173, 1176, 1174, 1172, 1175) },
        { "QorWickedRatEditor", 0x0B0E00, 1183, pedalStrips ({ 0, 1, 2 }, 1185, 1188, 1186, 1184, 1187) },
        { "QorZulusDriveEditor", 0x0B0F00, 1189, pedalStrips ({ 0, 1, 2 }, 1191, 1194, 1192, 1190, 1193) },
    };
    return panels;
}

bool isAnalogue (QorStripKind kind)
{
    return kind == QorStripKind::Knob || kind == QorStripKind::Fader || kind == QorStripKind::Pedal || kind == QorStripKind::Slider;
}

// A control's rectangle on a panel of W x H: the smallest integer rectangle holding it.
juce::Rectangle<double> controlBounds (const QorStripPlacement& c, int width, int height)
{
    const auto* b = c.relativeBounds;
    const double left = std::floor (b[0] * width), top = std::floor (b[1] * height);
    const double right = std::ceil ((b[0] + b[2]) * width), bottom = std::ceil ((b[1] + b[3]) * height);
    return { left, top, right - left, bottom - top };
}

// Where a strip draws a frame into an area: fitted and centred, then stretched to the draw size
// about the origin, then moved by the draw offset.
juce::AffineTransform frameTransform (const QorStripPlacement& c, juce::Rectangle<double> area)
{
    const double fw = c.frameWidth, fh = c.frameHeight;
    const double s = std::min (area.getWidth() / fw, area.getHeight() / fh);
    const double tx = area.getX() + (area.getWidth() - fw * s) / 2.0;
    const double ty = area.getY() + (area.getHeight() - fh * s) / 2.0;
    const double kx = c.drawBox[2] / fw, ky = c.drawBox[3] / fh;
    return { (float) (s * kx), 0.0f, (float) (tx * kx + c.drawBox[0] * s), 0.0f, (float) (s * ky), (float) (ty * ky + c.drawBox[1] * s) };
}

juce::Rectangle<double> drawnFrame (const QorStripPlacement& c, int width, int height)
{
    const auto t = frameTransform (c, controlBounds (c, width, height));
    return { t.mat02, t.mat12, t.mat00 * c.frameWidth, t.mat11 * c.frameHeight };
}

juce::Image frameOf (const juce::Image& strip, int frameWidth, int frameHeight, int index)
{
    return strip.getClippedImage ({ 0, index * frameHeight, frameWidth, frameHeight });
}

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

int colourDistance (juce::Colour p, juce::Colour q)
{
    return std::abs (p.getRed() - q.getRed()) + std::abs (p.getGreen() - q.getGreen()) + std::abs (p.getBlue() - q.getBlue())
           + std::abs (p.getAlpha() - q.getAlpha());
}

TEST (PanelArt, EachPanelShowsExactlyItsControlsWithTheirPictures)
{
    const auto& table = qor::getPanelLayouts();
    ASSERT_EQ (table.size(), expectedPanels().size());
    size_t placements = 0;
    for (const auto& expected : expectedPanels())
    {
        SCOPED_TRACE (expected.className);
        const auto* panel = qor::findPanelLayout (expected.effectId);
        ASSERT_NE (panel, nullptr);
        EXPECT_STREQ (panel->className, expected.className);
        EXPECT_EQ (panel->backgrounds, std::vector<int> { expected.background });
        std::map<int, int> strips;
        for (const auto& c : panel->controls)
            EXPECT_TRUE (strips.emplace (c.controlId, c.resource).second) << "control " << c.controlId << " twice";
        EXPECT_EQ (strips, expected.strips);
        placements += panel->controls.size();
    }
    EXPECT_EQ (placements, 95u);
    EXPECT_EQ (qor::findPanelLayout (0x0B0200)->findControl (Id::channelSwitch), nullptr);
}

TEST (PanelArt, TheBoostersGivenRowsStandAsGiven)
{
    struct Row
    {
        int id, resource;
        double bounds[4];
        int box[4];
    };
    const Row rows[] {
        { 0, 1215, { 0.360544, 0.134981, 0.267574, 0.256654 }, { -4, -14, 124, 124 } },
        { 8192, 1218, { 0.371882, 0.612167, 0.247166, 0.214829 }, { -3, -4, 138, 154 } },
        { 8193, 1216, { 0.421769, 0.020913, 0.133787, 0.115970 }, { -3, -4, 77, 77 } },
        { 8194, 1214, { 0.240363, 0.058935, 0.147392, 0.072243 }, { 0, 0, 89, 44 } },
        { 8195, 1217, { 0.619048, 0.055133, 0.147392, 0.072243 }, { 0, 0, 89, 44 } },
    };
    const auto* booster = qor::findPanelLayout (0x030000);
    ASSERT_NE (booster, nullptr);
    for (const auto& row : rows)
    {
        SCOPED_TRACE (row.id);
        const auto* c = booster->findControl (row.id);
        ASSERT_NE (c, nullptr);
        EXPECT_EQ (c->resource, row.resource);
        for (int i = 0; i < 4; ++i)
        {
            EXPECT_EQ (c->relativeBounds[i], row.bounds[i]);
            EXPECT_EQ (c->drawBox[i], row.box[i]);
        }
    }
    // Where nothing moves or stretches the frame, the frame is the draw size.
    for (const int id : { 8194, 8195 })
    {
        const auto* c = booster->findControl (id);
        EXPECT_EQ (c->frameWidth, 89);
        EXPECT_EQ (c->frameHeight, 44);
    }
    // The knob's rectangle is square on the face.
    const auto* knob = booster->findControl (0);
    EXPECT_NEAR (knob->relativeBounds[2] * booster->naturalWidth / (knob->relativeBounds[3] * booster->naturalHeight), 1.0, 0.01);
}

TEST (PanelArt, EveryPictureDecodesThroughTheImageCacheWithItsFrames)
{
    std::map<int, const QorStripPlacement*> byNumber;
    for (const auto& panel : qor::getPanelLayouts())
    {
        SCOPED_TRACE (panel.className);
        ASSERT_FALSE (panel.backgrounds.empty());
        for (const int number : panel.backgrounds)
        {
            const cmn::ResourceImage background (number);
            ASSERT_TRUE (background.hasImage()) << number;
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
                EXPECT_EQ (it->second->kind, c.kind) << c.resource;
                EXPECT_EQ (it->second->frameWidth, c.frameWidth) << c.resource;
                EXPECT_EQ (it->second->frameHeight, c.frameHeight) << c.resource;
            }

            const cmn::ResourceImage strip (c.resource);
            ASSERT_TRUE (strip.hasImage()) << c.resource;
            EXPECT_EQ (strip.getFrameWidth(), c.frameWidth) << c.resource;
            EXPECT_EQ (strip.getFrameHeight(), c.frameHeight) << c.resource;
            EXPECT_EQ (strip.getImage().getWidth(), c.frameWidth) << c.resource;
            ASSERT_GT (c.frameHeight, 0);
            EXPECT_EQ (strip.getImage().getHeight() % c.frameHeight, 0) << c.resource;
            EXPECT_EQ (strip.getImage().getHeight() / c.frameHeight, isAnalogue (c.kind) ? 65 : 2) << c.resource;
            EXPECT_LE (std::max (c.frameWidth, c.frameHeight), c.kind == QorStripKind::Pedal ? 240 : 154) << c.resource;
        }
    }
    EXPECT_EQ (byNumber.size(), 67u);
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
            EXPECT_LE (b[0] + b[2], 1.0);
            EXPECT_LE (b[1] + b[3], 1.0);

            const auto area = controlBounds (c, panel.naturalWidth, panel.naturalHeight);
            const auto drawn = drawnFrame (c, panel.naturalWidth, panel.naturalHeight);
            EXPECT_TRUE (face.expanded (0.5).contains (drawn)) << drawn.toString();
            const auto covered = drawn.getIntersection (area);
            EXPECT_GE (covered.getWidth() * covered.getHeight(), 0.5 * area.getWidth() * area.getHeight()) << drawn.toString();
        }
    }
}

TEST (PanelArt, KnobFramesPointWhereTheKnobPainterTurnsThem)
{
    const int probes[] { 0, 32, 64 };
    std::set<int> seen;
    for (const auto& panel : qor::getPanelLayouts())
        for (const auto& c : panel.controls)
        {
            if (c.kind != QorStripKind::Knob || ! seen.insert (c.resource).second)
                continue;
            SCOPED_TRACE (c.resource);
            const cmn::ResourceImage strip (c.resource);
            ASSERT_TRUE (strip.hasImage());
            const auto centre = juce::Point<float> (0.5f * (float) c.frameWidth, 0.5f * (float) c.frameHeight);
            const float tip = 0.35f * (float) std::min (c.frameWidth, c.frameHeight);
            for (const int i : probes)
            {
                // Clockwise from 12 o'clock: 1.2 pi at the first frame, 2.8 pi at the last.
                const float angle = juce::MathConstants<float>::pi * (1.2f + 1.6f * (float) i / 64.0f);
                const int x = juce::roundToInt (centre.x + tip * std::sin (angle));
                const int y = juce::roundToInt (centre.y - tip * std::cos (angle));
                const auto onPointer = frameOf (strip.getImage(), c.frameWidth, c.frameHeight, i).getPixelAt (x, y);
                for (const int j : probes)
                    if (j != i)
                    {
                        const auto elsewhere = frameOf (strip.getImage(), c.frameWidth, c.frameHeight, j).getPixelAt (x, y);
                        EXPECT_GT (colourDistance (onPointer, elsewhere), 200) << "frame " << i << " against " << j;
                    }
            }
        }
    EXPECT_FALSE (seen.empty());
}

TEST (PanelArt, TwoStatePicturesShowTwoStates)
{
    std::set<int> seen;
    for (const auto& panel : qor::getPanelLayouts())
        for (const auto& c : panel.controls)
        {
            if (isAnalogue (c.kind) || ! seen.insert (c.resource).second)
                continue;
            SCOPED_TRACE (c.resource);
            const cmn::ResourceImage strip (c.resource);
            ASSERT_TRUE (strip.hasImage());
            const auto off = frameOf (strip.getImage(), c.frameWidth, c.frameHeight, 0);
            const auto on = frameOf (strip.getImage(), c.frameWidth, c.frameHeight, 1);
            EXPECT_GT (meanDifference (off, on), 3.0);
        }
    EXPECT_EQ (seen.size(), 4u * 13u - 2u + 2u); // four buttons a panel but the Splitter's two, two switch pictures
}

TEST (PanelArt, UnusedPanelNumbersStayPlaceholders)
{
    for (const int number : { 1236, 1239 })
    {
        SCOPED_TRACE (number);
        const auto image = juce::ImageFileFormat::loadFrom (cmn::getResourceData (number), (size_t) cmn::getResourceStoredSize (number));
        ASSERT_TRUE (image.isValid());
        EXPECT_EQ (image.getWidth(), 4);
        EXPECT_EQ (image.getHeight(), 4);
        EXPECT_EQ (image.getPixelAt (1, 1), juce::Colour (0xff606060));
    }
}

// The panels at their natural size with every control at its first frame, then its last, for a
// look by eye when QOR_UI_RENDER_DIR is set.
TEST (PanelArt, PanelsRenderWithTheirControlsForALookByEye)
{
    for (const auto& panel : qor::getPanelLayouts())
        for (const bool last : { false, true })
        {
            const cmn::ResourceImage background (panel.backgrounds.front());
            ASSERT_TRUE (background.hasImage());
            juce::Image shown (juce::Image::ARGB, panel.naturalWidth, panel.naturalHeight, true, juce::SoftwareImageType());
            {
                juce::Graphics g (shown);
                g.drawImageAt (background.getImage(), 0, 0);
                for (const auto& c : panel.controls)
                {
                    const cmn::ResourceImage strip (c.resource);
                    const int frame = last ? c.getFrameCount() - 1 : 0;
                    const auto area = controlBounds (c, panel.naturalWidth, panel.naturalHeight);
                    g.drawImageTransformed (frameOf (strip.getImage(), c.frameWidth, c.frameHeight, frame), frameTransform (c, area));
                }
            }
            // The face stays opaque where the controls sit: nothing punches a hole in it.
            EXPECT_EQ (shown.getPixelAt (panel.naturalWidth / 2, panel.naturalHeight / 2).getAlpha(), 255) << panel.className;
            qor::test::keepRender (shown, juce::String ("panel-") + panel.name + (last ? "-last" : "-first"));
        }
}

// ---- Bad tables stop the build, naming the number.

qor::resgen::Request request (int width, int height)
{
    return { 4242, "png", { juce::String (width), juce::String (height) }, {} };
}

QorPanelLayout panelWith (std::vector<QorStripPlacement> controls)
{
    QorPanelLayout p { "QorTestEditor", { 0x123400 }, "Test", 0xff00cc00, { 4243 }, 200, 400, std::move (controls) };
    const double name[4] { 0.1, 0.5, 0.8, 0.1 };
    std::copy (name, name + 4, p.nameBounds);
    return p;
}

QorStripPlacement knobAt (int id, double x, double y, double w, double h, int size = 40)
{
    return { id, 4242, QorStripKind::Knob, size, size, { x, y, w, h }, { 0, 0, size, size }, "Knob" };
}

void expectBuildStops (const qor::resgen::Request& r, const std::vector<QorPanelLayout>& table, const char* why)
{
    SCOPED_TRACE (why);
    try
    {
        qor::resgen::panelart::draw (r, table);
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
    EXPECT_GT (qor::resgen::panelart::draw (request (40, 40 * 65), { good }).getSize(), 0u);

    expectBuildStops (request (40, 40 * 65), { panelWith ({ knobAt (0, 0.9, 0.1, 0.2, 0.1) }) }, "right edge past the panel");
    expectBuildStops (request (40, 40 * 65), { panelWith ({ knobAt (0, 0.1, -0.01, 0.2, 0.1) }) }, "above the panel");
    expectBuildStops (request (40, 40 * 65), { panelWith ({ knobAt (0, 0.1, 0.1, 0.2, 0.0) }) }, "no height");

    auto twoKinds = good;
    twoKinds.controls[1].kind = QorStripKind::Fader;
    expectBuildStops (request (40, 40 * 65), { twoKinds }, "two kinds for one number");
    auto twoSizes = good;
    twoSizes.controls[1].frameHeight = 41;
    expectBuildStops (request (40, 40 * 65), { twoSizes }, "two frame sizes for one number");
    auto acrossPanels = panelWith ({ knobAt (0, 0.1, 0.1, 0.2, 0.1, 48) });
    expectBuildStops (request (40, 40 * 65), { good, acrossPanels }, "two frame sizes on two panels");

    expectBuildStops (request (40, 40 * 64), { good }, "manifest row one frame short");
    expectBuildStops (request (41, 40 * 65), { good }, "manifest row too wide");
    expectBuildStops (request (40, 40 * 65), {}, "number not in the table");

    auto background = good;
    background.backgrounds = { 4242 };
    for (auto& c : background.controls)
        c.resource = 4244;
    expectBuildStops (request (200, 399), { background }, "background row not the natural size");
    auto misplacedOnBackground = background;
    misplacedOnBackground.controls[1].relativeBounds[0] = 0.85;
    expectBuildStops (request (200, 400), { misplacedOnBackground }, "background with a control off the panel");
    EXPECT_GT (qor::resgen::panelart::draw (request (200, 400), { background }).getSize(), 0u);
}
} // namespace
