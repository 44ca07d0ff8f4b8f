// The helpers every test program shares.
#include "tests/support/AllocationCounter.h"
#include "tests/support/MessagePump.h"

#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <thread>
#include <vector>

namespace
{
TEST (AllocationCounter, CountsTheHeapAllocationsOfTheCurrentThreadOnly)
{
    std::atomic<bool> go { false }, done { false };
    std::thread other ([&] { // created (which allocates here) before counting starts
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
    const auto afterOtherThread = counter.count();
    auto one = std::make_unique<int> (1);
    std::vector<float> two (64);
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
    EXPECT_FALSE (called.load());
    EXPECT_TRUE (qor::test::pumpMessagesUntil ([&called] { return called.load(); }));
}

TEST (MessagePump, ReportsAConditionThatNeverComesTrue)
{
    EXPECT_FALSE (qor::test::pumpMessagesUntil ([] { return false; }, 20));
}
} // namespace
