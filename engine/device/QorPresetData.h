#pragma once

#include "effects/model/QorEffectInfoSet.h"
#include "effects/model/QorRawPresetData.h"
#include "engine/device/QorChangeFlags.h"

#include <juce_core/juce_core.h>
#include <cstdint>
#include <memory>

namespace qor
{
class QorEffectFactory;

/** A stored sound: name, texts, the effect chain with its selected item, and a tempo.
    Always shared by pointer. A preset in a device cell is never edited in place: editors change a
    clone and put it back. No lock of its own: the device's lock guards presets held in cells;
    a preset handed to another thread is a clone. */
class QorPresetData
{
public:
    static constexpr std::int32_t currentFormatVersion = 2;
    static constexpr std::int32_t defaultBpm = 120;
    static constexpr std::int32_t minBpm = 30;
    static constexpr std::int32_t maxBpm = 320;

    /** A preset with every default. */
    QorPresetData();

    /** Reads the byte form; with a null factory or null bytes, or bytes that do not start with
        the marker and a known version, the defaults stay. Reading stops at the first effect
        record that fails: the effects before it are kept, the tempo reads as absent and
        readError tells why, so the caller can report it and keep the damaged bytes. */
    QorPresetData (const std::shared_ptr<QorEffectFactory>& factory, const std::shared_ptr<QorRawPresetData>& bytes);

    virtual ~QorPresetData() = default;

    QorPresetData (const QorPresetData&) = delete;
    QorPresetData& operator= (const QorPresetData&) = delete;

    /** A deep copy (effects through their own deep copy); the version words take their defaults. */
    std::shared_ptr<QorPresetData> clone() const;

    /** The byte form: all sixteen fields. */
    std::shared_ptr<QorRawPresetData> toRawData() const;

    /** ORs into flags what differs between two effects: structure (0x2, which ends every further
        comparison), on/off (0x4), a rounded value or memory block (0x10), bindings (0x400). */
    static void compareEffects (const std::shared_ptr<QorEffectInfo>& a, const std::shared_ptr<QorEffectInfo>& b,
                                QorChangeFlags& flags);

    std::int32_t formatVersion = currentFormatVersion;
    std::int32_t dataVersion = currentFormatVersion;
    std::int32_t cellIndex = -1;
    juce::String name;
    juce::String description;
    juce::String auxText;
    std::int32_t chainSelection = 0;
    QorEffectInfoSet chain;
    std::int32_t tempoMode = 0;  // 0 follows the host, 1 uses bpm
    std::int32_t bpm = defaultBpm;

    /** Empty, or "The preset data is corrupt." (translated) when an effect record failed to read
        and the preset holds only what came before it. Not stored and not cloned. */
    juce::String readError;
};
} // namespace qor
