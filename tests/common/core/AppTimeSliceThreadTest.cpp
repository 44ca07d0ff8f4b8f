/*
 * Drives a real cmn::AppTimeSliceThread with clients that count their slices and signal events,
 * and checks who is called, when, and what removal guarantees. A client's result decides its
 * future: zero asks for another slice at once, a positive number for one after that many
 * milliseconds, and a negative one ends the registration. The test thread waits on events and call
 * counts instead of sleeping; the pass lock serves to wait for the end of a pass or to hold the
 * thread still.
 */
#include "common/core/AppTimeSliceThread.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

namespace
{
constexpr int waitLimitMs = 5000;

// Clients are declared before the thread in every test: locals are destroyed in reverse order,
// so the thread (whose destructor stops it) goes first and never calls a destroyed client.

// Counts its calls and returns a fixed interval; can signal each call.
class CountingClient : public cmn::AppTimeSliceClient
{
public:
    explicit CountingClient (int interval = 0) : result (interval) {}
    int useTimeSlice() override
    {
        // Counted before the signal, so that a waiter woken by it already sees the new number.
        ++calls;
        called.signal();
        return result;
    }

    // The event resets itself when a wait succeeds, and several signals may merge into one, so the
    // counter decides and the event merely wakes the loop. The time limit starts afresh with every
    // wait.
    bool waitForCalls (int n)
    {
        while (calls.load() < n)
            if (! called.wait (waitLimitMs))
                return false;
        return true;
    }

    std::atomic<int> calls { 0 };
    std::atomic<int> result;
    juce::WaitableEvent called;
};

TEST (AppTimeSliceThread, ClientsReturningZeroTakeTurns)
{
    CountingClient a, b, c;
    cmn::AppTimeSliceThread thread ("test slices");
    thread.addTimeSliceClient (&a);
    thread.addTimeSliceClient (&b);
    thread.addTimeSliceClient (&c);
    thread.startThread();

    ASSERT_TRUE (a.waitForCalls (10));
    ASSERT_TRUE (b.waitForCalls (10));
    ASSERT_TRUE (c.waitForCalls (10));
    // Stopped first, so that the three counters stand still while they are compared.
    thread.stopThread (2000);
    const auto most = std::max ({ a.calls.load(), b.calls.load(), c.calls.load() });
    const auto least = std::min ({ a.calls.load(), b.calls.load(), c.calls.load() });
    EXPECT_LE (most - least, 2) << "the earliest due client is called, so turns stay even";
}

TEST (AppTimeSliceThread, NegativeResultRemovesTheClient)
{
    CountingClient leaving (-1), staying;
    cmn::AppTimeSliceThread thread ("test slices");
    thread.addTimeSliceClient (&leaving);
    thread.startThread();
    ASSERT_TRUE (leaving.waitForCalls (1));

    thread.addTimeSliceClient (&staying);
    // Twenty slices for the other client leave ample room for a wrong second call of the removed
    // one to show up.
    ASSERT_TRUE (staying.waitForCalls (20));
    EXPECT_EQ (leaving.calls.load(), 1);
    EXPECT_EQ (thread.getNumClients(), 1);

    // Must be set before the client is added again: with -1 its next slice would end the
    // registration once more.
    leaving.result = 1000;
    thread.addTimeSliceClient (&leaving);
    ASSERT_TRUE (leaving.waitForCalls (2)) << "added again, it is called again";
}

TEST (AppTimeSliceThread, AddingTwiceKeepsOneRegistration)
{
    CountingClient client (1000);
    cmn::AppTimeSliceThread thread ("test slices");
    thread.addTimeSliceClient (&client);
    thread.addTimeSliceClient (&client);
    thread.addTimeSliceClient (nullptr);
    EXPECT_EQ (thread.getNumClients(), 1);
    thread.removeTimeSliceClient (&client);
    thread.removeTimeSliceClient (&client);
    EXPECT_EQ (thread.getNumClients(), 0);
}

TEST (AppTimeSliceThread, MovingToTheFrontCallsAWaitingClientNow)
{
    // One minute is far beyond waitLimitMs, so a second call within the wait has to come from the
    // move.
    CountingClient client (60000);
    cmn::AppTimeSliceThread thread ("test slices");
    thread.addTimeSliceClient (&client);
    thread.startThread();
    ASSERT_TRUE (client.waitForCalls (1));
    {
        // The pass lock is held for a whole pass: once we have it, the result of the first
        // slice (due in a minute) has been stored.
        const juce::ScopedLock passEnded (thread.getPassLock());
    }
    thread.moveToFrontOfQueue (&client);
    ASSERT_TRUE (client.waitForCalls (2));
}

// A client whose slice blocks until released, to observe removal during a running slice.
class BlockingClient : public cmn::AppTimeSliceClient
{
public:
    int useTimeSlice() override
    {
        ++calls;
        entered.signal();
        release.wait (waitLimitMs);
        return 0;
    }
    std::atomic<int> calls { 0 };
    juce::WaitableEvent entered, release;
};

TEST (AppTimeSliceThread, RemovingDuringTheSliceReturnsAfterIt)
{
    BlockingClient blocking;
    CountingClient other;
    cmn::AppTimeSliceThread thread ("test slices");
    thread.addTimeSliceClient (&blocking);
    thread.startThread();
    ASSERT_TRUE (blocking.entered.wait (waitLimitMs));

    juce::WaitableEvent removed;
    // Removal blocks until the slice ends, so it runs on a second thread and leaves this one free
    // to release the client.
    std::thread remover ([&] {
        thread.removeTimeSliceClient (&blocking);
        removed.signal();
    });
    EXPECT_FALSE (removed.wait (100)) << "removal waits while the slice runs";
    blocking.release.signal();
    EXPECT_TRUE (removed.wait (waitLimitMs));
    remover.join();

    thread.addTimeSliceClient (&other);
    ASSERT_TRUE (other.waitForCalls (10));
    EXPECT_EQ (blocking.calls.load(), 1) << "not called again after removal";
}

TEST (AppTimeSliceThread, HoldingThePassLockPausesTheThread)
{
    CountingClient client;
    cmn::AppTimeSliceThread thread ("test slices");
    thread.startThread();
    {
        const juce::ScopedLock pause (thread.getPassLock());
        thread.addTimeSliceClient (&client);
        // A client returning 0 would otherwise be called at once; the timeout of this wait shows
        // the pause.
        EXPECT_FALSE (client.called.wait (100));
        EXPECT_EQ (client.calls.load(), 0);
    }
    ASSERT_TRUE (client.waitForCalls (1));
}

TEST (AppTimeSliceThread, ClientMayRemoveItselfDuringItsSlice)
{
    struct SelfRemoving : cmn::AppTimeSliceClient
    {
        cmn::AppTimeSliceThread* owner = nullptr;
        std::atomic<int> calls { 0 };
        juce::WaitableEvent done;
        int useTimeSlice() override
        {
            ++calls;
            owner->removeTimeSliceClient (this);
            done.signal();
            // Returning 0 normally asks for another slice; after the removal above it must not
            // bring the client back.
            return 0;
        }
    } client;
    CountingClient other;
    cmn::AppTimeSliceThread thread ("test slices");
    client.owner = &thread;
    thread.addTimeSliceClient (&client);
    thread.startThread();
    ASSERT_TRUE (client.done.wait (waitLimitMs));

    thread.addTimeSliceClient (&other);
    ASSERT_TRUE (other.waitForCalls (10));
    EXPECT_EQ (client.calls.load(), 1);
}
} // namespace
