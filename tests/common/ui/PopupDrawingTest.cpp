// Tooltips, call-out boxes and progress bars.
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
class Tooltip : public qor::test::LookAndFeelTest
{
protected:
    // Bound once for the tests that look at a single scheme; the fill test further down fetches
    // its look and feels by kind instead.
    cmn::BaseLookAndFeel& lf = get (LookAndFeelKind::Product);

    // The size a tip should take: the laid-out text plus 14 pixels across and 6 down. The extra
    // half makes roundToInt carry a fraction upwards, so a text 100.2 wide gives 114.7 and then
    // 115. The colour handed to the layout does not matter, as only the measurements are used.
    juce::Point<int> expectedSize (const juce::String& text) const
    {
        const auto layout = cmn::BaseLookAndFeel::layoutTooltipText (text, lf.baseFont, juce::Colours::black);
        return { juce::roundToInt (layout.getWidth() + 14.5f), juce::roundToInt (layout.getHeight() + 6.5f) };
    }
};

// A pointer position and the halves of the area it should count in. A pointer in the right half
// puts the tip on its left, and one in the lower half puts the tip above it.
struct QuadrantCase
{
    juce::Point<int> pointer;
    bool rightHalf, lowerHalf;
};

TEST_F (Tooltip, OpensAwayFromThePointerTowardsTheMiddleOfTheArea)
{
    const juce::Rectangle<int> area (0, 0, 1000, 800);
    const juce::String text ("Saves the preset into its cell");
    const auto size = expectedSize (text);
    // The text must measure wider than the 14 pixels of padding, or the position checks below
    // would be made on an empty tip.
    ASSERT_GT (size.x, 14);

    for (const auto& c : { QuadrantCase { { 100, 100 }, false, false }, QuadrantCase { { 800, 100 }, true, false },
                           QuadrantCase { { 100, 700 }, false, true }, QuadrantCase { { 800, 700 }, true, true },
                           QuadrantCase { { 500, 400 }, false, false } }) // the centre itself counts as left, above
    {
        // For the pointer (100, 100) the tip must start at (124, 106); for (800, 700) it must end
        // at (788, 694).
        const auto bounds = lf.getTooltipBounds (text, c.pointer, area);
        EXPECT_EQ (bounds.getWidth(), size.x);
        EXPECT_EQ (bounds.getHeight(), size.y);
        // The gap depends on the side: 24 pixels when the tip opens to the right of the pointer,
        // 12 when it opens to the left. Vertically it is 6 both ways.
        if (c.rightHalf)
            EXPECT_EQ (bounds.getRight(), c.pointer.x - 12) << c.pointer.toString();
        else
            EXPECT_EQ (bounds.getX(), c.pointer.x + 24) << c.pointer.toString();
        if (c.lowerHalf)
            EXPECT_EQ (bounds.getBottom(), c.pointer.y - 6) << c.pointer.toString();
        else
            EXPECT_EQ (bounds.getY(), c.pointer.y + 6) << c.pointer.toString();
    }
}

TEST_F (Tooltip, StaysInsideTheAreaAndShrinksToIt)
{
    // The area does not start at the origin, so its centre is (300, 200) and its right edge 500. A
    // pointer at x 495 is therefore in the right half, and by the rule of the test above the tip
    // ends at 483.
    const juce::Rectangle<int> area (100, 50, 400, 300);
    const auto nearEdge = lf.getTooltipBounds ("Tuner", { 495, 60 }, area);
    EXPECT_TRUE (area.contains (nearEdge)) << nearEdge.toString();

    // Too small for the tip in both directions, so the result has to be the area itself and not
    // merely something that overlaps it.
    const juce::Rectangle<int> tiny (10, 10, 60, 12);
    const auto shrunk = lf.getTooltipBounds ("A tip far longer than the little area it has to live in", { 20, 12 },
                                             tiny);
    EXPECT_EQ (shrunk, tiny);
}

