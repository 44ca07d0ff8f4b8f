#pragma once

#include "effects/model/QorEffectInfoSet.h"

#include <juce_core/juce_core.h>

#include <cstdint>

namespace qor
{
/** A group of the effects catalogue ("Stomp", "Amp", ...). Made only by the catalogue. */
class QorGroupInfo
{
public:
    QorGroupInfo() = default;
    virtual ~QorGroupInfo() = default;

    std::int32_t id = 0;
    juce::String name;        // translated
    juce::String shortName;
    std::uint32_t colour = 0; // 0xAARRGGBB
    QorEffectInfoSet effects;
};
} // namespace qor
