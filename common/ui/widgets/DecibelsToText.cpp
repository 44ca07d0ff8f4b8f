/*
 * Formats a level as signed text, replacing values at or below the given floor with the
 * minus-infinity text.
 */
#include "common/ui/widgets/DecibelsToText.h"

namespace cmn
{
juce::String decibelsToText (double dB, int decimals, bool withUnit, const juce::String& minusInfText,
                             double minusInfDb)
{
    const juce::String unit = withUnit ? " dB" : "";

    if (dB <= minusInfDb)
        return (minusInfText.isEmpty() ? juce::String ("-INF") : minusInfText) + unit;

    // Negative numbers bring their own sign: -6.02 with one decimal gives "-6.0".
    juce::String text = dB >= 0.0 ? "+" : "";
    if (decimals <= 0)
        text << juce::roundToInt (dB);
    else
        text << juce::String (dB, decimals);
    return text + unit;
}
} // namespace cmn
