#pragma once

#include "effects/model/QorEffectInfo.h"

namespace qor::fuzz
{
/** True when both effects write the same record, byte for byte. Binding ends are kept as stored,
    NaN included, so a NaN end must survive a round trip bit for bit; a comparison of values would
    call it unequal to itself. */
inline bool writeTheSameRecord (const QorEffectInfo& a, const QorEffectInfo& b)
{
    juce::MemoryOutputStream first;
    juce::MemoryOutputStream second;
    a.writeToStream (first);
    b.writeToStream (second);
    return first.getMemoryBlock() == second.getMemoryBlock();
}
} // namespace qor::fuzz
