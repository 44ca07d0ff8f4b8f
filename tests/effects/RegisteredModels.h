#pragma once

#include "effects/EffectModels.h"
#include "effects/model/QorEffectDspRegistry.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

// The models the conformance tables walk: every id the registry builds once the program has
// registered the effect models, and the test name each row takes.
namespace qor::test
{
inline std::vector<std::int32_t> registeredModelIds()
{
    registerEffectModels();
    std::vector<std::int32_t> ids;
    for (const auto& entry : QorEffectDspRegistry::entries())
        if (QorEffectDspRegistry::find (entry.typeId) != nullptr)
            ids.push_back (entry.typeId);
    return ids;
}

/** "id000D0100": a row's name from its type id. */
inline std::string typeIdTestName (const ::testing::TestParamInfo<std::int32_t>& info)
{
    char text[16];
    std::snprintf (text, sizeof (text), "id%08X", (unsigned) info.param);
    return text;
}
} // namespace qor::test
