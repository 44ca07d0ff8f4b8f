#include "effects/model/QorNamedMemBlock.h"

namespace qor
{
QorNamedMemBlock::QorNamedMemBlock (const juce::String& nameToUse, const juce::MemoryBlock& bytes)
    : name (nameToUse.trim()), data (bytes)
{
    if (name.isEmpty())
        name = "Untitled";
    hash = hashText (name + juce::String ((juce::int64) data.getSize()));
}

bool QorNamedMemBlock::hasSameContentAs (const QorNamedMemBlock& other) const noexcept
{
    return name == other.name && data == other.data;
}

std::int32_t QorNamedMemBlock::hashText (const juce::String& text) noexcept
{
    std::uint32_t h = 0;
    for (auto p = text.getCharPointer(); ! p.isEmpty(); ++p)
        h = 31u * h + (std::uint32_t) *p;
    return (std::int32_t) h;
}
} // namespace qor
