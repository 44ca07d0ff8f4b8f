#pragma once

#include <juce_core/juce_core.h>

namespace cmn
{
/** Where the open and save dialogs start. Each of them starts in a folder that exists: the
    toolkit's file browser takes a start folder that does not exist for a file name in its
    parent (a missing ~/Documents is offered as the name "Documents" in the home folder). [any] */
struct DialogFolder
{
    /** The folder a dialog starts in when it has none of its own: the user's documents folder
        when it exists, else the home folder. */
    static juce::File getDefault();

    /** The folder when it exists as a folder, else getDefault(). */
    static juce::File existingOrDefault (const juce::File& preferred);

    /** A dialog's start, a folder or a folder with a proposed name, in a folder that exists: an
        existing folder or file stays; for opening (a start that is always a folder) a missing one gives
        way to getDefault(); a proposed name keeps its folder when that exists and goes into
        getDefault() otherwise. */
    static juce::File existingStart (const juce::File& start, bool forOpening);
};
} // namespace cmn
