#pragma once

// Stand-ins for the windows behind the engine's seams: a file dialog the test answers itself and
// a progress-window runner that runs each task headless and remembers the window it would show.
#include "engine/QorFileDialogService.h"
#include "engine/QorProgressTaskRunner.h"

#include <vector>

namespace qor::test
{
/** Answers dialog requests when the test says so. */
class FakeDialogService : public QorFileDialogService
{
public:
    struct Pending
    {
        Request request;
        Answer answer;
    };

    void launch (const Request& request, Answer answer) override { requests.push_back ({ request, std::move (answer) }); }

    std::vector<Pending> requests;
};

/** Runs tasks headless, remembering the options each window would get. */
class RecordingTaskRunner : public QorProgressTaskRunner
{
public:
    void launchTask (std::unique_ptr<QorProgressTask> task, const Options& options) override
    {
        launched.push_back (options);
        runHeadless (std::move (task));
    }

    juce::StringArray titles() const
    {
        juce::StringArray result;
        for (const auto& options : launched)
            result.add (options.title);
        return result;
    }

    std::vector<Options> launched;
};
} // namespace qor::test
