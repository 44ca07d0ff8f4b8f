#pragma once

#include <juce_events/juce_events.h>

#include <functional>

namespace cmn
{
/**
    One call run once after a delay on the message thread, owned by what it refers to: destroying
    it cancels a call that has not run yet. Use it instead of juce::Timer::callAfterDelay, whose
    own timer outlives its caller and, still pending at quit, is never deleted. [message]
*/
class DelayedCall : private juce::Timer
{
public:
    DelayedCall() = default;
    ~DelayedCall() override;

    /** Runs the call once after the delay, replacing any call still pending. */
    void start (int milliseconds, std::function<void()> callToRun);
    /** Drops a pending call. */
    void cancel();
    bool isPending() const noexcept { return isTimerRunning(); }

private:
    void timerCallback() override;

    std::function<void()> call;

    JUCE_DECLARE_NON_COPYABLE (DelayedCall)
};

/**
    Runs a call once after a delay on the message thread, for a caller that owns no DelayedCall
    (the call outlives whatever scheduled it and checks for itself what still exists). Unlike
    juce::Timer::callAfterDelay, the pending calls have one owner that the toolkit deletes at
    the process's exit, so a call still pending at quit is freed, not leaked. [message]
*/
void callAfterDelay (int milliseconds, std::function<void()> callToRun);

/** Drops every call callAfterDelay has pending; returns how many were dropped. [message] */
int cancelPendingDelayedCalls();
} // namespace cmn
