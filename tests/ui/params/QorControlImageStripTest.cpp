/*
 * Checks how a picture strip of equal frames is counted, fitted, drawn and placed on a panel. Most
 * cases build a synthetic picture in which a frame's index is its red value, so a pixel read back
 * by drawnFrame tells which frame was picked. Table-driven suites cover the frame count, the
 * fitting transform and the rounding of relative bounds to whole pixels. Two cases load from the
 * built-in resources by number instead and watch the use count that a strip keeps there while it
 * lives.
 */
#include "ui/params/QorControlImageStrip.h"

#include "common/ui/lookandfeel/ResourceImage.h"
#include "tests/common/ui/RenderProbe.h"

#include <gtest/gtest.h>

#include <limits>

namespace qor
{
namespace
{
// Left, top, width and height as fractions of the panel. The cases that pass it look at frames and
// not at placement.
constexpr double wholePanel[4] = { 0.0, 0.0, 1.0, 1.0 };

/** A strip picture whose frame i is filled with the opaque colour (i, 0, 0): vertical when
    frames follow each other downwards, horizontal otherwise. */
juce::Image probePicture (int width, int height, int frameW, int frameH)
{
    // The picture starts out transparent, so a remainder too short for a frame stays without
    // colour: 40 x 70 with frames 30 high leaves rows 60 to 69 empty.
    juce::Image picture (juce::Image::ARGB, width, height, true);
    // A width equal to the frame's means a vertical strip, also for a single frame. Both frame
    // sizes must be positive since they divide below; the case with bad sizes hands those to the
    // strip and not to this helper.
    const bool vertical = width == frameW;
    const auto count = vertical ? height / frameH : width / frameW;
    for (int i = 0; i < count; ++i)
    {
        const auto area = vertical ? juce::Rectangle<int> (0, i * frameH, frameW, frameH)
                                   : juce::Rectangle<int> (i * frameW, 0, frameW, frameH);
        // The index must fit eight bits to stay distinct; the longest strip here ends at frame 64.
        // Frame 0 is opaque black, which differs from an undrawn pixel only in its alpha.
        picture.clear (area, juce::Colour ((juce::uint8) i, 0, 0));
    }
    return picture;
}

std::unique_ptr<QorControlImageStrip> probeStrip (int width, int height, int frameW, int frameH,
                                                  std::array<int, 4> box = { 0, 0, 0, 0 })
{
    // An all-zero box means that none was given and becomes the whole frame at no offset, so that
    // the frame is simply fitted to its area.
    if (box == std::array<int, 4> { 0, 0, 0, 0 })
        box = { 0, 0, frameW, frameH };
    return std::make_unique<QorControlImageStrip> (probePicture (width, height, frameW, frameH), frameW, frameH,
                                                   wholePanel, box.data());
}

/** The frame drawn into a canvas of the frame's size: the red value of its centre, -1 when
    nothing was drawn anywhere. */
int drawnFrame (const QorControlImageStrip& strip, int index)
{
    // Strips with a zero or negative frame size are drawn too, and the canvas still needs at least
    // one pixel each way: a size of 0 x 4 gives a canvas of 1 x 4.
    const auto w = juce::jmax (1, strip.getFrameWidth()), h = juce::jmax (1, strip.getFrameHeight());
    const auto canvas = test::renderDrawing (w, h, [&] (juce::Graphics& g) {
        strip.drawFrame (g, index, { 0.0f, 0.0f, (float) w, (float) h });
    });
    // Decided by alpha over the whole canvas, because frame 0 has a red value of 0 and could not
    // be told from nothing by colour.
    if (test::countPixels (canvas, [] (juce::Colour c) { return c.getAlpha() != 0; }) == 0)
        return -1;
    return canvas.getPixelAt (w / 2, h / 2).getRed();
}

//==============================================================================
struct GeometryCase
{
    const char* name;
    int width, height, frameW, frameH;
    bool vertical;
    int frames;
};

class StripGeometry : public ::testing::TestWithParam<GeometryCase>
{
};

TEST_P (StripGeometry, CountsFramesAlongTheStripAndDrawsEachOneButNoneBeyond)
{
    const auto& c = GetParam();
    const auto strip = probeStrip (c.width, c.height, c.frameW, c.frameH);
    EXPECT_EQ (strip->isVertical(), c.vertical) << c.name;
    // The indices drawn below are derived from this count, so a wrong one ends the case here. With
    // 65 frames they are 0, 32 and 64; with two frames they are 0, 1 and 1.
    ASSERT_EQ (strip->getNumFrames(), c.frames) << c.name;

    // The first, the last and a middle frame are the ones asked for; the count and beyond draw nothing.
    for (auto i : { 0, c.frames / 2, c.frames - 1 })
        EXPECT_EQ (drawnFrame (*strip, i), i) << c.name << " frame " << i;
    EXPECT_EQ (drawnFrame (*strip, c.frames), -1) << c.name;
    EXPECT_EQ (drawnFrame (*strip, -1), -1) << c.name;
    // An index this large would overflow an int if it were multiplied by a frame size, and it must
    // draw nothing like the others out of range.
    EXPECT_EQ (drawnFrame (*strip, std::numeric_limits<int>::max()), -1) << c.name;
}

// 9880 / 152 is 65 and 62 / 31 is 2. The lamp row is wider than its frame, so it is counted
// across: 90 / 30 is 3.
INSTANTIATE_TEST_SUITE_P (
    Pictures, StripGeometry,
    ::testing::Values (GeometryCase { "knob 152", 152, 9880, 152, 152, true, 65 },
                       GeometryCase { "switch 29", 29, 62, 29, 31, true, 2 },
                       GeometryCase { "switch 56", 56, 64, 56, 32, true, 2 },
                       GeometryCase { "footswitch 122", 122, 112, 122, 56, true, 2 },
                       GeometryCase { "lamp row", 90, 20, 30, 20, false, 3 },
                       // A remainder shorter than a frame is no frame.
                       GeometryCase { "ragged", 40, 70, 40, 30, true, 2 },
                       GeometryCase { "ragged across", 70, 10, 30, 10, false, 2 }));

//==============================================================================
struct TransformCase
{
    const char* name;
    int frameW, frameH;
    juce::Rectangle<float> area;
    std::array<int, 4> box; // drawOffset x, y, drawSize width, height
    // The expected matrix: scales in mat00 and mat11, translations in mat02 and mat12. The two
    // remaining terms must be exactly 0, as a frame is never turned or skewed.
    float scaleX, scaleY, translateX, translateY;
};

class StripTransform : public ::testing::TestWithParam<TransformCase>
{
};

TEST_P (StripTransform, FitsStretchesAndOffsetsTheFrame)
{
    const auto& c = GetParam();
    const auto strip = probeStrip (c.frameW, 2 * c.frameH, c.frameW, c.frameH, c.box);
    const auto t = strip->getFrameTransform (c.area);
    EXPECT_NEAR (t.mat00, c.scaleX, 1e-4) << c.name;
    EXPECT_NEAR (t.mat11, c.scaleY, 1e-4) << c.name;
    EXPECT_NEAR (t.mat02, c.translateX, 1e-4) << c.name;
    EXPECT_NEAR (t.mat12, c.translateY, 1e-4) << c.name;
    EXPECT_EQ (t.mat01, 0.0f) << c.name;
    EXPECT_EQ (t.mat10, 0.0f) << c.name;
}

INSTANTIATE_TEST_SUITE_P (
    Frames, StripTransform,
    ::testing::Values (
        // 100 / 152 x 158 / 152 and 5 x 100 / 152.
        TransformCase { "knob with a border", 152, 152, { 0, 0, 100, 100 }, { 5, 5, 158, 158 }, 0.68386f, 0.68386f, 3.28947f, 3.28947f },
        TransformCase { "wide frame in a square", 100, 50, { 10, 20, 200, 200 }, { 7, 3, 120, 60 }, 2.4f, 2.4f, 26.0f, 90.0f },
        TransformCase { "plain fit, centred", 20, 10, { 5, 5, 40, 40 }, { 0, 0, 20, 10 }, 2.0f, 2.0f, 5.0f, 15.0f },
        TransformCase { "stretched one way", 10, 10, { 0, 0, 30, 30 }, { 0, 0, 20, 10 }, 6.0f, 3.0f, 0.0f, 0.0f }));

TEST (QorControlImageStrip, AFrameCoversTheDrawRectangleInFramePixelsOfTheFittedFrame)
{
    // A 10 x 10 frame into 100 x 100 is scaled by 10; drawn at offset (2, 3) and stretched to 5 x 5
    // frame pixels, it covers (20, 30) to (70, 80).
    const auto strip = probeStrip (10, 20, 10, 10, { 2, 3, 5, 5 });
    const auto canvas = test::renderDrawing (100, 100, [&] (juce::Graphics& g) {
        g.setColour (juce::Colours::black);
        strip->drawFrame (g, 1, { 0.0f, 0.0f, 100.0f, 100.0f });
    });
    // Counting only fully opaque pixels leaves out any blended edge, so the exact bounds can be
    // compared.
    const auto drawn = test::boundsOfPixels (canvas, [] (juce::Colour c) { return c.getAlpha() == 255; });
    EXPECT_EQ (drawn, juce::Rectangle<int> (20, 30, 50, 50));
    EXPECT_TRUE (test::pixelIs (canvas, 45, 55, juce::Colour (1, 0, 0)));
}

// The context's colour is white, so a frame painted as a mask in that colour would show green and
// blue. Half of 255 may round to 127 or 128, hence the tolerance of 1.
TEST (QorControlImageStrip, DrawsAtTheGivenOpacityAndNotWithTheCurrentColoursChannels)
{
    const auto strip = probeStrip (4, 8, 4, 4);
    const auto canvas = test::renderDrawing (4, 4, [&] (juce::Graphics& g) {
        g.setColour (juce::Colours::white);
        strip->drawFrame (g, 1, { 0.0f, 0.0f, 4.0f, 4.0f }, 0.5f);
    });
    const auto pixel = canvas.getPixelAt (2, 2);
    EXPECT_NEAR (pixel.getAlpha(), 128, 1);
    EXPECT_EQ (pixel.getGreen(), 0);
    EXPECT_EQ (pixel.getBlue(), 0);
}

TEST (QorControlImageStrip, NothingIsDrawnIntoAnEmptyClipOrWithAFrameSizeThatIsNotPositive)
{
    const auto strip = probeStrip (4, 8, 4, 4);
    const auto clipped = test::renderDrawing (4, 4, [&] (juce::Graphics& g) {
        g.reduceClipRegion (0, 0, 0, 0);
        strip->drawFrame (g, 0, { 0.0f, 0.0f, 4.0f, 4.0f });
    });
    EXPECT_TRUE (test::everyNonBackgroundPixelInside (clipped, {}));

    // Each axis is tried with zero and with a negative size over a picture that is itself valid,
    // so only the frame size can be the reason for drawing nothing.
    for (auto size : { juce::Point<int> (0, 4), juce::Point<int> (4, 0), juce::Point<int> (-4, 4), juce::Point<int> (4, -1) })
    {
        const std::array<int, 4> box { 0, 0, 4, 4 };
        const QorControlImageStrip bad (probePicture (4, 8, 4, 4), size.x, size.y, wholePanel, box.data());
        EXPECT_EQ (bad.getNumFrames(), 0) << size.toString();
        EXPECT_EQ (drawnFrame (bad, 0), -1) << size.toString();
        // The identity keeps the infinite scale of a frame without extent from reaching a caller.
        EXPECT_TRUE (bad.getFrameTransform ({ 0.0f, 0.0f, 4.0f, 4.0f }).isIdentity()) << size.toString();
    }
}

TEST (QorControlImageStrip, AResourceThatIsNoPictureGivesAStripWithoutImage)
{
    constexpr int emptyEntry = 1531;
    const std::array<int, 4> box { 0, 0, 10, 10 };
    const QorControlImageStrip strip (emptyEntry, wholePanel, box.data());
    EXPECT_FALSE (strip.hasImage());
    EXPECT_EQ (strip.getResourceImage(), nullptr);
    EXPECT_EQ (strip.getNumFrames(), 0);
    EXPECT_EQ (drawnFrame (strip, 0), -1);
    // The holder was let go at once: nothing is cached or counted for the number.
    EXPECT_EQ (cmn::ResourceImage::getUseCount (emptyEntry), 0);
}

TEST (QorControlImageStrip, ABuiltInStripHoldsItsPictureWhileItLives)
{
    constexpr int knobStrip = 31;
    const double relative[4] = { 0.25, 0.5, 0.125, 0.25 };
    const std::array<int, 4> box { 1, 2, 60, 61 };
    {
        const QorControlImageStrip strip (knobStrip, relative, box.data());
        ASSERT_TRUE (strip.hasImage());
        // An exact count of 1 needs every earlier strip with this number to be gone, so no test
        // may leave one alive.
        EXPECT_EQ (cmn::ResourceImage::getUseCount (knobStrip), 1);
        EXPECT_GT (strip.getNumFrames(), 1);
        EXPECT_TRUE (strip.isVertical());
        EXPECT_EQ (strip.drawOffset, juce::Point<int> (1, 2));
        EXPECT_EQ (strip.drawSize, juce::Point<int> (60, 61));
        // The four fractions against 400 x 200 give 0.25 x 400 = 100, 0.5 x 200 = 100, 0.125 x 400
        // = 50 and 0.25 x 200 = 50.
        EXPECT_EQ (strip.getControlBounds (400, 200), juce::Rectangle<int> (100, 100, 50, 50));
        // The built-in picture's colours are not fixed by this test, so it only asks that the last
        // frame draws something.
        EXPECT_NE (drawnFrame (strip, strip.getNumFrames() - 1), -1);
    }
    EXPECT_EQ (cmn::ResourceImage::getUseCount (knobStrip), 0);
    EXPECT_FALSE (cmn::ResourceImage::isCached (knobStrip));
}

//==============================================================================
struct PlacementCase
{
    const char* name;
    juce::Rectangle<double> relative;
    int panelW, panelH;
    juce::Rectangle<int> expected;
};

class StripPlacement : public ::testing::TestWithParam<PlacementCase>
{
};

// Left and top round down, right and bottom round up, and the size is their difference. For
// "halves" the left edge 50.5 becomes 50 and the right edge 60.6 becomes 61, so the width is 11.
// Rounding goes down and not towards zero: -1.5 becomes -2.
TEST_P (StripPlacement, IsTheSmallestIntegerRectangleHoldingTheScaledBounds)
{
    const auto& c = GetParam();
    EXPECT_EQ (placeRelativeBounds (c.relative, c.panelW, c.panelH), c.expected) << c.name;
}

constexpr auto intMax = std::numeric_limits<int>::max();
constexpr auto intMin = std::numeric_limits<int>::min();

// Edges beyond the int range stop at its ends. In "far left" both horizontal edges stop at the
// lowest int, which leaves a width of 0. A left edge that is not a number spoils the right one
// too; both count as 0 while the vertical axis is unaffected.
INSTANTIATE_TEST_SUITE_P (
    Panels, StripPlacement,
    ::testing::Values (
        PlacementCase { "halves", { 0.5, 0.25, 0.1, 0.1 }, 101, 50, { 50, 12, 11, 6 } },
        PlacementCase { "exact", { 0.25, 0.5, 0.5, 0.25 }, 400, 200, { 100, 100, 200, 50 } },
        PlacementCase { "negative left", { -0.01, -0.01, 0.02, 0.02 }, 150, 150, { -2, -2, 4, 4 } },
        PlacementCase { "empty panel", { 0.3, 0.3, 0.3, 0.3 }, 0, 0, { 0, 0, 0, 0 } },
        PlacementCase { "huge", { 0.0, 0.0, 1.0e12, 1.0e12 }, 1000, 1000, { 0, 0, intMax, intMax } },
        PlacementCase { "far left", { -1.0e12, 0.0, 1.0, 1.0 }, 1000, 1000, { intMin, 0, 0, 1000 } },
        PlacementCase { "not a number", { std::numeric_limits<double>::quiet_NaN(), 0.0, 0.5, 0.5 }, 100, 100, { 0, 0, 0, 50 } }));
} // namespace
} // namespace qor