TEST_F (Tooltip, LongTextIsWrappedCentredAndBalancedWithinFourHundredPixels)
{
    const juce::String text ("Drag an effect from the catalogue onto the chain to add it, or drop it on an existing "
                             "block to replace that block while keeping the rest of the chain as it is");
    const auto layout = cmn::BaseLookAndFeel::layoutTooltipText (text, lf.baseFont, lf.textColour);
    // With a single line, shortest and longest would be the same number and the balance check at
    // the end would pass without testing anything.
    ASSERT_GE (layout.getNumLines(), 2);
    EXPECT_LE (layout.getWidth(), 400.0f);

    // Seeds beyond any real line length, so the first line replaces both.
    float shortest = 1.0e9f, longest = 0.0f;
    for (int i = 0; i < layout.getNumLines(); ++i)
    {
        const auto& line = layout.getLine (i);
        const auto extent = line.getLineBoundsX();
        shortest = juce::jmin (shortest, extent.getLength());
        longest = juce::jmax (longest, extent.getLength());
        // Centring is judged line by line: in a layout 380 wide, a line running from 30 to 350 has
        // its middle at 190, which is half the width.
        EXPECT_NEAR (extent.getStart() + extent.getLength() / 2.0f, layout.getWidth() / 2.0f, 2.0f) << "line " << i;
    }
    // Balanced: no short last line left dangling.
    EXPECT_GT (shortest, 0.6f * longest);
}

TEST_F (Tooltip, FillsButtonColourInDarkSchemesAndPanelColourOtherwiseWithoutOutline)
{
    for (const auto kind : qor::test::allLookAndFeelKinds)
    {
        auto& l = get (kind);
        // The expected fill is picked from the scheme's own flag, so a look and feel added to the
        // list is tested without a change here.
        const auto fill = l.isDarkScheme() ? l.buttonColour : l.panelColour;
        const auto image = renderDrawing (120, 30, [&] (juce::Graphics& g) { l.drawTooltip (g, "Tip", 120, 30); },
                                          "tooltip");
        // Two opposite corners, the top edge, the left edge and a point beside the text. An
        // outline or a rounded corner would change the colour of at least one of the first four.
        for (const auto& p : { juce::Point<int> (0, 0), juce::Point<int> (119, 29), juce::Point<int> (60, 0),
                               juce::Point<int> (0, 15), juce::Point<int> (5, 15) })
            EXPECT_TRUE (pixelIs (image, p.x, p.y, fill)) << qor::test::nameOf (kind);

        // The text is drawn in the text colour, centred.
        const auto ink = qor::test::boundsOfPixels (image, [&] (juce::Colour p)
                                                    { return qor::test::coloursMatch (p, l.textColour, 30); });
        // Without this stop, an undrawn text would give an empty rectangle whose centre means
        // nothing. The colour match above is loose because the edges of glyphs blend into the
        // fill.
        ASSERT_FALSE (ink.isEmpty()) << qor::test::nameOf (kind);
        EXPECT_NEAR (ink.getCentreX(), 60, 2);
    }
}

//==============================================================================
class CallOutBackground : public qor::test::LookAndFeelTest
{
protected:
    cmn::BaseLookAndFeel& lf = get (LookAndFeelKind::Standard);
    // Members of the fixture, so they outlive the box a test makes on its stack; the box refers to
    // both until it is destroyed.
    juce::Component parent, content;

    // The sizes are set before a test builds its box, because a call-out box works out its own
    // bounds from its content and the parent it sits in.
    void SetUp() override
    {
        parent.setSize (400, 300);
        content.setSize (120, 60);
    }
};

