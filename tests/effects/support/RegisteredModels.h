#pragma once

#include "effects/EffectModels.h"
#include "effects/model/QorEffectDspRegistry.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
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

/** "id000D0100": a table row's name from its type id. */
inline std::string typeIdTestName (const ::testing::TestParamInfo<std::int32_t>& info)
{
    char text[16];
    std::snprintf (text, sizeof (text), "id%08X", (unsigned) info.param);
    return text;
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
