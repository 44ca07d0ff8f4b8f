/*
 * Lets another thread cancel a running task, and publishes the task's progress and status both as
 * stored values and through optional callbacks run by the calling thread.
 */
#include "engine/QorProgressTask.h"

namespace qor
{
void QorProgressTask::requestExit()
{
    // Stored before the signal, so a pause woken by it already returns true.
    exitRequested.store (true);
    wakeUp.signal();
}

bool QorProgressTask::pause (int ms)
{
    if (pauseFunction)
        pauseFunction (ms);
    else if (ms > 0 && ! threadShouldExit())
        wakeUp.wait ((double) ms);
    return threadShouldExit();
}

void QorProgressTask::setProgress (double newProgress)
{
    progress.store (newProgress);
    if (onProgress)
        onProgress (newProgress);
}

void QorProgressTask::setStatusMessage (const juce::String& text)
{
    {
        const juce::ScopedLock sl (statusLock);
        status = text;
    }
    if (onStatusMessage)
        onStatusMessage (text);
}

juce::String QorProgressTask::getStatusMessage() const
{
    const juce::ScopedLock sl (statusLock);
    return status;
}
} // namespace qor
