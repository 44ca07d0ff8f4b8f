#pragma once

#include <juce_core/juce_core.h>

#include <cstdint>

namespace qor
{
class QorRhythmPlayer;

/** One playable rhythm pattern (a metronome click or a sampled drum groove) with the mix the
    player applies to it. Passed around by value; catalogue entries keep the mix at its
    defaults, copies held by the rhythm page and the player carry the user's values. */
struct QorRhythmPattern
{
    static constexpr std::int32_t metronomeType = 1;
    static constexpr std::int32_t drumsType = 2;

    std::int32_t typeId = 0;     // 1 metronome, 2 drums
    std::int32_t categoryId = 0; // metronome sound or drum style
    std::int32_t id = 0;         // unique over the whole catalogue
    juce::String name;           // display text, see QorRhythmPatterns
    std::int32_t bpm = 120;
    std::int32_t numerator = 4;
    std::int32_t denominator = 4; // note value of one beat
    std::int32_t bars = 1;
    bool accent = true;           // first beat of each bar accented (metronome)
    double gainDb = 0.0;
    float pan = 0.0f;             // -1 left ... 1 right
    float reverb = 0.0f;          // 0 ... 1, drums only
    double bassDb = 0.0;          // drums equaliser low shelf
    double trebleDb = 0.0;        // drums equaliser high shelf
    std::int32_t midiResource = 0; // built-in standard MIDI file of a groove; 0 for the metronome

    bool operator== (const QorRhythmPattern&) const = default;

    /** A copy of the pattern the player holds, or the library's default pattern without a
        player. */
    static QorRhythmPattern fromPlayer (const QorRhythmPlayer* player);
};
} // namespace qor
