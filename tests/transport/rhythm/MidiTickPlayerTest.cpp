/*
 * Steps a MidiTickPlayer over one bar of 3840 ticks with a simulated clock and checks its
 * position, remaining time and loop-end flag at chosen moments. RunningTickPlayer sets the end
 * tick, tempo factor and start position before begin(), and positionAt() then sets the clock,
 * advances the player and reads the position. At 120 bpm with 960 ticks to the beat, 1 ms is 1.92
 * ticks, and the expected positions follow from that.
 */
#include "transport/rhythm/MidiTickPlayer.h"
#include "tests/transport/rhythm/SequencerTestSupport.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace qor;

namespace
{
// One 4/4 bar after the track start at tick 960.
constexpr std::int64_t barStart = 960;
constexpr std::int64_t barEnd = barStart + 3840;

struct RunningTickPlayer
{
    explicit RunningTickPlayer (double tempoFactor = 1.0, std::int64_t end = barEnd)
    {
        player.setEndTick (end);
        player.setTempoFactor (tempoFactor);
        player.setPosition (barStart);
        player.begin();
    }

    // Takes an absolute clock time, not a step, so callers add their offsets to the clock's start
    // value.
    std::int64_t positionAt (double ms)
    {
        clock.set (ms);
        player.advance();
        return player.getPosition();
    }

    // Declared before the player: members are initialised in this order, and the player's
    // initialiser calls clock.function().
    test::SimulatedClock clock;
    MidiTickPlayer player { clock.function() };
};
} // namespace

TEST (MidiTickPlayer, OneTickAt120BpmLastsAboutHalfAMillisecondAndABarTwoSeconds)
{
    RunningTickPlayer t;
    const double start = t.clock.get();
    EXPECT_NEAR (t.player.getMsPerTick(), 60000.0 / (120.0 * 960.0), 1e-12);
    EXPECT_NEAR (t.player.getRemainingMs(), 2000.0, 1e-9);

    EXPECT_EQ (t.positionAt (start + 1000.0), barStart + 1920);
    EXPECT_FALSE (t.player.isAtLoopEnd());
    // 1999 ms is 3838.08 ticks, read as the whole tick 3838.
    EXPECT_EQ (t.positionAt (start + 1999.0), barStart + 3838);
    EXPECT_FALSE (t.player.isAtLoopEnd());
    EXPECT_EQ (t.positionAt (start + 2000.0), barEnd);
    EXPECT_TRUE (t.player.isAtLoopEnd());
}

TEST (MidiTickPlayer, EffectiveTempoIsTheNearestIntegerToFactorTimesBpm)
{
    struct Case
    {
        double factor;
        int tempo;
    };
    // The pattern setter's two-decimal factors: 100 bpm gives 0.83, 99 gives 0.82, 33 gives 0.28.
    for (const auto c : { Case { 0.83, 100 }, Case { 0.82, 98 }, Case { 0.28, 34 }, Case { 1.0, 120 }, Case { 2.67, 320 } })
    {
        // 0.83 * 120 = 99.6 goes up to 100 and 0.82 * 120 = 98.4 goes down to 98, so neither
        // always cutting off nor always rounding up passes.
        MidiTickPlayer player;
        player.setTempoFactor (c.factor);
        EXPECT_EQ (player.getEffectiveTempo(), c.tempo) << c.factor;
    }

    // At 100 bpm the bar lasts 2400 ms.
    RunningTickPlayer t (0.83);
    // The timing uses the rounded tempo: at the unrounded 99.6 bpm the bar would last about 2409.6
    // ms.
    EXPECT_NEAR (t.player.getRemainingMs(), 2400.0, 1e-9);
}