TEST_F (CallOutBackground, ShadowIsCachedAndThePathIsFilledAndFramed)
{
    juce::CallOutBox box (content, { 150, 10, 20, 20 }, &parent);
    EXPECT_EQ (lf.getCallOutBoxBorderSize (box), 20);
    EXPECT_FLOAT_EQ (lf.getCallOutBoxCornerSize (box), 9.0f);

    juce::Path outline;
    // The path covers x 20 to 120 and y 20 to 70, using the border of 20 and the corner of 9
    // checked above. The points probed below are chosen from these numbers.
    outline.addRoundedRectangle (20.0f, 20.0f, 100.0f, 50.0f, 9.0f);
    juce::Image cache;
    const auto first = renderDrawing (box.getWidth(), box.getHeight(), [&] (juce::Graphics& g)
                                      { lf.drawCallOutBoxBackground (box, g, outline, cache); },
                                      "call_out");
    // The image was null when handed in, so the drawing call must have created it, at the full
    // size of the box.
    ASSERT_TRUE (cache.isValid());
    EXPECT_EQ (cache.getBounds(), box.getLocalBounds());

    EXPECT_TRUE (pixelIs (first, 70, 45, lf.panelColour));
    EXPECT_TRUE (pixelIs (first, 70, 20, lf.frameColour, 40));
    // The shadow falls below the box, two pixels down.
    EXPECT_GT (first.getPixelAt (70, 73).getAlpha(), 0);
    // Row 73 is the fourth below the path and row 16 the fourth above it. A shadow without an
    // offset would be equally strong at both, so the difference shows the shift downwards.
    EXPECT_GT (first.getPixelAt (70, 73).getAlpha(), first.getPixelAt (70, 16).getAlpha());

    // The second drawing reuses the cached shadow as it stands.
    const juce::Colour marker (0xff0000ff);
    // The pixel (2, 2) lies outside the path, so neither the fill nor the frame can cover the
    // marker. A shadow rendered afresh would wipe it out.
    cache.setPixelAt (2, 2, marker);
    const auto second = renderDrawing (box.getWidth(), box.getHeight(), [&] (juce::Graphics& g)
                                       { lf.drawCallOutBoxBackground (box, g, outline, cache); });
    EXPECT_TRUE (pixelIs (second, 2, 2, marker));
}

//==============================================================================
class ProgressDrawing : public qor::test::LookAndFeelTest
{
protected:
    cmn::BaseLookAndFeel& lf = get (LookAndFeelKind::Base);
    // Declared before the bar, which keeps a reference to it. The drawing tests pass their
    // progress as an argument and leave this at zero.
    double value = 0.0;
    juce::ProgressBar bar { value };

    // Draws through the variant that takes the time in milliseconds as an argument, so the turning
    // arc comes out the same on each run.
    juce::Image draw (int w, int h, double progress, const juce::String& text = {}, juce::uint32 ms = 0)
    {
        return renderDrawing (w, h, [&] (juce::Graphics& g) { lf.drawProgressBarAt (g, bar, w, h, progress, text, ms); },
                              "progress");
    }

    /** Columns of row y that differ from the field colour. */
    juce::Range<int> barAlongRow (const juce::Image& image, int y) const
    {
        // The result is half open: differing columns 1 to 99 give the range 1 to 100, and a row of
        // pure field colour gives an empty range. Gaps between the first and last differing column
        // are not noticed.
        int first = -1, last = -1;
        for (int x = 0; x < image.getWidth(); ++x)
            if (! qor::test::coloursMatch (image.getPixelAt (x, y), lf.fieldColour, 8))
            {
                first = first < 0 ? x : first;
                last = x;
            }
        return first < 0 ? juce::Range<int>() : juce::Range<int> (first, last + 1);
    }
};

TEST_F (ProgressDrawing, KnownProgressFillsThatShareOfTheInnerWidth)
{
    EXPECT_TRUE (lf.isProgressBarOpaque (bar));
    for (const double progress : { 0.1, 0.5, 0.75, 0.999 })
    {
        const auto image = draw (200, 20, progress);
        const auto span = barAlongRow (image, 10);
        EXPECT_NEAR (span.getStart(), 1, 1) << progress;
        // One pixel is left free on either side, so the inner width is 198. Progress 0.5 ends at 1
        // + 99 = 100, and 0.999 at about 198.8, which still leaves column 199 to the field.
        EXPECT_NEAR (span.getEnd(), 1.0 + progress * 198.0, 1.5) << progress;
        // The field colour stays round the bar.
        EXPECT_TRUE (pixelIs (image, 199, 10, lf.fieldColour, 8)) << progress;
    }
}

