#pragma once

#include <juce_core/juce_core.h>

#include <atomic>
#include <functional>

namespace qor
{
/**
    A piece of work that runs on its own thread while the user watches its progress and may
    cancel it. run() does the work and checks threadShouldExit() between steps; threadComplete()
    follows on the message thread, after which the runner deletes the task (the destructor also
    runs on the message thread). Tasks are started through QorProgressTaskRunner, which shows a
    window when the application has installed one and otherwise just runs the task.
*/
class QorProgressTask
{
public:
    virtual ~QorProgressTask() = default;

    /** [task thread] The work. */
    virtual void run() = 0;
    /** [message] After run() has returned; cancelled when the user (or requestExit) stopped it. */
    virtual void threadComplete (bool cancelled) = 0;

    /** [any] Asks run() to stop at its next check and wakes a pause. */
    void requestExit();
    /** [any] */
    bool threadShouldExit() const noexcept { return exitRequested.load(); }

    /** [task thread] Waits up to ms (or until an exit request); true when asked to exit. A test
        replaces the wait through setPause, so no test depends on real time. */
    bool pause (int ms);
    /** [message, before launch] Replaces how pause() waits; gets the milliseconds asked for. */
    void setPause (std::function<void (int)> replacement) { pauseFunction = std::move (replacement); }

    /** [task thread] Progress 0..1 and the line shown under the bar. */
    void setProgress (double newProgress);
    void setStatusMessage (const juce::String& text);
    double getProgress() const noexcept { return progress.load(); }  // [any]
    juce::String getStatusMessage() const;                             // [any]

    /** [message, before launch] Where a runner's window takes progress and status updates. */
    std::function<void (double)> onProgress;
    std::function<void (const juce::String&)> onStatusMessage;

private:
    std::atomic<bool> exitRequested { false };
    std::atomic<double> progress { 0.0 };
    juce::WaitableEvent wakeUp { true };
    std::function<void (int)> pauseFunction;
    juce::CriticalSection statusLock;
    juce::String status; // guarded by statusLock
};
} // namespace qor
