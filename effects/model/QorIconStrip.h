#pragma once

#include <juce_graphics/juce_graphics.h>

namespace qor
{
/** Builds the two-frame icons of the effects catalogue: the decoded image on the left and its
    shadow (opaque parts as half-transparent black) on the right. */
struct QorIconStrip
{
    /** The strip made from encoded image bytes (PNG, JPEG or GIF), or an invalid image when the
        bytes are fewer than 5 or no decoder accepts them. */
    static juce::Image fromImageData (const juce::MemoryBlock& bytes);

    /** Alpha (or grey value) from which a pixel counts as part of the icon in its shadow. */
    static constexpr juce::uint8 shadowThreshold = 0x31;
};
} // namespace qor
