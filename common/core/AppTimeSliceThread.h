#pragma once

#include "common/core/AppTimeSliceClient.h"

namespace cmn
{
/** A background thread that shares its time among clients, always calling the one due
    earliest. Besides the client-list and callback locks it has a pass lock: code that holds it
    keeps the thread from starting its next pass (a player holds it while it repositions its
    source). Lock order: pass, callback, list. The owner calls startThread(). */
class AppTimeSliceThread : public juce::Thread
{
public:
    explicit AppTimeSliceThread (const juce::String& threadName);
    ~AppTimeSliceThread() override;

    /** Registers the client (once) and makes it due now. [any] */
    void addTimeSliceClient (AppTimeSliceClient* client);

    /** Unregisters the client; when its time slice is running, returns after it ended. [any] */
    void removeTimeSliceClient (AppTimeSliceClient* client);

    /** Makes a registered client due now. [any] */
    void moveToFrontOfQueue (AppTimeSliceClient* client);

    int getNumClients() const;

    /** Held for the whole of each pass. */
    juce::CriticalSection& getPassLock() noexcept { return passLock; }

private:
    void run() override;
    AppTimeSliceClient* findSoonestClient (int index) const; // list lock held

    juce::CriticalSection passLock;
    juce::CriticalSection callbackLock;
    juce::CriticalSection listLock;
    juce::Array<AppTimeSliceClient*> clients;
    AppTimeSliceClient* clientBeingCalled = nullptr;
};
} // namespace cmn
