#include "online/forum/ForumWebRequest.h"

#include "common/core/NetworkProbes.h"

#include <mutex>

namespace cmn
{
namespace
{
/** Cancels the stream when the caller thread is asked to exit, for as long as it lives. The
    thread's listener list is locked while it calls, so once removed no call is still running. */
class ForumStreamExitWatch final : private juce::Thread::Listener
{
public:
    ForumStreamExitWatch (juce::Thread* callerToWatch, juce::WebInputStream& streamToCancel)
        : caller (callerToWatch), stream (streamToCancel)
    {
        if (caller != nullptr)
            caller->addListener (this);
    }

    ~ForumStreamExitWatch() override
    {
        if (caller != nullptr)
            caller->removeListener (this);
    }

    /** Checked after the watch is in place, so a request made before it is not missed. */
    bool callerShouldExit() const { return caller != nullptr && caller->threadShouldExit(); }

private:
    void exitSignalSent() override { stream.cancel(); }

    juce::Thread* caller;
    juce::WebInputStream& stream;
};

int forumDefaultPort (const juce::String& scheme)
{
    return scheme.equalsIgnoreCase ("https") ? 443 : 80;
}

bool isSameForumOrigin (const juce::URL& a, const juce::URL& b)
{
    const auto portOf = [] (const juce::URL& u) { return u.getPort() != 0 ? u.getPort() : forumDefaultPort (u.getScheme()); };
    return a.getScheme().equalsIgnoreCase (b.getScheme()) && a.getDomain().equalsIgnoreCase (b.getDomain())
           && portOf (a) == portOf (b);
}

/** The absolute address of a redirect's target: absolute ones as they are, "/path" on the
    current origin; anything else is refused (empty). */
juce::String resolveForumRedirect (const juce::URL& current, const juce::String& location)
{
    const auto target = location.trim();
    if (target.containsIgnoreCase ("://"))
        return target;
    if (target.startsWithChar ('/') && ! target.startsWith ("//"))
    {
        const auto port = current.getPort();
        return current.getScheme() + "://" + current.getDomain() + (port != 0 ? ":" + juce::String (port) : juce::String())
               + target;
    }
    return {};
}

bool isForumRedirectStatus (int code)
{
    return code == 301 || code == 302 || code == 303 || code == 307 || code == 308;
}
} // namespace

bool ForumWebRequest::isSecureOrLoopback (const juce::URL& address)
{
    const auto scheme = address.getScheme();
    if (scheme.equalsIgnoreCase ("https"))
        return address.getDomain().isNotEmpty();
    if (! scheme.equalsIgnoreCase ("http"))
        return false;
    const auto host = address.getDomain();
    return host == "127.0.0.1" || host == "::1" || host == "[::1]" || host.equalsIgnoreCase ("localhost");
}

juce::String ForumWebRequest::getHeader (const juce::String& name) const
{
    for (int i = 0; i < headers.size(); ++i)
        if (headers.getAllKeys()[i].equalsIgnoreCase (name))
            return headers.getAllValues()[i];
    return {};
}

ForumWebRequest ForumWebRequest::fetch (juce::Thread* caller, const juce::URL& firstAddress, const Options& options)
{
    ForumWebRequest result;
    if (! isSecureOrLoopback (firstAddress))
    {
        result.status = Status::AddressRefused;
        return result;
    }

    auto address = firstAddress;
    for (int hop = 0;; ++hop)
    {
        if (caller != nullptr && caller->threadShouldExit())
        {
            result.status = Status::Cancelled;
            return result;
        }
        NetworkProbes::notifyRequest (address);

        juce::WebInputStream stream (address, options.post);
        stream.withConnectionTimeout (options.connectionTimeoutMs).withNumRedirectsToFollow (0);
        const ForumStreamExitWatch watch (caller, stream);
        if (watch.callerShouldExit())
        {
            result.status = Status::Cancelled;
            return result;
        }

        // A refused or timed-out connection still "connects", with an error and no status; an
        // answer cut short has its status and fails while its body is read.
        const bool connected = stream.connect (nullptr);
        if (watch.callerShouldExit())
        {
            result.status = Status::Cancelled;
            return result;
        }
        result.statusCode = connected ? stream.getStatusCode() : 0;
        if (! connected || (stream.isError() && result.statusCode == 0))
        {
            result.status = Status::NoStream;
            return result;
        }

        result.headers = stream.getResponseHeaders();

        if (isForumRedirectStatus (result.statusCode))
        {
            const auto target = resolveForumRedirect (address, result.getHeader ("Location"));
            if (target.isEmpty() || hop >= options.maxRedirects)
            {
                result.status = Status::RedirectRefused;
                return result;
            }
            // The parameters go along only where the rule lets the request go at all.
            juce::URL next (target);
            const bool allowed = options.redirects == Redirects::SameOrigin ? isSameForumOrigin (address, next)
                                                                            : isSecureOrLoopback (next);
            if (! allowed)
            {
                result.status = Status::RedirectRefused;
                return result;
            }
            const auto& names = address.getParameterNames();
            const auto& values = address.getParameterValues();
            for (int i = 0; i < names.size(); ++i)
                next = next.withParameter (names[i], values[i]);
            address = next;
            continue;
        }

        // Read in slices up to one byte past the cap: a longer body is refused without reading
        // it all.
        result.body.reset();
        char buffer[65536];
        for (;;)
        {
            const auto wanted = (int) std::min<size_t> (sizeof (buffer), options.maxBodyBytes + 1 - result.body.getSize());
            const int n = stream.read (buffer, wanted);
            if (n <= 0)
                break;
            result.body.append (buffer, (size_t) n);
            if (result.body.getSize() > options.maxBodyBytes)
            {
                result.body.reset();
                result.status = Status::TooLong;
                return result;
            }
        }

        if (watch.callerShouldExit())
            result.status = Status::Cancelled;
        else if (stream.isError())
            result.status = Status::Broken;
        else
            result.status = Status::Answered;
        if (result.status != Status::Answered)
            result.body.reset();
        return result;
    }
}
} // namespace cmn
