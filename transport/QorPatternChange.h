#pragma once

#include "transport/QorRhythmPattern.h"

#include <juce_audio_basics/juce_audio_basics.h>

namespace qor
{
/** What the rhythm player holds when a pattern is applied: its current pattern and the state of
    its mix and sequencer, as the decisions below need them. */
struct QorRhythmPlayerState
{
    QorRhythmPattern pattern;
    float pan = 0.0f;            // the player's own pan field
    double bassLevelDb = 0.0;    // drums equaliser band 0, as a level (see levelDbOfGain)
    double trebleLevelDb = 0.0;  // drums equaliser band 1
    bool started = false;
    bool quiet = false;
    bool hasSequencer = false;
    bool sequencerRunning = false;
};

/**
    The decisions of applying a rhythm pattern to the rhythm player: the clamped pattern and, for
    each part of the player, whether and how it changes. The rhythm player applies them to its
    ramps, reverb, channels, sequencer and equaliser; the tools' setPattern applies the parts
    that the transport holds (play head, stored pattern, notification).
*/
struct QorPatternChange
{
    QorRhythmPattern pattern; // the clamped copy; stored as the player's pattern when `applies`
    bool applies = false;     // false: equal to the current pattern, nothing happens at all

    bool tempo = false;         // bpm changed: play-head tempo and the sequencer's factor
    double tempoFactor = 1.0;   // round(bpm * 100 / 120) / 100
    bool gain = false;          // both output ramps set at once to leftGain / rightGain
    float linearGain = 1.0f, leftGain = 1.0f, rightGain = 1.0f;
    bool pan = false;           // the player's pan becomes newPan, gains recomputed
    float newPan = 0.0f;
    bool smoothPan = false;     // ... gradually (started, quiet or sequencer running)
    bool reverb = false;        // reverbParameters and reverbOn applied
    juce::Reverb::Parameters reverbParameters;
    bool reverbOn = false;
    bool drumsChannelsReverb = false; // every drums channel gets reverbOn
    bool metre = false;         // play-head time signature
    bool channelsAccent = false; // every metronome channel gets pattern.accent
    bool channelsSound = false;  // every metronome channel gets soundIndex
    int soundIndex = 0;
    bool equaliser = false;     // band 0 to bass, band 1 to treble (dB, single precision)
    float bassDb = 0.0f, trebleDb = 0.0f;
    bool rebuildTrack = false;
    bool notify = false;        // post the player's data-changed report

    /** bpm 32..320; numerator 1..32; denominator down to a power of two from 1 to 32. */
    static QorRhythmPattern clamp (const QorRhythmPattern& pattern);
    /** The decisions for applying `requested` to a player in state `current`. */
    static QorPatternChange plan (const QorRhythmPlayerState& current, const QorRhythmPattern& requested);
    /** 1..5 for metronome categories 200..600, 0 for any other. */
    static int soundIndexForCategory (int categoryId) noexcept;
    /** 20 log10 of a linear gain, -100 for a gain of 0 or less and never below -100. */
    static double levelDbOfGain (double linearGain) noexcept;
    /** 10^(dB / 20), 0 at -100 dB or less. */
    static double gainOfLevelDb (double dB) noexcept;
};
} // namespace qor
