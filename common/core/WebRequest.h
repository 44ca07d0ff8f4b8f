#pragma once

#include <juce_core/juce_core.h>

#include <functional>

namespace cmn
{
/** One HTTP exchange with an outside server, made on the calling thread and blocking it.

    Its redirects are followed here under a rule of the caller's (the network layer would follow
    any redirect, carrying the request's secrets along), the body is read up to a cap, and the
    whole exchange, redirects included, ends within an overall time limit however slowly the
    server answers. The caller's abort flag is polled by the request itself while it waits, so
    nothing touches the open connection from another thread. Every address asked for is first
    put to the network guard (NetworkProbes::admitRequest); one it refuses is never connected.
    [any] */
class WebRequest
{
public:
    enum class Redirects
    {
        None,            ///< a redirect is refused
        SameOrigin,      ///< only to the same scheme, host and port
        SameHost,        ///< only to the same host (https, or http on a loopback host)
        SecureOrLoopback ///< to any https address, or http on a loopback host (any http address
                         ///< too where plain http is allowed)
    };

    enum class Status
    {
        Answered,        ///< statusCode, headers and body hold the final reply
        NoStream,        ///< the server could not be reached
        Cancelled,       ///< the caller's abort flag was seen set
        TimedOut,        ///< the overall time limit ran out before the reply was whole
        TooLong,         ///< the body is longer than the cap
        Broken,          ///< the body was cut short or the connection failed while reading
        RedirectRefused, ///< a redirect broke the rule, had no target or there were too many
        AddressRefused   ///< the first address itself breaks the rules: nothing was requested
    };

    struct Options
    {
        bool post = true;
        /** To connect, and the longest the server may stay silent while it answers. */
        int connectionTimeoutMs = 6000;
        /** The whole exchange, every redirect included. */
        int overallTimeoutMs = 60000;
        size_t maxBodyBytes = 0;
        Redirects redirects = Redirects::SameOrigin;
        int maxRedirects = 10;
        /** Plain http to any host too, for the first address and every redirect: only for a
            request that carries nothing of the player's (a reachability probe). */
        bool plainHttpAllowed = false;
        /** When not empty, the only hosts the first address and every redirect may name. */
        juce::StringArray allowedHosts;
        /** Polled on the requesting thread while the exchange runs (at least once a second);
            true ends it as Cancelled. */
        std::function<bool()> shouldAbort;
    };

    Status status = Status::NoStream;
    int statusCode = 0;
    juce::StringPairArray headers;
    juce::MemoryBlock body;

    /** Makes the exchange: a POST carries the address's parameters as a form body. */
    static WebRequest fetch (const juce::URL& address, const Options& options);

    /** An abort flag that is the thread's exit request (none for a null thread). */
    static std::function<bool()> abortWhenThreadShouldExit (juce::Thread* thread);

    /** True for https, and for http on 127.0.0.1, ::1 or localhost. */
    static bool isSecureOrLoopback (const juce::URL& address);

    /** The header's value, looked up without regard to case; empty when missing. */
    juce::String getHeader (const juce::String& name) const;
};
} // namespace cmn
