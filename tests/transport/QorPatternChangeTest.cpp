/*
 * Checks the decision step between a requested rhythm pattern and the player.
 * QorPatternChange::plan() takes the player's state and the request, and returns flags for what
 * must change together with the values to apply, so the tests need no running player. A table
 * covers the flags with one small edit per row; the later tests cover the clamping, the mix
 * formulas, the metronome sounds and the conversion between gain and decibels.
 */
#include "transport/QorPatternChange.h"

#include "transport/QorRhythmPatterns.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>

namespace qor
{
namespace
{
// Sets the type and metre explicitly, so that the table's metre rows don't depend on what the
// catalogue's default holds.
QorRhythmPattern metronome44()
{
    auto p = QorRhythmPatterns::getDefaultPattern(); // "Sound 1", 120 bpm, 4/4
    p.typeId = QorRhythmPattern::metronomeType;
    p.numerator = 4;
    p.denominator = 4;
    return p;
}

QorRhythmPattern drums44()
{
    auto p = *QorRhythmPatterns::getDefaultDrumsPattern();
    p.numerator = 4;
    p.denominator = 4;
    return p;
}

// One row of the table: a current pattern, an edit to it and the flags the plan must then carry.
// The pattern comes from a function, so the catalogue is read when the test runs and not when the
// table is built.
struct PatternCase
{
    const char* what;
    std::function<QorRhythmPattern()> current;
    std::function<void (QorRhythmPattern&)> edit;
    bool started;
    bool applies, notify, rebuild, tempo, metre, gain, equaliser;
};

class PatternChanges : public testing::TestWithParam<PatternCase>
{
};

// Shows where the flags part. A new name applies but notifies nobody. A gain of 0.004 dB is
// stored, yet too small to count as a gain change. A 3/4 metre rebuilds the metronome's track, but
// the drums' track only when the groove's id changes too. A denominator of 5 is clamped to 4,
// which equals the current pattern, so nothing applies.
TEST_P (PatternChanges, DecideWhatThePlayerChanges)
{
    const auto& c = GetParam();
    QorRhythmPlayerState state;
    state.pattern = c.current();
    // The player keeps its own pan and shelf levels beside the pattern. They start equal here, so
    // that the edit is the sole difference the plan can find.
    state.pan = state.pattern.pan;
    state.bassLevelDb = state.pattern.bassDb;
    state.trebleLevelDb = state.pattern.trebleDb;
    state.started = c.started;
    auto requested = state.pattern;
    c.edit (requested);

    const auto change = QorPatternChange::plan (state, requested);
    EXPECT_EQ (change.applies, c.applies);
    EXPECT_EQ (change.notify, c.notify);
    EXPECT_EQ (change.rebuildTrack, c.rebuild);
    EXPECT_EQ (change.tempo, c.tempo);
    EXPECT_EQ (change.metre, c.metre);
    EXPECT_EQ (change.gain, c.gain);
    EXPECT_EQ (change.equaliser, c.equaliser);
    EXPECT_EQ (change.pattern, QorPatternChange::clamp (requested)) << "the clamped request is what gets stored";
}

// clang-format off
INSTANTIATE_TEST_SUITE_P (Table, PatternChanges, testing::Values (
    //            what                  current      edit                                                   started applies notify rebuild tempo  metre  gain   eq
    PatternCase { "same pattern",       metronome44, [] (auto&) {},                                         true,  false, false, false, false, false, false, false },
    PatternCase { "name only",          metronome44, [] (auto& p) { p.name = "renamed"; },                  true,  true,  false, false, false, false, false, false },
    PatternCase { "bars only",          drums44,     [] (auto& p) { p.bars = 7; },                          false, true,  false, false, false, false, false, false },
    PatternCase { "gain in hundredths", metronome44, [] (auto& p) { p.gainDb = 0.004; },                    true,  true,  false, false, false, false, false, false },
    PatternCase { "gain moved",         metronome44, [] (auto& p) { p.gainDb = -6.0; },                     true,  true,  true,  false, false, false, true,  false },
    PatternCase { "tempo",              metronome44, [] (auto& p) { p.bpm = 90; },                          true,  true,  true,  false, true,  false, false, false },
    PatternCase { "metronome 3/4",      metronome44, [] (auto& p) { p.numerator = 3; },                     false, true,  true,  true,  false, true,  false, false },
    PatternCase { "drums 3/4",          drums44,     [] (auto& p) { p.numerator = 3; },                     false, true,  true,  false, false, true,  false, false },
    PatternCase { "drums new groove",   drums44,     [] (auto& p) { p.id += 1; p.numerator = 3; },          false, true,  true,  true,  false, true,  false, false },
    PatternCase { "drums bass",         drums44,     [] (auto& p) { p.bassDb = 3.0; },                      true,  true,  true,  false, false, false, false, true  },
    PatternCase { "drums treble 0.05",  drums44,     [] (auto& p) { p.trebleDb = 0.05; },                   true,  true,  false, false, false, false, false, false },
    PatternCase { "metronome bass",     metronome44, [] (auto& p) { p.bassDb = 3.0; },                      true,  true,  false, false, false, false, false, false },
    PatternCase { "accent",             metronome44, [] (auto& p) { p.accent = ! p.accent; },               false, true,  true,  false, false, false, false, false },
    PatternCase { "clamped to current", metronome44, [] (auto& p) { p.numerator = 4; p.denominator = 5; },  true,  false, false, false, false, false, false, false }));
// clang-format on

TEST (PatternClamp, OutOfRangeValuesBecomeTheNearestPlayableOnes)
{
    // Tempo is held to 32 to 320 bpm and the numerator to 1 to 32. The denominator drops to the
    // power of two at or below it, within 1 to 32: 12 gives 8, and 7 gives 4 although 8 is closer.
    auto p = metronome44();
    p.bpm = 400;
    p.numerator = 0;
    p.denominator = 12;
    const auto c = QorPatternChange::clamp (p);
    EXPECT_EQ (c.bpm, 320);
    EXPECT_EQ (c.numerator, 1);
    EXPECT_EQ (c.denominator, 8);

    struct Row { int in, out; };
    for (auto r : { Row { -3, 1 }, Row { 1, 1 }, Row { 2, 2 }, Row { 3, 2 }, Row { 4, 4 }, Row { 7, 4 }, Row { 16, 16 }, Row { 31, 16 }, Row { 64, 32 } })
    {
        p.denominator = r.in;
        EXPECT_EQ (QorPatternChange::clamp (p).denominator, r.out) << r.in;
    }
    p.bpm = 10;
    p.numerator = 40;
    EXPECT_EQ (QorPatternChange::clamp (p).bpm, 32);
    EXPECT_EQ (QorPatternChange::clamp (p).numerator, 32);
}

TEST (PatternPlan, MixValuesFollowTheirFormulas)
{
    QorRhythmPlayerState state;
    state.pattern = drums44();
    state.pan = 0.5f; // the player's pan, used for the gains
    state.started = true;
    auto p = state.pattern;
    p.bpm = 150;
    p.gainDb = -6.0;
    p.reverb = 0.8f;
    p.pan = -2.0f;
    const auto c = QorPatternChange::plan (state, p);

    // The factor is relative to 120 bpm, not to the current groove's tempo: from the 80 bpm of the
    // default drums, 150 would give 1.88.
    EXPECT_DOUBLE_EQ (c.tempoFactor, 1.25); // round(150 * 100 / 120) / 100
    const auto g = (float) std::pow (10.0, -6.0 / 20.0);
    EXPECT_FLOAT_EQ (c.linearGain, g);
    // The gains use the pan the player has now, 0.5 to the right, and not the requested one. The
    // left side is scaled by 1 - 0.5, so -6 dB (about 0.501) becomes about 0.251, while the right
    // side keeps the full gain.
    EXPECT_FLOAT_EQ (c.leftGain, g * 0.5f);
    EXPECT_FLOAT_EQ (c.rightGain, g);
    EXPECT_TRUE (c.pan);
    // The request of -2 lies outside the pan's range and is clamped to full left.
    EXPECT_FLOAT_EQ (c.newPan, -1.0f);
    EXPECT_TRUE (c.smoothPan);
    EXPECT_FLOAT_EQ (c.reverbParameters.roomSize, 0.5f);
    EXPECT_FLOAT_EQ (c.reverbParameters.damping, 1.0f);
    EXPECT_FLOAT_EQ (c.reverbParameters.wetLevel, 0.24f);
    EXPECT_FLOAT_EQ (c.reverbParameters.dryLevel, 0.43f);
    EXPECT_FLOAT_EQ (c.reverbParameters.width, 0.7f);
    EXPECT_FLOAT_EQ (c.reverbParameters.freezeMode, 0.0f);
    EXPECT_TRUE (c.reverbOn);
    EXPECT_TRUE (c.drumsChannelsReverb);

    // -100 dB counts as silence and must give exactly 0, where the plain formula would leave
    // 0.00001.
    p.gainDb = -100.0;
    EXPECT_EQ (QorPatternChange::plan (state, p).linearGain, 0.0f);
    p.reverb = 0.0f;
    // The reverb switch follows the request: it goes off although the current pattern still has
    // reverb.
    state.pattern.reverb = 0.5f;
    EXPECT_FALSE (QorPatternChange::plan (state, p).reverbOn);

    // Stopped, not quiet, no sequencer: the pan applies at once.
    state.started = false;
    p.pan = 0.25f;
    EXPECT_FALSE (QorPatternChange::plan (state, p).smoothPan);
    // Quiet alone is enough to bring the smoothing back, with the player still stopped.
    state.quiet = true;
    EXPECT_TRUE (QorPatternChange::plan (state, p).smoothPan);
}

TEST (PatternPlan, MetronomeSoundsAndAccentReachRunningChannelsOnly)
{
    QorRhythmPlayerState state;
    state.pattern = metronome44();
    state.started = true;
    struct Row { int category, index; };
    // Categories 100 to 600 map to the sounds 0 to 5. 700 lies past the last sound and 250 is no
    // sound's category, so both fall back to 0.
    for (auto r : { Row { 100, 0 }, Row { 200, 1 }, Row { 300, 2 }, Row { 400, 3 }, Row { 500, 4 }, Row { 600, 5 }, Row { 700, 0 }, Row { 250, 0 } })
    {
        auto p = state.pattern;
        p.categoryId = r.category;
        const auto c = QorPatternChange::plan (state, p);
        EXPECT_EQ (c.soundIndex, r.category == state.pattern.categoryId ? 0 : r.index) << r.category;
        EXPECT_EQ (QorPatternChange::soundIndexForCategory (r.category), r.index);
    }
    auto p = state.pattern;
    p.accent = ! p.accent;
    EXPECT_TRUE (QorPatternChange::plan (state, p).channelsAccent);
    // A stopped player gets no accent change for its channels, though the request is the same.
    state.started = false;
    EXPECT_FALSE (QorPatternChange::plan (state, p).channelsAccent);
}

TEST (PatternPlan, EqualiserLevelsConvertBothWays)
{
    // Zero and negative gains have no logarithm, and 1.0e-9 would be -180 dB; all three end at the
    // floor of -100 dB.
    EXPECT_EQ (QorPatternChange::levelDbOfGain (0.0), -100.0);
    EXPECT_EQ (QorPatternChange::levelDbOfGain (-1.0), -100.0);
    EXPECT_EQ (QorPatternChange::levelDbOfGain (1.0e-9), -100.0);
    EXPECT_NEAR (QorPatternChange::levelDbOfGain (2.0), 6.0206, 1.0e-4);
    // The floor converts back to a gain of exactly 0, so silence survives the way there and back.
    EXPECT_EQ (QorPatternChange::gainOfLevelDb (-100.0), 0.0);
    EXPECT_NEAR (QorPatternChange::levelDbOfGain (QorPatternChange::gainOfLevelDb (-12.5)), -12.5, 1.0e-12);
}

} // namespace
} // namespace qor
