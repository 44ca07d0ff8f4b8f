/*
 * Hands a task to the installed runner or, without one, to a thread object that owns the task,
 * runs it, and posts a completion call that reports the outcome and deletes both on the message
 * thread.
 */
#include "engine/QorProgressTaskRunner.h"

#include <juce_events/juce_events.h>

namespace qor
{
namespace
{
std::unique_ptr<QorProgressTaskRunner>& installedRunner()
{
    static std::unique_ptr<QorProgressTaskRunner> runner;
    return runner;
}

/** Runs one task and posts its completion; deletes itself on the message thread. */
class HeadlessTaskThread : public juce::Thread
{
public:
    explicit HeadlessTaskThread (std::unique_ptr<QorProgressTask> t) : juce::Thread ("Task"), task (std::move (t)) {}

    void run() override
    {
        task->run();
        auto* self = this;
        if (! juce::MessageManager::callAsync ([self] { self->complete(); }))
            jassertfalse; // no message loop: the task can never complete
    }

private:
    void complete()
    {
        // The posted call can arrive while run() is still returning; -1 waits without limit, so
        // the object is not deleted under its own running thread.
        waitForThreadToExit (-1);
        task->threadComplete (task->threadShouldExit());
        task.reset();
        delete this;
    }

    std::unique_ptr<QorProgressTask> task;
};
} // namespace

void QorProgressTaskRunner::install (std::unique_ptr<QorProgressTaskRunner> runner)
{
    installedRunner() = std::move (runner);
}

QorProgressTaskRunner* QorProgressTaskRunner::getInstalled() noexcept
{
    return installedRunner().get();
}

void QorProgressTaskRunner::launch (std::unique_ptr<QorProgressTask> task, const Options& options)
{
    if (task == nullptr)
        return;
    if (auto* runner = getInstalled())
        runner->launchTask (std::move (task), options);
    else
        runHeadless (std::move (task));
}

void QorProgressTaskRunner::runHeadless (std::unique_ptr<QorProgressTask> task)
{
    if (task == nullptr)
        return;
    // A raw pointer because the thread object owns itself: complete() deletes it after the task.
    auto* thread = new HeadlessTaskThread (std::move (task));
    thread->startThread();
}
} // namespace qor
