/*
 * Maps three selectors to one row of a flat table and builds a convolver from that row's resource
 * and gain. Parameter changes rebuild with a crossfade.
 */
#include "effects/amps/QorIrCabBase.h"

#include "common/core/MathUtil.h"

#include <cmath>

namespace qor
{
QorIrCabBase::QorIrCabBase (double rate, std::span<const IrEntry> entries)
    : QorIrChainBase (rate), table (entries.begin(), entries.end())
{
}

int QorIrCabBase::entryIndexFor (float model, float position, float distance) const noexcept
{
    // Distance varies fastest, then position, then model: 2, 1, 0 gives 18 + 3 + 0 = 21.
    const auto index = 9LL * roundSelector (model) + 3LL * roundSelector (position) + roundSelector (distance);
    return (int) juce::jlimit (0LL, (long long) table.size() - 1, index);
}

void QorIrCabBase::setParameter (int index, float value)
{
    if (applyCabinetParameter (index, value, 3))
        rebuildDspChain (true);
}

void QorIrCabBase::rebuildDspChain (bool crossfade)
{
    // An empty table has no last entry to clamp to.
    if (! isPrepared() || table.empty())
        return;

    lastEntry = entryIndexFor (getParamState (Model), getParamState (MicPos), getParamState (MicDist));
    const auto& entry = table[(size_t) lastEntry];
    lastConvolver = makeBuiltInConvolver (entry.resourceId, entry.gain);
    submitWetPath (lastConvolver, getParamState (LowCut), getParamState (HiCut), crossfade);
}
} // namespace qor
