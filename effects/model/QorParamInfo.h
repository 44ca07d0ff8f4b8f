#pragma once

#include <juce_core/juce_core.h>

#include <cstdint>
#include <memory>
#include <span>
#include <vector>

namespace qor
{
class QorEffectInfo;
class QorNamedMemBlock;

/** One parameter of one effect: its catalogue description and its current value. Always held by
    std::shared_ptr inside the parameter list of its effect, which it points back to; it must not
    outlive that effect. Copied field by field when an effect is cloned (the memory block is
    shared, never copied). */
class QorParamInfo
{
public:
    /** Type codes. */
    static constexpr std::int32_t typeNumber = 1;      // step 0..maximum
    static constexpr std::int32_t typeEnum = 2;        // one of the enumeration values
    static constexpr std::int32_t typeSwitch = 3;      // 0 or 1
    static constexpr std::int32_t typeNumberList = 4;  // step 0..maximum, with the list text
    static constexpr std::int32_t typeTime = 5;        // step 0..maximum; the top tempo-count steps are note values
    static constexpr std::int32_t typeMemoryBlock = 12; // value is the hash of the attached block (0 without one)

    QorParamInfo() = default;
    QorParamInfo (const QorParamInfo&) = default;
    QorParamInfo& operator= (const QorParamInfo&) = default;
    virtual ~QorParamInfo() = default;

    /** The value rounded to the nearest integer, ties to even; saturated to the int32 range, NaN gives 0. */
    std::int32_t getRoundedValue() const noexcept { return roundValue (value); }

    /** The step handed to the DSP: the value's step for a plain step, or, for a note value of a
        tempo-synced time parameter, the note's length in milliseconds at bpm (capped to the plain
        range; 500 ms when bpm is 0 or below). */
    std::int32_t getTempoSyncedValue (std::int32_t bpm) const noexcept;

    /** The value a controller position (0..127) gives this parameter: a linear map onto the plain
        steps 0..maximum, or, for a tempo-synced parameter whose value is a note value, onto the
        note steps; the controller moves the value within the kind of step it already has. */
    double controllerValue (std::int32_t position) const noexcept;

    /** The highest plain (non-note) step of a tempo-synced parameter: maximum - tempo count. */
    std::int32_t getPlainMaximum() const noexcept { return maximum - tempoCount; }

    /** The note codes of a tempo count, shortest first; empty for a count without a table. */
    static std::span<const std::int32_t> getNoteTable (std::int32_t tempoCount) noexcept;

    /** The text of a note code ("1/4 Dotted", "3x 1/2"); empty for codes outside the table. */
    static juce::String getNoteSyncText (std::int32_t noteCode);

    /** Rounds to the nearest integer with ties to even, saturated to the int32 range; NaN gives 0.
        Stored record values and compared values go through this. */
    static std::int32_t roundValue (double v) noexcept;

    QorEffectInfo* owner = nullptr;      // the effect whose list holds this parameter; not owned
    std::int32_t number = 0;             // the catalogue's "idx": the number the DSP model knows it by
    std::int32_t type = 0;               // a type code above
    bool invisible = false;
    juce::String name;
    double value = 0.0;
    std::int32_t defaultStep = 0;
    std::int32_t maximum = 0;            // highest step; the lowest is always 0
    double displayOffset = 0.0;
    double displayStep = 1.0;
    bool noZero = false;
    bool automatable = true;             // may be bound to a controller
    bool offOn = false;
    bool boundByList1 = false;           // binding list 1 of the owner targets this parameter
    bool boundByList2 = false;           // the same for list 2
    std::int32_t p = 0;                  // p, pd and blackBack are kept and copied for the editors
    std::int32_t pd = 0;
    bool blackBack = false;
    std::int32_t tempoCount = 0;         // note values at the top of the step range (0 = none)
    std::vector<std::int32_t> enumValues;
    std::vector<juce::String> enumTexts; // parallel to enumValues
    juce::String label;                  // unit text ("ms", "Hz", "dB")
    juce::String description;            // translated
    juce::String listText;               // value list of a number-list parameter, without spaces
    std::shared_ptr<QorNamedMemBlock> memoryBlock; // memory-block parameters only; shared
};
} // namespace qor
