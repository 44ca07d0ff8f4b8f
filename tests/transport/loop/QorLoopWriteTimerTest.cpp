#include "transport/loop/QorLoopWriteTimer.h"

#include "tests/support/MessagePump.h"

#include <gtest/gtest.h>

using qor::QorLoopWriteTimer;

namespace
{
constexpr int writeDelayMs = 150;

/** What the timer asked of its task: when the write came due, and how often it asked whether
    the file plays, answering no until `playsAfterAsking` questions. */
struct TaskProbe
{
    int dueCalls = 0;
    juce::uint32 dueAtMs = 0;
    int releaseQuestions = 0;
    int playsAfterAsking = 0;

    std::unique_ptr<QorLoopWriteTimer> makeTimer()
    {
        return std::make_unique<QorLoopWriteTimer> (
            writeDelayMs,
            [this] {
                ++dueCalls;
                dueAtMs = juce::Time::getMillisecondCounter();
            },
            [this] { return ++releaseQuestions >= playsAfterAsking; });
    }
};

TEST (QorLoopWriteTimer, TheWriteComesDueOnceAndNeverBeforeItsDelayFromConstruction)
{
    TaskProbe probe;
    const auto createdMs = juce::Time::getMillisecondCounter();
    const auto timer = probe.makeTimer();
    // A busy message thread: the first tick may come at once, and must wait again.
    juce::Thread::sleep (writeDelayMs / 2);

    ASSERT_TRUE (qor::test::pumpMessagesUntil ([&] { return probe.dueCalls > 0; }));
    EXPECT_GE (probe.dueAtMs - createdMs, (juce::uint32) writeDelayMs);
    qor::test::pumpMessagesFor (2 * writeDelayMs);
    EXPECT_EQ (probe.dueCalls, 1);
    EXPECT_EQ (probe.releaseQuestions, 0) << "no take-over is watched before it is asked for";
}

TEST (QorLoopWriteTimer, StoppedBeforeItsDelayTheWriteNeverComesDue)
{
    TaskProbe probe;
    const auto timer = probe.makeTimer();
    timer->stop();
    qor::test::pumpMessagesFor (2 * writeDelayMs);
    EXPECT_EQ (probe.dueCalls, 0);
}

TEST (QorLoopWriteTimer, TheTakeOverIsAskedAboutUntilTheFilePlaysAndThenNoMore)
{
    struct Case
    {
        int playsAfterAsking;
    };
    // 1: the file already plays when the watch starts; 4: three polls answer no first.
    for (const auto c : { Case { 1 }, Case { 4 } })
    {
        SCOPED_TRACE (c.playsAfterAsking);
        TaskProbe probe;
        probe.playsAfterAsking = c.playsAfterAsking;
        const auto timer = probe.makeTimer();
        ASSERT_TRUE (qor::test::pumpMessagesUntil ([&] { return probe.dueCalls > 0; }));

        timer->watchTakeOver();
        timer->watchTakeOver(); // a second reader notice changes nothing
        EXPECT_EQ (probe.releaseQuestions, 1);
        ASSERT_TRUE (qor::test::pumpMessagesUntil ([&] { return probe.releaseQuestions >= c.playsAfterAsking; }));

        qor::test::pumpMessagesFor (3 * QorLoopWriteTimer::takeOverPollMs);
        EXPECT_EQ (probe.releaseQuestions, c.playsAfterAsking);
        EXPECT_EQ (probe.dueCalls, 1);
    }
}

TEST (QorLoopWriteTimer, StoppingEndsAWatchThatHasNotSeenTheFilePlay)
{
    TaskProbe probe;
    probe.playsAfterAsking = 1000;
    const auto timer = probe.makeTimer();
    ASSERT_TRUE (qor::test::pumpMessagesUntil ([&] { return probe.dueCalls > 0; }));
    timer->watchTakeOver();
    ASSERT_TRUE (qor::test::pumpMessagesUntil ([&] { return probe.releaseQuestions >= 2; }));

    timer->stop();
    const auto asked = probe.releaseQuestions;
    qor::test::pumpMessagesFor (3 * QorLoopWriteTimer::takeOverPollMs);
    EXPECT_EQ (probe.releaseQuestions, asked);
}
} // namespace
