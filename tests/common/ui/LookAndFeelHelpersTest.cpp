/*
 * Exercises the drawing helpers of the look-and-feels directly, without real windows. Most tests
 * draw into a small image through renderDrawing() and then compare single pixels, the extent of a
 * colour along a row or column, or the area that has any ink. Images are often larger than the
 * area handed to the helper, so that drawing outside it shows up. Expected colours are mostly
 * taken from the look-and-feel's own fields, which keeps the checks valid for different schemes.
 * Extents are half-open: a range of 3 to 103 covers pixels 3 to 102.
 */
#include "common/ui/lookandfeel/BaseLookAndFeel.h"
#include "tests/common/ui/LookAndFeelFixture.h"
#include "tests/common/ui/RenderProbe.h"

#include <gtest/gtest.h>

#include <cmath>

namespace
{
using qor::test::LookAndFeelKind;
using qor::test::pixelIs;
using qor::test::renderDrawing;

//==============================================================================
struct ButtonState
{
    const char* title;
    bool enabled, toggled, focused, down, over;
    // Functions instead of fixed colours, because the same state is checked against each scheme
    // and the look-and-feel exists only once the test runs. An empty outline function means that
    // the outline is not checked.
    std::function<juce::Colour (const cmn::BaseLookAndFeel&)> fill, outline;
};

void PrintTo (const ButtonState& s, std::ostream* os)
{
    *os << s.title;
}

using L = cmn::BaseLookAndFeel;

// The rows also settle which flag wins. "disabled_normal" is passed as pressed and hovered but
// expects the normal colour, so a disabled button ignores the mouse. "enabled_down" is hovered as
// well and expects the pressed colour. "toggled_down" has the focus and expects the same accent
// outline as the untoggled focused button.
const ButtonState buttonStates[] = {
    { "enabled_normal", true, false, false, false, false, [] (const L& lf) { return lf.buttonColour; },
      [] (const L& lf) { return lf.buttonOutlineColour.withAlpha ((juce::uint8) 0xcc); } },
    { "enabled_over", true, false, false, false, true, [] (const L& lf) { return lf.buttonOverColour; },
      [] (const L& lf) { return lf.buttonOutlineColour.withAlpha ((juce::uint8) 0xcc); } },
    { "enabled_down", true, false, false, true, true, [] (const L& lf) { return lf.buttonDownColour; },
      [] (const L& lf) { return lf.buttonOutlineColour.withAlpha ((juce::uint8) 0xcc); } },
    { "disabled_normal", false, false, false, true, true,
      [] (const L& lf) { return lf.buttonColour.withAlpha ((juce::uint8) 0x80); },
      [] (const L& lf) { return lf.buttonOutlineColour.withAlpha ((juce::uint8) 0x33); } },
    { "disabled_toggled", false, true, false, false, false,
      [] (const L& lf) { return lf.accentColour.withAlpha ((juce::uint8) 0x80); },
      [] (const L& lf) {
          // The outline is the accent with each channel at 80 %, so a channel of 200 becomes 160,
          // and its alpha is then set to 0x33, a fifth of full opacity.
          return juce::Colour ((juce::uint8) juce::roundToInt (lf.accentColour.getRed() * 0.8f),
                               (juce::uint8) juce::roundToInt (lf.accentColour.getGreen() * 0.8f),
                               (juce::uint8) juce::roundToInt (lf.accentColour.getBlue() * 0.8f), (juce::uint8) 0x33);
      } },
    { "focused", true, false, true, false, false, [] (const L& lf) { return lf.buttonColour; },
      [] (const L& lf) { return lf.accentColour.withAlpha ((juce::uint8) 0x80); } },
    // Toggled and pressed: the accent gets a 20 % black or white overlay, whichever contrasts.
    { "toggled_down", true, true, true, true, false,
      [] (const L& lf) {
          // A bright accent is darkened and a dark one lightened, so the pressed state is visible
          // in either case. With a black overlay a channel of 200 drops to about 160.
          const auto overlay = lf.accentColour.getPerceivedBrightness() >= 0.5f ? juce::Colours::black
                                                                                  : juce::Colours::white;
          return lf.accentColour.interpolatedWith (overlay, 0.2f);
      },
      [] (const L& lf) { return lf.accentColour.withAlpha ((juce::uint8) 0x80); } },
    { "toggled_over", true, true, false, false, true,
      [] (const L& lf) {
          // Hovering uses the same choice of overlay at half the strength: 200 drops to about 180
          // over a bright accent.
          const auto overlay = lf.accentColour.getPerceivedBrightness() >= 0.5f ? juce::Colours::black
                                                                                  : juce::Colours::white;
          return lf.accentColour.interpolatedWith (overlay, 0.1f);
      },
      nullptr },
};

class ButtonColours : public ::testing::TestWithParam<std::tuple<LookAndFeelKind, ButtonState>>
{
};

TEST_P (ButtonColours, FollowTheButtonsState)
{
    const auto& [kind, s] = GetParam();
    const auto lf = qor::test::makeLookAndFeel (kind);
    juce::Colour fill, outline;
    lf->getButtonColours (s.enabled, s.toggled, s.focused, s.down, s.over, fill, outline);

    // A tolerance of 1 absorbs rounding in the colour arithmetic.
    EXPECT_TRUE (qor::test::coloursMatch (fill, s.fill (*lf), 1))
        << fill.toDisplayString (true) << " vs " << s.fill (*lf).toDisplayString (true);
    if (s.outline != nullptr)
    {
        EXPECT_TRUE (qor::test::coloursMatch (outline, s.outline (*lf), 1))
            << outline.toDisplayString (true) << " vs " << s.outline (*lf).toDisplayString (true);
    }
}

// Four kinds times eight states give 32 tests, with names such as "dark_focused".
INSTANTIATE_TEST_SUITE_P (States, ButtonColours,
                          ::testing::Combine (::testing::ValuesIn (qor::test::allLookAndFeelKinds),
                                              ::testing::ValuesIn (buttonStates)),
                          [] (const auto& info) {
                              return std::string (qor::test::nameOf (std::get<0> (info.param))) + "_"
                                     + std::get<1> (info.param).title;
                          });

//==============================================================================
class LevelMeterBar : public qor::test::LookAndFeelTest
{
protected:
    // Draws the bar at (2, 2) in an image 4 px larger each way, which leaves a 2 px margin on each
    // side. A 102 x 10 bar thus covers x 2 to 103 and y 2 to 11, and inside its 1 px frame 100 x 8
    // px remain, starting at (3, 3). The tests below use these numbers.
    juce::Image draw (int width, int height, double level, bool clipped, bool framed, const char* name)
    {
        auto& lf = get (LookAndFeelKind::Standard);
        return renderDrawing (width + 4, height + 4, [&] (juce::Graphics& g) {
            lf.drawLevelMeterBar (g, 2, 2, width, height, level, clipped, framed);
        }, name);
    }

