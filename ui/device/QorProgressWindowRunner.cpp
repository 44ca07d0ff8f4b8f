#include "ui/device/QorProgressWindowRunner.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <atomic>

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
        // The task reports from its thread, while the bar reads the window's value on the message
        // thread: the value crosses through an atomic and is set there.
        task->onProgress = [this] (double p) { latestProgress.store (p); };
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

    /** Hands the task's latest progress to the window on the message thread. */
    class ProgressRelay final : private juce::Timer
    {
    public:
        explicit ProgressRelay (TaskWindow& w) : window (w) { startTimerHz (30); }
        ~ProgressRelay() override { stopTimer(); }

    private:
        void timerCallback() override { window.setProgress (window.latestProgress.load()); }

        TaskWindow& window;
    };

    std::unique_ptr<QorProgressTask> task;
    std::atomic<double> latestProgress { 0.0 }; // [any] written by the task's thread
    ProgressRelay progressRelay { *this };      // [message]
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
