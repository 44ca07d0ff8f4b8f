#pragma once

#include <juce_core/juce_core.h>

// The built-in cabinet data: the cabinet filter models' images and speaker taps (1440..1463), the
// impulse responses of the impulse-response cabinets (340..978) and the impulse store's samples
// (1280..1285). Each function throws std::out_of_range for a number it does not make.
namespace qor::resgen::cabinets
{
juce::MemoryBlock makeCabinetImage (int number);
juce::MemoryBlock makeCabinetImpulse (int number);
juce::MemoryBlock makeImpulseSample (int number);

/** The loudness every cabinet's images are levelled to: the RMS that a unit-RMS white noise comes
    out with, the mean of the two cabinets whose images are given in full. */
double cabinetTargetLoudness();

/** Loudness (white-noise RMS gain) of the impulse tables' recordings once their table gain applies. */
inline constexpr double kTableLoudness = 0.8;
} // namespace qor::resgen::cabinets
