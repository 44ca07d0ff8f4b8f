#pragma once

#include "effects/model/QorEffectTypeId.h"

#include <utility>
#include <vector>

namespace qor
{
/** The built-in table from effect type id to the resource number of the effect's icon image.
    It covers more ids than the catalogue holds; two ids may share one image. */
struct QorEffectIconTable
{
    /** The icon resource of an id, or 0 when the id has none. */
    static int getResource (QorEffectTypeId id) noexcept;

    /** Every (id, resource) pair, by ascending id. */
    static const std::vector<std::pair<QorEffectTypeId, int>>& getEntries();
};
} // namespace qor
