#pragma once

#include <juce_events/juce_events.h>

#include <functional>

namespace qor
{
/**
    The message-thread timing of a loop file's write task (a looper layer's, the audition
    loop's). It waits its delay from its own construction and then calls `due` once; after the
    write, watchTakeOver polls every 100 ms until the file has taken over playback and the
    memory copy could go.

    The toolkit's timers count from their thread's last wake-up, which can lie well before the
    timer started while the message thread was busy: a tick that comes before the delay has
    passed since construction waits again for the rest of it. [message]
*/
class QorLoopWriteTimer : private juce::Timer
{
public:
    static constexpr int takeOverPollMs = 100;

    /** Starts waiting delayMs. `releaseMemoryIfFilePlays` lets the memory go and says true once
        the file plays. */
    QorLoopWriteTimer (int delayMs, std::function<void()> due, std::function<bool()> releaseMemoryIfFilePlays);
    ~QorLoopWriteTimer() override;

    /** No more ticks: `due` is not called, a take-over watch ends. */
    void stop();

    /** Once the file's reader is in place: lets the memory go now, or polls until it can. Only
        the first call counts. */
    void watchTakeOver();

private:
    void timerCallback() override;

    const int delayMs;
    const std::function<void()> due;
    const std::function<bool()> releaseMemoryIfFilePlays;
    const juce::uint32 createdMs = juce::Time::getMillisecondCounter();
    bool watchingTakeOver = false;

    JUCE_DECLARE_NON_COPYABLE (QorLoopWriteTimer)
};
} // namespace qor
