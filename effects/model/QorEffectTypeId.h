#pragma once

#include <juce_core/juce_core.h>

#include <cstdint>

namespace qor
{
/** Names an effect type. Bits 16..23 hold the family, bits 8..15 the model within the family;
    bits 0..7 are 0 in every catalogued id (0x000E0400 is model 4 of family 0x0E). */
using QorEffectTypeId = std::int32_t;

/** Type ids with a fixed meaning. */
namespace effectTypeIds
{
    /** Stands in for an effect type this version does not know. */
    inline constexpr QorEffectTypeId unknownEffect = 0x10000000;
    /** The 2-way parallel splitter; branch i's bypass switch is parameter 3·i. */
    inline constexpr QorEffectTypeId splitter = 0x00500600;
    /** Internal pre- and post-effects of the device chain; never shown to the user. */
    inline constexpr QorEffectTypeId highPass = 0x00500100;
    inline constexpr QorEffectTypeId shelvingEmphasis = 0x00500300;
    inline constexpr QorEffectTypeId shelvingDeEmphasis = 0x00500400;
    inline constexpr QorEffectTypeId loudness = 0x00500500;
    /** Reported by models built from sub-blocks; never stored in a preset. */
    inline constexpr QorEffectTypeId subBlockChain = 0x00000176;
    /** No effect type. */
    inline constexpr QorEffectTypeId none = 0;
} // namespace effectTypeIds

inline constexpr int effectFamily (QorEffectTypeId id) noexcept { return (int) (((std::uint32_t) id >> 16) & 0xffu); }
inline constexpr int effectModel (QorEffectTypeId id) noexcept { return (int) (((std::uint32_t) id >> 8) & 0xffu); }

/** "0x" and eight upper-case hexadecimal digits, the form the catalogue and the preference files use. */
inline juce::String effectTypeIdToText (QorEffectTypeId id)
{
    return "0x" + juce::String::toHexString ((int) id).paddedLeft ('0', 8).toUpperCase();
}

/** Every hexadecimal digit of the text, in order, into a 32-bit value; other characters are
    skipped, so "0x00500600" and "00500600" read the same. */
inline std::uint32_t parseLooseHex (const juce::String& text) noexcept
{
    std::uint32_t value = 0;
    for (auto p = text.getCharPointer(); ! p.isEmpty(); ++p)
    {
        const int digit = juce::CharacterFunctions::getHexDigitValue (*p);
        if (digit >= 0)
            value = (value << 4) | (std::uint32_t) digit;
    }
    return value;
}
} // namespace qor
