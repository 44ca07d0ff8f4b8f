/*
 * Makes an HTTP request with libcurl and follows its redirects itself. fetch checks the first
 * address, then loops: each turn looks at the abort flag, the time left and the network guard,
 * then hands one address to makeWebHop. There the callbacks fill a WebExchange while
 * curl_easy_perform runs, and curl's result code is turned into a Status. A redirect is resolved
 * against the current address, tested against the caller's rules and given the request's
 * parameters before the next turn. All hops draw on one time budget.
 */
#include "common/core/WebRequest.h"

#include "common/core/NetworkProbes.h"

#include <curl/curl.h>

#include <memory>

namespace cmn
{
namespace
{
int webDefaultPort (const juce::String& scheme)
{
    return scheme.equalsIgnoreCase ("https") ? 443 : 80;
}

// Ports are compared after filling in the scheme's default, so https without a port and https on
// port 443 are one origin.
bool isSameWebOrigin (const juce::URL& a, const juce::URL& b)
{
    const auto portOf = [] (const juce::URL& u) { return u.getPort() != 0 ? u.getPort() : webDefaultPort (u.getScheme()); };
    return a.getScheme().equalsIgnoreCase (b.getScheme()) && a.getDomain().equalsIgnoreCase (b.getDomain())
           && portOf (a) == portOf (b);
}

/** The absolute address of a redirect's target: absolute ones as they are, "/path" on the
    current origin; anything else is refused (empty). */
juce::String resolveWebRedirect (const juce::URL& current, const juce::String& location)
{
    const auto target = location.trim();
    if (target.containsIgnoreCase ("://"))
        return target;
    // A target starting with "//" names a host of its own, so it is not taken for a path on this
    // one.
    if (target.startsWithChar ('/') && ! target.startsWith ("//"))
    {
        const auto port = current.getPort();
        return current.getScheme() + "://" + current.getDomain() + (port != 0 ? ":" + juce::String (port) : juce::String())
               + target;
    }
    return {};
}

bool isWebRedirectStatus (int code)
{
    // Other 3xx codes, such as 304, are not followed and reach the caller as Answered.
    return code == 301 || code == 302 || code == 303 || code == 307 || code == 308;
}

bool isAllowedWebHost (const juce::URL& address, const juce::StringArray& hosts)
{
    return hosts.isEmpty() || hosts.contains (address.getDomain(), true);
}

/** The scheme and host rule every address of a request meets. */
bool isAllowedWebAddress (const juce::URL& address, const WebRequest::Options& options)
{
    if (WebRequest::isSecureOrLoopback (address))
        return true;
    return options.plainHttpAllowed && address.getScheme().equalsIgnoreCase ("http") && address.getDomain().isNotEmpty();
}

bool isAllowedWebRedirect (const juce::URL& from, const juce::URL& to, const WebRequest::Options& options)
{
    switch (options.redirects)
    {
        case WebRequest::Redirects::None:
            return false;
        case WebRequest::Redirects::SameOrigin:
            // isAllowedWebAddress need not be asked again: the current address has already met it,
            // and the same scheme and host give the same outcome.
            return isSameWebOrigin (from, to);
        case WebRequest::Redirects::SameHost:
            // The port may change here, but a step from https down to http passes only on a
            // loopback host or with plainHttpAllowed.
            return from.getDomain().equalsIgnoreCase (to.getDomain()) && isAllowedWebAddress (to, options);
        case WebRequest::Redirects::SecureOrLoopback:
            return isAllowedWebAddress (to, options);
    }
    return false;
}

/** What the transfer's callbacks fill, on the requesting thread. */
struct WebExchange
{
    const WebRequest::Options& options;
    juce::MemoryBlock body;
    juce::StringPairArray headers;
    bool tooLong = false;
    bool aborted = false;
};

size_t receiveWebBody (char* data, size_t size, size_t count, void* user)
{
    auto& exchange = *static_cast<WebExchange*> (user);
    const auto bytes = size * count;
    // A body of exactly the cap still passes. With a cap of 1000 and 900 bytes held, a piece of
    // 200 would make 1100, so it is refused whole and nothing of it is kept.
    if (exchange.body.getSize() + bytes > exchange.options.maxBodyBytes)
    {
        exchange.tooLong = true;
        return 0; // ends the transfer with a write error
    }
    exchange.body.append (data, bytes);
    return bytes;
}

size_t receiveWebHeader (char* data, size_t size, size_t count, void* user)
{
    auto& exchange = *static_cast<WebExchange*> (user);
    const auto bytes = size * count;
    const auto line = juce::String::fromUTF8 (data, (int) bytes).trim();
    // An interim answer ("100 Continue") comes first: only the last answer's headers count.
    if (line.startsWith ("HTTP/"))
        exchange.headers.clear();
    else if (line.containsChar (':'))
    {
        const auto name = line.upToFirstOccurrenceOf (":", false, false).trim();
        const auto value = line.fromFirstOccurrenceOf (":", false, false).trim();
        // A repeated header is joined with a comma instead of replacing the earlier one: values a
        // and b become "a,b".
        const auto earlier = exchange.headers.getValue (name, {});
        exchange.headers.set (name, earlier.isEmpty() ? value : earlier + "," + value);
    }
    return bytes;
}

int pollWebAbort (void* user, curl_off_t, curl_off_t, curl_off_t, curl_off_t)
{
    auto& exchange = *static_cast<WebExchange*> (user);
    if (exchange.options.shouldAbort && exchange.options.shouldAbort())
        exchange.aborted = true;
    // A non-zero return makes curl end the transfer with CURLE_ABORTED_BY_CALLBACK, which
    // makeWebHop reports as Cancelled.
    return exchange.aborted ? 1 : 0;
}

struct CurlHandleDeleter
{
    void operator() (CURL* handle) const { curl_easy_cleanup (handle); }
};

struct CurlListDeleter
{
    void operator() (curl_slist* list) const { curl_slist_free_all (list); }
};

/** One hop: a single request, no redirect followed. */
WebRequest makeWebHop (const juce::URL& address, const WebRequest::Options& options, int timeLeftMs)
{
    WebRequest result;
    std::unique_ptr<CURL, CurlHandleDeleter> curl (curl_easy_init());
    if (curl == nullptr)
        return result;

    // Curl keeps bare pointers to this and to the header list below, so both must live until the
    // transfer is over.
    WebExchange exchange { options, {}, {}, false, false };
    // A POST asks for the address without its parameters and sends them as the form, less the
    // leading "?"; a GET leaves them in the address.
    const auto target = address.toString (! options.post);
    const auto form = options.post ? address.getQueryString().fromFirstOccurrenceOf ("?", false, false) : juce::String();
    // No "Expect: 100-continue" wait before a long form.
    std::unique_ptr<curl_slist, CurlListDeleter> requestHeaders (curl_slist_append (nullptr, "Expect:"));

    auto* h = curl.get();
    // If one option fails, nothing is sent. Time-outs are at least 1 ms because curl does not read
    // 0 as "at once" but as its default or no limit. With connectionTimeoutMs 6500 and 2500 ms
    // left, connecting may take 2500 ms; the silence limit is in whole seconds, rounded up: (6500
    // + 999) / 1000 = 7.
    bool set = curl_easy_setopt (h, CURLOPT_URL, target.toRawUTF8()) == CURLE_OK
               && curl_easy_setopt (h, CURLOPT_PROTOCOLS_STR, "http,https") == CURLE_OK
               && curl_easy_setopt (h, CURLOPT_FOLLOWLOCATION, 0L) == CURLE_OK
               && curl_easy_setopt (h, CURLOPT_NOSIGNAL, 1L) == CURLE_OK
               && curl_easy_setopt (h, CURLOPT_CONNECTTIMEOUT_MS, (long) juce::jmax (1, juce::jmin (options.connectionTimeoutMs, timeLeftMs))) == CURLE_OK
               && curl_easy_setopt (h, CURLOPT_TIMEOUT_MS, (long) juce::jmax (1, timeLeftMs)) == CURLE_OK
               // A server that sends nothing for the connection time-out has stopped answering.
               && curl_easy_setopt (h, CURLOPT_LOW_SPEED_LIMIT, 1L) == CURLE_OK
               && curl_easy_setopt (h, CURLOPT_LOW_SPEED_TIME, (long) juce::jmax (1, (options.connectionTimeoutMs + 999) / 1000)) == CURLE_OK
               && curl_easy_setopt (h, CURLOPT_HTTPHEADER, requestHeaders.get()) == CURLE_OK
               && curl_easy_setopt (h, CURLOPT_WRITEFUNCTION, receiveWebBody) == CURLE_OK
               && curl_easy_setopt (h, CURLOPT_WRITEDATA, &exchange) == CURLE_OK
               && curl_easy_setopt (h, CURLOPT_HEADERFUNCTION, receiveWebHeader) == CURLE_OK
               && curl_easy_setopt (h, CURLOPT_HEADERDATA, &exchange) == CURLE_OK
               && curl_easy_setopt (h, CURLOPT_XFERINFOFUNCTION, pollWebAbort) == CURLE_OK
               && curl_easy_setopt (h, CURLOPT_XFERINFODATA, &exchange) == CURLE_OK
               && curl_easy_setopt (h, CURLOPT_NOPROGRESS, 0L) == CURLE_OK;
    // A reply whose declared length is over the cap is refused on its headers, before its body.
    if (set && options.maxBodyBytes > 0)
        set = curl_easy_setopt (h, CURLOPT_MAXFILESIZE_LARGE, (curl_off_t) options.maxBodyBytes) == CURLE_OK;
    // The size goes first, because curl copies the form at the moment COPYPOSTFIELDS is set and
    // needs its length by then. That option also turns the request into a POST.
    if (set && options.post)
        set = curl_easy_setopt (h, CURLOPT_POSTFIELDSIZE, (long) form.getNumBytesAsUTF8()) == CURLE_OK
              && curl_easy_setopt (h, CURLOPT_COPYPOSTFIELDS, form.toRawUTF8()) == CURLE_OK;
    if (! set)
        return result;

    const auto code = curl_easy_perform (h);
    // Stays 0 when no status line came, which the default case below uses to tell a server that
    // never answered from a reply cut short.
    long status = 0;
    curl_easy_getinfo (h, CURLINFO_RESPONSE_CODE, &status);
    result.statusCode = (int) status;
    result.headers = exchange.headers;

    switch (code)
    {
        case CURLE_OK:
            result.status = WebRequest::Status::Answered;
            result.body = std::move (exchange.body);
            return result;
        case CURLE_ABORTED_BY_CALLBACK:
            result.status = WebRequest::Status::Cancelled;
            return result;
        case CURLE_WRITE_ERROR:
            // receiveWebBody's refusal arrives as a plain write error, so the flag has to tell it
            // from other ones.
            result.status = exchange.tooLong ? WebRequest::Status::TooLong : WebRequest::Status::Broken;
            return result;
        case CURLE_FILESIZE_EXCEEDED:
            result.status = WebRequest::Status::TooLong;
            return result;
        case CURLE_OPERATION_TIMEDOUT:
        {
            // A connect time of 0 means the connection was never made. A server that connects and
            // then stays silent too long also ends here, as TimedOut.
            curl_off_t connectedAfter = 0;
            curl_easy_getinfo (h, CURLINFO_CONNECT_TIME_T, &connectedAfter);
            result.status = connectedAfter > 0 ? WebRequest::Status::TimedOut : WebRequest::Status::NoStream;
            return result;
        }
        default:
            // Cut short once the answer had begun; no answer at all is no stream.
            result.status = status != 0 ? WebRequest::Status::Broken : WebRequest::Status::NoStream;
            return result;
    }
}
} // namespace

bool WebRequest::isSecureOrLoopback (const juce::URL& address)
{
    const auto scheme = address.getScheme();
    if (scheme.equalsIgnoreCase ("https"))
        return address.getDomain().isNotEmpty();
    if (! scheme.equalsIgnoreCase ("http"))
        return false;
    const auto host = address.getDomain();
    return host == "127.0.0.1" || host == "::1" || host == "[::1]" || host.equalsIgnoreCase ("localhost");
}

std::function<bool()> WebRequest::abortWhenThreadShouldExit (juce::Thread* thread)
{
    if (thread == nullptr)
        return {};
    // Holds the bare pointer, so the thread object must outlive the request that polls it.
    return [thread] { return thread->threadShouldExit(); };
}

juce::String WebRequest::getHeader (const juce::String& name) const
{
    for (int i = 0; i < headers.size(); ++i)
        if (headers.getAllKeys()[i].equalsIgnoreCase (name))
            return headers.getAllValues()[i];
    return {};
}

WebRequest WebRequest::fetch (const juce::URL& firstAddress, const Options& options)
{
    WebRequest result;
    if (! isAllowedWebAddress (firstAddress, options) || ! isAllowedWebHost (firstAddress, options.allowedHosts))
    {
        result.status = Status::AddressRefused;
        return result;
    }

    // The counter is 32 bits and wraps, but the unsigned difference stays right: a start at
    // 4294967290 and a reading of 10 give 16 ms.
    const auto start = juce::Time::getMillisecondCounter();
    const auto timeLeftMs = [&] { return options.overallTimeoutMs - (int) (juce::Time::getMillisecondCounter() - start); };
    auto address = firstAddress;
    for (int hop = 0;; ++hop)
    {
        if (options.shouldAbort && options.shouldAbort())
        {
            result.status = Status::Cancelled;
            return result;
        }
        if (timeLeftMs() <= 0)
        {
            result.status = Status::TimedOut;
            return result;
        }
        if (! NetworkProbes::admitRequest (address))
        {
            result.status = hop == 0 ? Status::AddressRefused : Status::RedirectRefused;
            return result;
        }

        result = makeWebHop (address, options, timeLeftMs());
        if (result.status != Status::Answered || ! isWebRedirectStatus (result.statusCode))
        {
            if (result.status != Status::Answered)
                result.body.reset();
            return result;
        }

        const auto target = resolveWebRedirect (address, result.getHeader ("Location"));
        result.body.reset();
        // With maxRedirects 10, hops 0 to 9 may each redirect and hop 10 may not, so at most 11
        // requests go out.
        juce::URL next (target);
        // The parameters go along only where the rule lets the request go at all.
        if (target.isEmpty() || hop >= options.maxRedirects || ! isAllowedWebRedirect (address, next, options)
            || ! isAllowedWebHost (next, options.allowedHosts))
        {
            result.status = Status::RedirectRefused;
            return result;
        }
        // withParameter appends, so parameters in the redirect's own address stay in front. The
        // method does not change: a POST remains a POST after any redirect status, 303 included.
        const auto& names = address.getParameterNames();
        const auto& values = address.getParameterValues();
        for (int i = 0; i < names.size(); ++i)
            next = next.withParameter (names[i], values[i]);
        address = next;
    }
}
} // namespace cmn
