#pragma once

#include <juce_core/juce_core.h>

namespace cmn
{
/** A level in decibels as text. At or below minusInfDb: minusInfText ("-INF" when empty).
    Otherwise "+" for 0 dB and above, then the value with `decimals` places, or the nearest
    integer (halves to even) when decimals is 0 or less. " dB" follows when withUnit is set.
    Used by the gain sliders and the level meters' scales. [any] */
juce::String decibelsToText (double dB, int decimals, bool withUnit, const juce::String& minusInfText,
                             double minusInfDb);
} // namespace cmn
