#pragma once

#include <juce_core/juce_core.h>

namespace qor
{
/** The display name of a tool page: 0 "Rhythm player", 1 "Backing track", 2 "Ideas recorder",
    3 "Loop station", anything else empty. The tools panel and the MIDI command groups share it. */
juce::String getToolDisplayName (int toolType);
} // namespace qor
