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
} // namespace cmn
