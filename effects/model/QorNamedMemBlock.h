#pragma once

#include <juce_core/juce_core.h>

#include <cstdint>

namespace qor
{
/** A named byte block (an impulse response inside a preset or the impulse store). Made once,
    never changed, shared through std::shared_ptr and never copied.

    The hash names the block for the rest of the system: a memory-block parameter's value is
    the hash of its block, so two blocks with equal name and size compare equal by value.
    Where a changed block must be noticed even then (a re-imported impulse under the same name),
    compare the bytes with hasSameContentAs as well. */
class QorNamedMemBlock
{
public:
    /** Trims the name ("Untitled" when nothing is left), copies the bytes and computes the hash. */
    QorNamedMemBlock (const juce::String& name, const juce::MemoryBlock& data);

    const juce::String& getName() const noexcept { return name; }
    const juce::MemoryBlock& getData() const noexcept { return data; }
    std::int32_t getHash() const noexcept { return hash; }

    /** Equal name, size and bytes. */
    bool hasSameContentAs (const QorNamedMemBlock& other) const noexcept;

    /** The hash a block of this name and size gets, without its bytes. */
    static std::int32_t hashOf (const juce::String& name, std::int64_t size);

    /** The hash of a text: h = 31·h + c over its code points in wrapping 32-bit arithmetic. */
    static std::int32_t hashText (const juce::String& text) noexcept;

private:
    juce::String name;
    juce::MemoryBlock data;
    std::int32_t hash = 0;
};
} // namespace qor
