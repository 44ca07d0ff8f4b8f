#pragma once

#include <juce_core/juce_core.h>

namespace cmn
{
/** Thickness of toolbars and of a collapsed docking panel's strip for a unit height u:
    28 with the standard u of 16. */
inline int barThicknessForUnit (int unitHeight) noexcept
{
    return juce::roundToInt (juce::roundToInt (1.7 * unitHeight) + 0.03333 * unitHeight);
}
} // namespace cmn
