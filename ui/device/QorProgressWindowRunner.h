#pragma once

#include "engine/QorProgressTaskRunner.h"

namespace qor
{
/** Runs progress tasks in JUCE's modal progress window: the title, a bar, the task's status
    line and a cancel button. The window deletes itself, and the task, after the task's
    threadComplete. [message] */
class QorProgressWindowRunner : public QorProgressTaskRunner
{
public:
    void launchTask (std::unique_ptr<QorProgressTask> task, const Options& options) override;

    /** Makes this the runner every engine task goes through. */
    static void install();
};
} // namespace qor
