/*
 * Runs many clients' small jobs on one thread, calling the one whose due time is earliest and
 * sleeping when none is due. Locks nest in the order passLock, callbackLock, listLock. A client's
 * work runs with the first two held but not listLock, so clients can be added, moved or counted
 * meanwhile.
 */
#include "common/core/AppTimeSliceThread.h"

namespace cmn
{
namespace
{
constexpr int maxWaitMs = 500;
}

AppTimeSliceThread::AppTimeSliceThread (const juce::String& threadName)
    : juce::Thread (threadName)
{
}

AppTimeSliceThread::~AppTimeSliceThread()
{
    stopThread (2000);
    const juce::ScopedLock sl (listLock);
    clients.clear();
}

void AppTimeSliceThread::addTimeSliceClient (AppTimeSliceClient* client)
{
    if (client == nullptr)
        return;

    const juce::ScopedLock sl (listLock);
    // Due at once; adding a client that is already in the list just makes it due now.
    client->nextCallTime = juce::Time::currentTimeMillis();
    clients.addIfNotAlreadyThere (client);
    notify();
}

void AppTimeSliceThread::removeTimeSliceClient (AppTimeSliceClient* client)
{
    const juce::ScopedLock sl (listLock);
    if (client != nullptr && client == clientBeingCalled)
    {
        // The client is in the middle of its call. Letting go of listLock allows that call to
        // finish, and taking callbackLock waits for it, so the client is no longer in use on
        // return. Taking callbackLock first matches the order in run() and avoids a deadlock.
        const juce::ScopedUnlock ul (listLock);
        const juce::ScopedLock cl (callbackLock);
        const juce::ScopedLock sl2 (listLock);
        clients.removeFirstMatchingValue (client);
    }
    else
    {
        clients.removeFirstMatchingValue (client);
    }
}

void AppTimeSliceThread::moveToFrontOfQueue (AppTimeSliceClient* client)
{
    const juce::ScopedLock sl (listLock);
    if (clients.contains (client))
    {
        client->nextCallTime = juce::Time::currentTimeMillis();
        notify();
    }
}

int AppTimeSliceThread::getNumClients() const
{
    const juce::ScopedLock sl (listLock);
    return clients.size();
}

AppTimeSliceClient* AppTimeSliceThread::findSoonestClient (int index) const
{
    const auto n = clients.size();
    AppTimeSliceClient* soonest = nullptr;
    for (int i = n; --i >= 0;)
    {
        // Needs listLock. Ties go to the first client visited, and the walk starts just before
        // index: with three clients and index 1 it visits 0, 2, 1. As run() advances index,
        // equally due clients take turns.
        auto* c = clients.getUnchecked ((index + i) % n);
        if (soonest == nullptr || c->nextCallTime < soonest->nextCallTime)
            soonest = c;
    }
    return soonest;
}

void AppTimeSliceThread::run()
{
    int index = 0;

    while (! threadShouldExit())
    {
        int timeToWait = maxWaitMs;
        {
            const juce::ScopedLock pass (passLock);
            juce::int64 nextCallTime = 0;
            {
                const juce::ScopedLock sl (listLock);
                if (clients.isEmpty())
                {
                    index = 0;
                }
                else
                {
                    index = (index + 1) % clients.size();
                    nextCallTime = findSoonestClient (index)->nextCallTime;
                }
            }

            if (nextCallTime != 0)
            {
                const auto now = juce::Time::currentTimeMillis();
                if (nextCallTime > now)
                {
                    // A client due in 30 ms gives a wait of 30, one due in 1200 ms a wait of 500.
                    timeToWait = (int) juce::jmin ((juce::int64) maxWaitMs, nextCallTime - now);
                }
                else
                {
                    // Overdue work continues without a pause, except for 1 ms each time index
                    // wraps to 0, so constantly busy clients still let the thread sleep. A lone
                    // client gets that pause after every call.
                    timeToWait = index == 0 ? 1 : 0;
                    const juce::ScopedLock cl (callbackLock);
                    AppTimeSliceClient* client = nullptr;
                    {
                        const juce::ScopedLock sl (listLock);
                        // Looked up again because the list may have changed while no listLock was
                        // held; the modulo keeps index valid if it shrank.
                        if (! clients.isEmpty())
                            client = clientBeingCalled = findSoonestClient (index % clients.size());
                    }

                    if (client != nullptr)
                    {
                        const auto msUntilNext = client->useTimeSlice();
                        const juce::ScopedLock sl (listLock);
                        if (msUntilNext < 0)
                            clients.removeFirstMatchingValue (client);
                        else
                            client->nextCallTime = now + msUntilNext;
                        // The due time counts from before the call: a client that returns 20 after
                        // working 5 ms is due 15 ms later. callbackLock is still held here, so a
                        // waiting remover cannot return before this last access.
                        clientBeingCalled = nullptr;
                    }
                }
            }
        }

        if (timeToWait > 0)
            wait (timeToWait);
    }
}
} // namespace cmn
