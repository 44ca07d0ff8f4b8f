#include "common/core/SharedTimer.h"

#include "tests/support/MessagePump.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>

namespace
{
struct CountingTimer : cmn::SharedTimer
{
    void timerCallback() override
    {
        ++calls;
        if (onCall)
            onCall();
    }

    int calls = 0;
    std::function<void()> onCall;
};

// The polls share the clock's ticks: a poll of twice the period is called on every second tick of
// the faster one, never between them, and periods round to whole ticks.
TEST (SharedTimer, PollsOfDifferentPeriodsShareTheClocksTicks)
{
    CountingTimer everyTick, everySecondTick, roundedToOneTick;
    everyTick.startTimer (cmn::SharedTimer::tickMs);
    roundedToOneTick.startTimer (cmn::SharedTimer::tickMs - 10);
    everySecondTick.startTimer (2 * cmn::SharedTimer::tickMs);
    EXPECT_TRUE (cmn::SharedTimer::isClockRunning());
    EXPECT_EQ (roundedToOneTick.getTimerInterval(), cmn::SharedTimer::tickMs - 10);

    std::vector<int> fastCallsAtSlowCalls;
    everySecondTick.onCall = [&] { fastCallsAtSlowCalls.push_back (everyTick.calls); };
    ASSERT_TRUE (qor::test::pumpMessagesUntil ([&] { return everySecondTick.calls >= 5; }, 10000));

    ASSERT_GE (fastCallsAtSlowCalls.size(), 5u);
    for (size_t k = 0; k < fastCallsAtSlowCalls.size(); ++k)
        EXPECT_EQ (fastCallsAtSlowCalls[k], 2 * (int) (k + 1)) << "slow call " << k + 1;
    EXPECT_EQ (roundedToOneTick.calls, everyTick.calls);
}

// A callback may stop or delete any timer, itself included; a stopped or deleted timer is not
// called again, and the clock stops with the last timer.
TEST (SharedTimer, CallbacksMayStopAndDeleteTimersAndTheClockStopsWithTheLast)
{
    CountingTimer stopper, stoppingItself;
    auto deleted = std::make_unique<CountingTimer>();
    auto* deletedAddress = deleted.get();
    int deletedCallsAfterDeletion = 0;
    stopper.onCall = [&] { deleted.reset(); };
    stoppingItself.onCall = [&] { stoppingItself.stopTimer(); };
    // Registered first, the stopper's callback comes before the deleted timer's in a tick.
    stopper.startTimer (cmn::SharedTimer::tickMs);
    deleted->startTimer (cmn::SharedTimer::tickMs);
    deleted->onCall = [&] {
        if (deleted.get() != deletedAddress)
            ++deletedCallsAfterDeletion;
    };
    stoppingItself.startTimer (cmn::SharedTimer::tickMs);

    ASSERT_TRUE (qor::test::pumpMessagesUntil ([&] { return stopper.calls >= 3; }, 10000));
    EXPECT_EQ (deleted, nullptr);
    EXPECT_EQ (deletedCallsAfterDeletion, 0);
    EXPECT_EQ (stoppingItself.calls, 1);
    EXPECT_FALSE (stoppingItself.isTimerRunning());
    EXPECT_EQ (stoppingItself.getTimerInterval(), 0);

    stopper.stopTimer();
    EXPECT_FALSE (cmn::SharedTimer::isClockRunning());
    const int stoppedAt = stopper.calls;
    qor::test::pumpMessagesFor (3 * cmn::SharedTimer::tickMs);
    EXPECT_EQ (stopper.calls, stoppedAt);
}

// Starting a running timer starts its count again, as a juce::Timer does: a poll restarted more
// often than its period never fires.
TEST (SharedTimer, RestartingStartsTheCountAgain)
{
    CountingTimer ticker, restarted;
    restarted.startTimer (4 * cmn::SharedTimer::tickMs);
    ticker.onCall = [&] { restarted.startTimer (4 * cmn::SharedTimer::tickMs); };
    ticker.startTimer (cmn::SharedTimer::tickMs);
    ASSERT_TRUE (qor::test::pumpMessagesUntil ([&] { return ticker.calls >= 10; }, 10000));
    EXPECT_EQ (restarted.calls, 0);
}
} // namespace
