/*
 * Turns three tables of corner points into five sizes of seven-segment digit and paints single
 * digits from them. buildStyles() scales the tables, leans the shapes and then measures them, in
 * that order, because the bounds have to cover the leaned points. The result is at scale 1;
 * DigitStyle::setScale() derives the scaled points that drawCharacter() paints. A style that has
 * not been scaled yet therefore draws nothing. Tables, masks and segment vectors share one segment
 * order, so a change to it has to be made in all of them.
 */
#include "common/ui/widgets/IndicatorDigit.h"

#include <array>
#include <cmath>

namespace cmn
{
namespace
{
using PointTable = std::array<std::array<std::array<float, 2>, 6>, 7>;

constexpr float noPoint = -1.0f;
// The tangent grows without limit toward 90 degrees. At 75 it is about 3.73, which already moves
// the foot of a 63 high digit by 235.
constexpr float maxSlantDegrees = 75.0f;

// Segments in the order upper left, top, upper right, lower right, bottom, lower left, middle;
// six places per segment, a place with a coordinate of -1 holds no point.
constexpr PointTable lineStyle { {
    { { { 0, 4 }, { 0, 1 }, { noPoint, noPoint }, { noPoint, noPoint }, { noPoint, noPoint }, { noPoint, noPoint } } },
    { { { 1, 0 }, { 4, 0 }, { noPoint, noPoint }, { noPoint, noPoint }, { noPoint, noPoint }, { noPoint, noPoint } } },
    { { { 5, 1 }, { 5, 4 }, { noPoint, noPoint }, { noPoint, noPoint }, { noPoint, noPoint }, { noPoint, noPoint } } },
    { { { 5, 6 }, { 5, 9 }, { noPoint, noPoint }, { noPoint, noPoint }, { noPoint, noPoint }, { noPoint, noPoint } } },
    { { { 4, 10 }, { 1, 10 }, { noPoint, noPoint }, { noPoint, noPoint }, { noPoint, noPoint }, { noPoint, noPoint } } },
    { { { 0, 9 }, { 0, 6 }, { noPoint, noPoint }, { noPoint, noPoint }, { noPoint, noPoint }, { noPoint, noPoint } } },
    { { { 1, 5 }, { 4, 5 }, { noPoint, noPoint }, { noPoint, noPoint }, { noPoint, noPoint }, { noPoint, noPoint } } },
} };

// 10 x 18 bevelled bars with pointed ends.
constexpr PointTable smallStyle { {
    { { { 0, 2.5f }, { 1, 1.5f }, { 2, 2.5f }, { 2, 7.5f }, { 1, 8.5f }, { 0, 7.5f } } },
    { { { 1.5f, 1 }, { 2.5f, 0 }, { 7.5f, 0 }, { 8.5f, 1 }, { 7.5f, 2 }, { 2.5f, 2 } } },
    { { { 8.5f, 2.5f }, { 9, 1.5f }, { 10, 2.5f }, { 10, 7.5f }, { 9, 8.5f }, { 8, 7.5f } } },
    { { { 8, 10.5f }, { 9, 9.5f }, { 10, 10.5f }, { 10, 15.5f }, { 9, 16.5f }, { 8, 15.5f } } },
    { { { 1.5f, 17 }, { 2.5f, 16 }, { 7.5f, 16 }, { 8.5f, 17 }, { 7.5f, 18 }, { 2.5f, 18 } } },
    { { { 0, 10.5f }, { 1, 9.5f }, { 2, 10.5f }, { 2, 15.5f }, { 1, 16.5f }, { 0, 15.5f } } },
    { { { 1.5f, 9 }, { 2.5f, 8 }, { 7.5f, 8 }, { 8.5f, 9 }, { 7.5f, 10 }, { 2.5f, 10 } } },
} };

// 35 x 63 bars, 7 thick, their inner edges chamfered toward the digit's inside. The two middle
// sizes are this shape scaled by 3/7 (15 x 27) and 5/7 (25 x 45).
constexpr PointTable largeStyle { {
    { { { 0, 5 }, { 2, 3 }, { 7, 8 }, { 7, 26.5f }, { 2.5f, 30.5f }, { 0, 29 } } },
    { { { 3, 2 }, { 5, 0 }, { 30, 0 }, { 32, 2 }, { 27, 7 }, { 8, 7 } } },
    { { { 28, 8 }, { 33, 3 }, { 35, 5 }, { 35, 29 }, { 32.5f, 30.5f }, { 28, 26.5f } } },
    { { { 28, 36.5f }, { 32.5f, 32.5f }, { 35, 34 }, { 35, 58 }, { 33, 60 }, { 28, 55 } } },
    { { { 3, 61 }, { 8, 56 }, { 27, 56 }, { 32, 61 }, { 30, 63 }, { 5, 63 } } },
    { { { 0, 34 }, { 2.5f, 32.5f }, { 7, 36.5f }, { 7, 55 }, { 2, 60 }, { 0, 58 } } },
    { { { 3.5f, 31.5f }, { 7.5f, 28 }, { 27.5f, 28 }, { 31.5f, 31.5f }, { 27.5f, 35 }, { 7.5f, 35 } } },
} };

// Given in the final size of the style with the same index; makeStyle() does not apply the
// sevenths to them.
constexpr std::array<float, IndicatorDigit::numStyles> dotSides { 1, 2, 3, 4, 6 };

// Style index -> the table and the factor (in sevenths) it is scaled by.
struct StyleSource
{
    const PointTable* table;
    int sevenths;
};

// Ordered from small to large, which matters: buildStyles() makes the last one current, and the
// index is shared with dotSides.
constexpr std::array<StyleSource, IndicatorDigit::numStyles> styleSources { {
    { &lineStyle, 7 }, { &smallStyle, 7 }, { &largeStyle, 3 }, { &largeStyle, 5 }, { &largeStyle, 7 } } };

// Indexed by the digit's value, one flag per segment in table order. "0011000" for 1 lights places
// 2 and 3, the upper right and lower right bars.
constexpr std::array<const char*, 10> digitMasks { "1111110", "0011000", "0110111", "0111101", "1011001",
                                                   "1101101", "1101111", "0111000", "1111111", "1111101" };

// Copies a table into a style at scale 1, skipping unused places. With 3 sevenths an x of 35
// becomes 35 * 3 / 7 = 15. Bounds and scaled points stay empty here.
DigitStyle makeStyle (const StyleSource& source, float dotSide)
{
    DigitStyle style;
    style.dotSize = { dotSide, dotSide };
    for (const auto& segmentTable : *source.table)
    {
        DigitSegment segment;
        for (const auto& place : segmentTable)
            if (place[0] != noPoint && place[1] != noPoint)
                segment.points.push_back ({ place[0] * (float) source.sevenths / 7.0f,
                                            place[1] * (float) source.sevenths / 7.0f });
        style.segments.push_back (std::move (segment));
    }
    return style;
}

void leanStyle (DigitStyle& style, float slantDegrees)
{
    // Two points in the first segment identify the line style, which stays upright at any slant.
    if (slantDegrees == 0.0f || style.segments.empty() || style.segments.front().points.size() <= 2)
        return;

    const auto clamped = juce::jlimit (-maxSlantDegrees, maxSlantDegrees, slantDegrees);
    const auto t = std::tan (juce::degreesToRadians (clamped));
    // Shears about y = 0: the top edge stays put and lower points move further. As y grows
    // downward, a positive angle pushes the foot to the right; at 10 degrees (tangent 0.176) a
    // point at y = 63 moves by 11.1. Negative angles can give negative x values, which
    // measureStyle() shifts back.
    for (auto& segment : style.segments)
        for (auto& p : segment.points)
            p.x += p.y * t;
}

juce::Rectangle<float> boundsOf (const std::vector<juce::Point<float>>& points)
{
    // The list must not be empty, as its first point seeds the minimum and maximum.
    auto minX = points.front().x, maxX = minX, minY = points.front().y, maxY = minY;
    for (const auto& p : points)
    {
        minX = juce::jmin (minX, p.x);
        maxX = juce::jmax (maxX, p.x);
        minY = juce::jmin (minY, p.y);
        maxY = juce::jmax (maxY, p.y);
    }
    return { minX, minY, maxX - minX, maxY - minY };
}

void measureStyle (DigitStyle& style)
{
    juce::Rectangle<float> all;
    for (auto& segment : style.segments)
    {
        if (segment.bounds.isEmpty() && ! segment.points.empty())
        {
            auto box = boundsOf (segment.points);
            // A line segment has no width or no height, so its box would count as empty and be
            // left out of the union. The line from (0, 4) to (0, 1) gets a 1 x 3 box, and the
            // whole line style measures 6 x 11.
            segment.bounds = box.withSize (juce::jmax (1.0f, box.getWidth()), juce::jmax (1.0f, box.getHeight()));
        }
        if (segment.bounds.isEmpty())
            continue;
        // The first box replaces the empty start value, so the origin is not merged in by
        // accident.
        all = all.isEmpty() ? segment.bounds : all.getUnion (segment.bounds);
    }

    // Points and boxes move together, so they still agree and the leftmost edge lies at x = 0.
    // Scaled points are not moved, so this has to come before setScale().
    const auto shift = all.getX();
    for (auto& segment : style.segments)
    {
        for (auto& p : segment.points)
            p.x -= shift;
        segment.bounds.setX (segment.bounds.getX() - shift);
    }
    style.bounds = all.withX (0.0f);
}
} // namespace

void DigitStyle::setScale (float newScale)
{
    // Compares exactly against the last scale, not against the points: editing the points
    // afterwards has no effect on the drawing until a different scale is set.
    if (newScale == scale)
        return;
    scale = newScale;
    for (auto& segment : segments)
    {
        segment.scaledPoints.clear();
        // Bounds and dot size stay at scale 1; callers multiply those themselves.
        for (const auto& p : segment.points)
            segment.scaledPoints.push_back (p * newScale);
    }
}

const char* IndicatorDigit::getSegmentMask (juce::juce_wchar character) noexcept
{
    if (character < '0' || character > '9')
        return nullptr;
    return digitMasks[(size_t) (character - '0')];
}

void IndicatorDigit::buildStyles (float slantDegrees)
{
    // Appends to digitStyles without clearing it, so a caller that rebuilds must empty the vector
    // first.
    for (size_t i = 0; i < styleSources.size(); ++i)
        digitStyles.push_back (makeStyle (styleSources[i], dotSides[i]));
    currentStyle = numStyles - 1;
    // Holds the angle as requested; the limit of 75 degrees applies only inside leanStyle().
    slant = slantDegrees;

    for (auto& style : digitStyles)
    {
        leanStyle (style, slantDegrees);
        measureStyle (style);
    }
}

void IndicatorDigit::drawCharacter (juce::Graphics& g, juce::Colour colour, juce::juce_wchar character,
                                    juce::Point<float> position, float alpha) const
{
    const auto* flags = getSegmentMask (character);
    // currentStyle and digitStyles are public, so the index is checked before it is used.
    if (flags == nullptr || currentStyle < 0 || (size_t) currentStyle >= digitStyles.size())
        return;

    if (alpha == 1.0f)
        g.setColour (colour);
    else
        g.setColour (colour.withAlpha ((juce::uint8) juce::roundToInt ((float) colour.getAlpha()
                                                                        * juce::jlimit (0.0f, 1.0f, alpha))));

    const auto& style = digitStyles[(size_t) currentStyle];
    // The mask's terminating zero also ends the loop, so a style with more segments than flags
    // does not read past the string.
    for (size_t i = 0; i < style.segments.size() && flags[i] != 0; ++i)
    {
        const auto& points = style.segments[i].scaledPoints;
        if (flags[i] != '1' || points.empty())
            continue;

        if (points.size() == 2)
        {
            // The thickness stays one pixel at any scale; only the end points are scaled.
            g.drawLine ({ points[0] + position, points[1] + position }, 1.0f);
            continue;
        }

        juce::Path polygon;
        polygon.startNewSubPath (points.front() + position);
        for (size_t p = 1; p < points.size(); ++p)
            polygon.lineTo (points[p] + position);
        polygon.closeSubPath();
        g.fillPath (polygon);
    }
}
} // namespace cmn
