/*
 * Chooses a recording by model, microphone, position and distance from a flat list of resource
 * numbers, and submits its convolver followed by the cuts. The table is copied at construction and
 * the selectors are read back from the parameter state at each rebuild.
 */
#include "effects/amps/QorIrCabExBase.h"

#include "common/core/MathUtil.h"

#include <cmath>

namespace qor
{
namespace
{

ParamDesc row (const char* name, float valueCount, float min, float max, float defaultValue)
{
    return { ParamKind::Plain, name, {}, valueCount, 1.0f, min, max, defaultValue, { 1, 0, 0 } };
}
} // namespace

// Row order must match enum Param. Position and distance start at 1, the middle of their three
// values.
const std::array<ParamDesc, QorIrCabExBase::NumParams> QorIrCabExBase::kParams {
    row ("Model", 21, 0, 20, 0),   row ("Mic", 4, 0, 3, 0),      row ("Mic_Pos", 3, 0, 2, 1),
    row ("Mic_Dist", 3, 0, 2, 1),  row ("loCut", 251, 0, 250, 0), row ("hiCut", 40, 0, 39, 39),
    row ("Mix", 101, 0, 100, 100), row ("Volume", 41, -20, 20, 0),
};

QorIrCabExBase::QorIrCabExBase (double rate, std::span<const int> resources)
    : QorIrChainBase (rate), table (resources.begin(), resources.end())
{
}

int QorIrCabExBase::entryIndexFor (float model, float mic, float position, float distance) const noexcept
{
    // Each model spans 4 × 3 × 3 = 36 entries, so 2, 1, 1, 2 gives 72 + 9 + 3 + 2 = 86, and the
    // highest selectors give 755.
    const auto index = 36LL * roundSelector (model) + 9LL * roundSelector (mic) + 3LL * roundSelector (position)
                     + roundSelector (distance);
    return (int) juce::jlimit (0LL, (long long) table.size() - 1, index);
}

void QorIrCabExBase::setParameter (int index, float value)
{
    // The 4 equals LowCut here, the number of selectors ahead of the cuts.
    if (applyCabinetParameter (index, value, 4))
        rebuildDspChain (true);
}

void QorIrCabExBase::rebuildDspChain (bool crossfade)
{
    if (! isPrepared() || table.empty())
        return;

    lastEntry = entryIndexFor (getParamState (Model), getParamState (Mic), getParamState (MicPos), getParamState (MicDist));
    // No table gain: the block head's gain is the recording's only loudness factor.
    lastConvolver = makeBuiltInConvolver (table[(size_t) lastEntry], 1.0f);
    submitWetPath (lastConvolver, getParamState (LowCut), getParamState (HiCut), crossfade);
}
} // namespace qor
