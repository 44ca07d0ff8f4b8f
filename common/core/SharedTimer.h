#pragma once

#include <juce_events/juce_events.h>

namespace cmn
{
/** A timer for the program's polls (meters, the window event pump, state a picture shows), all run
    from one clock on the message thread that ticks every tickMs.

    Each juce::Timer wakes the toolkit's timer thread and then the message thread at its own
    moments, so a handful of polls at 10 or 20 a second cost a hundred wake-ups a second. The polls
    that ride this clock share its ticks instead. The clock runs only while a SharedTimer is
    started.

    Used like juce::Timer: startTimer with a period, which is rounded to whole ticks (at least one),
    stopTimer, timerCallback on the message thread. A callback comes after whole ticks, never
    sooner than one tick after a start; starting a running timer starts its count again. A callback
    may start, stop or delete any SharedTimer, itself included. Starting and stopping are safe from
    any thread. */
class SharedTimer
{
public:
    static constexpr int tickMs = 50;

    SharedTimer() = default;
    SharedTimer (const SharedTimer&) = delete;
    SharedTimer& operator= (const SharedTimer&) = delete;
    /** Stops the timer: no callback comes after this returns (called on the message thread). */
    virtual ~SharedTimer();

    virtual void timerCallback() = 0;

    void startTimer (int periodMs);
    void startTimerHz (int timesPerSecond);
    void stopTimer() noexcept;
    bool isTimerRunning() const noexcept;
    /** The period asked for, 0 while stopped. */
    int getTimerInterval() const noexcept;

    /** True while the shared clock runs (some SharedTimer is started). */
    static bool isClockRunning();

private:
    class Clock;
    friend class Clock;

    int periodMs = 0;     // guarded by the clock's lock
    int ticksPerCall = 0; // guarded by the clock's lock
    int ticksLeft = 0;    // guarded by the clock's lock
};
} // namespace cmn
