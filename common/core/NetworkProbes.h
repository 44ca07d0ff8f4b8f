#pragma once

#include <juce_core/juce_core.h>

#include <functional>

namespace cmn
{
/** Reachability probes of the update check and of the pages that link to the vendor's web site.

    The probes block the calling thread for their time-outs; call them from a worker (the start-up
    vendor probe runs on the background job pool) or where waiting is acceptable. Both address
    lists are settings: the defaults are our own, the application may replace them from its
    settings file and tests replace them with loopback addresses. [any] */
class NetworkProbes
{
public:
    static constexpr int internetProbeTimeoutMs = 2000;
    static constexpr int vendorProbeTimeoutMs = 1000;
    static constexpr const char* reachabilityPath = "/_check_online.txt";

    /** The most addresses a list holds; a longer list from the settings or the environment keeps
        its first ones (each probe may wait its whole time-out). */
    static constexpr int maxAddresses = 16;

    /** Settings keys that may replace the lists: addresses separated by spaces or commas. */
    static constexpr const char* vendorSitesKey = "net.vendor.sites";
    static constexpr const char* publicSitesKey = "net.public.sites";

    /** The base addresses of the vendor's web site, tried in order (no trailing slash). */
    static juce::StringArray getVendorCandidates();
    static void setVendorCandidates (const juce::StringArray& bases);
    static juce::StringArray getDefaultVendorCandidates();
    /** Where players send their feedback mail: our own address on the vendor's domain. */
    static constexpr const char* feedbackMailAddress = "feedback@morvikaudio.com";

    /** Well-known public sites whose reachability tells that the internet can be reached. */
    static juce::StringArray getPublicSites();
    static void setPublicSites (const juce::StringArray& addresses);
    static juce::StringArray getDefaultPublicSites();

    /** Replaces each list whose key the settings hold with a non-empty list of addresses. */
    static void applySettings (const juce::PropertySet& settings);

    /** The same from the environment variables QOR_VENDOR_SITES and QOR_PUBLIC_SITES, which win
        over the settings (test runs of the whole program keep the probes on the loopback); a
        non-empty QOR_LOOPBACK_ONLY switches the loopback guard on, each refusal written to
        standard error as "network refused <address>". */
    static void applyEnvironment();

    /** Cancels every probe that runs now (each ends within a second) and makes later ones fail at
        once, until resumeProbes: the application stops them when it shuts down, so that no worker
        keeps the exit waiting. */
    static void stopProbes();
    static void resumeProbes();
    static bool areProbesStopped();

    /** Told of every address before this application's network code asks for it; null removes
        the observer. */
    using RequestObserver = std::function<void (const juce::URL& address)>;
    static void setRequestObserver (RequestObserver observer);

    /** The loopback guard: while it is on, every request to a host other than 127.0.0.1 is
        refused before any connection is attempted, and the handler is told of it. Test runs
        switch it on (the whole program: QOR_LOOPBACK_ONLY, see applyEnvironment); null switches
        it off. */
    using RefusalHandler = std::function<void (const juce::URL& address)>;
    static void setLoopbackOnly (RefusalHandler onRefused);

    /** Tells the observer of the address, then asks the loopback guard: false when the request
        must not be made. Every request of this application's network code asks first. */
    static bool admitRequest (const juce::URL& address);
};

/** True when the server at the address answers a GET within the connection time-out (no extra
    headers, at most 5 redirects, each put to the loopback guard like the first address); of the
    answer no more than a few kilobytes are read. False at once while the probes are stopped or
    when the calling thread or pool job was asked to exit. [any] */
bool probeUrl (const juce::URL& address, int timeoutMs);

/** Probes the public sites in order (2000 ms each); true at the first that opens. Stops early
    when the probes are stopped or the calling thread or pool job was asked to exit. [any] */
bool isInternetAvailable();

/** True when the calling thread, or the thread-pool job it runs, was asked to exit. [any] */
bool isProbeCallerStopping();

/** Finds and caches, once per process, the base address of the vendor's web site that answers
    its reachability file; the first candidate when none does. A caller arriving while the probe
    runs waits for its result. Returns the cached base address (no trailing slash). [any] */
juce::String findVendorSite();

/** The base address findVendorSite keeps, or the first vendor candidate while the probe still
    runs or has not run; never waits and never probes (what pages built on the message thread
    link to). [any] */
juce::String getVendorSiteWithoutWaiting();
} // namespace cmn
