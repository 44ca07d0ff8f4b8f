#include "ui/device/QorProgressWindowRunner.h"

#include <juce_gui_basics/juce_gui_basics.h>

namespace qor
{
namespace
{
class TaskWindow : public juce::ThreadWithProgressWindow,
                   private juce::Thread::Listener
{
public:
    TaskWindow (std::unique_ptr<QorProgressTask> t, const QorProgressTaskRunner::Options& options)
        : juce::ThreadWithProgressWindow (options.title, options.hasProgressBar, options.hasCancelButton,
                                          options.cancelTimeoutMs),
          task (std::move (t))
    {
        task->onProgress = [this] (double p) { setProgress (p); };
        task->onStatusMessage = [this] (const juce::String& text) { setStatusMessage (text); };
        addListener (this);
    }

    ~TaskWindow() override
    {
        removeListener (this);
        task.reset(); // on the message thread, as tasks expect
    }

    void run() override { task->run(); }

    void threadComplete (bool userPressedCancel) override
    {
        task->threadComplete (userPressedCancel);
        delete this;
    }

private:
    // The window's cancel (and its stop after the task) reaches the task's own exit check.
    void exitSignalSent() override { task->requestExit(); }

    std::unique_ptr<QorProgressTask> task;
};
} // namespace

void QorProgressWindowRunner::launchTask (std::unique_ptr<QorProgressTask> task, const Options& options)
{
    if (task == nullptr)
        return;
    auto* window = new TaskWindow (std::move (task), options);
    window->launchThread();
}

void QorProgressWindowRunner::install()
{
    QorProgressTaskRunner::install (std::make_unique<QorProgressWindowRunner>());
}
} // namespace qor
