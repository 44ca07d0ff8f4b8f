#pragma once

#include <juce_core/juce_core.h>

namespace qor
{
/** One command a MIDI controller can drive. flags: 4 keeps it out of the preferences' assignment
    tree, 2 is handed to its assignment buttons; 0 for every built-in command. */
struct QorMidiCtrlCommand
{
    juce::String group;
    int id = 0;
    juce::String name;
    juce::String description;
    int flags = 0;
};
} // namespace qor
