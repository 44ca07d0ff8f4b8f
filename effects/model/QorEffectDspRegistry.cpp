#include "effects/model/QorEffectDspRegistry.h"

#include "effects/model/QorSplitter2.h"
#include "effects/model/QorUnknownEffect.h"

#include <algorithm>
#include <atomic>

namespace qor
{
namespace
{
using Entry = QorEffectDspRegistry::Entry;

// Every effect type id that has a model class, ascending; matched on all 32 bits. The build
// writes the rows from the model folders' registry files, one row per registered model.
constexpr Entry modelEntries[] = {
#include "QorEffectDspEntries.inc"
};

constexpr size_t numEntries = std::size (modelEntries);

std::array<std::atomic<QorEffectDspRegistry::Creator>, numEntries>& creators() noexcept
{
    static std::array<std::atomic<QorEffectDspRegistry::Creator>, numEntries> table {};
    // The models of this library are registered here; every other folder has its registry file.
    static const bool withOwnModels = [] {
        for (size_t i = 0; i < numEntries; ++i)
            if (modelEntries[i].typeId == QorSplitter2::kTypeId)
                table[i].store ([] (double rate) -> std::shared_ptr<QorEffectDsp> { return std::make_shared<QorSplitter2> (rate); });
        return true;
    }();
    juce::ignoreUnused (withOwnModels);
    return table;
}

int indexOf (std::int32_t typeId) noexcept
{
    const auto* end = modelEntries + numEntries;
    const auto* it = std::lower_bound (modelEntries, end, typeId,
                                       [] (const Entry& e, std::int32_t id) { return e.typeId < id; });
    return it != end && it->typeId == typeId ? static_cast<int> (it - modelEntries) : -1;
}
} // namespace

std::span<const Entry> QorEffectDspRegistry::entries() noexcept
{
    return { modelEntries, numEntries };
}

bool QorEffectDspRegistry::add (std::int32_t typeId, Creator creator) noexcept
{
    const int index = indexOf (typeId);
    if (index < 0)
        return false;
    creators()[(size_t) index].store (creator);
    return true;
}

QorEffectDspRegistry::Creator QorEffectDspRegistry::find (std::int32_t typeId) noexcept
{
    const int index = indexOf (typeId);
    return index < 0 ? nullptr : creators()[(size_t) index].load();
}

std::shared_ptr<QorEffectDsp> QorEffectDspRegistry::create (std::int32_t typeId, double sampleRate)
{
    if (auto creator = find (typeId))
        if (auto model = creator (sampleRate))
            return model;
    return std::make_shared<QorUnknownEffect> (sampleRate);
}
} // namespace qor
