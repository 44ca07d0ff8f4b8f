/*
 * Both waits run the JUCE message loop in 5 ms slices up to a deadline; only the conditional one
 * scales its limit.
 */
#include "tests/support/MessagePump.h"

#include "tests/support/Timeouts.h"

namespace qor::test
{
bool pumpMessagesUntil (const std::function<bool()>& done, int timeoutMs)
{
    auto* mm = juce::MessageManager::getInstance();
    const auto end = juce::Time::getMillisecondCounterHiRes() + scaledTimeoutMs (timeoutMs);
    while (! done())
    {
        // Asks again at the deadline, since another thread may have met the condition after the
        // loop's test.
        if (juce::Time::getMillisecondCounterHiRes() >= end)
            return done();
        mm->runDispatchLoopUntil (5);
    }
    return true;
}

void pumpMessagesFor (int milliseconds)
{
    auto* mm = juce::MessageManager::getInstance();
    const auto end = juce::Time::getMillisecondCounterHiRes() + milliseconds;
    while (juce::Time::getMillisecondCounterHiRes() < end)
        mm->runDispatchLoopUntil (5);
}
} // namespace qor::test
