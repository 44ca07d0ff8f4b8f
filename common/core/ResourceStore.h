#pragma once

#include <juce_core/juce_core.h>

namespace cmn
{
/** Built-in resources, numbered 1 to kResourceCount. The store is constant, keeps no state and
    may be used from any thread at once. */
inline constexpr int kResourceCount = 1648;

/** The stored bytes of a resource (compressed or not), or nullptr outside 1..kResourceCount and
    for an empty entry. Images are stored as they are, so their bytes can be decoded in place. */
const void* getResourceData (int index) noexcept;

/** The number of stored bytes of a resource, or -1 outside 1..kResourceCount and for an empty entry. */
int getResourceStoredSize (int index) noexcept;

/** The length of a resource's content, or -1 outside 1..kResourceCount and for an empty entry. */
int getResourceSize (int index) noexcept;

/** Puts the content of a resource into dest, inflating it where it is stored compressed; dest
    then holds exactly the content. Returns false, leaving dest as it was, for a number outside
    the range, an empty entry, or a compressed entry that inflates to fewer bytes than its
    content length. */
bool loadResource (int index, juce::MemoryBlock& dest);
} // namespace cmn
