/*
 * Builds named byte blocks and derives their hash from the cleaned name and the size, so the hash
 * can be worked out without the bytes.
 */
#include "effects/model/QorNamedMemBlock.h"

namespace qor
{
namespace
{
juce::String blockName (const juce::String& name)
{
    const auto trimmed = name.trim();
    return trimmed.isEmpty() ? juce::String ("Untitled") : trimmed;
}
} // namespace

// The hash is computed from the members name and data, so they must stay declared before it in the
// class.
QorNamedMemBlock::QorNamedMemBlock (const juce::String& nameToUse, const juce::MemoryBlock& bytes)
    : name (blockName (nameToUse)), data (bytes), hash (hashOf (name, (std::int64_t) data.getSize()))
{
}

std::int32_t QorNamedMemBlock::hashOf (const juce::String& nameToUse, std::int64_t size)
{
    // Name "A" with 12 bytes hashes the text A12: 65, then 31 * 65 + 49 = 2064, then 31 * 2064 +
    // 50 = 64034.
    return hashText (blockName (nameToUse) + juce::String ((juce::int64) size));
}

bool QorNamedMemBlock::hasSameContentAs (const QorNamedMemBlock& other) const noexcept
{
    // Compared by size first: JUCE compares two empty blocks with memcmp of null pointers.
    return name == other.name && data.getSize() == other.data.getSize()
        && (data.getSize() == 0 || data == other.data);
}

std::int32_t QorNamedMemBlock::hashText (const juce::String& text) noexcept
{
    std::uint32_t h = 0;
    for (auto p = text.getCharPointer(); ! p.isEmpty(); ++p)
        h = 31u * h + (std::uint32_t) *p;
    return (std::int32_t) h;
}
} // namespace qor
