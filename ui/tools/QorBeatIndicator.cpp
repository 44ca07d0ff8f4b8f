/*
 * Shows the current bar and beat of the rhythm player as digits. A thread polls the player's tick,
 * turns it into a position and, when bar or beat has changed, stores the pair and has
 * updateDigits() rewrite the cells; the repaint follows on the message thread. The mask and the
 * digit list are built from the same two digit counts and must keep matching. The thread starts
 * last in the constructor and ends first in the destructor, since it uses the other members.
 */
#include "ui/tools/QorBeatIndicator.h"

#include "transport/QorTransport.h"
#include "transport/rhythm/QorRhythmPlayer.h"

#include <cstdlib>
#include <mutex>

namespace qor
{
namespace
{
// Gives a plain pointer without a share in the player, and null when there is no transport;
// readPosition() then stays at the start tick.
QorRhythmPlayer* rhythmPlayerOf (QorTransport* transport)
{
    return transport != nullptr ? transport->getRhythmPlayer().get() : nullptr;
}

/** A metre the arithmetic can use: at least one beat of at least one tick. */
int safeDenominator (int denominator) noexcept
{
    return juce::jlimit (1, QorBeatIndicator::ticksPerWholeNote, denominator);
}
} // namespace

QorBeatIndicator::Position QorBeatIndicator::positionOfTick (std::int64_t tick, int num, int den) noexcept
{
    // The clamped metre makes both divisors at least 1. With 100 ticks per beat and num = 4, tick
    // 950 after the start gives bar 2 with 150 left, so beat 1; both count from 0.
    const std::int64_t ticksPerBeat = ticksPerWholeNote / safeDenominator (den);
    const std::int64_t ticksPerBar = ticksPerBeat * juce::jmax (1, num);
    const auto p = tick - QorRhythmPlayer::startTick;
    const auto bar = p / ticksPerBar;
    const auto rest = p - bar * ticksPerBar;
    return { bar, rest / ticksPerBeat };
}

// Zero digits leave the bar out of the readout. The signed argument decides this, so a negative
// bar count hides the bar although bars keeps its absolute value.
int QorBeatIndicator::barDigitsFor (int barsArgument) noexcept
{
    if (barsArgument < 1)
        return 0;
    return barsArgument < 10 ? 1 : barsArgument < 100 ? 2 : 3;
}

int QorBeatIndicator::beatDigitsFor (int num) noexcept
{
    return num < 10 ? 1 : 2;
}

// Digit counts 2 and 1 give "--:-"; 0 and 1 give "-", without a colon. Each '-' takes one entry of
// makeDigits().
juce::String QorBeatIndicator::makeMask (int barDigitCount, int beatDigitCount)
{
    juce::String mask = juce::String::repeatedString ("-", barDigitCount);
    if (barDigitCount > 0)
        mask << ":";
    return mask + juce::String::repeatedString ("-", beatDigitCount);
}

std::vector<int> QorBeatIndicator::makeDigits (Position position, int barDigitCount, int beatDigitCount)
{
    std::vector<int> cells;
    cells.reserve ((size_t) (barDigitCount + beatDigitCount));

    // Before the track's first tick the numbers would read 0 or less: those cells stay blank.
    const auto bar = position.bar >= 0 && position.beat >= 0 ? position.bar + 1 : -1;
    // Shown numbers count from 1. A negative bar or beat blanks both numbers, not just one.
    const auto beat = position.bar >= 0 && position.beat >= 0 ? position.beat + 1 : -1;

    // The most significant cell takes what is left above the others, as a single cell does.
    const auto pushNumber = [&cells] (std::int64_t number, int count)
    {
        // With two cells, 12 gives 1 and 2, and 7 gives 0 and 7, so leading zeros are shown. 123
        // gives 12 and 3, and the base class leaves the cell of a value above 9 empty.
        std::int64_t divisor = 1;
        for (int i = 1; i < count; ++i)
            divisor *= 10;
        for (int i = 0; i < count; ++i, divisor /= 10)
        {
            const auto value = i == 0 ? number / divisor : (number / divisor) % 10;
            cells.push_back (number < 0 ? -1 : (int) value);
        }
    };

    pushNumber (bar, barDigitCount);
    pushNumber (beat, beatDigitCount);
    return cells;
}

//==============================================================================
QorBeatIndicator::QorBeatIndicator (QorTransport* transportToUse, int barsArg, int num, int den)
    : juce::Thread ("Show beats"),
      transport (transportToUse),
      player (rhythmPlayerOf (transportToUse)),
      barsArgument (barsArg),
      bars (std::abs (barsArg)),
      numerator (num),
      denominator (den),
      barDigits (barDigitsFor (barsArg)),
      beatDigits (beatDigitsFor (num))
{
    {
        const std::scoped_lock scoped (lock);
        digitValues.assign ((size_t) (barDigits + beatDigits), 0);
        // Fixed whatever the mask, so readouts with and without a bar number get digits sized for
        // the same text.
        sizingText = "--:--";
        maskText = makeMask (barDigits, beatDigits);
    }
    setTooltip (barDigits > 0 ? TRANS ("bar") + " : " + TRANS ("beat") : TRANS ("beat"));
    setWantsKeyboardFocus (false);
    updateDigits();
    // Last, because run() at once reads the player, the metre and the digit counts set above.
    startThread (juce::Thread::Priority::normal);
}

QorBeatIndicator::~QorBeatIndicator()
{
    // The thread wakes at once on the request (or within 25 ms), so the first wait is met; on a
    // machine too busy to run it in time it is waited for, never killed mid-write.
    signalThreadShouldExit();
    // The exit request is set first, so the woken loop finds it at its next check. Once the thread
    // has ended it can no longer trigger an update behind the base class's back.
    notify();
    if (! waitForThreadToExit (stopTimeoutMs))
        waitForThreadToExit (-1);
}

std::vector<int> QorBeatIndicator::getDigitValues()
{
    const std::scoped_lock scoped (lock);
    return digitValues;
}

QorBeatIndicator::Position QorBeatIndicator::readPosition() const noexcept
{
    const auto tick = player != nullptr ? player->getCurrentTick() : QorRhythmPlayer::startTick;
    return positionOfTick (tick, numerator, denominator);
}

void QorBeatIndicator::updateDigits()
{
    {
        const std::scoped_lock scoped (lock);
        digitValues = makeDigits (getShownPosition(), barDigits, beatDigits);
    }
    triggerAsyncUpdate();
}

void QorBeatIndicator::run()
{
    while (! threadShouldExit())
    {
        const auto now = readPosition();
        if (now.bar != currentBar.load() || now.beat != currentBeat.load())
        {
            {
                // Both values change in one locked step, so a reader holding the lock cannot pair
                // a new bar with an old beat.
                const std::scoped_lock scoped (lock);
                currentBar.store (now.bar);
                currentBeat.store (now.beat);
            }
            updateDigits();
        }
        // Sleeps between polls, but returns early when the destructor calls notify().
        wait (pollIntervalMs);
    }
}
} // namespace qor
