/*
 * Answers whether the internet can be reached, and holds the process-wide settings behind that
 * question: two address lists, a request observer, a loopback guard and a stop flag. One mutex
 * protects them all, and readers take copies so that no request or callback runs while it is held.
 * isInternetAvailable tries the public sites one by one through probeUrl, which fetches with
 * WebRequest and polls the stop flag and the calling thread's own exit request. A stop lasts until
 * resumeProbes. The vendor site search is passed on to VendorSiteFinder.
 */
#include "common/core/NetworkProbes.h"

#include "common/core/VendorSiteFinder.h"
#include "common/core/WebRequest.h"

#include <iostream>
#include <mutex>

namespace cmn
{
namespace
{
// Read and written only under lock; callers copy out what they need and release it before doing
// anything slow.
struct NetworkProbeSettings
{
    std::mutex lock;
    juce::StringArray vendorCandidates = NetworkProbes::getDefaultVendorCandidates();
    juce::StringArray publicSites = NetworkProbes::getDefaultPublicSites();
    NetworkProbes::RequestObserver observer;
    NetworkProbes::RefusalHandler onRefused;         // set: the loopback guard is on
    bool stopped = false;                            // under the lock; polled by running probes
};

NetworkProbeSettings& networkProbeSettings()
{
    // Built at the first call, which C++ makes thread-safe, so the defaults are in place whichever
    // function is used first.
    static NetworkProbeSettings settings;
    return settings;
}

juce::StringArray splitProbeAddressList (const juce::String& text)
{
    juce::StringArray list;
    // Commas and white space both separate, so "a, b" yields an empty token between the two, which
    // is removed below.
    list.addTokens (text, " ,\t\r\n", "");
    list.trim();
    list.removeEmptyStrings();
    return list;
}

juce::StringArray firstProbeAddresses (juce::StringArray list)
{
    // Keeps the first maxAddresses entries in their order and drops the rest; a shorter list is
    // unchanged.
    list.removeRange (NetworkProbes::maxAddresses, list.size());
    return list;
}

/** Replaces each list whose text names at least one address; an empty text keeps its list. */
void applyProbeAddressLists (const juce::String& vendorText, const juce::String& publicText)
{
    const auto vendor = splitProbeAddressList (vendorText);
    if (! vendor.isEmpty())
        NetworkProbes::setVendorCandidates (vendor);
    const auto publicSites = splitProbeAddressList (publicText);
    if (! publicSites.isEmpty())
        NetworkProbes::setPublicSites (publicSites);
}
} // namespace

juce::StringArray NetworkProbes::getDefaultVendorCandidates()
{
    // Our own web site and its mirrors, all on the secure scheme.
    return { "https://www.morvikaudio.com", "https://morvikaudio.com",     "https://www2.morvikaudio.com",
             "https://eu.morvikaudio.com",  "https://us.morvikaudio.com",  "https://asia.morvikaudio.com",
             "https://mirror.morvikaudio.com" };
}

juce::StringArray NetworkProbes::getDefaultPublicSites()
{
    return { "http://www.wikipedia.org", "http://www.debian.org", "http://www.kernel.org", "https://www.gnu.org" };
}

juce::StringArray NetworkProbes::getVendorCandidates()
{
    auto& s = networkProbeSettings();
    std::lock_guard<std::mutex> guard (s.lock);
    return s.vendorCandidates;
}

void NetworkProbes::setVendorCandidates (const juce::StringArray& bases)
{
    auto& s = networkProbeSettings();
    std::lock_guard<std::mutex> guard (s.lock);
    // Unlike the text settings, an empty list passed here does replace the current one.
    s.vendorCandidates = firstProbeAddresses (bases);
}

juce::StringArray NetworkProbes::getPublicSites()
{
    auto& s = networkProbeSettings();
    std::lock_guard<std::mutex> guard (s.lock);
    return s.publicSites;
}

void NetworkProbes::setPublicSites (const juce::StringArray& addresses)
{
    auto& s = networkProbeSettings();
    std::lock_guard<std::mutex> guard (s.lock);
    s.publicSites = firstProbeAddresses (addresses);
}

void NetworkProbes::applySettings (const juce::PropertySet& settings)
{
    // Each list is replaced as a whole, so when the environment is applied after the settings, its
    // addresses win.
    applyProbeAddressLists (settings.getValue (vendorSitesKey), settings.getValue (publicSitesKey));
}

void NetworkProbes::applyEnvironment()
{
    applyProbeAddressLists (juce::SystemStats::getEnvironmentVariable ("QOR_VENDOR_SITES", {}),
                            juce::SystemStats::getEnvironmentVariable ("QOR_PUBLIC_SITES", {}));
    // Any non-empty value turns the guard on, "0" included; an unset variable leaves an existing
    // guard as it is.
    if (juce::SystemStats::getEnvironmentVariable ("QOR_LOOPBACK_ONLY", {}).isNotEmpty())
        setLoopbackOnly ([] (const juce::URL& address) {
            std::cerr << "network refused " << address.toString (false) << std::endl;
        });
}

void NetworkProbes::stopProbes()
{
    auto& s = networkProbeSettings();
    std::lock_guard<std::mutex> guard (s.lock);
    // A running probe sees it at its next poll (under a second) and gives up.
    s.stopped = true;
}

void NetworkProbes::resumeProbes()
{
    auto& s = networkProbeSettings();
    std::lock_guard<std::mutex> guard (s.lock);
    s.stopped = false;
}

bool NetworkProbes::areProbesStopped()
{
    auto& s = networkProbeSettings();
    std::lock_guard<std::mutex> guard (s.lock);
    return s.stopped;
}

void NetworkProbes::setRequestObserver (RequestObserver observer)
{
    auto& s = networkProbeSettings();
    std::lock_guard<std::mutex> guard (s.lock);
    s.observer = std::move (observer);
}

void NetworkProbes::setLoopbackOnly (RefusalHandler handler)
{
    auto& s = networkProbeSettings();
    std::lock_guard<std::mutex> guard (s.lock);
    // The handler is also the switch: an empty one turns the guard off.
    s.onRefused = std::move (handler);
}

bool NetworkProbes::admitRequest (const juce::URL& address)
{
    // The callbacks are copied and then called without the lock. The mutex is not recursive, so a
    // callback that used any setter or getter here would otherwise deadlock. A callback being
    // replaced at that moment may still be called once more.
    RequestObserver observer;
    RefusalHandler onRefused;
    {
        auto& s = networkProbeSettings();
        std::lock_guard<std::mutex> guard (s.lock);
        observer = s.observer;
        onRefused = s.onRefused;
    }
    // The observer comes before the guard and so sees refused addresses too.
    if (observer)
        observer (address);
    if (onRefused && address.getDomain() != "127.0.0.1")
    {
        onRefused (address);
        return false;
    }
    return true;
}

//==============================================================================
bool isProbeCallerStopping()
{
    // A pool job can be told to exit while its pool thread carries on, so both the job and the
    // thread are asked. Outside a pool there is no current job and only the thread counts.
    if (auto* job = juce::ThreadPoolJob::getCurrentThreadPoolJob())
        if (job->shouldExit())
            return true;
    return juce::Thread::currentThreadShouldExit();
}

bool probeUrl (const juce::URL& address, int timeoutMs)
{
    if (isProbeCallerStopping() || NetworkProbes::areProbesStopped())
        return false;

    // The probe's own abort flag, polled on this thread while it waits: nothing touches the open
    // connection from another thread. Every redirect is put to the network guard like the first
    // address.
    constexpr int maxRedirects = 5;
    WebRequest::Options options;
    options.post = false;
    options.plainHttpAllowed = true; // nothing of the player's is sent
    options.connectionTimeoutMs = timeoutMs;
    // One timeout for the first address and one for each redirect: 2000 ms allows 12000 ms in all.
    options.overallTimeoutMs = timeoutMs * (maxRedirects + 1);
    // A redirect's short note fits; no more of a page than that is read.
    options.maxBodyBytes = 4096;
    options.redirects = WebRequest::Redirects::SecureOrLoopback;
    options.maxRedirects = maxRedirects;
    options.shouldAbort = [] { return NetworkProbes::areProbesStopped() || isProbeCallerStopping(); };
    const auto reply = WebRequest::fetch (address, options);

    // Any answer counts, an error status or a page longer than what is read included.
    const bool answered = reply.status == WebRequest::Status::Answered || reply.status == WebRequest::Status::TooLong
                          || (reply.status == WebRequest::Status::Broken && reply.statusCode != 0);
    // Asked again after the fetch, so an answer that arrives once probes are stopped does not
    // count as success.
    return answered && ! NetworkProbes::areProbesStopped();
}

bool isInternetAvailable()
{
    // Works on a copy of the list, so a change during the loop takes effect at the next call.
    // Sites are tried in order and the first answer ends the search; with no network the waits add
    // up, so this does not belong on a thread that must stay responsive.
    for (const auto& site : NetworkProbes::getPublicSites())
    {
        // A stop ends the whole search, not just the current site. The caller gets false, the same
        // result as when no site answers.
        if (NetworkProbes::areProbesStopped() || isProbeCallerStopping())
            return false;
        if (probeUrl (juce::URL (site), NetworkProbes::internetProbeTimeoutMs))
            return true;
    }
    return false;
}

juce::String findVendorSite()
{
    return VendorSiteFinder::getProcessInstance().find();
}

juce::String getVendorSiteWithoutWaiting()
{
    return VendorSiteFinder::getProcessInstance().getBaseWithoutWaiting();
}
} // namespace cmn
