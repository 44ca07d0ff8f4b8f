#pragma once

#include "transport/QorRhythmPattern.h"

#include <juce_data_structures/juce_data_structures.h>

namespace qor
{
/** What the rhythm page keeps in "rhythm.cfg" (an XML properties file in the application's data
    folder): which of its two patterns is current, the metronome's pattern, tempo, metre, accent
    and mix, and the groove with its mix. A groove always plays at its own tempo and metre, so
    none is stored for the drums. [message] */
struct QorRhythmSettings
{
    static constexpr const char* fileName = "rhythm";
    static constexpr const char* fileSuffix = "cfg";

    // The keys, in the order they are read and written.
    static constexpr const char* typeKey = "type.id";
    static constexpr const char* metroIdKey = "metro.id";
    static constexpr const char* metroBpmKey = "metro.bpm";
    static constexpr const char* metroNumeratorKey = "metro.ts.num";
    static constexpr const char* metroDenominatorKey = "metro.ts.den";
    static constexpr const char* metroAccentKey = "metro.accent";
    static constexpr const char* metroGainKey = "metro.gain.db";
    static constexpr const char* metroPanKey = "metro.pan";
    static constexpr const char* drumsIdKey = "drums.id";
    static constexpr const char* drumsGainKey = "drums.gain.db";
    static constexpr const char* drumsPanKey = "drums.pan";
    static constexpr const char* drumsReverbKey = "drums.reverb";
    static constexpr const char* drumsBassKey = "drums.bass.db";
    static constexpr const char* drumsTrebleKey = "drums.treb.db";

    static constexpr int minBpm = 30, maxBpm = 320;
    static constexpr int maxNumerator = 32;
    static constexpr double minDb = -100.0, maxDb = 12.0;

    /** The defaults: the metronome current, pattern 101 and groove 1201 with their mix. */
    QorRhythmSettings();

    /** Takes the stored values over these, key by key (a missing key keeps the value), with the
        clamps and fallbacks of each key. */
    void read (const juce::PropertySet& stored);
    /** Writes the fourteen keys. */
    void write (juce::PropertySet& target) const;

    /** A metronome denominator snapped down to a power of two from 1 to 32. */
    static int snapDenominatorDown (int denominator) noexcept;

    /** "rhythm.cfg" in the application's data folder; none without an application. */
    static juce::File getDefaultFile();
    /** Reads the file when it exists and is not a folder. A damaged file is set aside as
        "rhythm.cfg.bad" with one message and the values stay as they are. False when nothing
        was read. */
    bool load (const juce::File& file);
    /** Writes the keys into the file's stored values (keeping any other key), through the safe
        write, when one of them differs from what the file holds. True when the file was written;
        an error (when given) says why a write failed. */
    bool save (const juce::File& file, juce::Result* error = nullptr) const;

    int typeId = QorRhythmPattern::metronomeType;
    QorRhythmPattern metronome, drums;
};
} // namespace qor
