// Sliders as the look-and-feel draws and lays them out: thumbs, tracks, bars, rotaries, text
// boxes, buttons and the layout a slider may supply itself.
#include "common/ui/lookandfeel/BaseLookAndFeel.h"
#include "common/ui/lookandfeel/SliderLabelComp.h"
#include "common/ui/widgets/LayoutSlider.h"
#include "common/ui/widgets/SvgDrawableButton.h"
#include "tests/common/ui/LookAndFeelFixture.h"
#include "tests/common/ui/RenderProbe.h"
#include "tests/common/ui/DrawingProbes.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>

namespace
{
using qor::test::everyNonBackgroundPixelInside;
using qor::test::LookAndFeelKind;
using qor::test::pixelIs;
using qor::test::renderDrawing;

using qor::test::fieldMarker;
// Radians, measured clockwise from straight up as JUCE's rotaries do. The range covers 5 of the
// 6.28 radians and leaves a gap of about 1.28 centred on straight down.
constexpr float startAngle = -2.5f;
constexpr float endAngle = 2.5f;

using qor::test::inkedPixels;
// Summed alpha of a column's pixels from y0 to y1 (exclusive): how much ink a line crossing it has.
int inkAlongColumn (const juce::Image& image, int x, int y0, int y1)
{
    // Alpha adds up coverage: a line that half covers two pixels counts as much as one that fully
    // covers a single pixel, so thickness can be compared wherever the line falls on the pixel
    // grid.
    int sum = 0;
    for (int y = y0; y < y1; ++y)
        sum += image.getPixelAt (x, y).getAlpha();
    return sum;
}

// Black or white overlaid at the amount, whichever stands out from the colour.
juce::Colour overlayAgainst (juce::Colour colour, float amount)
{
    // A brightness of exactly 0.5 counts as bright and gets black.
    const auto against = colour.getPerceivedBrightness() >= 0.5f ? juce::Colours::black : juce::Colours::white;
    return colour.overlaidWith (against.withAlpha (amount));
}

class SliderDrawing : public qor::test::LookAndFeelTest
{
protected:
    // GoogleTest builds a new fixture for every test, so each one starts with its own call to
    // makeDefault, and colours changed in one test do not reach the next.
    cmn::BaseLookAndFeel& lf = makeDefault (LookAndFeelKind::Standard);
};

//==============================================================================
TEST_F (SliderDrawing, ThumbRadiusGrowsWithTheSmallerSideUpToTen)
{
    struct Case
    {
        int width, height, radius;
    };
    // Half the smaller side (whole pixels) plus 2 while that half is below 8, else 10.
    for (const auto c : { Case { 100, 14, 9 }, Case { 100, 40, 10 }, Case { 14, 100, 9 }, Case { 100, 16, 10 },
                          Case { 100, 15, 9 }, Case { 5, 5, 4 }, Case { 0, 0, 2 } })
    {
        juce::Slider slider;
        slider.setSize (c.width, c.height);
        // The halving drops the fraction: 15 / 2 gives 7, so the radius is 9, the same as for 14,
        // while 16 gives 8 and jumps to the limit of 10. An empty slider still has radius 2.
        EXPECT_EQ (lf.getSliderThumbRadius (slider), c.radius) << c.width << " x " << c.height;
    }
}

//==============================================================================
struct LayoutCase
{
    const char* name;
    juce::Slider::SliderStyle style;
    juce::Slider::TextEntryBoxPosition position;
    // boxWidth and boxHeight are what the slider asks for; the layout may grant less, as the "too
    // wide" and "too high" cases expect.
    int width, height, boxWidth, boxHeight;
    // The expected rectangles. An empty text box means that the slider shows none.
    juce::Rectangle<int> textBox, track;
};

class SliderLayouts : public SliderDrawing, public ::testing::WithParamInterface<LayoutCase>
{
};

TEST_P (SliderLayouts, TextBoxAtItsEdgeAndTheTrackClearOfIt)
{
    const auto& c = GetParam();
    juce::Slider slider (c.style, c.position);
    // The size is set after the text box style, and the layout is then asked for directly, so the
    // result depends on the look-and-feel and not on what the slider did with it.
    slider.setTextBoxStyle (c.position, false, c.boxWidth, c.boxHeight);
    slider.setSize (c.width, c.height);

    const auto layout = lf.getSliderLayout (slider);
    // Beside the track the box is centred in height: (60 - 20) / 2 = 20. "left_too_wide" asks for
    // 190 but gets 200 - 30 = 170, and "above_too_high" gets 30 - 15 = 15 of its 20 px.
    EXPECT_EQ (layout.textBoxBounds, c.textBox);
    // The track takes what the box leaves, less a thumb radius at both ends: for "right", 200 - 80
    // - 2 x 10 = 100 px starting at 10. A vertical slider loses the radius at top and bottom
    // instead, 200 - 20 - 20 = 160. Rotaries have no such indent and bars only 1 px all round.
    EXPECT_EQ (layout.sliderBounds, c.track);
}

// Thumb radius 10 for every slider here except the bars, which have no thumb indent.
INSTANTIATE_TEST_SUITE_P (
    SliderDrawing, SliderLayouts,
    ::testing::Values (
        LayoutCase { "no_box", juce::Slider::LinearHorizontal, juce::Slider::NoTextBox, 200, 60, 80, 20, {}, { 10, 0, 180, 60 } },
        LayoutCase { "left", juce::Slider::LinearHorizontal, juce::Slider::TextBoxLeft, 200, 60, 80, 20, { 0, 20, 80, 20 }, { 90, 0, 100, 60 } },
        LayoutCase { "right", juce::Slider::LinearHorizontal, juce::Slider::TextBoxRight, 200, 60, 80, 20, { 120, 20, 80, 20 }, { 10, 0, 100, 60 } },
        LayoutCase { "above", juce::Slider::LinearHorizontal, juce::Slider::TextBoxAbove, 200, 60, 80, 20, { 60, 0, 80, 20 }, { 10, 20, 180, 40 } },
        LayoutCase { "below", juce::Slider::LinearHorizontal, juce::Slider::TextBoxBelow, 200, 60, 80, 20, { 60, 40, 80, 20 }, { 10, 0, 180, 40 } },
        // A box beside the track leaves it at least 30 px; one above leaves 15 px of height.
        LayoutCase { "left_too_wide", juce::Slider::LinearHorizontal, juce::Slider::TextBoxLeft, 200, 60, 190, 20, { 0, 20, 170, 20 }, { 180, 0, 10, 60 } },
        LayoutCase { "above_too_high", juce::Slider::LinearHorizontal, juce::Slider::TextBoxAbove, 200, 30, 80, 20, { 60, 0, 80, 15 }, { 10, 15, 180, 15 } },
        LayoutCase { "vertical_below", juce::Slider::LinearVertical, juce::Slider::TextBoxBelow, 60, 200, 50, 20, { 5, 180, 50, 20 }, { 0, 10, 60, 160 } },
        LayoutCase { "rotary_below", juce::Slider::RotaryHorizontalVerticalDrag, juce::Slider::TextBoxBelow, 100, 100, 60, 20, { 20, 80, 60, 20 }, { 0, 0, 100, 80 } },
        LayoutCase { "bar", juce::Slider::LinearBar, juce::Slider::TextBoxLeft, 100, 20, 40, 20, { 0, 0, 100, 20 }, { 1, 1, 98, 18 } },
        LayoutCase { "bar_without_box", juce::Slider::LinearBar, juce::Slider::NoTextBox, 100, 20, 40, 20, {}, { 1, 1, 98, 18 } }),
    [] (const auto& info) { return std::string (info.param.name); });

TEST_F (SliderDrawing, LayoutSliderCallbackDecidesWhereTheTextBoxGoes)
{
    // Rectangles that the standard layout would not produce for this slider, so a match can only
    // come from the callback.
    const juce::Rectangle<int> box (3, 4, 50, 18), track (60, 0, 100, 30);
    cmn::LayoutSlider slider (juce::Slider::LinearHorizontal, juce::Slider::TextBoxRight);
    slider.setTextBoxStyle (juce::Slider::TextBoxRight, false, 80, 20);
    int calls = 0;
    // The callback replaces the whole layout, text box and track alike, and is given the slider
    // that is being laid out.
    slider.layoutCallback = [&] (juce::Slider& s) {
        EXPECT_EQ (&s, &slider);
        ++calls;
        juce::Slider::SliderLayout layout;
        layout.textBoxBounds = box;
        layout.sliderBounds = track;
        return layout;
    };
    // Resizing comes after the callback is set, so the slider's own layout of its children already
    // goes through it.
    slider.setSize (200, 30);

    const auto layout = lf.getSliderLayout (slider);
    EXPECT_EQ (layout.textBoxBounds, box);
    EXPECT_EQ (layout.sliderBounds, track);
    // The exact number is left open, because the slider also asks for its layout when it is
    // resized.
    EXPECT_GE (calls, 1);

    // The slider places its text box where the callback said.
    juce::Label* label = nullptr;
    // The slider does not hand out its text box, so it is looked up among the children by type.
    for (auto* child : slider.getChildren())
        if (auto* l = dynamic_cast<juce::Label*> (child))
            label = l;
    ASSERT_NE (label, nullptr);
    EXPECT_EQ (label->getBounds(), box);

    // Without a callback it is laid out like any other slider.
    slider.layoutCallback = nullptr;
    juce::Slider plain (juce::Slider::LinearHorizontal, juce::Slider::TextBoxRight);
    plain.setTextBoxStyle (juce::Slider::TextBoxRight, false, 80, 20);
    plain.setSize (200, 30);
    EXPECT_EQ (lf.getSliderLayout (slider).textBoxBounds, lf.getSliderLayout (plain).textBoxBounds);
    EXPECT_EQ (lf.getSliderLayout (slider).sliderBounds, lf.getSliderLayout (plain).sliderBounds);
}

//==============================================================================
TEST_F (SliderDrawing, LinearTrackIsATwoPixelLineThroughTheMiddle)
{
    // The expected track colour is derived from the frame colour, so the test holds for light and
    // dark schemes.
    const auto track = overlayAgainst (lf.frameColour, 0.2f);

    juce::Slider slider (juce::Slider::LinearHorizontal, juce::Slider::NoTextBox);
    slider.setSize (100, 20);
    const auto horizontal = renderDrawing (100, 20, [&] (juce::Graphics& g) {
        lf.drawLinearSliderBackground (g, 0, 0, 100, 20, 50.0f, 0.0f, 100.0f, juce::Slider::LinearHorizontal, slider);
    });
    // In a height of 20 the two middle rows are 9 and 10. The probes at both ends show that the
    // line runs over the full width, without the thumb indent.
    EXPECT_TRUE (everyNonBackgroundPixelInside (horizontal, { 0, 9, 100, 2 }));
    EXPECT_TRUE (pixelIs (horizontal, 0, 9, track));
    EXPECT_TRUE (pixelIs (horizontal, 99, 10, track));

    const auto vertical = renderDrawing (20, 100, [&] (juce::Graphics& g) {
        // The slider object is still a horizontal one here: the orientation follows the style
        // argument.
        lf.drawLinearSliderBackground (g, 0, 0, 20, 100, 50.0f, 0.0f, 100.0f, juce::Slider::TwoValueVertical, slider);
    });
    EXPECT_TRUE (everyNonBackgroundPixelInside (vertical, { 9, 0, 2, 100 }));
    EXPECT_TRUE (pixelIs (vertical, 10, 99, track));
}

TEST_F (SliderDrawing, LinearThumbIsAFlatBlockInTheButtonColours)
{
    juce::Component parent;
    juce::Slider slider (juce::Slider::LinearHorizontal, juce::Slider::NoTextBox);
    // The slider needs a parent because the test disables it from above; its own enabled flag
    // stays set throughout.
    parent.addAndMakeVisible (slider);
    slider.setSize (100, 20);
    // Radius 10: the thumb is 8 px wide, centred on the position.
    struct Case
    {
        bool enabled;
        juce::Colour fill, outline;
    };
    // Disabled, the fill keeps half its alpha and the outline drops from 0xcc to 0x33, from 80 to
    // 20 per cent.
    for (const auto& c : { Case { true, lf.buttonColour, lf.buttonOutlineColour.withAlpha ((juce::uint8) 0xcc) },
                           Case { false, lf.buttonColour.withMultipliedAlpha (0.5f),
                                  lf.buttonOutlineColour.withAlpha ((juce::uint8) 0x33) } })
    {
        // Disabled through the parent counts as disabled.
        parent.setEnabled (c.enabled);
        const auto image = renderDrawing (100, 20, [&] (juce::Graphics& g) {
            lf.drawLinearSliderThumb (g, 0, 0, 100, 20, 50.0f, 0.0f, 100.0f, juce::Slider::LinearHorizontal, slider);
        });
        // The block covers columns 50 - 4 = 46 to 53 and the full height of the area.
        EXPECT_TRUE (everyNonBackgroundPixelInside (image, { 46, 0, 8, 20 })) << c.enabled;
        EXPECT_TRUE (pixelIs (image, 50, 4, c.fill, 3));
        // The outline is translucent and lies on top of the fill, so the edge pixels are the mix
        // of both. Columns 46 and 53 are the first and last of the block, row 0 its top edge.
        EXPECT_TRUE (pixelIs (image, 46, 4, c.fill.overlaidWith (c.outline), 3));
        EXPECT_TRUE (pixelIs (image, 53, 4, c.fill.overlaidWith (c.outline), 3));
        EXPECT_TRUE (pixelIs (image, 50, 0, c.fill.overlaidWith (c.outline), 3));
    }

    // Vertical: as tall as the radius less 2, across the whole width.
    parent.setEnabled (true);
    slider.setSliderStyle (juce::Slider::LinearVertical);
    slider.setSize (20, 100);
    const auto vertical = renderDrawing (20, 100, [&] (juce::Graphics& g) {
        lf.drawLinearSliderThumb (g, 0, 0, 20, 100, 30.0f, 0.0f, 100.0f, juce::Slider::LinearVertical, slider);
    });
    // Position 30 less half of 8 gives row 26, so the block covers rows 26 to 33.
    EXPECT_TRUE (everyNonBackgroundPixelInside (vertical, { 0, 26, 20, 8 }));
    EXPECT_TRUE (pixelIs (vertical, 10, 30, lf.buttonColour));
}

TEST_F (SliderDrawing, LinearSliderIsTrackThenThumbWithoutBackground)
{
    juce::Slider slider (juce::Slider::LinearHorizontal, juce::Slider::NoTextBox);
    slider.setSize (100, 20);
    const auto image = renderDrawing (100, 20, [&] (juce::Graphics& g) {
        lf.drawLinearSlider (g, 0, 0, 100, 20, 30.0f, 0.0f, 100.0f, juce::Slider::LinearHorizontal, slider);
    });
    // This point is clear of both the track in rows 9 and 10 and the thumb in columns 26 to 33, so
    // any ink here would be a background.
    EXPECT_TRUE (pixelIs (image, 5, 2, juce::Colours::transparentBlack));
    EXPECT_TRUE (pixelIs (image, 80, 9, overlayAgainst (lf.frameColour, 0.2f)));
    // The thumb covers the track.
    EXPECT_TRUE (pixelIs (image, 30, 9, lf.buttonColour));
}

TEST_F (SliderDrawing, TwoValueSliderDrawsItsPointersAtBothEnds)
{
    juce::Slider slider (juce::Slider::TwoValueHorizontal, juce::Slider::NoTextBox);
    slider.setSize (200, 30);
    const auto image = renderDrawing (200, 30, [&] (juce::Graphics& g) {
        // The three positions are the current value, the minimum and the maximum. The value at 100
        // must leave no mark, since this style shows only its two ends.
        lf.drawLinearSliderThumb (g, 0, 0, 200, 30, 100.0f, 40.0f, 160.0f, juce::Slider::TwoValueHorizontal, slider);
    });
    // Radius 8: each pointer lies within a radius of its position; nothing near the middle.
    EXPECT_GT (inkedPixels (image), 0);
    for (int x = 0; x < 200; ++x)
        if (std::abs (x - 40) > 9 && std::abs (x - 160) > 9)
        {
            // A transparent extent of 30 is the whole column. The check leaves out columns 31 to
            // 49 and 151 to 169, a pixel more than the radius on each side for antialiasing. The
            // assertion stops at the first bad column and does not report every one after it.
            ASSERT_EQ (qor::test::extentAlongColumn (image, x, juce::Colours::transparentBlack).getLength(), 30) << x;
        }
    EXPECT_GT (inkAlongColumn (image, 40, 0, 30), 0);
    EXPECT_GT (inkAlongColumn (image, 160, 0, 30), 0);
}

//==============================================================================
TEST_F (SliderDrawing, BarFillsToThePositionWithAMarkerAndNoThumb)
{
    juce::Component parent;
    juce::Slider slider (juce::Slider::LinearBar, juce::Slider::TextBoxLeft);
    parent.addAndMakeVisible (slider);
    slider.setSize (100, 20);

    // The fill, the gradient and the marker are all expected as shades of this one translucent
    // colour.
    const auto base = lf.meterColour.withMultipliedAlpha (0.8f);
    const auto image = renderDrawing (100, 20, [&] (juce::Graphics& g) {
        lf.drawLinearSlider (g, 0, 0, 100, 20, 40.0f, 0.0f, 100.0f, juce::Slider::LinearBar, slider);
    });
    // The fill ends at column 39 and the marker takes column 40, hence a width of 41. A thumb
    // would reach further and fail here.
    EXPECT_TRUE (everyNonBackgroundPixelInside (image, { 0, 0, 41, 20 }));
    EXPECT_TRUE (pixelIs (image, 40, 10, base.darker (0.2f), 2));
    // The gradient runs from the base brightened at the top to the base darkened at the bottom.
    EXPECT_TRUE (pixelIs (image, 20, 0, base.brighter (0.08f), 3));
    EXPECT_TRUE (pixelIs (image, 20, 19, base.darker (0.08f), 3));
    // Checks the direction of the gradient on its own, because the tolerance of 3 above could hide
    // a small difference between two similar shades.
    EXPECT_GT (image.getPixelAt (20, 0).getBrightness(), image.getPixelAt (20, 19).getBrightness());

    parent.setEnabled (false);
    const auto disabled = renderDrawing (100, 20, [&] (juce::Graphics& g) {
        lf.drawLinearSlider (g, 0, 0, 100, 20, 40.0f, 0.0f, 100.0f, juce::Slider::LinearBar, slider);
    });
    // Disabling through the parent halves the saturation of the fill. The same pixel is compared
    // in both images, so its place in the gradient does not matter.
    EXPECT_NEAR (disabled.getPixelAt (20, 10).getSaturation(), 0.5f * image.getPixelAt (20, 10).getSaturation(), 0.05f);

    parent.setEnabled (true);
    slider.setSliderStyle (juce::Slider::LinearBarVertical);
    slider.setSize (20, 100);
    const auto vertical = renderDrawing (20, 100, [&] (juce::Graphics& g) {
        lf.drawLinearSlider (g, 0, 0, 20, 100, 60.0f, 0.0f, 100.0f, juce::Slider::LinearBarVertical, slider);
    });
    // A vertical bar grows from the bottom: position 60 fills rows 60 to 99, which is 40 rows.
    EXPECT_TRUE (everyNonBackgroundPixelInside (vertical, { 0, 60, 20, 40 }));
    // The marker row lies over the bar, one pixel in from each side.
    const auto barBelow = vertical.getPixelAt (10, 61);
    EXPECT_TRUE (pixelIs (vertical, 10, 60, barBelow.overlaidWith (base.darker (0.2f)), 3));
    // In the outermost column the marker's row looks like the row below it, which shows that the
    // marker stops short of the side.
    EXPECT_TRUE (pixelIs (vertical, 0, 60, vertical.getPixelAt (0, 61), 2));
    EXPECT_TRUE (pixelIs (vertical, 10, 59, juce::Colours::transparentBlack));
}

//==============================================================================
struct RotaryCase
{
    const char* name;
    int size;
    // The expected shape is stated for each case, not computed from the size, so the test fails if
    // the switch between the two shapes moves.
    bool pie; // else the ring
};

class RotarySizes : public SliderDrawing, public ::testing::WithParamInterface<RotaryCase>
{
};

TEST_P (RotarySizes, LargeRotariesArePiesSmallOnesRings)
{
    const auto& c = GetParam();
    juce::Slider slider (juce::Slider::RotaryHorizontalVerticalDrag, juce::Slider::NoTextBox);
    slider.setSize (c.size, c.size);
    const auto image = renderDrawing (c.size, c.size, [&] (juce::Graphics& g) {
        // A position of 0.5 lies halfway between the symmetric angles, at 0, so the filled part
        // runs from the start angle to straight up.
        lf.drawRotarySlider (g, 0, 0, c.size, c.size, 0.5f, startAngle, endAngle, slider);
    });

    // The radius is half the size less 2; the value points straight up.
    const auto radius = c.size / 2 - 2;
    const auto centre = c.size / 2;
    const auto fill = lf.accentColour.withAlpha (0.7f);

    // Straight down lies outside the rotary's range: only the ring is drawn there.
    const int belowY = centre + juce::roundToInt (0.8f * (float) radius);
    // The alpha limit of 0x40 lets a trace of antialiasing pass as empty; the comparison then has
    // to be true exactly for the rings.
    EXPECT_EQ (image.getPixelAt (centre, belowY).getAlpha() > 0x40, ! c.pie) << c.size;

    // The pointer reaches up from the centre in the fill colour.
    EXPECT_TRUE (pixelIs (image, centre, centre - radius / 3, fill, 3));
    if (c.pie)
    {
        // Half the pie, from the start to straight up, is filled between 0.7 and 1 of the radius.
        const auto angle = 0.5f * startAngle;
        const auto r = 0.85f * (float) radius;
        // The pixel whose centre lies there, clear of the track's strokes along both arcs.
        const auto x = juce::roundToInt ((float) centre + r * std::sin (angle) - 0.5f);
        const auto y = juce::roundToInt ((float) centre - r * std::cos (angle) - 0.5f);
        EXPECT_TRUE (pixelIs (image, x, y, fill, 3)) << x << "," << y;
        // The mirror image of that point, in column 52 for size 60, lies beyond the value, so it
        // may hold no more than a trace of the track.
        const auto xe = juce::roundToInt ((float) centre + r * std::sin (-angle) - 0.5f);
        EXPECT_LT (image.getPixelAt (xe, y).getAlpha(), 0x40);
    }
}

// Sizes 28 and 30 lie on either side of the switch, with radii 12 and 13; sizes 20 and 60 check
// that each shape also holds further away from it.
INSTANTIATE_TEST_SUITE_P (SliderDrawing, RotarySizes,
                          ::testing::Values (RotaryCase { "size_30_radius_13", 30, true },
                                             RotaryCase { "size_28_radius_12", 28, false },
                                             RotaryCase { "size_60", 60, true },
                                             RotaryCase { "size_20", 20, false }),
                          [] (const auto& info) { return std::string (info.param.name); });

TEST_F (SliderDrawing, DisabledRotaryIsGreyWithAHairlineTrack)
{
    juce::Component parent;
    juce::Slider slider (juce::Slider::RotaryHorizontalVerticalDrag, juce::Slider::NoTextBox);
    parent.addAndMakeVisible (slider);
    slider.setSize (60, 60);
    // The parent's enabled state is read when the lambda runs, so the same call gives the enabled
    // or the disabled picture depending on when it is made.
    const auto render = [&] (float position) {
        return renderDrawing (60, 60, [&] (juce::Graphics& g) {
            lf.drawRotarySlider (g, 0, 0, 60, 60, position, startAngle, endAngle, slider);
        });
    };

    // At position 0 nothing is filled at the top, so column 30 meets only the track's strokes
    // there. Position 1 fills the whole range and is used to read the fill colour.
    const auto enabled = render (0.0f);
    parent.setEnabled (false);
    const auto disabled = render (0.0f);
    const auto disabledFull = render (1.0f);

    // Radius 28: the filled band lies between 19.6 and 28 from the centre (30, 30).
    EXPECT_TRUE (pixelIs (disabledFull, 30, 6, juce::Colour (0x80808080), 2));
    EXPECT_TRUE (pixelIs (disabledFull, 30, 33, juce::Colour (0x80808080), 2)); // the pointer's hub

    // Straight up the track's outer and inner arcs cross column 30: 1.2 px of frame colour
    // enabled, 0.3 px of half-alpha grey disabled.
    const auto enabledInk = inkAlongColumn (enabled, 30, 0, 12);
    const auto disabledInk = inkAlongColumn (disabled, 30, 0, 12);
    EXPECT_GT (enabledInk, 0);
    EXPECT_GT (disabledInk, 0);
    // A quarter of the thickness at half the alpha is nominally an eighth of the ink. Asking for
    // less than a quarter leaves room for the way thin strokes are antialiased.
    EXPECT_LT (disabledInk * 4, enabledInk);
}

//==============================================================================
TEST_F (SliderDrawing, TextBoxIsAFieldOnlyForIncrementDecrementSliders)
{
    struct Case
    {
        juce::Slider::SliderStyle style;
        bool field;
    };
    for (const auto c : { Case { juce::Slider::IncDecButtons, true }, Case { juce::Slider::LinearHorizontal, false },
                          Case { juce::Slider::RotaryHorizontalVerticalDrag, false } })
    {
        juce::Slider slider (c.style, juce::Slider::TextBoxLeft);
        // The look-and-feel returns a new label that its caller has to own. It is never added to
        // the slider, so the pointer here is what deletes it.
        std::unique_ptr<juce::Label> label (lf.createSliderTextBox (slider));
        ASSERT_NE (dynamic_cast<cmn::BaseLookAndFeel::SliderLabelComp*> (label.get()), nullptr);
        EXPECT_EQ (label->getJustificationType(), juce::Justification::centred);
        EXPECT_EQ (label->getFont(), lf.baseFont);
        // Both start as false, so the checks pass only if the call really sets them to true.
        bool self = false, children = false;
        label->getInterceptsMouseClicks (self, children);
        EXPECT_TRUE (self);
        EXPECT_TRUE (children);

        label->setText ("1.5", juce::dontSendNotification);
        label->setBounds (0, 0, 60, 20);
        const auto image = qor::test::renderComponent (*label);
        // Whether the label has a background colour of its own is what tells a field from a plain
        // text box.
        EXPECT_EQ (label->isColourSpecified (juce::Label::backgroundColourId), c.field);
        if (c.field)
        {
            // The marker colour is only a tag on the label. It never shows: the next check finds
            // the look-and-feel's field colour in that area.
            EXPECT_EQ (label->findColour (juce::Label::backgroundColourId), juce::Colour (fieldMarker));
            EXPECT_TRUE (pixelIs (image, 2, 2, lf.fieldColour));
            // The edge is the outline at 0x99, 60 per cent, over the field colour, not the frame
            // colour that the other text boxes have.
            EXPECT_TRUE (pixelIs (image, 0, 10, lf.fieldColour.overlaidWith (lf.buttonOutlineColour.withAlpha ((juce::uint8) 0x99)), 1));
        }
        else
        {
            // Without a field the inside stays empty and only the frame is drawn.
            EXPECT_TRUE (pixelIs (image, 2, 2, juce::Colours::transparentBlack));
            EXPECT_TRUE (pixelIs (image, 0, 10, lf.frameColour));
        }
    }
}

TEST_F (SliderDrawing, IncrementAndDecrementButtonsAreSvgIconsWithoutFocus)
{
    juce::Slider slider (juce::Slider::IncDecButtons, juce::Slider::TextBoxLeft);
    struct Case
    {
        bool increment;
        int resource;
    };
    for (const auto c : { Case { true, 132 }, Case { false, 122 } })
    {
        std::unique_ptr<juce::Button> button (lf.createSliderButton (slider, c.increment));
        // Points into the button that the unique_ptr owns, so it is valid only within this pass of
        // the loop.
        auto* svg = dynamic_cast<cmn::SvgDrawableButton*> (button.get());
        ASSERT_NE (svg, nullptr);
        EXPECT_EQ (svg->resourceIndex, c.resource);
        EXPECT_EQ (svg->getStyle(), juce::DrawableButton::ImageOnButtonBackground);
        EXPECT_FLOAT_EQ (svg->imageMargin, 0.2f);
        EXPECT_FLOAT_EQ (svg->imageOpacity, 0.9f);
        EXPECT_FALSE (svg->contrastOnImage);
        EXPECT_FALSE (svg->getWantsKeyboardFocus());
        // The icon is already loaded when the button is handed over, before it has a size or a
        // parent.
        EXPECT_NE (svg->getNormalImage(), nullptr);
    }

    // A real increment-decrement slider carries both.
    slider.setSize (120, 24);
    int buttons = 0;
    for (auto* child : slider.getChildren())
        if (dynamic_cast<cmn::SvgDrawableButton*> (child) != nullptr)
            ++buttons;
    EXPECT_EQ (buttons, 2);
}

TEST_F (SliderDrawing, OutlineOnlyWithoutATextBox)
{
    juce::Slider slider (juce::Slider::LinearHorizontal, juce::Slider::NoTextBox);
    // The outline colour is set on the slider itself, so finding it in the picture shows that the
    // drawing asks the slider for it.
    slider.setColour (juce::Slider::textBoxOutlineColourId, juce::Colour (0xff3060a0));
    slider.setSize (50, 20);
    // The slider is captured by reference, so the second call sees the text box added in between.
    const auto render = [&] {
        return renderDrawing (50, 20, [&] (juce::Graphics& g) {
            lf.drawLinearSliderOutline (g, 0, 0, 50, 20, juce::Slider::LinearHorizontal, slider);
        });
    };
    const auto framed = render();
    EXPECT_TRUE (pixelIs (framed, 0, 0, juce::Colour (0xff3060a0)));
    EXPECT_TRUE (pixelIs (framed, 49, 19, juce::Colour (0xff3060a0)));
    // The centre must stay empty: the outline is a frame, not a fill.
    EXPECT_TRUE (pixelIs (framed, 25, 10, juce::Colours::transparentBlack));

    slider.setTextBoxStyle (juce::Slider::TextBoxRight, false, 20, 20);
    // The colour, size and arguments are as before, so the text box alone is what turns the
    // outline off.
    EXPECT_EQ (inkedPixels (render()), 0);
}

TEST_F (SliderDrawing, PopupAndEffectAnswers)
{
    juce::Slider slider;
    // JUCE treats the placement as bit flags, and 15 has all four of the lowest bits set.
    EXPECT_EQ (lf.getSliderPopupPlacement (slider), 15);
    EXPECT_EQ (lf.getSliderPopupFont (slider), lf.baseFont);
    // A null effect means that the slider is drawn without one.
    EXPECT_EQ (lf.getSliderEffect (slider), nullptr);
}
} // namespace