TEST_F (ProgressDrawing, NothingButTheFieldAtZeroOrOnATwoPixelBar)
{
    struct Case
    {
        int h;
        double progress;
    };
    // A bar 2 pixels high has no inner height left after a pixel at the top and bottom. With
    // progress 0.002 the width is 0.002 x 198, about 0.4 of a pixel, and that must not leave a
    // faint column either.
    for (const auto& c : { Case { 20, 0.0 }, Case { 2, 0.5 }, Case { 2, 0.999 }, Case { 20, 0.002 } })
    {
        const auto image = draw (200, c.h, c.progress);
        // Compared exactly, without a tolerance, so that even a faintly blended pixel counts.
        EXPECT_EQ (qor::test::countPixels (image, [&] (juce::Colour p) { return p != lf.fieldColour; }), 0)
            << c.h << " px, " << c.progress;
    }
}

TEST_F (ProgressDrawing, BarIsAGreenGradientDarkerAtItsEdges)
{
    const auto image = draw (200, 40, 0.5);
    // Row 1 + 15 = 16, four tenths down the inner height of 38. Column 50 is well inside the bar,
    // which ends at 100.
    const auto middle = image.getPixelAt (50, 1 + (int) (0.4 * 38));
    EXPECT_TRUE (qor::test::coloursMatch (middle, lf.meterColour, 24)) << middle.toDisplayString (true);
    // The outline and the top stop are darker than the body.
    EXPECT_LT (image.getPixelAt (50, 1).getPerceivedBrightness(), middle.getPerceivedBrightness());
}

TEST_F (ProgressDrawing, UnknownProgressShowsOnlyTheArcInTheCentredSquare)
{
    // A progress of exactly 1.0 counts as unknown too, just like values below 0 or above 1.
    for (const double progress : { 1.0, -1.0, 1.5 })
    {
        const auto image = draw (200, 40, progress, {}, 1234);
        // The square has the bar's height as its side: 40 pixels, starting at (200 - 40) / 2 = 80.
        EXPECT_TRUE (qor::test::everyNonBackgroundPixelInside (image, { 80, 0, 40, 40 }, lf.fieldColour))
            << progress;
        // Needed beside the check above, which a picture with nothing in it would also pass.
        EXPECT_GT (qor::test::countPixels (image, [&] (juce::Colour p)
                                           { return qor::test::coloursMatch (p, lf.meterColour, 30); }),
                   20)
            << progress;
    }
}

struct ArcCase
{
    juce::uint32 ms;
    double startDegrees, spanDegrees;
};