TEST (MidiTickPlayer, TempoFactorChangeKeepsThePositionAndChangesTheSpeedFromThatMoment)
{
    RunningTickPlayer t;
    const double start = t.clock.get();
    const auto half = t.positionAt (start + 1000.0);
    ASSERT_EQ (half, barStart + 1920);

    t.player.setTempoFactor (0.5); // 60 bpm: 1920 ticks take 2000 ms
    EXPECT_EQ (t.player.getPosition(), half);
    EXPECT_NEAR (t.player.getRemainingMs(), 2000.0, 1e-9);

    EXPECT_EQ (t.positionAt (start + 2000.0), half + 960);
    EXPECT_FALSE (t.player.isAtLoopEnd());
    EXPECT_EQ (t.positionAt (start + 3000.0), barEnd);
    EXPECT_TRUE (t.player.isAtLoopEnd());
}

TEST (MidiTickPlayer, TempoChangeBetweenAdvancesCountsTheRemainingTimeFromTheChange)
{
    RunningTickPlayer t;
    const double start = t.clock.get();
    t.positionAt (start + 1000.0);

    // Half a millisecond after the last advance: the rest of the bar, 1920 ticks at 60 bpm.
    t.clock.set (start + 1000.5);
    t.player.setTempoFactor (0.5);
    // Timing counted from the last advance would end the bar 0.5 ms sooner, and the check 0.01 ms
    // before the expected end would fail.
    const double expectedEnd = start + 1000.5 + t.player.getRemainingMs();

    t.positionAt (expectedEnd - 0.01);
    EXPECT_FALSE (t.player.isAtLoopEnd());
    t.positionAt (expectedEnd);
    EXPECT_TRUE (t.player.isAtLoopEnd());
}

TEST (MidiTickPlayer, ZeroTempoLeavesTheTimingUnchanged)
{
    RunningTickPlayer t;
    const double start = t.clock.get();
    t.positionAt (start + 500.0);
    const double msPerTick = t.player.getMsPerTick();
    const double remaining = t.player.getRemainingMs();

    t.clock.set (start + 700.0);
    t.player.setTempoFactor (0.0);
    EXPECT_EQ (t.player.getMsPerTick(), msPerTick);
    EXPECT_EQ (t.player.getRemainingMs(), remaining);
    // The ignored change must not restart the timing at 700 ms either: the position is still 1000
    // ms * 1.92 = 1920 ticks into the bar.
    EXPECT_EQ (t.positionAt (start + 1000.0), barStart + 1920);
}

TEST (MidiTickPlayer, ZeroSpanLeavesTheTimingUnchangedAndThePositionFinite)
{
    // A track whose end is its start: nothing to time.
    RunningTickPlayer t (1.0, barStart);
    EXPECT_TRUE (std::isfinite (t.player.getMsPerTick()));
    EXPECT_GT (t.player.getMsPerTick(), 0.0);

    EXPECT_EQ (t.positionAt (t.clock.get()), barStart);
    EXPECT_TRUE (t.player.isAtLoopEnd());
    // The position stays at the end tick however far the clock moves on.
    EXPECT_EQ (t.positionAt (t.clock.get() + 3.0), barStart);
}

TEST (MidiTickPlayer, LoopWrapCarriesTheOvershootIntoTheNextLoop)
{
    RunningTickPlayer t;
    const double start = t.clock.get();
    t.positionAt (start + 2000.7); // 0.7 ms late
    ASSERT_TRUE (t.player.isAtLoopEnd());

    // The clock has not moved since the advance, so 0.7 ms of the new loop are already used and
    // 1999.3 ms remain.
    t.player.wrapTo (barStart);
    EXPECT_EQ (t.player.getPosition(), barStart);
    EXPECT_NEAR (t.player.getRemainingMs(), 2000.0 - 0.7, 1e-9);

    // The second loop ends 4000 ms after the first began, not 4000.7.
    t.positionAt (start + 3999.99);
    EXPECT_FALSE (t.player.isAtLoopEnd());
    t.positionAt (start + 4000.001);
    EXPECT_TRUE (t.player.isAtLoopEnd());
}
