#pragma once

#include <juce_core/juce_core.h>

#include <atomic>
#include <cstdint>
#include <functional>

namespace qor
{
/**
    Turns clock time into a tick position (960 ticks per quarter note) between the position of the
    last retiming and the end tick.

    Each retiming fixes the time the rest of the span up to the end tick takes at the effective
    tempo (the tempo factor times bpm, to the nearest integer), shortened by the overshoot carried
    over from the last loop end; each advance reads the clock, computes the position from it and
    counts the remaining time down. When the remaining time runs out the position is the end tick
    and the overshoot is kept for the next loop. Because the position always comes from the clock
    and the overshoot is carried, late steps never add up to drift.

    Timing fields are guarded by the tick player's own lock, taken inside the sequencer's.
    The tempo factor is atomic so that the pattern setter can change it while the updater runs.
*/
class MidiTickPlayer
{
public:
    static constexpr int ticksPerQuarterNote = 960;

    /** Milliseconds of a monotonic clock; by default juce::Time::getMillisecondCounterHiRes. */
    using Clock = std::function<double()>;

    explicit MidiTickPlayer (Clock clock = {});
    virtual ~MidiTickPlayer() = default;

    juce::CriticalSection& getLock() noexcept { return lock; }

    void setBpm (double bpm);                      // [any] retimes while running
    double getBpm() const;
    void setTempoFactor (double factor);           // [any] retimes while running
    double getTempoFactor() const noexcept { return tempoFactor.load(); }
    /** The nearest integer to tempo factor x bpm. */
    int getEffectiveTempo() const;

    void setPosition (std::int64_t tick);          // [any] retimes while running
    std::int64_t getPosition() const;
    void setEndTick (std::int64_t tick);
    /** Raises the end tick to tick when that is larger. */
    void extendEndTick (std::int64_t tick);
    std::int64_t getEndTick() const;

    double getRemainingMs() const;
    double getMsPerTick() const;
    bool isRunning() const;
    /** True when the position passed the end tick or the time up to it ran out. */
    bool isAtLoopEnd() const;

    /** The updater's start: running, the clock read, nothing remaining or carried, retimed. */
    void begin();
    /** The updater's end: not running, timing start cleared. */
    void end();
    /** One clock reading: the new position and the remaining time. */
    void advance();
    /** The loop wrap: back to loopStartTick, retimed with the overshoot of the loop that ended,
        which then is used up. */
    void wrapTo (std::int64_t loopStartTick);

private:
    void retime();
    void retimeIfRunning();

    Clock clock;
    juce::CriticalSection lock;

    double bpm = 120.0;
    std::atomic<double> tempoFactor { 1.0 };
    std::int64_t position = 0;
    std::int64_t endTick = 0;
    double timingStartMs = 0.0;
    double msPerTick = 60000.0 / (120.0 * ticksPerQuarterNote);
    std::int64_t timingStartTick = 0;
    double timingSpanTicks = 3840.0; // ticks and milliseconds from the last retiming to the end
    double timingSpanMs = 2000.0;
    double remainingMs = 0.0;
    double nowMs = 0.0;
    double previousMs = 0.0;
    double carryMs = 0.0;
    bool running = false;
};
} // namespace qor
