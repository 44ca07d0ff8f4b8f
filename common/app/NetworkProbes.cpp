/*
 * Tests whether web addresses can be reached, using two process-wide address lists that settings
 * or environment variables may replace. The lists and an optional request observer share one
 * mutex, which is held only while they are copied or assigned, not during a network request.
 * Probing a public site reports the request to the observer and then opens a connection, while the
 * search for a vendor site is left to the process-wide finder.
 */
#include "common/app/NetworkProbes.h"

#include "common/app/VendorSiteFinder.h"

#include <mutex>

namespace cmn
{
namespace
{
struct NetworkProbeSettings
{
    std::mutex lock;
    juce::StringArray vendorCandidates = NetworkProbes::getDefaultVendorCandidates();
    juce::StringArray publicSites = NetworkProbes::getDefaultPublicSites();
    NetworkProbes::RequestObserver observer;
};

// Built on first use, which C++ makes thread-safe. The default getters run during that
// construction, so they must not call back into this function.
NetworkProbeSettings& networkProbeSettings()
{
    static NetworkProbeSettings settings;
    return settings;
}

juce::StringArray splitProbeAddressList (const juce::String& text)
{
    juce::StringArray list;
    // Each separator ends a token, so "a, b" gives "a", an empty string and "b"; the empty one is
    // removed below.
    list.addTokens (text, " ,\t\r\n", "");
    list.trim();
    list.removeEmptyStrings();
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
    // The copy is made before the guard releases the lock, so a caller can loop over it while
    // another thread replaces the list.
    return s.vendorCandidates;
}

void NetworkProbes::setVendorCandidates (const juce::StringArray& bases)
{
    auto& s = networkProbeSettings();
    std::lock_guard<std::mutex> guard (s.lock);
    s.vendorCandidates = bases;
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
    s.publicSites = addresses;
}

void NetworkProbes::applySettings (const juce::PropertySet& settings)
{
    // Shares its rule with applyEnvironment: the later of the two calls wins, but only for a list
    // it names.
    applyProbeAddressLists (settings.getValue (vendorSitesKey), settings.getValue (publicSitesKey));
}

void NetworkProbes::applyEnvironment()
{
    applyProbeAddressLists (juce::SystemStats::getEnvironmentVariable ("QOR_VENDOR_SITES", {}),
                            juce::SystemStats::getEnvironmentVariable ("QOR_PUBLIC_SITES", {}));
}

void NetworkProbes::setRequestObserver (RequestObserver observer)
{
    auto& s = networkProbeSettings();
    std::lock_guard<std::mutex> guard (s.lock);
    s.observer = std::move (observer);
}

void NetworkProbes::notifyRequest (const juce::URL& address)
{
    // The observer is copied under the lock and called outside it. It may therefore use the other
    // functions here without deadlocking on the non-recursive mutex, though a replaced observer
    // can still receive a call already under way.
    RequestObserver observer;
    {
        auto& s = networkProbeSettings();
        std::lock_guard<std::mutex> guard (s.lock);
        observer = s.observer;
    }
    if (observer)
        observer (address);
}

//==============================================================================
bool probeUrl (const juce::URL& address, int timeoutMs)
{
    // Reported before the connection is tried, so failed probes are seen as well.
    NetworkProbes::notifyRequest (address);
    auto stream = address.createInputStream (juce::URL::InputStreamOptions (juce::URL::ParameterHandling::inAddress)
                                                 .withConnectionTimeoutMs (timeoutMs)
                                                 .withNumRedirectsToFollow (5));
    return stream != nullptr;
}

bool isInternetAvailable()
{
    // Sites are tried in turn up to the first success. Offline, the calling thread can wait out
    // one timeout per site, four with the default list.
    for (const auto& site : NetworkProbes::getPublicSites())
        if (probeUrl (juce::URL (site), NetworkProbes::internetProbeTimeoutMs))
            return true;
    return false;
}

juce::String findVendorSite()
{
    return VendorSiteFinder::getProcessInstance().find();
}
} // namespace cmn
