// The forum client against the fake forum on the loopback: a request's round trip, reading a
// page of 20 threads and a 4 MiB reply, a 32 MiB attachment from the cache against a fresh
// download, a whole login (refresh, "user_info", avatar) and a first one through "auth", and the
// message thread's longest gap between dispatched slices while a request runs.
#include "online/forum/ForumManager.h"
#include "tests/support/FakeForum.h"

#include <benchmark/benchmark.h>

namespace
{
// Each benchmark function makes its own setup, so a repetition starts with an empty cache folder.
// The setup must outlive the managers made from it, because they call its forum and write to its
// folder. Declared first in each benchmark, it is destroyed last.
struct ForumBenchSetup
{
    ForumBenchSetup()
    {
        std::vector<juce::var> threads;
        // Threads 1 to 20 go with the numbers 101 to 120, which stay clear of attachment 7 in
        // forumLargeAttachment.
        for (int i = 1; i <= 20; ++i)
            threads.push_back (qor::test::FakeForum::makeThread (i, 100 + i));
        forum.setThreads (threads);
    }

    ~ForumBenchSetup() { scratch.deleteRecursively(); }

    // Returned as a temporary, so the manager is built in place at the caller. Managers from one
    // setup share the cache folder.
    cmn::ForumManager makeManager() const
    {
        cmn::ForumConfig config;
        config.apiUrl = forum.getApiUrl();
        config.apiKey = qor::test::FakeForum::apiKey;
        config.cacheFolder = scratch.getChildFile ("forum");
        return cmn::ForumManager (config);
    }

    const juce::File scratch = juce::File::getSpecialLocation (juce::File::tempDirectory)
                                   .getChildFile ("qor-forum-bench-" + juce::Uuid().toString());
    qor::test::FakeForum forum;
};

void forumRoundTrip (benchmark::State& state)
{
    ForumBenchSetup setup;
    const auto manager = setup.makeManager();
    for (auto _ : state)
        benchmark::DoNotOptimize (manager.postLike (nullptr, "t", 1));
}
BENCHMARK (forumRoundTrip)->Unit (benchmark::kMillisecond)->Repetitions (5);

void forumPageOfTwentyThreads (benchmark::State& state)
{
    ForumBenchSetup setup;
    const auto manager = setup.makeManager();
    for (auto _ : state)
    {
        cmn::ForumNode node;
        node.forumId = 3;
        // Must match the 20 threads of the setup, or the count below fails.
        node.threadsPerPage = 20;
        const auto reply = manager.postGetThreads (nullptr, "", node);
        // The list is read into the node made in this iteration, so the count covers this reply
        // alone.
        benchmark::DoNotOptimize (cmn::ForumManager::readThreadList (reply.json, node));
        if (node.threads.size() != 20)
            state.SkipWithError ("the page did not hold 20 threads");
    }
}
BENCHMARK (forumPageOfTwentyThreads)->Unit (benchmark::kMillisecond)->Repetitions (5);

void forumFourMegabyteReply (benchmark::State& state)
{
    ForumBenchSetup setup;
    // The text around the padding is 27 characters, so the body ends 37 bytes below
    // maxJsonReplyBytes (-64 + 27).
    const auto body = "{\"status\": \"ok\", \"pad\": \"" + std::string (cmn::ForumManager::maxJsonReplyBytes - 64, 'x') + "\"}";
    setup.forum.getServer().setActionReply ("like", qor::test::LoopbackHttpServer::Reply (200, body));
    const auto manager = setup.makeManager();
    for (auto _ : state)
        if (! manager.postLike (nullptr, "t", 1).succeeded())
            state.SkipWithError ("the reply was refused");
}
BENCHMARK (forumFourMegabyteReply)->Unit (benchmark::kMillisecond)->Repetitions (5);

void forumLargeAttachment (benchmark::State& state)
{
    const bool fromCache = state.range (0) != 0;
    ForumBenchSetup setup;
    setup.forum.setAttachment (7, std::string (cmn::ForumManager::maxAttachmentBytes, 'p'));
    const auto manager = setup.makeManager();
    cmn::ForumAttachment warm;
    warm.attachmentId = 7;
    // Fills the cache before timing, so the first cached iteration is already a hit. The result is
    // checked in the loop, not here.
    manager.getAttachmentData (nullptr, "", warm);
    for (auto _ : state)
    {
        if (! fromCache)
        {
            state.PauseTiming();
            // Deleting the cached file, with the clock stopped, forces the next read to go to the
            // forum.
            manager.getCacheFile (7).deleteFile();
            state.ResumeTiming();
        }
        cmn::ForumAttachment attachment;
        attachment.attachmentId = 7;
        if (! manager.getAttachmentData (nullptr, "", attachment).wasOk()
            || attachment.data.getSize() != cmn::ForumManager::maxAttachmentBytes)
            state.SkipWithError ("the attachment was not read whole");
    }
}
BENCHMARK (forumLargeAttachment)->Arg (1)->Arg (0)->ArgName ("cached")->Unit (benchmark::kMillisecond)->Repetitions (5);
void forumLogin (benchmark::State& state)
{
    const bool first = state.range (0) != 0;
    ForumBenchSetup setup;
    // Held by pointer so that the loop can swap in a new manager. The configuration is taken from
    // a temporary one.
    auto manager = std::make_unique<cmn::ForumManager> (setup.makeManager().getConfig());
    // With "first" at 0, this makes each timed login a repeated one on the same manager. With 1,
    // this manager is replaced before the first timed login.
    manager->login (nullptr);
    for (auto _ : state)
    {
        if (first)
        {
            state.PauseTiming();
            manager = std::make_unique<cmn::ForumManager> (setup.makeManager().getConfig());
            state.ResumeTiming();
        }
        // login() returns an error text, which is empty on success.
        if (manager->login (nullptr).isNotEmpty())
            state.SkipWithError ("the login failed");
    }
}
BENCHMARK (forumLogin)->Arg (0)->Arg (1)->ArgName ("first")->Unit (benchmark::kMillisecond)->Iterations (20)->Repetitions (3);

/** The longest time between two dispatched messages on the message thread while a transaction
    runs (a timer posts every millisecond and notes the gaps). */
void forumMessageGapDuringTransaction (benchmark::State& state)
{
    // Timers need the message manager, so this comes first and is destroyed last.
    juce::ScopedJuceInitialiser_GUI gui;
    ForumBenchSetup setup;
    auto manager = setup.makeManager();
    struct GapTimer final : juce::Timer
    {
        void timerCallback() override
        {
            const auto now = juce::Time::getMillisecondCounterHiRes();
            // The first callback only sets the start. Callbacks at 5, 6 and 19 ms give gaps of 1
            // and 13, so longest is 13.
            if (last > 0.0)
                longest = std::max (longest, now - last);
            last = now;
        }
        double last = 0.0, longest = 0.0;
    };
    double worst = 0.0;
    for (auto _ : state)
    {
        // A new timer for each transaction keeps the pause between two transactions from counting
        // as a gap.
        GapTimer timer;
        timer.startTimer (1);
        if (manager.likePost (1).failed())
            state.SkipWithError ("the request failed");
        timer.stopTimer();
        worst = std::max (worst, timer.longest);
    }
    // One value per repetition: the worst gap of its 10 transactions.
    state.counters["longestGapMs"] = worst;
}
BENCHMARK (forumMessageGapDuringTransaction)->Unit (benchmark::kMillisecond)->Iterations (10)->Repetitions (3);
} // namespace

// Defines main(), which runs the benchmarks registered in the same binary, so a second one linked
// in would clash.
BENCHMARK_MAIN();
