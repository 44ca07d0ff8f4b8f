#pragma once

#include "effects/model/QorEffectInfo.h"

#include <juce_core/juce_core.h>

#include <cstdint>
#include <memory>

namespace qor
{
/** An ordered chain of effects: a preset's chain, or the effect list of a catalogue group. */
class QorEffectInfoSet
{
public:
    QorEffectInfoSet() = default;
    virtual ~QorEffectInfoSet() = default;

    /** The set's effects in order; with recurse, each splitter is followed by all of its branch A
        (nested branches included), then all of branch B, and so on: depth-first pre-order.
        Effects are indexed by their position in this order throughout the program. */
    static juce::Array<std::shared_ptr<QorEffectInfo>> collectEffects (const QorEffectInfoSet& set, bool recurse);

    // Values that belong to the preset holding the set; the effect model only carries them.
    float presetValue1 = 0.0f;
    float presetValue2 = 0.0f;
    std::int32_t presetInt1 = 0;
    std::int32_t presetInt2 = 0;
    std::int32_t presetInt3 = 0;
    std::int32_t presetInt4 = 0;

    juce::Array<std::shared_ptr<QorEffectInfo>> items;
};
} // namespace qor
