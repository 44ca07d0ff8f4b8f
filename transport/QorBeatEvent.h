#pragma once

#include <atomic>

namespace qor
{
/**
    The transport's beat event: the rhythm channels signal it on the audio thread for every note-on
    they render, and a thread that wants to start on a beat resets it and waits for it.

    It behaves as an auto-reset waitable event (a wait that sees the signal consumes it), but
    signalling never blocks: it sets an atomic word and, only when somebody waits, wakes the
    waiters through the kernel's wait-on-address call. Waiting blocks only the waiting thread.
*/
class QorBeatEvent
{
public:
    QorBeatEvent() = default;

    /** Marks the event signalled and wakes every waiter. Never locks or allocates. [any, audio] */
    void signal() noexcept;

    /** Clears a signal that nobody consumed. [any] */
    void reset() noexcept;

    /** Waits until the event is signalled, consuming the signal, or until timeoutMs have passed
        (a negative time-out waits without limit). True when the signal came. [any but audio] */
    bool wait (double timeoutMs) noexcept;

    /** How many times signal was called; for tests and diagnostics. [any] */
    long long getSignalCount() const noexcept { return signals.load (std::memory_order_relaxed); }

private:
    std::atomic<int> state { 0 };   // 1 while signalled
    std::atomic<int> waiters { 0 }; // threads inside wait
    std::atomic<long long> signals { 0 };

    QorBeatEvent (const QorBeatEvent&) = delete;
    QorBeatEvent& operator= (const QorBeatEvent&) = delete;
};
} // namespace qor
