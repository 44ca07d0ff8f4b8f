#pragma once

#include "engine/QorProgressTask.h"

#include <memory>

namespace qor
{
/**
    Starts progress tasks. The application installs a runner that shows a progress window with
    a bar and a cancel button; without one, a task runs on a plain thread and its completion is
    posted to the message thread. Everything here runs on the message thread.
*/
class QorProgressTaskRunner
{
public:
    struct Options
    {
        juce::String title;
        bool hasProgressBar = true;
        bool hasCancelButton = true;
        int cancelTimeoutMs = 500; // how long a cancelled task may take to stop
    };

    virtual ~QorProgressTaskRunner() = default;

    /** Takes the task, runs it and deletes it after its threadComplete. */
    virtual void launchTask (std::unique_ptr<QorProgressTask> task, const Options& options) = 0;

    /** Replaces the installed runner (null removes it). */
    static void install (std::unique_ptr<QorProgressTaskRunner> runner);
    static QorProgressTaskRunner* getInstalled() noexcept;

    /** Through the installed runner, or runHeadless without one. */
    static void launch (std::unique_ptr<QorProgressTask> task, const Options& options);

    /** Runs the task on a plain thread; threadComplete (cancelled when the task was asked to
        exit) and the deletion are posted to the message thread. */
    static void runHeadless (std::unique_ptr<QorProgressTask> task);
};
} // namespace qor
