/*
 * Checks an event that one thread signals and another waits for. A signal stays pending until a
 * wait takes it or a reset clears it, and several pending signals count as one. Signalling must
 * stay free of locks and allocations even while a thread waits.
 */
#include "tests/support/AllocationCounter.h"
#include "tests/support/LockCounter.h"
#include "transport/QorBeatEvent.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>

namespace qor::test
{
TEST (QorBeatEvent, WaitConsumesASignalAndResetClearsIt)
{
    QorBeatEvent beat;
    EXPECT_FALSE (beat.wait (0.0));

    beat.signal();
    beat.signal();
    EXPECT_TRUE (beat.wait (0.0));
    EXPECT_FALSE (beat.wait (0.0)) << "signals before a wait count once";

    beat.signal();
    beat.reset();
    EXPECT_FALSE (beat.wait (0.0));
    // The total includes the merged signal and the one that reset() threw away.
    EXPECT_EQ (beat.getSignalCount(), 3);
}

TEST (QorBeatEvent, WaitWithoutSignalReturnsFalseAfterItsLimit)
{
    QorBeatEvent beat;
    const auto start = std::chrono::steady_clock::now();
    EXPECT_FALSE (beat.wait (50.0));
    EXPECT_GE (std::chrono::steady_clock::now() - start, std::chrono::milliseconds (50));
}

TEST (QorBeatEvent, SignalFromAnotherThreadWakesEveryWaiter)
{
    for (const double limitMs : { -1.0, 60000.0 })
    {
        QorBeatEvent beat;
        std::atomic<int> woken { 0 };
        std::thread waiter ([&] { woken += beat.wait (limitMs) ? 1 : 0; });
        std::thread signaller ([&] { beat.signal(); });
        signaller.join();
        waiter.join(); // hangs (the test times out) when the signal does not wake the waiter
        EXPECT_EQ (woken.load(), 1) << limitMs;
    }
}

TEST (QorBeatEvent, SignalNeverLocksOrAllocatesWhileSomebodyWaits)
{
    QorBeatEvent beat;
    std::atomic<bool> done { false };
    std::atomic<int> taken { 0 };
    std::thread waiter ([&] {
        do
            taken += beat.wait (-1.0) ? 1 : 0;
        while (! done.load());
    });

    // The counters start after the waiter thread, because creating a thread may itself allocate on
    // this one.
    AllocationCounter allocations;
    LockCounter locks;
    for (int i = 0; i < 10000; ++i)
        beat.signal();
    EXPECT_EQ (allocations.count(), 0);
    if (lockCountingAvailable())
    {
        EXPECT_EQ (locks.count(), 0);
    }

    // Set before the last signal: the other way round, the waiter could take that signal, still
    // read false and wait for ever.
    done = true;
    beat.signal(); // the last wait always ends: the signal stays until a wait takes it
    waiter.join();
    EXPECT_GT (taken.load(), 0);
}
} // namespace qor::test
