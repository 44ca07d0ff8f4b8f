#pragma once

#include "common/ui/widgets/IndicatorDigit.h"

namespace cmn
{
/** Seven-segment digits fitted to a readout: the mask's characters stand for its cells (' ',
    '+', '-' and '_' a full digit cell, '.' and ':' a narrow cell, anything else no room), and
    layoutDigits() picks the style and scale that fit the mask into an area. The owner sets
    `mask` and `gapRatio`, calls createDigits(), then lays out and draws. [message] */
class IndicatorMaskedDigits : public IndicatorDigit
{
public:
    /** Builds the five styles with the given slant in degrees; the largest becomes current. */
    void createDigits (float slantDegrees);

    /** Fits the mask into the area; returns the readout's width and height in pixels, both 0
        for an empty area. */
    juce::Point<int> layoutDigits (juce::Rectangle<int> area);

    juce::String mask;
    /** The size of a full digit cell at the chosen scale. */
    DigitExtent digitSize;
    /** The width of a narrow cell. */
    float dotWidth = 0.0f;
    /** The space between cells. */
    float gapWidth = 0.0f;
    /** The gap as a fraction of the digit width. */
    float gapRatio = 0.0f;
};
} // namespace cmn
