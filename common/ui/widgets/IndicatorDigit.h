#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <cstdint>
#include <vector>

namespace cmn
{
/** A width and a height in pixels. */
struct DigitExtent
{
    float width = 0.0f;
    float height = 0.0f;
};

/** One segment of one digit style. */
struct DigitSegment
{
    /** The polygon at scale 1 (two points: a line). */
    std::vector<juce::Point<float>> points;
    /** The points times the style's current scale. */
    std::vector<juce::Point<float>> scaledPoints;
    /** The bounding box of `points`, width and height at least 1. */
    juce::Rectangle<float> bounds;
};

/** One size of seven-segment digit. Segments in the order upper left, top, upper right, lower
    right, bottom, lower left, middle. */
struct DigitStyle
{
    std::vector<DigitSegment> segments;
    /** The side of the square standing for '.' and the dots of ':'. */
    DigitExtent dotSize;
    /** The union of the segments' bounds, starting at x = 0. */
    juce::Rectangle<float> bounds;
    /** 0 until first set. */
    float scale = 0.0f;

    /** Rescales the cached polygons; nothing when the scale is unchanged. */
    void setScale (float newScale);
};

/** Seven-segment digits in five built-in styles of growing size (the smallest drawn with lines),
    optionally slanted, and the drawing of one digit. Called from an owner's paint and layout
    code. [message] */
class IndicatorDigit
{
public:
    /** Natural sizes of the styles: 5 x 10 (lines), 10 x 18, 15 x 27, 25 x 45 and 35 x 63. */
    static constexpr int numStyles = 5;

    IndicatorDigit() = default;
    virtual ~IndicatorDigit() = default;

    /** The seven lit ('1') and dark ('0') flags of a digit character, or null for any other. */
    static const char* getSegmentMask (juce::juce_wchar character) noexcept;

    /** Draws the digit `character` ('0'..'9'; anything else draws nothing) of the current style
        at its current scale, its top left at `position`, the colour's alpha times `alpha`. */
    void drawCharacter (juce::Graphics& g, juce::Colour colour, juce::juce_wchar character,
                        juce::Point<float> position, float alpha) const;

    float slant = 0.0f;
    std::vector<DigitStyle> digitStyles;
    std::int32_t currentStyle = 0;

protected:
    /** Builds the five styles leaning by `slantDegrees` (clamped to +-75; the line style never
        leans) and makes the largest current. */
    void buildStyles (float slantDegrees);
};
} // namespace cmn
