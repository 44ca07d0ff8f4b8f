/*
 * Picks the place where a file dialog opens, falling back to the documents folder and then to the
 * home folder when the wanted place is not on disk.
 */
#include "common/core/DialogFolder.h"

namespace cmn
{
juce::File DialogFolder::getDefault()
{
    const auto documents = juce::File::getSpecialLocation (juce::File::userDocumentsDirectory);
    return documents.isDirectory() ? documents : juce::File::getSpecialLocation (juce::File::userHomeDirectory);
}

juce::File DialogFolder::existingOrDefault (const juce::File& preferred)
{
    return preferred != juce::File() && preferred.isDirectory() ? preferred : getDefault();
}

juce::File DialogFolder::existingStart (const juce::File& start, bool forOpening)
{
    if (start == juce::File())
        return getDefault();
    if (start.isDirectory() || start.existsAsFile())
        return start;
    if (forOpening)
        return getDefault();
    // With ~/Gone missing, a proposed ~/Gone/mix.wav becomes mix.wav in the default folder.
    return start.getParentDirectory().isDirectory() ? start : getDefault().getChildFile (start.getFileName());
}
} // namespace cmn
