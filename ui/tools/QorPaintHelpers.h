#pragma once

// The dark panel and its corner marks (drawn by the parameter editors too) live with the editor
// screen, below this library.
#include "ui/main/QorPanelPainting.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <cmath>

namespace qor
{
/** Resources the shared routines draw. */
namespace paintResources
{
constexpr int imageSwitch = 1533;
constexpr int accentKnobStrip = 31;
constexpr int plainKnobStrip = 32;
} // namespace paintResources

/** A layout size rounded in single precision to the nearest integer, halves to the even neighbour. */
inline int roundEven (float value) noexcept
{
    return (int) std::nearbyintf (value);
}

/** One frame of a vertical strip of square frames: frame round((n - 1) x position) of n, fitted
    and centred in area keeping its aspect ratio, fully opaque when enabled and at 90 % otherwise.
    Loads the strip into the holder when it is empty; draws nothing when that fails. [message] */
void drawImageStripFrame (QorImageHolder& holder, int resourceIndex, juce::Graphics& g,
                          const juce::Rectangle<float>& area, bool enabled, double position);

/** A switch drawn from the two-frame switch picture (upper half off, lower half on), right-
    aligned, with the button's text beside it; the look-and-feel's own switch when the picture
    cannot be loaded. The painter of cmn::SwitchButton has the same flags. [message] */
void drawImageSwitchButton (juce::Graphics& g, juce::Button& button, bool highlighted, bool down,
                            bool textLeft, bool alternative);

/** "0x" and the lower-case hexadecimal digits of the 64-bit value, at least eight of them. */
juce::String toHexIdString (juce::int64 value);
} // namespace qor
