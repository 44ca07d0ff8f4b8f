#pragma once

#include <juce_core/juce_core.h>

#include <atomic>
#include <functional>
#include <mutex>

namespace cmn
{
/** Finds the base address of the vendor's web site that answers and keeps it for good.

    The first call probes each candidate's reachability file in order and keeps the first that
    answers, or the first candidate when none does; later calls return the kept address without
    any network access. A caller that arrives while a probe runs waits for that probe's result,
    so the address is written exactly once. The process-wide instance serves findVendorSite.
    [any] */
class VendorSiteFinder
{
public:
    using Candidates = std::function<juce::StringArray()>;
    using Probe = std::function<bool (const juce::URL& address, int timeoutMs)>;

    VendorSiteFinder (Candidates candidates, Probe probe);

    /** The kept base address, probing first when none is kept yet. */
    juce::String find();

    /** The kept base address, empty while none is kept; never starts a probe (a running one is
        waited for). */
    juce::String getCachedBase() const;

    /** The kept base address, or the first candidate while none is kept (the probe still runs or
        has not run). Never probes and never waits for a running probe, so the message thread may
        ask it while pages are built. */
    juce::String getBaseWithoutWaiting() const;

    static VendorSiteFinder& getProcessInstance();

private:
    Candidates candidates;
    Probe probe;
    mutable std::mutex lock;
    juce::String cachedBase; // written once, under the lock, before `kept` is set
    bool found = false;
    std::atomic<bool> kept { false }; // read without the lock

    JUCE_DECLARE_NON_COPYABLE (VendorSiteFinder)
};
} // namespace cmn
