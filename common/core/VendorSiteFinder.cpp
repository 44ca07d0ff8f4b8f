#include "common/core/VendorSiteFinder.h"

#include "common/core/NetworkProbes.h"

namespace cmn
{
VendorSiteFinder::VendorSiteFinder (Candidates candidateList, Probe probeFunction)
    : candidates (std::move (candidateList)), probe (std::move (probeFunction))
{
}

juce::String VendorSiteFinder::find()
{
    // Held for the whole probe: a second caller waits here and then reads the first one's result.
    std::lock_guard<std::mutex> guard (lock);
    if (found)
        return cachedBase;

    const auto list = candidates ? candidates() : juce::StringArray();
    juce::String chosen = list.isEmpty() ? juce::String() : list[0];
    for (const auto& candidate : list)
    {
        // Asked to stop (the application quits): the first candidate is kept untried.
        if (NetworkProbes::areProbesStopped() || isProbeCallerStopping())
            break;
        const auto base = candidate.trimCharactersAtEnd ("/");
        if (probe && probe (juce::URL (base + NetworkProbes::reachabilityPath), NetworkProbes::vendorProbeTimeoutMs))
        {
            chosen = base;
            break;
        }
    }
    cachedBase = chosen.trimCharactersAtEnd ("/");
    found = true;
    kept.store (true, std::memory_order_release);
    return cachedBase;
}

juce::String VendorSiteFinder::getCachedBase() const
{
    std::lock_guard<std::mutex> guard (lock);
    return cachedBase;
}

juce::String VendorSiteFinder::getBaseWithoutWaiting() const
{
    // cachedBase never changes once `kept` is set, so it is read without the probe's lock.
    if (kept.load (std::memory_order_acquire))
        return cachedBase;
    const auto list = candidates ? candidates() : juce::StringArray();
    return list.isEmpty() ? juce::String() : list[0].trimCharactersAtEnd ("/");
}

VendorSiteFinder& VendorSiteFinder::getProcessInstance()
{
    static VendorSiteFinder instance ([] { return NetworkProbes::getVendorCandidates(); },
                                      [] (const juce::URL& address, int timeoutMs) { return probeUrl (address, timeoutMs); });
    return instance;
}
} // namespace cmn
