/*
 * Maps a tool page number to its fixed English name, with an empty string for unknown numbers.
 */
#include "engine/midi/QorToolNames.h"

namespace qor
{
juce::String getToolDisplayName (int toolType)
{
    switch (toolType)
    {
        case 0: return "Rhythm player";
        case 1: return "Backing track";
        case 2: return "Ideas recorder";
        case 3: return "Loop station";
        default: return {};
    }
}
} // namespace qor
