// The threads table: a page change of 20 threads against the fake forum on the loopback, from the
// click to the end of the validation pass, with a check that accepts everything (ms); and the page
// bar's layout for 500 pages (µs).
#include "online/ui/ThreadsPageBarLayout.h"
#include "online/ui/ThreadsTableViewer.h"
#include "tests/support/FakeForum.h"

#include <benchmark/benchmark.h>

#include <algorithm>

namespace
{
// A viewer that counts the validation passes reported to it, so that the benchmark can pump
// messages and wait for a pass by watching finishedPasses.
class AcceptingViewer : public cmn::ThreadsTableViewer
{
public:
    explicit AcceptingViewer (juce::WeakReference<cmn::ForumManager> manager)
        : cmn::ThreadsTableViewer (std::move (manager), {}, 27, 20, { 2, 14, 16, 12, 10, 6, 4 })
    {
    }

    // The thread is stopped here, while the override and the counter still exist: by the time the
    // base destructor runs, this part of the object is gone.
    ~AcceptingViewer() override { validateThread.stop(); }

    void validationFinished() override { ++finishedPasses; }

    int finishedPasses = 0;
};

double worstOf (const std::vector<double>& values)
{
    return values.empty() ? 0.0 : *std::max_element (values.begin(), values.end());
}

// Runs the message loop in slices of 1 ms until done() holds, and gives false after 20 s. done()
// is asked before the first slice, so a condition that already holds costs no wait.
bool dispatchUntil (const std::function<bool()>& done)
{
    const auto end = juce::Time::getMillisecondCounter() + 20000;
    while (! done())
    {
        if (juce::Time::getMillisecondCounter() > end)
            return false;
        juce::MessageManager::getInstance()->runDispatchLoopUntil (1);
    }
    return true;
}

void threadsTablePageChange (benchmark::State& state)
{
    const auto scratch = juce::File::getSpecialLocation (juce::File::tempDirectory)
                             .getChildFile ("qor-threads-bench-" + juce::Uuid().toString());
    {
        // The inner block destroys the viewer, the manager and the forum, in that order, before
        // the scratch folder is deleted below.
        qor::test::FakeForum forum;
        std::vector<juce::var> threads;
        for (int i = 1; i <= 60; ++i)
            threads.push_back (qor::test::FakeForum::makeThread (i, 100 + i));
        forum.setThreads (threads);
        cmn::ForumConfig config;
        config.apiUrl = forum.getApiUrl();
        config.apiKey = qor::test::FakeForum::apiKey;
        config.cacheFolder = scratch.getChildFile ("forum");
        cmn::ForumManager manager (config);
        AcceptingViewer viewer (&manager);
        viewer.setSize (800, 400);
        // The first page loads outside the timed loop, so only page changes are measured.
        if (! dispatchUntil ([&] { return viewer.finishedPasses == 1; }))
            state.SkipWithError ("the first page never finished");

        int page = 1;
        for (auto _ : state)
        {
            // 60 threads at 20 a page make 3 pages, visited as 2, 3, 1, 2 and so on, so a click
            // asks for a page other than the current one.
            page = page % 3 + 1;
            // Read before the click, so that a pass ending during the click itself counts too.
            const int passes = viewer.finishedPasses;
            viewer.buttonClicked (viewer.getPageButton (page - 1));
            if (! dispatchUntil ([&] { return viewer.finishedPasses > passes; }))
                state.SkipWithError ("a page change never finished");
        }
    }
    scratch.deleteRecursively();
}
BENCHMARK (threadsTablePageChange)->Unit (benchmark::kMillisecond)->Repetitions (5)->ComputeStatistics ("worst", worstOf);

void threadsTablePageBarLayout (benchmark::State& state)
{
    cmn::ThreadsPageBarLayout::Input input;
    input.sizes = cmn::ThreadsPageBarLayout::Sizes::fromUnits (16, 12);
    input.area = { 0, 0, 600, 32 };
    input.numPages = 500;
    input.currentIndex = 250;
    for (auto _ : state)
        benchmark::DoNotOptimize (cmn::ThreadsPageBarLayout::compute (input));
}
BENCHMARK (threadsTablePageBarLayout)->Unit (benchmark::kMicrosecond)->Repetitions (5)->ComputeStatistics ("worst", worstOf);
} // namespace
