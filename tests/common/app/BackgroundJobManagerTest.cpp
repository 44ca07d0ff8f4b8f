/*
 * Drives the background job manager with jobs whose progress the test sets by hand, and checks the
 * pool, the smoothed progress, the timer and the listener calls. The smoothing tests call
 * updateProgress themselves, so each call is one step with a known result. The manager is given
 * raw pointers to jobs on the stack, so a test takes its jobs out again before they go out of
 * scope.
 */
#include "common/app/BackgroundJobManager.h"
#include "tests/support/MessagePump.h"

#include <gtest/gtest.h>

#include <atomic>

namespace
{
class FixedProgressJob : public cmn::BackgroundJobManager::ProgressJob
{
public:
    FixedProgressJob() : ProgressJob ("fixed") {}
    JobStatus runJob() override
    {
        ran = true;
        return jobHasFinished;
    }
    float getProgress() const override { return progress.load(); }

    std::atomic<float> progress { 0.0f };
    // Set on the thread that runs the job and polled by the waiting test, hence atomic.
    std::atomic<bool> ran { false };
};

struct CountingListener : cmn::BackgroundJobManager::Listener
{
    void backgroundJobsUpdated() override { ++calls; }
    int calls = 0;
};

TEST (BackgroundJobManager, PoolHasEightThreadsAndRunsJobs)
{
    cmn::BackgroundJobManager manager;
    EXPECT_EQ (manager.getPool().getNumThreads(), 8);
    EXPECT_EQ (manager.getSmoothedProgress(), 1.0f);

    FixedProgressJob job;
    manager.addProgressJob (&job, "job");
    ASSERT_TRUE (qor::test::pumpMessagesUntil ([&] { return job.ran.load(); }));
    manager.removeProgressJob (&job);
}

TEST (BackgroundJobManager, RisingProgressIsApproachedHalfWayAndAFallIsFollowedAtOnce)
{
    cmn::BackgroundJobManager manager;
    FixedProgressJob a, b;
    a.progress = 0.1f;
    b.progress = 0.3f;
    manager.addProgressJob (&a, "a");
    manager.addProgressJob (&b, "b");

    manager.updateProgress();
    // The mean of 0.1 and 0.3 is 0.2, below the 1.0 the manager starts with, so it is taken at
    // once.
    EXPECT_FLOAT_EQ (manager.getSmoothedProgress(), 0.2f);

    a.progress = 0.8f;
    b.progress = 0.8f;
    // Each step covers half of what is left to 0.8: from 0.2 to 0.5, then to 0.65, then to 0.725.
    for (float expected : { 0.5f, 0.65f, 0.725f })
    {
        manager.updateProgress();
        EXPECT_FLOAT_EQ (manager.getSmoothedProgress(), expected);
    }

    a.progress = 0.3f;
    b.progress = 0.3f;
    manager.updateProgress();
    EXPECT_FLOAT_EQ (manager.getSmoothedProgress(), 0.3f);
    EXPECT_TRUE (manager.isFollowingProgress());

    manager.removeProgressJob (&a);
    manager.removeProgressJob (&b);
}

TEST (BackgroundJobManager, WithNoEntriesTheTimerStopsAtItsFirstTick)
{
    cmn::BackgroundJobManager manager;
    FixedProgressJob job;
    manager.addProgressJob (&job, "job");
    EXPECT_TRUE (manager.isFollowingProgress());
    manager.removeProgressJob (&job);

    manager.updateProgress();
    EXPECT_EQ (manager.getSmoothedProgress(), 1.0f);
    EXPECT_FALSE (manager.isFollowingProgress());
}

TEST (BackgroundJobManager, ListenersAreToldOnTheMessageThread)
{
    cmn::BackgroundJobManager manager;
    CountingListener listener;
    manager.addListener (&listener);
    FixedProgressJob job;
    manager.addProgressJob (&job, "job");
    // The call is posted, so nothing arrives before the messages are pumped.
    EXPECT_EQ (listener.calls, 0);
    ASSERT_TRUE (qor::test::pumpMessagesUntil ([&] { return listener.calls == 1; }));
    manager.removeProgressJob (&job);
    manager.removeListener (&listener);
}
} // namespace
