/*
 * Translates between the stored step of a modulation speed and the rate in Hz its model runs at.
 * find() matches a parameter to its row of a fixed list, and that row tells getRate() which speed
 * table to read and by which rule. getStepForRate() goes the other way by trying getRate() on each
 * step, so the two directions agree without an inverse formula. Nothing is stored between calls.
 */
#include "ui/params/QorModulationSpeedTexts.h"

#include "effects/model/QorEffectInfo.h"
#include "effects/model/QorParamInfo.h"
#include "effects/model/kit/ModulationSpeedTable.h"

#include <cmath>
#include <limits>

namespace qor
{
namespace
{
constexpr QorEffectTypeId modDelayTypeId = 0x00270000;
constexpr QorEffectTypeId dualChorusTypeId = 0x001B0000;
constexpr QorEffectTypeId phaseMachineTypeId = 0x00160000;

// The other readers of the speed tables (the vibe phaser, the chorus family, the multi-tap chorus
// and the dual phaser) have no catalogue entry, so no parameter of theirs reaches an editor.
const QorModulationSpeedTexts::Entry speedParamEntries[] = {
    { modDelayTypeId, 3, "Speed", QorModulationSpeedTexts::Rule::direct, 0.0f, &kit::modulationSpeedTable },
    { dualChorusTypeId, 0, "Speed A", QorModulationSpeedTexts::Rule::scaled, kit::scaledSpeedLimit, &kit::modulationSpeedTable },
    { dualChorusTypeId, 3, "Speed B", QorModulationSpeedTexts::Rule::scaled, kit::scaledSpeedLimit, &kit::modulationSpeedTable },
    { phaseMachineTypeId, 0, "Speed", QorModulationSpeedTexts::Rule::scaled, kit::scaledSpeedLimit, &kit::modulationSpeedTable },
};
} // namespace

std::span<const QorModulationSpeedTexts::Entry> QorModulationSpeedTexts::getEntries() noexcept
{
    return speedParamEntries;
}

const QorModulationSpeedTexts::Entry* QorModulationSpeedTexts::find (const QorParamInfo& param) noexcept
{
    if (param.owner == nullptr || param.type != QorParamInfo::typeNumber)
        return nullptr;
    // Type id and parameter number decide the match; the row's name is not compared. The rows are
    // static, so the returned pointer stays valid.
    for (const auto& entry : speedParamEntries)
        if (entry.effect == param.owner->typeId && entry.number == param.number)
            return &entry;
    return nullptr;
}

float QorModulationSpeedTexts::getRate (const Entry& entry, std::int32_t step) noexcept
{
    // The models are handed the stored step as a float.
    const auto value = (float) step;
    // The limit is read under the scaled rule only, so the 0.0f in the direct row has no effect.
    const auto index = entry.rule == Rule::direct ? kit::directSpeedIndex (value)
                                                  : kit::scaledSpeedIndex (value, entry.limit);
    return (*entry.table)[(size_t) index];
}

juce::String QorModulationSpeedTexts::getRateText (float hz)
{
    for (int decimals = 0; decimals < 3; ++decimals)
    {
        const auto text = decimals == 0 ? juce::String (juce::roundToInt (hz)) : juce::String ((double) hz, decimals);
        // Compared as float: 9.6f is not exactly 9.6 as a double, yet "9.6" narrows back to it. A
        // rate that needs more decimals falls through to the three-decimal text.
        if ((float) text.getDoubleValue() == hz)
            return text;
    }
    return juce::String ((double) hz, 3);
}

std::int32_t QorModulationSpeedTexts::getStepForRate (const Entry& entry, double hz, std::int32_t maximum) noexcept
{
    // Every step is tried, so the table need not be ascending. A NaN rate fails each comparison
    // and a negative maximum skips the loop; both give step 0.
    std::int32_t best = 0;
    auto bestDistance = std::numeric_limits<double>::infinity();
    for (std::int32_t step = 0; step <= maximum; ++step)
    {
        const auto distance = std::abs ((double) getRate (entry, step) - hz);
        if (distance < bestDistance)
        {
            best = step;
            bestDistance = distance;
        }
    }
    return best;
}
} // namespace qor