TEST_F (ProgressDrawing, ArcNeverSpansLessThan135DegreesAndTurnsWithTheClock)
{
    // The look and feel under test draws the arc in the meter colour of the application's default
    // one, so the pixels are searched for by that colour.
    auto& app = makeDefault (LookAndFeelKind::Product);
    // Angles clockwise from twelve o'clock. n = (ms / 10 mod 360) / 360.
    //   n = 0:    22.5 degrees stretched to the minimum of 135, no turn.
    //   n = 0.75: start 427.5, end 607.5 (180 degrees), turned by 0.75 x 405 = 303.75.
    //   n = 0.25: 22.5 degrees stretched to 135 from 90, turned by 101.25.
    for (const auto& c : { ArcCase { 0, 0.0, 135.0 }, ArcCase { 2700, std::fmod (427.5 + 303.75, 360.0), 180.0 },
                           ArcCase { 900, 90.0 + 101.25, 135.0 }, ArcCase { 36000, 0.0, 135.0 } })
    {
        // Traced for 2700 ms: 270 mod 360 is 270, so n is 0.75, and the start 427.5 + 303.75 =
        // 731.25 comes down to 11.25 degrees. 36000 ms gives 3600 mod 360 = 0, the same picture as
        // at time 0.
        const auto image = draw (100, 100, -1.0, {}, c.ms);
        const juce::Point<double> centre (50.0, 50.0);

        std::vector<double> angles;
        for (int y = 0; y < 100; ++y)
            for (int x = 0; x < 100; ++x)
                if (qor::test::coloursMatch (image.getPixelAt (x, y), app.meterColour, 40))
                {
                    // Half a pixel is added to measure from the middle of the pixel.
                    const auto dx = x + 0.5 - centre.x, dy = y + 0.5 - centre.y;
                    // With the arguments in this order and y negated, zero points up and angles
                    // grow clockwise: dx 40 and dy 0 give 90. Adding 360 before fmod brings
                    // negative results into 0 to 360.
                    angles.push_back (std::fmod (juce::radiansToDegrees (std::atan2 (dx, -dy)) + 360.0, 360.0));
                }
        // Also protects front() and back() below, which need at least one angle.
        ASSERT_GT (angles.size(), 50u) << c.ms;
        std::sort (angles.begin(), angles.end());

        // The arc is the circle less its largest gap.
        double gap = angles.front() + 360.0 - angles.back(), start = angles.front();
        // The gap starts as the one across twelve o'clock, from the last angle round to the first.
        // For an arc from 191.25 to 326.25 that is 225, leaving a span of 135. If a larger gap
        // lies between two neighbours, the arc crosses twelve and starts after that gap.
        for (size_t i = 1; i < angles.size(); ++i)
            if (angles[i] - angles[i - 1] > gap)
            {
                gap = angles[i] - angles[i - 1];
                start = angles[i];
            }
        // The signed difference by the shorter way round: a start found at 359.5 against an
        // expected 0 gives -0.5, not 359.5.
        const auto startError = std::remainder (start - c.startDegrees, 360.0);
        EXPECT_NEAR (startError, 0.0, 4.0) << c.ms;
        EXPECT_NEAR (360.0 - gap, c.spanDegrees, 6.0) << c.ms;
    }
}

TEST_F (ProgressDrawing, ArcRunsOverAPanelRingInTheAppMeterColour)
{
    auto& app = makeDefault (LookAndFeelKind::Dark);
    const auto image = draw (100, 100, 1.0, {}, 0);
    // Radius 48: the top of the ring is in the arc at n = 0, the bottom is ring only.
    EXPECT_TRUE (pixelIs (image, 50, 96, lf.panelColour, 4));
    // Ten pixels right of the centre at the top is about 12 degrees, inside the arc from 0 to 135;
    // the point checked before it lies at 180.
    EXPECT_TRUE (pixelIs (image, 60, 2, app.meterColour, 40));
}

TEST_F (ProgressDrawing, TextIsCentredAtSixTenthsOfTheHeight)
{
    // Zero puts the text on the bare field, 1.0 puts it over the ring and arc.
    for (const double progress : { 0.0, 1.0 })
    {
        const auto image = draw (200, 40, progress, "Loading");
        const auto ink = qor::test::boundsOfPixels (image, [&] (juce::Colour p)
                                                    { return qor::test::coloursMatch (p, lf.textColour, 40); });
        ASSERT_FALSE (ink.isEmpty());
        EXPECT_NEAR (ink.getCentreX(), 100, 2) << progress;
        // The same word set in the 24-px base font on its own covers the same pixels.
        const auto reference = renderDrawing (200, 40, [&] (juce::Graphics& g)
                                              {
                                                  g.setColour (lf.textColour);
                                                  g.setFont (lf.baseFont.withHeight (24.0f));
                                                  g.drawText ("Loading", 0, 0, 200, 40, juce::Justification::centred);
                                              });
        const auto expected = qor::test::boundsOfPixels (reference, [&] (juce::Colour p)
                                                         { return qor::test::coloursMatch (p, lf.textColour, 40); });
        // Only the size is compared with the reference. Six tenths of 40 is 24, so a text drawn at
        // another height would come out larger or smaller.
        EXPECT_NEAR (ink.getWidth(), expected.getWidth(), 1) << progress;
        EXPECT_NEAR (ink.getHeight(), expected.getHeight(), 1) << progress;
    }
}
} // namespace
