#pragma once

#include <juce_core/juce_core.h>

#include <functional>

namespace cmn
{
/** Asks the vendor's web site whether a newer version exists. The address is resolved through
    the provider only when a check runs, so that building the checker never waits on the network.

    This version keeps the checker's interface without a network check: a check never completes
    and no newer version is ever reported. Message thread only. */
class LatestVersionChecker
{
public:
    /** Told after each evaluation of a check. */
    class Listener
    {
    public:
        virtual ~Listener() = default;
        virtual void latestVersionCheckFinished (LatestVersionChecker& checker) = 0;
    };

    using AddressProvider = std::function<juce::String()>;

    explicit LatestVersionChecker (AddressProvider addressProvider);
    virtual ~LatestVersionChecker();

    /** Runs one check and its evaluation; every listener is told, then forgotten. */
    virtual void checkNow();

    bool isCompleted() const noexcept { return completed; }
    bool isNewerVersionAvailable() const noexcept { return newerVersionAvailable; }
    /** The address the last check asked for; empty before the first check. */
    const juce::String& getLastAddress() const noexcept { return lastAddress; }

    void addListener (Listener* listener) { listeners.add (listener); }
    void removeListener (Listener* listener) { listeners.remove (listener); }

protected:
    AddressProvider addressProvider;
    juce::String lastAddress;
    bool completed = false;
    bool newerVersionAvailable = false;
    juce::ListenerList<Listener> listeners;

    JUCE_DECLARE_NON_COPYABLE (LatestVersionChecker)
};
} // namespace cmn
