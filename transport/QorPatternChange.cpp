/*
 * Works out what applying a rhythm pattern would change, without touching the player. plan clamps
 * the request, compares it with the current state and returns flags together with the values each
 * flagged part needs. Gain, pan and reverb count as moved only when their rounded hundredths
 * differ.
 */
#include "transport/QorPatternChange.h"

#include <algorithm>
#include <cmath>

namespace qor
{
namespace
{
/** Hundredths, rounded halves to even, for the "did it really change" comparisons. */
long patternChangeHundredths (double value) noexcept
{
    // 0.125 becomes 12 and 0.375 becomes 38; a pan moved from 0 to 0.004 still reads 0 and counts
    // as unchanged.
    return std::lrint (value * 100.0);
}

int clampDenominatorToPowerOfTwo (int denominator) noexcept
{
    // Takes the largest power of two not above the value: 7 gives 4 and 100 gives 32. Zero and
    // negative values fall through to 1.
    for (int d = 32; d >= 2; d /= 2)
        if (denominator >= d)
            return d;
    return 1;
}
} // namespace

QorRhythmPattern QorPatternChange::clamp (const QorRhythmPattern& pattern)
{
    auto p = pattern;
    p.bpm = std::clamp (p.bpm, 32, 320);
    p.numerator = std::clamp (p.numerator, 1, 32);
    p.denominator = clampDenominatorToPowerOfTwo (p.denominator);
    return p;
}

int QorPatternChange::soundIndexForCategory (int categoryId) noexcept
{
    switch (categoryId)
    {
        case 200: return 1;
        case 300: return 2;
        case 400: return 3;
        case 500: return 4;
        case 600: return 5;
        default: return 0;
    }
}

double QorPatternChange::levelDbOfGain (double linearGain) noexcept
{
    if (linearGain <= 0.0)
        return -100.0;
    // The floor matches gainOfLevelDb, which turns -100 dB back into a gain of 0, so silence
    // survives the round trip.
    return std::max (-100.0, 20.0 * std::log10 (linearGain));
}

double QorPatternChange::gainOfLevelDb (double dB) noexcept
{
    return dB > -100.0 ? std::pow (10.0, dB / 20.0) : 0.0;
}

QorPatternChange QorPatternChange::plan (const QorRhythmPlayerState& current, const QorRhythmPattern& requested)
{
    QorPatternChange c;
    c.pattern = clamp (requested);
    const auto& p = c.pattern;
    const auto& old = current.pattern;
    // The clamped copy is compared, so asking for 400 bpm on a player already at 320 is no change
    // if the rest is equal.
    if (p == old)
        return c;
    c.applies = true;

    c.tempo = p.bpm != old.bpm;
    // 95 bpm gives 79.17, rounded to 79, hence a factor of 0.79.
    if (c.tempo)
        c.tempoFactor = (double) std::lrint (p.bpm * 100.0 / 120.0) / 100.0;

    c.gain = patternChangeHundredths (p.gainDb) != patternChangeHundredths (old.gainDb);
    if (c.gain)
    {
        c.linearGain = (float) gainOfLevelDb (p.gainDb);
        const auto pan = current.pan;
        // Pan only lowers the opposite side: at 0.25 the left gets 0.75 of the gain and the right
        // all of it. The player's present pan is used here, not the requested one.
        c.leftGain = c.linearGain * (pan > 0.0f ? std::max (0.0f, 1.0f - pan) : 1.0f);
        c.rightGain = c.linearGain * (pan < 0.0f ? std::max (0.0f, 1.0f - std::abs (pan)) : 1.0f);
    }

    const bool panMoved = patternChangeHundredths (p.pan) != patternChangeHundredths (old.pan);
    if (panMoved)
    {
        c.newPan = std::clamp (p.pan, -1.0f, 1.0f);
        // Tested against the player's own pan field, which may already hold the value; the move is
        // still reported through panMoved.
        c.pan = c.newPan != current.pan;
        c.smoothPan = current.started || current.quiet || (current.hasSequencer && current.sequencerRunning);
    }

    c.reverb = patternChangeHundredths (p.reverb) != patternChangeHundredths (old.reverb);
    if (c.reverb)
    {
        c.reverbParameters.roomSize = 0.5f;
        c.reverbParameters.damping = 1.0f;
        c.reverbParameters.wetLevel = 0.3f * p.reverb;
        c.reverbParameters.dryLevel = 0.43f;
        c.reverbParameters.width = 0.7f;
        c.reverbParameters.freezeMode = 0.0f;
        // A reverb of 0.004 rounds to 0 hundredths and so counts as off.
        c.reverbOn = patternChangeHundredths (p.reverb) > 0;
        c.drumsChannelsReverb = p.typeId == QorRhythmPattern::drumsType && current.started;
    }

    c.metre = p.numerator != old.numerator || p.denominator != old.denominator;

    const bool metronomeRunning = p.typeId == QorRhythmPattern::metronomeType && current.started;
    const bool accentMoved = p.accent != old.accent;
    c.channelsAccent = accentMoved && metronomeRunning;
    const bool categoryMoved = p.categoryId != old.categoryId;
    c.channelsSound = categoryMoved && metronomeRunning;
    if (c.channelsSound)
        c.soundIndex = soundIndexForCategory (p.categoryId);

    // Compared with the levels the equaliser holds, not with the old pattern, and differences up
    // to 0.1 dB are ignored. Metronome patterns leave the equaliser alone.
    if (p.typeId == QorRhythmPattern::drumsType)
        c.equaliser = std::abs (current.bassLevelDb - p.bassDb) > 0.1 || std::abs (current.trebleLevelDb - p.trebleDb) > 0.1;
    if (c.equaliser)
    {
        c.bassDb = (float) p.bassDb;
        c.trebleDb = (float) p.trebleDb;
    }

    const bool idMoved = p.id != old.id;
    // A new metre alone rebuilds the track only for the metronome.
    c.rebuildTrack = idMoved || (p.typeId == QorRhythmPattern::metronomeType && c.metre);
    // A difference only in name or bars sets applies but does not by itself cause a report.
    c.notify = idMoved || categoryMoved || c.tempo || c.gain || panMoved || c.reverb || c.metre || accentMoved
            || c.equaliser;
    return c;
}
} // namespace qor
