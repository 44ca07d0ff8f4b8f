#pragma once

#include "effects/model/QorEffectTypeId.h"

#include <juce_core/juce_core.h>

#include <array>
#include <cstdint>
#include <span>

namespace qor
{
class QorParamInfo;

/** The rates the modulation speeds of the catalogue really run at. Their parameters store a
    0..99 step that the catalogue would show as a linear 0.1 .. 10 Hz, while the models turn the
    step into a rate through a speed table and a rule of their own (effects/model/kit); the
    number editor shows and takes the model's rate instead. No GUI. [message] */
class QorModulationSpeedTexts
{
public:
    /** How a model picks the table entry of a stored step (the kit's rules). */
    enum class Rule
    {
        direct, // the step itself, within 0..100
        scaled  // 0..limit spread over the whole table
    };

    /** One catalogued parameter whose model reads a speed table. */
    struct Entry
    {
        QorEffectTypeId effect;
        std::int32_t number;  // the parameter's catalogue number
        const char* name;     // the parameter's catalogue name
        Rule rule;
        float limit;          // scaled rule only
        const std::array<float, 101>* table;
    };

    /** Every such parameter, by effect. */
    static std::span<const Entry> getEntries() noexcept;

    /** The entry of a number parameter of one of the listed effects, or null. */
    static const Entry* find (const QorParamInfo& param) noexcept;

    /** The rate in Hz the model runs at for a stored step: the table entry of its rule. */
    static float getRate (const Entry& entry, std::int32_t step) noexcept;

    /** A rate as text: the fewest decimals, at most three, that still read back as the same
        single-precision rate ("0.105", "0.11", "0.2", "9.6", "10"). */
    static juce::String getRateText (float hz);

    /** The step in 0..maximum whose rate lies nearest to hz; the lower step on a tie, so a rate
        below the first or above the last gives the first or the last step. */
    static std::int32_t getStepForRate (const Entry& entry, double hz, std::int32_t maximum) noexcept;
};
} // namespace qor
