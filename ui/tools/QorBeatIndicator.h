#pragma once

#include "ui/tools/QorBaseIndicator.h"

#include <juce_core/juce_core.h>

#include <atomic>
#include <cstdint>
#include <vector>

namespace qor
{
class QorRhythmPlayer;
class QorTransport;

/** The bar and beat the rhythm player is at, as a digital readout: "bar:beat", or the beat
    alone for a metronome. Its thread "Show beats" reads the player's tick every 25 ms and
    writes the digits only when the bar or the beat moved; the repaint follows on the message
    thread. Made for one metre and length: the owner makes a new one when they change.
    [message] built and destroyed; the digits [any] under the base's lock. */
class QorBeatIndicator : public QorBaseIndicator,
                         public juce::Thread
{
public:
    static constexpr int pollIntervalMs = 25;
    static constexpr int stopTimeoutMs = 100;
    /** Ticks of a whole note (960 per quarter note). */
    static constexpr int ticksPerWholeNote = 3840;

    /** Where a tick lies: bar and beat indices from 0. */
    struct Position
    {
        std::int64_t bar = 0, beat = 0;
        bool operator== (const Position&) const = default;
    };

    /** The position of a tick in a pattern of that metre; tracks begin at tick 960, so the ticks
        before it give negative indices. */
    static Position positionOfTick (std::int64_t tick, int numerator, int denominator) noexcept;
    /** How many bar digits a bars argument needs: 0 below 1, else 1, 2 or 3. */
    static int barDigitsFor (int barsArgument) noexcept;
    /** How many beat digits: 1 below ten beats per bar, else 2. */
    static int beatDigitsFor (int numerator) noexcept;
    /** The digit mask: one '-' per bar digit, ':' when there are any, one '-' per beat digit. */
    static juce::String makeMask (int barDigits, int beatDigits);
    /** The cell values of a position, bar cells first (numbers shown from 1); a bar or beat
        before the track's start leaves its cells blank (-1). */
    static std::vector<int> makeDigits (Position position, int barDigits, int beatDigits);

    /** barsArgument: the pattern's bars, or 0 or less for the beats alone (a metronome). Starts
        the thread. The transport (may be null: bar 1, beat 1) outlives the indicator. */
    QorBeatIndicator (QorTransport* transport, int barsArgument, int numerator, int denominator);
    /** Stops the thread, waiting at most 100 ms. */
    ~QorBeatIndicator() override;

    void updateDigits() override;
    void run() override;

    /** What it was made for. */
    int getBarsArgument() const noexcept { return barsArgument; }
    int getBars() const noexcept { return bars; }
    int getNumerator() const noexcept { return numerator; }
    int getDenominator() const noexcept { return denominator; }
    int getBarDigits() const noexcept { return barDigits; }
    int getBeatDigits() const noexcept { return beatDigits; }
    const juce::String& getMaskText() const noexcept { return maskText; }
    const juce::String& getSizingText() const noexcept { return sizingText; }
    /** The position shown now. [any] */
    Position getShownPosition() const noexcept { return { currentBar.load(), currentBeat.load() }; }
    /** The cell values shown now. [any] */
    std::vector<int> getDigitValues();

private:
    /** The position of the player now: its tick, or the track's start without a player. */
    Position readPosition() const noexcept;

    QorTransport* const transport;
    QorRhythmPlayer* const player; // the transport's, kept for its life
    const int barsArgument, bars, numerator, denominator, barDigits, beatDigits;
    std::atomic<std::int64_t> currentBar { 0 }, currentBeat { 0 };

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (QorBeatIndicator)
};
} // namespace qor
