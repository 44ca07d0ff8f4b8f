#include "common/core/PoolThreads.h"

#include <gtest/gtest.h>

#include <atomic>
#include <mutex>
#include <set>

namespace
{
// Every thread of the pool has ended once the call returns, also while its jobs were running
// longer than the toolkit's half second and more jobs were waiting: the pool's own destructor
// then finds nothing left to kill (a killed thread aborts the program).
TEST (PoolThreads, EveryThreadHasEndedAfterItsRunningJobsAndNoWaitingJobRuns)
{
    constexpr int threads = 3;
    auto pool = std::make_unique<juce::ThreadPool> (threads, 0, juce::Thread::Priority::low);

    std::mutex lock;
    std::set<juce::Thread*> seen;
    std::atomic<int> running { 0 }, waitingRan { 0 };
    for (int i = 0; i < threads; ++i)
        pool->addJob ([&] {
            {
                const std::scoped_lock sl (lock);
                seen.insert (juce::Thread::getCurrentThread());
            }
            running.fetch_add (1);
            juce::Thread::sleep (700);   // deaf to the interruption for longer than half a second
        });
    while (running.load() < threads)
        juce::Thread::sleep (1);
    for (int i = 0; i < 5; ++i)
        pool->addJob ([&] { waitingRan.fetch_add (1); });

    cmn::endPoolThreads (*pool);

    ASSERT_EQ ((int) seen.size(), threads);
    for (auto* thread : seen)
        EXPECT_FALSE (thread->isThreadRunning());
    EXPECT_EQ (waitingRan.load(), 0);
    EXPECT_EQ (pool->getNumJobs(), 0);
    pool.reset();
}

TEST (PoolThreads, AnIdlePoolEndsToo)
{
    juce::ThreadPool pool (2);
    cmn::endPoolThreads (pool);
    EXPECT_EQ (pool.getNumJobs(), 0);
}
} // namespace
