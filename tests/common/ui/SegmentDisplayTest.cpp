// Seven-segment digits: the styles' geometry, slant, layout of a readout mask and drawing.
#include "common/ui/widgets/IndicatorMaskedDigits.h"
#include "tests/common/ui/RenderProbe.h"

#include <gtest/gtest.h>

#include <cmath>

namespace
{
// Builds digits in the state they have before any layout. The mask and gap ratio are plain fields,
// while the slant goes in through createDigits, which fills digitStyles. layoutDigits is
// deliberately not called, so each test picks its own area or checks the state without one.
cmn::IndicatorMaskedDigits makeDigits (const juce::String& mask, float gapRatio, float slant)
{
    cmn::IndicatorMaskedDigits digits;
    digits.mask = mask;
    digits.gapRatio = gapRatio;
    digits.createDigits (slant);
    return digits;
}

// Counts every pixel with any alpha at all, so even a faint antialiased edge is noticed and zero
// means that nothing was drawn.
int inked (const juce::Image& image)
{
    return qor::test::countPixels (image, [] (juce::Colour c) { return c.getAlpha() > 0; });
}

TEST (SegmentDigits, MasksLightTheSegmentsOfEachDigit)
{
    // Segments: upper left, top, upper right, lower right, bottom, lower left, middle.
    const char* expected[] = { "1111110", "0011000", "0110111", "0111101", "1011001",
                               "1101101", "1101111", "0111000", "1111111", "1111101" };
    // The position in each string is the segment's index, so '1' gives 0011000: only upper right
    // (2) and lower right (3) are lit. The drawing test below relies on the same order.
    for (int d = 0; d < 10; ++d)
        EXPECT_STREQ (cmn::IndicatorDigit::getSegmentMask ((juce::juce_wchar) ('0' + d)), expected[d]) << d;
    // Characters without a digit shape give a null pointer, not a string of seven zeros, so a
    // caller has to test the result before indexing it.
    for (const auto c : { 'a', ' ', '.', ':', '/' })
        EXPECT_EQ (cmn::IndicatorDigit::getSegmentMask ((juce::juce_wchar) c), nullptr) << c;
}

TEST (SegmentDigits, StylesHaveTheirNaturalSizesAndSegmentShapes)
{
    struct Case
    {
        float width, height, dot;
        // Two points make a plain line, six make a hexagonal bar.
        size_t pointsPerSegment;
    };
    // The line style's vertical lines count 1 px wide, so it spans one more pixel each way.
    const Case cases[] = { { 6, 11, 1, 2 }, { 10, 18, 2, 6 }, { 15, 27, 3, 6 }, { 25, 45, 4, 6 }, { 35, 63, 6, 6 } };
    const auto digits = makeDigits ("", 0.2f, 0.0f);
    // The loop below indexes all five styles, so a wrong count has to stop the test here.
    ASSERT_EQ (digits.digitStyles.size(), 5u);
    // Until a layout chooses otherwise, the largest style is the current one.
    EXPECT_EQ (digits.currentStyle, 4);
    for (size_t i = 0; i < 5; ++i)
    {
        const auto& style = digits.digitStyles[i];
        EXPECT_EQ (style.bounds, juce::Rectangle<float> (0.0f, 0.0f, cases[i].width, cases[i].height)) << i;
        EXPECT_EQ (style.dotSize.width, cases[i].dot);
        EXPECT_EQ (style.dotSize.height, cases[i].dot);
        // Scale 0 marks a style that has not been laid out, and its segments have no scaled points
        // yet, as checked below.
        EXPECT_EQ (style.scale, 0.0f);
        ASSERT_EQ (style.segments.size(), 7u);
        for (const auto& segment : style.segments)
        {
            EXPECT_EQ (segment.points.size(), cases[i].pointsPerSegment) << i;
            EXPECT_TRUE (segment.scaledPoints.empty());
            // A horizontal or vertical line has no extent in one direction. Requiring at least 1
            // px both ways makes sure that the line style's bounds never collapse to an empty
            // rectangle.
            EXPECT_GE (segment.bounds.getWidth(), 1.0f);
            EXPECT_GE (segment.bounds.getHeight(), 1.0f);
        }
    }

    // The large style's top and middle bars.
    const auto& top = digits.digitStyles[4].segments[1].points;
    // The middle bar lies at half the digit's height, 63 / 2 = 31.5, and its tips are 3.5 in from
    // either side: 35 - 3.5 = 31.5.
    const auto& middle = digits.digitStyles[4].segments[6].points;
    EXPECT_EQ (top.front(), juce::Point<float> (3.0f, 2.0f));
    EXPECT_EQ (top[4], juce::Point<float> (27.0f, 7.0f));
    EXPECT_EQ (middle.front(), juce::Point<float> (3.5f, 31.5f));
    EXPECT_EQ (middle[3], juce::Point<float> (31.5f, 31.5f));
}

TEST (SegmentDigits, SlantLeansHexagonStylesAndClampsAtSeventyFive)
{
    const auto upright = makeDigits ("", 0.2f, 0.0f);
    for (const auto slant : { -5.0f, 5.0f, 30.0f })
    {
        const auto leaning = makeDigits ("", 0.2f, slant);
        // The sideways travel over the large style's full height: about 5.5 px at 5 degrees and
        // 36.4 px at 30 degrees, with the sign of the slant.
        const auto shift = 63.0f * std::tan (juce::degreesToRadians (slant));
        const auto& large = leaning.digitStyles[4];
        // Whichever way the digit leans, its left edge stays at 0. Without that, a lean to the
        // left would reach outside the digit's cell.
        EXPECT_EQ (large.bounds.getX(), 0.0f);
        // The widest points sit a little inside the top and bottom rows, so the digit widens by
        // nearly the full lean of its height.
        EXPECT_LE (large.bounds.getWidth(), 35.0f + std::abs (shift) + 1e-3f) << slant;
        // At 30 degrees the two limits put the width between about 35 + 29.1 = 64.1 and 35 + 36.4
        // = 71.4.
        EXPECT_GT (large.bounds.getWidth(), 35.0f + 0.8f * std::abs (shift)) << slant;
        EXPECT_EQ (large.bounds.getHeight(), 63.0f);

        // The bottom bar's left end moves by 63 tan(slant) relative to the top bar's.
        const auto topX = large.segments[1].points[1].x;
        // Comparing two points of the same digit cancels any offset that brings the left edge back
        // to 0, so only the lean itself is measured.
        const auto bottomX = large.segments[4].points[5].x;
        EXPECT_NEAR (bottomX - topX, shift, 1e-3f) << slant;

        // The line style never leans.
        EXPECT_EQ (leaning.digitStyles[0].bounds, upright.digitStyles[0].bounds);
        EXPECT_EQ (leaning.digitStyles[0].segments[4].points, upright.digitStyles[0].segments[4].points);
    }
    // Pins the sign and size of the shift for one slant by number, independently of the loop
    // above, which computes its expectation with the same formula.
    EXPECT_NEAR (63.0f * std::tan (juce::degreesToRadians (-5.0f)), -5.51f, 0.01f);

    struct Case
    {
        float slant, effective;
    };
    // The limit has to apply to the angle before the tangent is taken: tan(400 degrees) equals
    // tan(40 degrees), about 0.84, whereas the limit of 75 gives about 3.73. The negative case
    // shows that the limit is symmetric.
    for (const auto c : { Case { 80.0f, 75.0f }, Case { 400.0f, 75.0f }, Case { -89.0f, -75.0f } })
    {
        const auto beyond = makeDigits ("", 0.2f, c.slant);
        const auto limit = makeDigits ("", 0.2f, c.effective);
        for (size_t i = 0; i < 5; ++i)
        {
            EXPECT_EQ (beyond.digitStyles[i].bounds, limit.digitStyles[i].bounds) << c.slant;
            EXPECT_EQ (beyond.digitStyles[i].segments[3].points, limit.digitStyles[i].segments[3].points) << c.slant;
        }
        // Only the geometry is limited; the field keeps the slant as it was requested.
        EXPECT_EQ (beyond.slant, c.slant);
    }
}

TEST (SegmentDigits, LayoutShrinksTheHeightUntilTheCellsFit)
{
    auto digits = makeDigits ("_____.", 0.2f, 0.0f);
    EXPECT_EQ (digits.digitSize.width, 0.0f);
    // At the full height of 60 a digit is 33.3 wide, a gap 6.7 and the dot 5.7, about 219 px in
    // all. Height 55 still needs 200.8, so 54 is the first whole height that fits: 150 + 42 + 5.1
    // = 197.1.
    const auto size = digits.layoutDigits ({ 0, 0, 200, 60 });
    EXPECT_EQ (size, juce::Point<int> (198, 54));
    EXPECT_EQ (digits.currentStyle, 4);
    EXPECT_NEAR (digits.digitStyles[4].scale, 54.0f / 63.0f, 1e-5f);
    EXPECT_NEAR (digits.digitSize.height, 54.0f, 1e-4f);
    EXPECT_NEAR (digits.digitSize.width, 30.0f, 1e-4f);
    EXPECT_NEAR (digits.gapWidth, 6.0f, 1e-4f);
    EXPECT_NEAR (digits.dotWidth, 6.0f * 54.0f / 63.0f, 1e-4f);

    // The readout's cells laid side by side fill the reported width.
    const auto cells = 5.0f * digits.digitSize.width + 7.0f * digits.gapWidth + digits.dotWidth;
    // Adding a half before rounding brings 197.14 up to 198, so the reported width does not cut
    // off a fraction of a pixel.
    EXPECT_EQ (juce::roundToInt (cells + 0.5f), size.x);
}

TEST (SegmentDigits, LayoutOfAreasAndMasks)
{
    struct Case
    {
        const char* mask;
        juce::Rectangle<int> area;
        int style;
    };
    // The style is the largest one whose scale reaches 0.75. For "___" in 60 x 30 the width limits
    // the height to 28: 28 / 63 and 28 / 45 are too small, 28 / 27 is enough, so style 2. In "12
    // 34" the digits are literal text: four full cells at style 4's lowest height, 47.25, would
    // take 105 of the 100 px, yet style 4 is expected.
    const Case cases[] = {
        { "_____.", { 0, 0, 200, 60 }, 4 },   { "+__:__", { 0, 0, 400, 100 }, 4 }, { "___", { 0, 0, 60, 30 }, 2 },
        { "_:__", { 10, 10, 50, 20 }, 1 },    { "____", { 0, 0, 8, 5 }, 0 },      { "", { 0, 0, 100, 50 }, 4 },
        { "12 34", { 0, 0, 100, 70 }, 4 },
    };
    for (const auto& c : cases)
    {
        auto digits = makeDigits (c.mask, 0.2f, 0.0f);
        const auto size = digits.layoutDigits (c.area);
        EXPECT_EQ (digits.currentStyle, c.style) << c.mask << " in " << c.area.toString();
        EXPECT_LE (size.x, c.area.getWidth()) << c.mask;
        // The reported height may be one pixel over the area; the width may not.
        EXPECT_LE (size.y, c.area.getHeight() + 1) << c.mask;
        EXPECT_GT (size.y, 0) << c.mask;
        const auto& style = digits.digitStyles[(size_t) digits.currentStyle];
        // The chosen style's scale and digitSize describe the same digit, so drawing and cell
        // layout cannot drift apart.
        EXPECT_NEAR (style.bounds.getWidth() * style.scale, digits.digitSize.width, 1e-3f) << c.mask;
        // Style 0 is the last resort, taken only when no style reaches 0.75, so its scale is the
        // one that may lie below.
        if (c.style == 0)
            EXPECT_LT (style.scale, 0.75f);
        else
            EXPECT_GE (style.scale, 0.75f);
    }

    // No cells: only the outer gap, with the largest style the height allows.
    auto empty = makeDigits ("", 0.2f, 0.0f);
    // With 50 / 63 = 0.79 the largest style qualifies, and the one gap is 0.2 x 35 x 0.79 = 5.6
    // px, reported as 6.
    const auto size = empty.layoutDigits ({ 0, 0, 100, 50 });
    EXPECT_EQ (size.x, juce::roundToInt (empty.gapWidth + 0.5f));
    EXPECT_EQ (empty.currentStyle, 4);
}

TEST (SegmentDigits, AnEmptyAreaLaysOutNothing)
{
    // Zero width, zero height and a negative width all count as empty. The call returns a zero
    // size and leaves digitSize at zero.
    for (const auto area : { juce::Rectangle<int> (0, 0, 0, 40), juce::Rectangle<int> (0, 0, 100, 0),
                             juce::Rectangle<int> (5, 5, -3, 20) })
    {
        auto digits = makeDigits ("___", 0.2f, 0.0f);
        EXPECT_EQ (digits.layoutDigits (area), juce::Point<int>());
        EXPECT_EQ (digits.digitSize.width, 0.0f);
    }
}

TEST (SegmentDigits, NothingIsDrawnBeforeLayout)
{
    const auto digits = makeDigits ("__", 0.2f, 0.0f);
    const auto image = qor::test::renderDrawing (80, 80, [&] (juce::Graphics& g) {
        // '8' lights all seven segments, so any drawing would show. The segments have no scaled
        // points before a layout, which leaves nothing to fill.
        digits.drawCharacter (g, juce::Colours::white, '8', { 2.0f, 2.0f }, 1.0f);
    });
    EXPECT_EQ (inked (image), 0);
}

TEST (SegmentDigits, DrawsLitSegmentsOnlyForDigits)
{
    auto digits = makeDigits ("_", 0.0f, 0.0f);
    // With no gaps the digit needs 35 px, so the full height of 63 fits and the scale is exactly
    // 1. Design coordinates then map straight to pixels, which the probes below depend on.
    digits.layoutDigits ({ 0, 0, 36, 63 });
    ASSERT_EQ (digits.currentStyle, 4);
    ASSERT_FLOAT_EQ (digits.digitStyles[4].scale, 1.0f);

    const auto draw = [&] (juce::juce_wchar c, float alpha) {
        return qor::test::renderDrawing (50, 80, [&] (juce::Graphics& g) {
            digits.drawCharacter (g, juce::Colours::white, c, { 5.0f, 5.0f }, alpha);
        });
    };
    const auto eight = draw ('8', 1.0f);
    EXPECT_EQ (qor::test::boundsOfPixels (eight, [] (juce::Colour c) { return c.getAlpha() > 0; }),
               juce::Rectangle<int> (5, 5, 35, 63));
    // Probes inside each segment: upper left, top, upper right, lower right, bottom, lower left, middle.
    const juce::Point<int> probes[] = { { 8, 22 }, { 22, 8 }, { 36, 22 }, { 36, 50 }, { 22, 65 }, { 8, 50 }, { 22, 36 } };
    const char* masks[] = { "1111110", "0011000", "0110111", "0111101", "1011001",
                            "1101101", "1101111", "0111000", "1111111", "1111101" };
    for (int d = 0; d < 10; ++d)
    {
        const auto image = draw ((juce::juce_wchar) ('0' + d), 1.0f);
        for (int s = 0; s < 7; ++s)
        {
            const bool lit = masks[d][s] == '1';
            // Exact alpha values work because each probe is clear of the antialiased edges; a
            // probe moved onto an edge would read something in between.
            EXPECT_EQ (image.getPixelAt (probes[s].x, probes[s].y).getAlpha(), lit ? 255 : 0)
                << "digit " << d << " segment " << s;
        }
    }

    const auto faded = draw ('8', 0.5f);
    EXPECT_NEAR (faded.getPixelAt (22, 8).getAlpha(), 128, 1);
    for (const auto c : { 'x', '.', ' ', '-' })
        EXPECT_EQ (inked (draw ((juce::juce_wchar) c, 1.0f)), 0) << c;
}

TEST (SegmentDigits, ATinyAreaFallsBackToOnePixelLines)
{
    auto digits = makeDigits ("_", 0.0f, 0.0f);
    // Even the full height gives the line style only 7 / 11 = 0.64, and the hexagon styles less,
    // so style 0 is used below the usual limit.
    digits.layoutDigits ({ 0, 0, 4, 7 });
    ASSERT_EQ (digits.currentStyle, 0);
    EXPECT_LT (digits.digitStyles[0].scale, 0.75f);

    // Overrides the scale from the layout to make the lines long enough to measure; currentStyle
    // stays 0, so this style is the one drawn.
    digits.digitStyles[0].setScale (2.0f);
    const auto image = qor::test::renderDrawing (30, 30, [&] (juce::Graphics& g) {
        digits.drawCharacter (g, juce::Colours::white, '1', { 4.0f, 4.0f }, 1.0f);
    });
    // '1' is two vertical lines at x = 2 x 5 = 10 from the origin, 1 px thick.
    const auto area = qor::test::boundsOfPixels (image, [] (juce::Colour c) { return c.getAlpha() > 0; });
    EXPECT_LE (area.getWidth(), 2);
    EXPECT_NEAR (area.getCentreX(), 14, 1);
    EXPECT_GT (area.getHeight(), 10);
}

TEST (SegmentDigits, ScaledPointsFollowTheScale)
{
    auto digits = makeDigits ("", 0.0f, 0.0f);
    auto& style = digits.digitStyles[1];
    // A scale can be set on a style directly, without a layout.
    style.setScale (2.5f);
    for (const auto& segment : style.segments)
    {
        ASSERT_EQ (segment.scaledPoints.size(), segment.points.size());
        for (size_t i = 0; i < segment.points.size(); ++i)
            EXPECT_EQ (segment.scaledPoints[i], segment.points[i] * 2.5f);
    }
}
} // namespace