    juce::Colour frame() { return get (LookAndFeelKind::Standard).frameColour; }
    juce::Colour panel() { return get (LookAndFeelKind::Standard).panelColour; }
    juce::Colour meter() { return get (LookAndFeelKind::Standard).meterColour; }
};

TEST_F (LevelMeterBar, BelowTheFloorOnlyTheFrameIsDrawn)
{
    // A level of 0.004 is not zero but still shows no meter colour: the whole interior, x 3 to
    // 102, stays in the panel colour.
    const auto image = draw (102, 10, 0.004, false, true, "meter-floor");
    EXPECT_TRUE (pixelIs (image, 2, 2, frame()));
    EXPECT_TRUE (pixelIs (image, 103, 11, frame()));
    EXPECT_TRUE (qor::test::extentAlongRow (image, 6, meter()).isEmpty());
    EXPECT_EQ (qor::test::extentAlongRow (image, 6, panel()), juce::Range<int> (3, 103));
}

TEST_F (LevelMeterBar, HorizontalBarCoversTheCurvedLevel)
{
    struct Case
    {
        double level;
        double covered; // of the inner width
    };
    // The covered share is the level raised to 1 / 1.2, so quiet levels look longer than on a
    // linear scale: 0.5 covers about 0.561, or 56 of the 100 px. A level above 1 is held at the
    // full width.
    for (const auto c : { Case { 1.0, 1.0 }, Case { 0.5, std::pow (0.5, 1.0 / 1.2) }, Case { 2.0, 1.0 } })
    {
        SCOPED_TRACE (c.level);
        const auto image = draw (102, 10, c.level, false, true, "meter-horizontal");
        const auto bar = qor::test::extentAlongRow (image, 6, meter(), 2);
        EXPECT_EQ (bar.getStart(), 3);
        EXPECT_NEAR (bar.getLength(), 100.0 * c.covered, 1.0);
        EXPECT_TRUE (pixelIs (image, 2, 6, frame()));
    }
}

TEST_F (LevelMeterBar, VerticalBarGrowsUpwards)
{
    // Nothing tells the helper the direction; a bar taller than it is wide is drawn as a vertical
    // one.
    const auto image = draw (10, 102, 0.5, false, true, "meter-vertical");
    const auto bar = qor::test::extentAlongColumn (image, 6, meter(), 2);
    // The end is exclusive, so 104 means that the meter colour includes row 103, the last of the
    // bar's rows. The horizontal bar, in contrast, starts inside the frame at x = 3.
    EXPECT_EQ (bar.getEnd(), 2 + 102); // the bar's foot rests on the bottom edge
    EXPECT_NEAR (bar.getLength(), 100.0 * std::pow (0.5, 1.0 / 1.2), 1.0);
}

TEST_F (LevelMeterBar, ClippingShowsARedStrip)
{
    const juce::Colour red (0xffff0000);
    const auto horizontal = draw (102, 10, 0.1, true, true, "meter-clipped-horizontal");
    // The strip is 3 px wide, x 100 to 102, directly inside the frame's right column at 103. Level
    // 0.1 covers only about 15 px at the other end, so the two cannot overlap.
    EXPECT_EQ (qor::test::extentAlongRow (horizontal, 6, red), juce::Range<int> (2 + 102 - 4, 2 + 102 - 1));
    EXPECT_EQ (qor::test::extentAlongColumn (horizontal, 100, red), juce::Range<int> (3, 11));

    const auto vertical = draw (10, 102, 0.1, true, true, "meter-clipped-vertical");
    // For a vertical bar the strip moves to the top, rows 3 to 5, the end that a full level
    // reaches.
    EXPECT_EQ (qor::test::extentAlongColumn (vertical, 6, red), juce::Range<int> (3, 6));
    EXPECT_EQ (qor::test::extentAlongRow (vertical, 4, red), juce::Range<int> (3, 11));
}

TEST_F (LevelMeterBar, NarrowFramedBarIsOnlyItsFrame)
{
    // At 2 px wide the two frame columns leave no interior. Full level and clipping are both
    // requested, yet all 2 x 50 pixels have to remain frame colour.
    const auto image = draw (2, 50, 1.0, true, true, "meter-narrow");
    EXPECT_EQ (qor::test::countPixels (image, [&] (juce::Colour c) { return c == frame(); }), 2 * 50);
    EXPECT_TRUE (qor::test::everyNonBackgroundPixelInside (image, { 2, 2, 2, 50 }));

    const auto unframed = draw (2, 50, 1.0, true, false, "meter-narrow-unframed");
    // The empty rectangle allows no ink anywhere, so without its frame such a narrow bar draws
    // nothing.
    EXPECT_TRUE (qor::test::everyNonBackgroundPixelInside (unframed, {}));
}

TEST_F (LevelMeterBar, UnframedBarDrawsNoFrame)
{
    const auto image = draw (102, 10, 1.0, false, false, "meter-unframed");
    EXPECT_TRUE (pixelIs (image, 2, 6, juce::Colours::transparentBlack));
    // The bar keeps the 1 px inset even without a frame, so it has the same extent as the framed
    // one.
    EXPECT_EQ (qor::test::extentAlongRow (image, 6, meter()), juce::Range<int> (3, 103));
}

//==============================================================================
class SwitchButton : public qor::test::LookAndFeelTest
{
protected:
    juce::Image draw (juce::Button& button, LookAndFeelKind kind, bool redWhenOn, const char* name)
    {
        auto& lf = get (kind);
        // The image gets at least one row even when the button has no height, while the helper
        // still sees the button's real height of 0.
        return renderDrawing (button.getWidth(), juce::jmax (1, button.getHeight()), [&] (juce::Graphics& g) {
            lf.drawSwitchButton (g, button, false, false, false, redWhenOn);
        }, name);
    }
};

// A button without height must leave even the one-row image untouched, although it has a text.
TEST_F (SwitchButton, ZeroHeightDrawsNothing)
{
    juce::ToggleButton button ("Switch");
    button.setSize (100, 0);
    const auto image = draw (button, LookAndFeelKind::Standard, false, "switch-empty");
    EXPECT_TRUE (qor::test::everyNonBackgroundPixelInside (image, {}));
}

TEST_F (SwitchButton, TrackAndKnobSitAtTheRight)
{
    juce::ToggleButton button;
    button.setSize (100, 20);
    auto& lf = get (LookAndFeelKind::Standard);

    // The knob is translucent, so the colour to expect on screen is this one laid over the track,
    // not the knob colour itself.
    const auto knob = lf.altPanelColour.withMultipliedSaturation (0.9f).withMultipliedAlpha (0.9f);

    // Off: the knob over the track's left end (65.5 .. 75.5), the track reaching 95.5.
    auto off = draw (button, LookAndFeelKind::Standard, false, "switch-off");
    // The track is 3h wide with h half the button's height: h = 10 gives 30 px, from 65.5 to 95.5.
    // The allowed area, x 64 to 96 and y 4 to 15, leaves a little room for softened edges.
    EXPECT_TRUE (qor::test::everyNonBackgroundPixelInside (off, { 64, 4, 33, 12 }));
    // x = 70 lies in the middle of the knob, while x = 88 lies on the bare track to its right.
    EXPECT_TRUE (pixelIs (off, 70, 10, lf.panelColour.overlaidWith (knob), 2));
    EXPECT_TRUE (pixelIs (off, 88, 10, lf.panelColour, 2));

    // On: the knob moves to track x + 2h = 85.5 over the accent track.
    button.setToggleState (true, juce::dontSendNotification);
    auto on = draw (button, LookAndFeelKind::Standard, false, "switch-on");
    const auto track = lf.accentColour.withMultipliedSaturation (0.9f).withMultipliedAlpha (0.9f);
    EXPECT_TRUE (qor::test::everyNonBackgroundPixelInside (on, { 64, 4, 33, 12 }));
    // Now x = 90 is under the knob and x = 70 is bare track. Row 12 is used because the fill has a
    // gradient that reaches its plain colour only below h = 10.
    EXPECT_TRUE (pixelIs (on, 90, 12, track.overlaidWith (knob), 3));
    EXPECT_TRUE (pixelIs (on, 70, 12, track, 3));
    EXPECT_TRUE (pixelIs (on, 10, 10, juce::Colours::transparentBlack));
}

TEST_F (SwitchButton, RedTrackIsDesaturatedAndTranslucent)
{
    juce::ToggleButton button;
    button.setSize (100, 20);
    button.setToggleState (true, juce::dontSendNotification);
    const auto image = draw (button, LookAndFeelKind::Dark, true, "switch-red");

    // Below h the gradient has reached the plain fill colour.
    const auto expected = juce::Colour (0xff87090c).withMultipliedSaturation (0.9f).withMultipliedAlpha (0.9f);
    EXPECT_TRUE (pixelIs (image, 75, 13, expected, 2));
    // Makes sure that the softened red can be told apart from the raw one; at nine tenths opacity
    // the alpha alone differs by more than the tolerance of 2.
    EXPECT_FALSE (pixelIs (image, 75, 13, juce::Colour (0xff87090c), 2));
}

TEST_F (SwitchButton, TextStandsLeftOfTheSwitch)
{
    juce::ToggleButton button ("Monitor");
    button.setSize (200, 24);
    auto& lf = get (LookAndFeelKind::Standard);
    const auto image = draw (button, LookAndFeelKind::Standard, false, "switch-text");
    // Track x = 200 - 36 - 5.4; right-aligned text keeps 4 px off it.
    const auto trackX = juce::roundToInt (200.0f - 36.0f - 5.4f);
    // Letter edges are blended, so a wide tolerance of 40 is used, and more than 20 such pixels
    // are required as proof that text was drawn at all.
    EXPECT_GT (qor::test::countPixels (image, [&] (juce::Colour c) { return qor::test::coloursMatch (c, lf.textColour, 40); }), 20);
    const auto textArea = juce::Rectangle<int> (4, 0, trackX - 8, 24);
    // The track starts at 158.6, rounded to 159. getUnion() gives the smallest rectangle around
    // both areas, here x 4 to 199, so this check only proves that the first 4 columns are empty.
    EXPECT_TRUE (qor::test::everyNonBackgroundPixelInside (image, textArea.getUnion ({ trackX - 1, 0, 200 - trackX + 1, 24 })));
    // Column 157 lies between text and track, inside the united rectangle above, so the gap needs
    // this check of its own.
    EXPECT_TRUE (qor::test::extentAlongColumn (image, trackX - 2, lf.textColour, 60).isEmpty());
}

//==============================================================================
class PanelShade : public qor::test::LookAndFeelTest
{
};

TEST_F (PanelShade, PlainFillUsesTheIndexedShade)
{
    for (auto kind : qor::test::allLookAndFeelKinds)
    {
        auto& lf = get (kind);
        const juce::Colour shades[] = { lf.altPanelColour, lf.panelColour, lf.deepPanelColour };
        // Index 0 is the alternative panel, 1 the panel and 2 the deep panel colour. The 20 x 10
        // image is larger than the 16 x 8 area, which would reveal a fill that ignores the given
        // size.
        for (int index = 0; index < 3; ++index)
        {
            const auto image = renderDrawing (20, 10, [&] (juce::Graphics& g) {
                lf.fillPanelShade (g, { 16, 8 }, false, false, index);
            });
            EXPECT_TRUE (pixelIs (image, 8, 4, shades[index]));
            EXPECT_TRUE (qor::test::everyNonBackgroundPixelInside (image, { 0, 0, 16, 8 }));
        }
    }
}

TEST_F (PanelShade, DarkGradientRunsFromBrightenedButtonToDarkenedAltPanel)
{
    auto& lf = get (LookAndFeelKind::Dark);
    // With 101 rows the ends of the gradient fall on rows 0 and 100. The index is 1, but the
    // expected colours come from the button and the alternative panel, so the dark gradient does
    // not start from the indexed shade.
    const auto image = renderDrawing (10, 101, [&] (juce::Graphics& g) { lf.fillPanelShade (g, { 10, 101 }, false, true, 1); },
                                      "shade-dark");
    EXPECT_TRUE (pixelIs (image, 5, 0, lf.buttonColour.brighter (0.05f), 2));
    EXPECT_TRUE (pixelIs (image, 5, 100, lf.altPanelColour.darker (0.4f), 2));
    // Across: the same colour along a row.
    EXPECT_EQ (image.getPixelAt (0, 50), image.getPixelAt (9, 50));
}

TEST_F (PanelShade, LightGradientRunsAcrossAVerticalArea)
{
    auto& lf = get (LookAndFeelKind::Base);
    // The third argument is true here, and the gradient runs along x instead of y. Index 2 does
    // matter in this scheme: the deep panel colour is the start, and the far end is the same
    // colour darkened by 0.2.
    const auto image = renderDrawing (101, 10, [&] (juce::Graphics& g) { lf.fillPanelShade (g, { 101, 10 }, true, true, 2); },
                                      "shade-light");
    EXPECT_TRUE (pixelIs (image, 0, 5, lf.deepPanelColour, 2));
    EXPECT_TRUE (pixelIs (image, 100, 5, lf.deepPanelColour.darker (0.2f), 2));
    EXPECT_EQ (image.getPixelAt (50, 0), image.getPixelAt (50, 9));
}

//==============================================================================
TEST (LookAndFeelBorder, FillsEachSideThatHasThickness)
{
    cmn::BaseLookAndFeel lf;
    const auto image = renderDrawing (40, 30, [&] (juce::Graphics& g) {
        g.setColour (juce::Colours::red);
        lf.fillBorder (g, 40, 30, { 2, 0, 3, 4 }); // top, left, bottom, right
    });
    const auto red = juce::Colours::red;
    // The extent reaches from the first match to the last and skips over gaps, so 0 to 30 only
    // shows that both ends are red. The pixel checks that follow fix the thickness: rows 0 and 1
    // at the top, rows 27 to 29 at the bottom.
    EXPECT_EQ (qor::test::extentAlongColumn (image, 20, red), juce::Range<int> (0, 30));
    EXPECT_TRUE (pixelIs (image, 20, 1, red));
    EXPECT_TRUE (pixelIs (image, 20, 2, juce::Colours::transparentBlack));
    EXPECT_TRUE (pixelIs (image, 20, 27, red));
    EXPECT_TRUE (pixelIs (image, 20, 26, juce::Colours::transparentBlack));
    // In the middle row only the right side has thickness, 4 px ending at 40; the left side's 0
    // must leave column 0 clear.
    EXPECT_EQ (qor::test::extentAlongRow (image, 15, red), juce::Range<int> (36, 40));
    EXPECT_TRUE (pixelIs (image, 0, 15, juce::Colours::transparentBlack));

    const auto none = renderDrawing (10, 10, [&] (juce::Graphics& g) {
        g.setColour (juce::Colours::red);
        // Negative thicknesses count as none and must not produce rectangles of negative size.
        lf.fillBorder (g, 10, 10, { -1, 0, 0, -3 });
    });
    EXPECT_TRUE (qor::test::everyNonBackgroundPixelInside (none, {}));
}

TEST (LookAndFeelRows, SelectionWinsOverHover)
{
    cmn::BaseLookAndFeel lf;
    struct Case
    {
        bool selected, over;
        juce::Colour expected;
    };
    // The first case is both selected and hovered and has to look like plain selection. The last
    // is neither and must leave the row unpainted, so that whatever lies behind it stays visible.
    for (const auto& c : { Case { true, true, lf.buttonDownColour }, Case { true, false, lf.buttonDownColour },
                           Case { false, true, lf.buttonOverColour }, Case { false, false, juce::Colours::transparentBlack } })
    {
        const auto image = renderDrawing (30, 12, [&] (juce::Graphics& g) { lf.fillRowBackground (g, 20, 10, c.selected, c.over); });
        EXPECT_TRUE (pixelIs (image, 10, 5, c.expected));
        EXPECT_TRUE (qor::test::everyNonBackgroundPixelInside (image, { 0, 0, 20, 10 }));
    }

    const auto list = renderDrawing (8, 8, [&] (juce::Graphics& g) { lf.fillListBoxBackground (g); });
    // The helper gets no size, so the far corner is tested to show that it fills the whole drawing
    // area.
    EXPECT_TRUE (pixelIs (list, 7, 7, lf.buttonColour));
}

//==============================================================================
struct ShadowCase
{
    LookAndFeelKind kind;
    int depth;
    // Opacity of the shadow directly at the edge, from 0 to 1.
    float edgeAlpha;
};

class EdgeShadow : public ::testing::TestWithParam<ShadowCase>
{
};

// Finds how far down a shadow reaches in one column; -1 means that the column is empty.
int lastRowWithInk (const juce::Image& image, int x)
{
    int last = -1;
    for (int y = 0; y < image.getHeight(); ++y)
        if (image.getPixelAt (x, y).getAlpha() > 0)
            last = y;
    return last;
}

TEST_P (EdgeShadow, HasTheSchemesDepth)
{
    const auto& c = GetParam();
    const auto lf = qor::test::makeLookAndFeel (c.kind);
    EXPECT_EQ (lf->getEdgeShadowDepth(), c.depth);

    // The strongest shade lies on the edge: near the scheme's edge alpha, fading inwards.
    auto edgeAlphaOk = [&] (const juce::Image& image, juce::Point<int> onEdge, juce::Point<int> inside) {
        // The edge pixel may have between 70 % of the nominal alpha and 2 steps above it, because
        // the first pixel already lies a little way into the fade. For 0.25 the nominal value is
        // 63.75, so 45 to 65 pass. The inner pixel must be weaker but still visible.
        const auto edge = image.getPixelAt (onEdge.x, onEdge.y).getAlpha();
        const auto inner = image.getPixelAt (inside.x, inside.y).getAlpha();
        const auto full = c.edgeAlpha * 255.0f;
        return edge >= 0.7f * full && edge <= full + 2.0f && inner < edge && inner > 0;
    };

    // Under the top edge at y = 5, from x = 3 over 20 px.
    const auto top = renderDrawing (30, 30, [&] (juce::Graphics& g) { lf->drawTopBottomEdgeShadow (g, 3, 5, 20, true); },
                                    juce::String ("shadow-top-") + qor::test::nameOf (c.kind));
    EXPECT_TRUE (qor::test::everyNonBackgroundPixelInside (top, { 3, 5, 20, c.depth }));
    // The fade may become invisible in its last rows, so the ink has to reach only the third row
    // from the end: with depth 10 the shadow may use rows 5 to 14 and must reach row 12.
    EXPECT_GE (lastRowWithInk (top, 10), 5 + c.depth - 3);
    EXPECT_TRUE (edgeAlphaOk (top, { 10, 5 }, { 10, 5 + c.depth / 2 }));

    // Above the bottom edge at y = 25.
    const auto bottom = renderDrawing (30, 30, [&] (juce::Graphics& g) { lf->drawTopBottomEdgeShadow (g, 3, 25, 20, false); });
    // The given y is the boundary below the shadow, not its last row. At depth 10 the rows are 15
    // to 24, and the strongest one is 24.
    EXPECT_TRUE (qor::test::everyNonBackgroundPixelInside (bottom, { 3, 25 - c.depth, 20, c.depth }));
    EXPECT_TRUE (edgeAlphaOk (bottom, { 10, 24 }, { 10, 24 - c.depth / 2 }));

    const auto left = renderDrawing (30, 30, [&] (juce::Graphics& g) { lf->drawLeftRightEdgeShadow (g, 4, 30, true); });
    // The sideways variant takes no starting y: it begins at the top and covers the given height
    // of 30.
    EXPECT_TRUE (qor::test::everyNonBackgroundPixelInside (left, { 4, 0, c.depth, 30 }));
    EXPECT_TRUE (edgeAlphaOk (left, { 4, 12 }, { 4 + c.depth / 2, 12 }));

    const auto right = renderDrawing (30, 30, [&] (juce::Graphics& g) { lf->drawLeftRightEdgeShadow (g, 26, 30, false); });
    // As at the bottom, x = 26 is an exclusive boundary: at depth 13 the columns are 13 to 25.
    EXPECT_TRUE (qor::test::everyNonBackgroundPixelInside (right, { 26 - c.depth, 0, c.depth, 30 }));
    EXPECT_TRUE (edgeAlphaOk (right, { 25, 12 }, { 25 - c.depth / 2, 12 }));
}

INSTANTIATE_TEST_SUITE_P (Schemes, EdgeShadow,
                          ::testing::Values (ShadowCase { LookAndFeelKind::Base, 10, 0.25f },
                                             ShadowCase { LookAndFeelKind::Standard, 10, 0.25f },
                                             ShadowCase { LookAndFeelKind::Dark, 13, 0.82f },
                                             ShadowCase { LookAndFeelKind::Product, 13, 0.82f }),
                          [] (const auto& info) { return std::string (qor::test::nameOf (info.param.kind)); });

//==============================================================================
TEST (LookAndFeelSpinner, BrightestSpokeTrailsTheStep)
{
    cmn::BaseLookAndFeel lf;
    // 100 x 100 area: radius 40, spokes from 16 to 40 px off the centre (50, 50); spoke i points
    // i x 30 degrees clockwise from the right.
    auto spokeAlpha = [&] (juce::uint32 ms, int spoke) {
        const auto image = renderDrawing (100, 100, [&] (juce::Graphics& g) {
            lf.drawSpinningWaitFrame (g, juce::Colours::black, { 0, 0, 100, 100 }, ms);
        });
        const auto angle = (float) spoke * juce::MathConstants<float>::pi / 6.0f;
        // Samples the spoke at 28 px from the centre, halfway between its ends at 16 and 40. As y
        // grows downwards, spoke 3 at 90 degrees is read at (50, 78).
        return image.getPixelAt (50 + juce::roundToInt (28.0f * std::cos (angle)),
                                 50 + juce::roundToInt (28.0f * std::sin (angle))).getAlpha();
    };

    // At time 0 spoke i has (i + 1) twelfths of full alpha: about 21, 85 and 255 for spokes 0, 3
    // and 11. At 300 ms the pattern has moved on by three spokes, so spoke 3 is the faintest and
    // spoke 2, just behind it, the brightest.
    EXPECT_NEAR (spokeAlpha (0, 0), 255 / 12, 3);
    EXPECT_NEAR (spokeAlpha (0, 3), 4 * 255 / 12, 3);
    EXPECT_NEAR (spokeAlpha (0, 11), 255, 3);
    EXPECT_NEAR (spokeAlpha (300, 3), 255 / 12, 3);
    EXPECT_NEAR (spokeAlpha (300, 2), 255, 3);
}

// JUCE asks the look-and-feel for these paths, and an empty path draws nothing, so the requested
// height has no effect.
TEST (LookAndFeelShapes, TickAndCrossAreEmpty)
{
    cmn::BaseLookAndFeel lf;
    EXPECT_TRUE (lf.getTickShape (10.0f).isEmpty());
    EXPECT_TRUE (lf.getCrossShape (10.0f).isEmpty());
}

// The style follows the bar's shape alone: 40 x 40 gives a circular one, and resizing the same bar
// to 200 x 20 turns it into a linear one.
TEST (LookAndFeelProgressBar, SquareBarsSpin)
{
    cmn::BaseLookAndFeel lf;
    double progress = 0.5;
    juce::ProgressBar bar (progress);
    bar.setSize (40, 40);
    EXPECT_EQ (lf.getDefaultProgressBarStyle (bar), cmn::BaseLookAndFeel::ProgressBarStyle::Circular);
    bar.setSize (200, 20);
    EXPECT_EQ (lf.getDefaultProgressBarStyle (bar), cmn::BaseLookAndFeel::ProgressBarStyle::Linear);
}

TEST (LookAndFeelBubble, GetsTheDropShadowOnce)
{
    struct Bubble final : juce::BubbleComponent
    {
        void getContentSize (int& w, int& h) override { w = h = 10; }
        void paintContent (juce::Graphics&, int, int) override {}
    };
    // The bubble holds only a pointer to the effect inside this object, so the look-and-feel is
    // declared first and destroyed last.
    cmn::BaseLookAndFeel lf;
    Bubble bubble;
    lf.setComponentEffectForBubbleComponent (bubble);
    EXPECT_EQ (bubble.getComponentEffect(), &lf.dropShadow);
    // A second call must leave the same effect in place, neither removing it nor switching to
    // another.
    lf.setComponentEffectForBubbleComponent (bubble);
    EXPECT_EQ (bubble.getComponentEffect(), &lf.dropShadow);
}
} // namespace
