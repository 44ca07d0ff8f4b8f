#pragma once

#include "effects/EffectModels.h"
#include "effects/model/QorEffectDspRegistry.h"

#include <cstdint>
#include <string>
#include <vector>

namespace qor::test
{
/** Every id the factory builds a model of once the program has registered the effect models. */
inline std::vector<std::int32_t> registeredModelIds()
{
    registerEffectModels();
    std::vector<std::int32_t> ids;
    for (const auto& entry : QorEffectDspRegistry::entries())
        if (QorEffectDspRegistry::find (entry.typeId) != nullptr)
            ids.push_back (entry.typeId);
    return ids;
}

/** The class that implements an id, "?" for an id the factory does not list. */
inline std::string modelClassName (std::int32_t id)
{
    for (const auto& entry : QorEffectDspRegistry::entries())
        if (entry.typeId == id)
            return entry.className;
    return "?";
}
} // namespace qor::test
