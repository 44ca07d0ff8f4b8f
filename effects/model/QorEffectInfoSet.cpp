/*
 * Flattens a set's effects into one list of pointers to the same objects, not copies.
 */
#include "effects/model/QorEffectInfoSet.h"

namespace qor
{
namespace
{
// Requires a non-null effect; both callers check first.
void appendWithBranches (juce::Array<std::shared_ptr<QorEffectInfo>>& result, const std::shared_ptr<QorEffectInfo>& effect)
{
    result.add (effect);
    // The count is clamped to 0..4, so b stays inside the branches array.
    for (int b = 0; b < effect->getNumBranches(); ++b)
        for (const auto& item : effect->branches[(size_t) b])
            if (item != nullptr)
                appendWithBranches (result, item);
}
} // namespace

juce::Array<std::shared_ptr<QorEffectInfo>> QorEffectInfoSet::collectEffects (const QorEffectInfoSet& set, bool recurse)
{
    juce::Array<std::shared_ptr<QorEffectInfo>> result;
    for (const auto& item : set.items)
    {
        // Nulls take no position, so indices in result and items can differ.
        if (item == nullptr)
            continue;
        if (recurse)
            appendWithBranches (result, item);
        else
            result.add (item);
    }
    return result;
}
} // namespace qor
