#pragma once

#include <juce_events/juce_events.h>

#include <functional>

namespace qor::test
{
/** Runs the message loop on the calling (message) thread until done() is true or timeoutMs
    (scaled by timeoutScale(), see Timeouts.h) has passed; returns done(). For asynchronous
    listener calls, timers and posted messages. */
bool pumpMessagesUntil (const std::function<bool()>& done, int timeoutMs = 5000);

/** Runs the message loop for the given time, delivering whatever is posted meanwhile. */
void pumpMessagesFor (int milliseconds);
} // namespace qor::test
