/*
 * Runs one juce::Timer through two phases told apart by watchingTakeOver: the wait that ends in
 * due(), then the poll that watchTakeOver starts.
 */
#include "transport/loop/QorLoopWriteTimer.h"

namespace qor
{
QorLoopWriteTimer::QorLoopWriteTimer (int delay, std::function<void()> onDue, std::function<bool()> releaseMemory)
    : delayMs (delay), due (std::move (onDue)), releaseMemoryIfFilePlays (std::move (releaseMemory))
{
    startTimer (delayMs);
}

QorLoopWriteTimer::~QorLoopWriteTimer()
{
    stopTimer();
}

void QorLoopWriteTimer::stop()
{
    stopTimer();
}

void QorLoopWriteTimer::watchTakeOver()
{
    if (watchingTakeOver)
        return;
    watchingTakeOver = true;
    if (! releaseMemoryIfFilePlays())
        startTimer (takeOverPollMs);
}

void QorLoopWriteTimer::timerCallback()
{
    if (watchingTakeOver)
    {
        if (releaseMemoryIfFilePlays())
            stopTimer();
        return;
    }

    // With a delay of 5000, a tick after 4200 ms restarts the timer for 800. The unsigned
    // subtraction survives a counter wrap.
    if (const auto waited = juce::Time::getMillisecondCounter() - createdMs; waited < (juce::uint32) delayMs)
    {
        startTimer (delayMs - (int) waited);
        return;
    }
    // A juce::Timer repeats until stopped.
    stopTimer();
    due();
}
} // namespace qor
