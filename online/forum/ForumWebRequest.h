#pragma once

#include <juce_core/juce_core.h>

namespace cmn
{
/** One HTTP exchange of the forum client, with its redirects followed here under a rule of the
    caller's (the network layer would follow any redirect, carrying the request's secrets along),
    the body read up to a cap, and the caller thread's exit request cancelling the open stream.
    Every address asked for is first handed to the network observer. [any] */
class ForumWebRequest
{
public:
    enum class Redirects
    {
        SameOrigin,      ///< only to the same scheme, host and port
        SecureOrLoopback ///< to any https address, or http on a loopback host
    };

    enum class Status
    {
        Answered,        ///< statusCode, headers and body hold the final reply
        NoStream,        ///< the server could not be reached
        Cancelled,       ///< the caller was asked to exit
        TooLong,         ///< the body is longer than the cap
        Broken,          ///< the body was cut short or the stream failed while reading
        RedirectRefused, ///< a redirect broke the rule, had no target or there were too many
        AddressRefused   ///< the first address itself breaks the rule: nothing was requested
    };

    struct Options
    {
        bool post = true;
        int connectionTimeoutMs = 6000;
        size_t maxBodyBytes = 0;
        Redirects redirects = Redirects::SameOrigin;
        int maxRedirects = 10;
    };

    Status status = Status::NoStream;
    int statusCode = 0;
    juce::StringPairArray headers;
    juce::MemoryBlock body;

    /** Makes the exchange: a POST carries the address's parameters as a form body. caller may be
        null (nothing can cancel the request then). */
    static ForumWebRequest fetch (juce::Thread* caller, const juce::URL& address, const Options& options);

    /** True for https, and for http on 127.0.0.1, ::1 or localhost. */
    static bool isSecureOrLoopback (const juce::URL& address);

    /** The header's value, looked up without regard to case; empty when missing. */
    juce::String getHeader (const juce::String& name) const;
};
} // namespace cmn
