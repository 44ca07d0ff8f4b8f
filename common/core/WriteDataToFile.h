#pragma once

#include <juce_core/juce_core.h>

#include <cstddef>

namespace cmn
{
/** The one routine through which whole files are written. The bytes go to a temporary sibling
    that replaces the target only once it is complete, so a failed write leaves the previous
    content untouched. Null data or size 0 makes an empty file; missing parent folders are
    created. When the file cannot be opened, error (if given) gets the stream's reason followed
    by "!!!". Runs on the calling thread and touches no shared state. // [any] */
bool writeDataToFile (const juce::File& file, const void* data, size_t size, juce::Result* error = nullptr);

/** Why writing the file would fail, found by looking at where it goes: its folder is missing and
    cannot be made (a plain file stands in its way), the disk is read-only or full, or writing
    there is not permitted. Empty when none of these holds. Used to tell a user why a failed
    write failed when the routine's own text is a generic one. // [any] */
juce::String describeWriteFailure (const juce::File& file);
} // namespace cmn
