// Scroll bars as the look-and-feel draws and sizes them: a capsule thumb, no track, no buttons.
#include "common/ui/lookandfeel/BaseLookAndFeel.h"
#include "tests/common/ui/LookAndFeelFixture.h"
#include "tests/common/ui/RenderProbe.h"
#include "tests/common/ui/DrawingProbes.h"

#include <gtest/gtest.h>

namespace
{
using qor::test::everyNonBackgroundPixelInside;
using qor::test::LookAndFeelKind;
using qor::test::pixelIs;
using qor::test::renderDrawing;

using qor::test::inkedPixels;
class ScrollBarDrawing : public qor::test::LookAndFeelTest
{
protected:
    cmn::BaseLookAndFeel& lf = makeDefault (LookAndFeelKind::Standard);
};

TEST_F (ScrollBarDrawing, ThumbIsACapsuleHalfTheBarThick)
{
    juce::ScrollBar bar (true);
    struct Case
    {
        bool vertical;
        int width, height, start, size;
        juce::Rectangle<int> thumb; // the thumb rectangle, inset by a quarter of the thickness
    };
    for (const auto& c : { Case { true, 12, 100, 20, 40, { 3, 23, 6, 34 } },
                           Case { false, 100, 16, 30, 50, { 34, 4, 42, 8 } } })
    {
        const auto image = renderDrawing (c.width, c.height, [&] (juce::Graphics& g) {
            lf.drawScrollbar (g, bar, 0, 0, c.width, c.height, c.vertical, c.start, c.size, false, false);
        });
        // The 1-px outline straddles the thumb's edge by half a pixel.
        EXPECT_TRUE (everyNonBackgroundPixelInside (image, c.thumb.expanded (1))) << c.vertical;
        const auto centre = c.thumb.getCentre();
        EXPECT_TRUE (pixelIs (image, centre.x, centre.y, lf.buttonColour));

        // Fully round ends: the middle of an end is outlined, its corners are left out.
        const auto corner = c.thumb.getTopLeft();
        EXPECT_LT (image.getPixelAt (corner.x, corner.y).getAlpha(), 0x80);
        const auto endMiddle = c.vertical ? juce::Point<int> (centre.x, c.thumb.getY())
                                          : juce::Point<int> (c.thumb.getX(), centre.y);
        EXPECT_GT (image.getPixelAt (endMiddle.x, endMiddle.y).getAlpha(), 0x80);
    }
}

TEST_F (ScrollBarDrawing, ThumbTakesTheButtonStateColours)
{
    juce::ScrollBar bar (true);
    struct Case
    {
        bool over, down;
        juce::Colour fill;
    };
    for (const auto& c : { Case { false, false, lf.buttonColour }, Case { true, false, lf.buttonOverColour },
                           Case { true, true, lf.buttonDownColour }, Case { false, true, lf.buttonDownColour } })
    {
        const auto image = renderDrawing (12, 100, [&] (juce::Graphics& g) {
            lf.drawScrollbar (g, bar, 0, 0, 12, 100, true, 20, 40, c.over, c.down);
        });
        EXPECT_TRUE (pixelIs (image, 6, 40, c.fill)) << c.over << c.down;
        // The long sides are outlined in the button outline colour over the fill.
        EXPECT_TRUE (pixelIs (image, 3, 40, c.fill.interpolatedWith (lf.buttonOutlineColour, 0.5f), 3));
    }
}

TEST_F (ScrollBarDrawing, EmptyThumbDrawsNothing)
{
    juce::ScrollBar bar (true);
    for (const int size : { 0, -5 })
    {
        const auto image = renderDrawing (12, 100, [&] (juce::Graphics& g) {
            lf.drawScrollbar (g, bar, 0, 0, 12, 100, true, 20, size, true, true);
        });
        EXPECT_EQ (inkedPixels (image), 0) << size;
    }
}

TEST_F (ScrollBarDrawing, SizesAndNoButtons)
{
    struct Case
    {
        bool vertical;
        int width, height, minimumThumb, buttonSize;
    };
    for (const auto& c : { Case { true, 12, 300, 24, 14 }, Case { false, 300, 8, 16, 10 }, Case { true, 15, 15, 30, 17 } })
    {
        juce::ScrollBar bar (c.vertical);
        bar.setSize (c.width, c.height);
        EXPECT_EQ (lf.getMinimumScrollbarThumbSize (bar), c.minimumThumb);
        EXPECT_EQ (lf.getScrollbarButtonSize (bar), c.buttonSize);
    }

    EXPECT_FALSE (lf.areScrollbarButtonsVisible());
    EXPECT_EQ (lf.getScrollbarEffect(), nullptr);
    for (const auto kind : qor::test::allLookAndFeelKinds)
        EXPECT_EQ (get (kind).getDefaultScrollbarWidth(), 15) << nameOf (kind);

    // A real scroll bar shows no buttons, so its thumb can use the whole length.
    juce::ScrollBar bar (true);
    bar.setRangeLimits (0.0, 100.0);
    bar.setCurrentRange (0.0, 50.0);
    bar.setBounds (0, 0, 12, 300);
    EXPECT_EQ (bar.getNumChildComponents(), 0);
}

TEST_F (ScrollBarDrawing, ButtonArrowsPointTheirWay)
{
    juce::ScrollBar bar (true);
    struct Case
    {
        int direction;
        juce::Point<int> tipSide, baseSide; // a pixel near the tip (narrow) and one at the base (wide)
    };
    // 40 x 40: up has its tip at (20, 8) and its base along y = 28.
    for (const auto& c : { Case { 0, { 20, 12 }, { 8, 26 } }, Case { 1, { 28, 20 }, { 13, 8 } },
                           Case { 2, { 20, 28 }, { 8, 13 } }, Case { 3, { 12, 20 }, { 26, 8 } } })
    {
        const auto image = renderDrawing (40, 40, [&] (juce::Graphics& g) {
            lf.drawScrollbarButton (g, bar, 40, 40, c.direction, true, false, false);
        });
        EXPECT_GT (image.getPixelAt (c.tipSide.x, c.tipSide.y).getAlpha(), 0x80) << c.direction;
        EXPECT_GT (image.getPixelAt (c.baseSide.x, c.baseSide.y).getAlpha(), 0x80) << c.direction;
        // The mirrored base corner is empty: the triangle points one way only.
        EXPECT_EQ (image.getPixelAt (39 - c.baseSide.x, 39 - c.baseSide.y).getAlpha(), 0) << c.direction;
    }

    const auto unknown = renderDrawing (40, 40, [&] (juce::Graphics& g) {
        lf.drawScrollbarButton (g, bar, 40, 40, 4, true, false, false);
    });
    EXPECT_EQ (inkedPixels (unknown), 0);
}
} // namespace
