// The helpers every test program shares.
#include "tests/support/AllocationCounter.h"
#include "tests/support/LockCounter.h"
#include "tests/support/MessagePump.h"

#include <gtest/gtest.h>

#include <juce_core/juce_core.h>

#include <atomic>
#include <mutex>
#include <memory>
#include <thread>
#include <vector>

namespace
{
TEST (LockCounter, CountsBlockingLocksOfTheCurrentThreadButNotTryLocks)
{
    if (! qor::test::lockCountingAvailable())
        GTEST_SKIP() << "the lock functions belong to the sanitizer in this build";

    std::mutex mutex;
    juce::CriticalSection section;
    qor::test::LockCounter counter;
    {
        const std::scoped_lock sl (mutex);
    }
    {
        const juce::ScopedLock sl (section);
    }
    // One lock came through std::mutex and one through juce::CriticalSection; both count.
    EXPECT_EQ (counter.count(), 2);

    // The successful try-lock holds the mutex, so it must be released before the other thread
    // locks it, or join() would never return.
    ASSERT_TRUE (mutex.try_lock());
    mutex.unlock();
    EXPECT_EQ (counter.count(), 2);

    // The count is kept per thread, so this blocking lock raises the other thread's number and
    // leaves this one at 2.
    std::thread other ([&] {
        const std::scoped_lock sl (mutex);
    });
    other.join();
    EXPECT_EQ (counter.count(), 2);
}

TEST (AllocationCounter, CountsTheHeapAllocationsOfTheCurrentThreadOnly)
{
    std::atomic<bool> go { false }, done { false };
    std::thread other ([&] { // created (which allocates here) before counting starts
        // Holds the allocations below back until the counter exists and its first reading is
        // taken.
        while (! go)
            std::this_thread::yield();
        std::vector<int> elsewhere (1000);
        auto more = std::make_unique<double> (1.0);
        done = true;
    });

    qor::test::AllocationCounter counter;
    const auto none = counter.count();
    go = true;
    while (! done)
        std::this_thread::yield();
    // Readings are stored and checked only at the end, so nothing the assertions allocate can
    // enter them.
    const auto afterOtherThread = counter.count();
    auto one = std::make_unique<int> (1);
    std::vector<float> two (64);
    // Two allocations: the int, and the single buffer for 64 floats.
    const auto afterTwo = counter.count();
    other.join();

    EXPECT_EQ (none, 0);
    EXPECT_EQ (afterOtherThread, 0);
    EXPECT_EQ (afterTwo, 2);
}

TEST (MessagePump, DeliversAsynchronousCalls)
{
    std::atomic<bool> called { false };
    juce::MessageManager::callAsync ([&called] { called = true; });
    // callAsync only queues the call; it cannot run before this thread pumps the loop.
    EXPECT_FALSE (called.load());
    EXPECT_TRUE (qor::test::pumpMessagesUntil ([&called] { return called.load(); }));
}

TEST (MessagePump, ReportsAConditionThatNeverComesTrue)
{
    EXPECT_FALSE (qor::test::pumpMessagesUntil ([] { return false; }, 20));
}
} // namespace
