#pragma once

// A small HTTP server on 127.0.0.1 for the network tests: it reads each request whole (a POST body
// by its length), records it, and answers from a script per form "action" or per path, or else
// from a handler the test installs; replies can be delayed, held until the test releases them,
// redirected or dropped without an answer. Also the guard that keeps the application's requests
// on the loopback during a test.
#include "common/core/NetworkProbes.h"

#include <gtest/gtest.h>
#include <juce_core/juce_core.h>

#include <cerrno>
#include <csignal>
#include <condition_variable>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <thread>
#include <utility>
#include <vector>

namespace qor::test
{
class LoopbackHttpServer
{
public:
    struct Reply
    {
        Reply (int statusToSend = 200, std::string bodyToSend = {}, bool holdUntilReleased = false)
            : status (statusToSend), body (std::move (bodyToSend)), hold (holdUntilReleased)
        {
        }

        Reply& withContentType (std::string type) { contentType = std::move (type); return *this; }
        Reply& withDelay (int milliseconds) { delayMs = milliseconds; return *this; }
        Reply& redirectingTo (std::string target) { location = std::move (target); return *this; }
        Reply& closingWithoutReply() { closeWithoutReply = true; return *this; }
        Reply& cuttingShort() { cutShort = true; return *this; }
        Reply& trickling (int bytesPerSecond) { trickleBytesPerSecond = bytesPerSecond; return *this; }

        int status = 200;
        std::string body;
        bool hold = false; ///< answer only once release() is called (or never, until the server stops)
        std::string contentType = "application/json";
        int delayMs = 0;                ///< waits this long before answering (the server's stop ends it)
        bool closeWithoutReply = false; ///< reads the request, then closes the connection
        std::string location;           ///< sent as the Location header (a redirect with a 3xx status)
        bool cutShort = false;          ///< promises more bytes than the body holds, then closes
        int trickleBytesPerSecond = 0;  ///< sends the body this slowly, a tenth each 100 ms (0: at once)
    };

    struct Request
    {
        std::string method;
        std::string path; ///< as sent, with any query
        std::vector<std::pair<std::string, std::string>> headers;
        std::string body;
        std::vector<std::pair<std::string, std::string>> fields; ///< the form fields of the body, in order, decoded

        /** The first field of that name; empty when there is none. */
        std::string field (const std::string& name) const
        {
            for (auto& [key, value] : fields)
                if (key == name)
                    return value;
            return {};
        }

        std::vector<std::string> fieldNames() const
        {
            std::vector<std::string> names;
            for (auto& field : fields)
                names.push_back (field.first);
            return names;
        }
    };

    /** Answers a request the scripts do not cover; nullopt leaves it to the 404 answer. Called on
        the connection's thread, without the server's lock. */
    using Handler = std::function<std::optional<Reply> (const Request&)>;

    LoopbackHttpServer()
    {
        // A client that stops reading a long answer closes its end: writing on must fail with an
        // error, not end the test program.
        ::signal (SIGPIPE, SIG_IGN);
        listener.createListener (0, "127.0.0.1");
        acceptor = std::thread ([this] { acceptLoop(); });
    }

    ~LoopbackHttpServer()
    {
        {
            std::lock_guard<std::mutex> guard (lock);
            stopping = true;
        }
        changed.notify_all();
        acceptor.join();
        listener.close();
        for (auto& t : connections)
            t.join();
    }

    int getPort() const { return listener.getBoundPort(); }
    juce::String getBase() const { return "http://127.0.0.1:" + juce::String (getPort()); }

    void setReply (const std::string& path, Reply reply)
    {
        std::lock_guard<std::mutex> guard (lock);
        replies[path] = std::move (reply);
    }

    /** The reply to every request whose form field "action" has this value; wins over the path's. */
    void setActionReply (const std::string& action, Reply reply)
    {
        std::lock_guard<std::mutex> guard (lock);
        actionReplies[action] = std::move (reply);
    }

    void clearActionReply (const std::string& action)
    {
        std::lock_guard<std::mutex> guard (lock);
        actionReplies.erase (action);
    }

    void setHandler (Handler newHandler)
    {
        std::lock_guard<std::mutex> guard (lock);
        handler = std::move (newHandler);
    }

    /** Every request read so far, in the order they arrived. */
    std::vector<Request> getRequests() const
    {
        std::lock_guard<std::mutex> guard (lock);
        return requests;
    }

    /** The requests whose form field "action" has this value. */
    std::vector<Request> requestsWithAction (const std::string& action) const
    {
        std::vector<Request> found;
        for (auto& request : getRequests())
            if (request.field ("action") == action)
                found.push_back (request);
        return found;
    }

    /** Each request's "action" field (empty for requests without one), in order. */
    std::vector<std::string> getActions() const
    {
        std::vector<std::string> actions;
        for (auto& request : getRequests())
            actions.push_back (request.field ("action"));
        return actions;
    }

    /** Splits and decodes an "application/x-www-form-urlencoded" body. */
    static std::vector<std::pair<std::string, std::string>> parseForm (const std::string& body)
    {
        std::vector<std::pair<std::string, std::string>> fields;
        juce::StringArray pairs;
        pairs.addTokens (juce::String (body), "&", "");
        for (auto& pair : pairs)
        {
            if (pair.isEmpty())
                continue;
            const auto name = pair.upToFirstOccurrenceOf ("=", false, false);
            const auto value = pair.fromFirstOccurrenceOf ("=", false, false);
            fields.emplace_back (juce::URL::removeEscapeChars (name).toStdString(),
                                 juce::URL::removeEscapeChars (value).toStdString());
        }
        return fields;
    }

    /** Answers the held requests, and every later one at once. */
    void release()
    {
        {
            std::lock_guard<std::mutex> guard (lock);
            released = true;
        }
        changed.notify_all();
    }

    int requestsFor (const std::string& path) const
    {
        std::lock_guard<std::mutex> guard (lock);
        auto it = counts.find (path);
        return it == counts.end() ? 0 : it->second;
    }

    int totalRequests() const
    {
        std::lock_guard<std::mutex> guard (lock);
        int n = 0;
        for (auto& [path, count] : counts)
            n += count;
        return n;
    }

    /** Waits until the path has had at least n requests; false after timeoutMs. */
    bool waitForRequests (const std::string& path, int n, int timeoutMs = 10000)
    {
        std::unique_lock<std::mutex> guard (lock);
        return changed.wait_for (guard, std::chrono::milliseconds (timeoutMs),
                                 [&] { return counts[path] >= n; });
    }

    /** Waits until every answer the server started has been written (or dropped). */
    bool waitUntilIdle (int timeoutMs = 10000)
    {
        std::unique_lock<std::mutex> guard (lock);
        return changed.wait_for (guard, std::chrono::milliseconds (timeoutMs), [&] { return busy == 0; });
    }

private:
    void acceptLoop()
    {
        for (;;)
        {
            {
                std::lock_guard<std::mutex> guard (lock);
                if (stopping)
                    return;
            }
            if (listener.waitUntilReady (true, 50) != 1)
                continue;
            std::unique_ptr<juce::StreamingSocket> socket (listener.waitForNextConnection());
            if (socket == nullptr)
                continue;
            {
                std::lock_guard<std::mutex> guard (lock);
                ++busy;
            }
            connections.emplace_back ([this, s = std::shared_ptr<juce::StreamingSocket> (std::move (socket))] {
                serve (*s);
                {
                    std::lock_guard<std::mutex> guard (lock);
                    --busy;
                }
                changed.notify_all();
            });
        }
    }

    bool isStopping()
    {
        std::lock_guard<std::mutex> guard (lock);
        return stopping;
    }

    void serve (juce::StreamingSocket& socket)
    {
        std::string raw;
        char buffer[4096];
        auto readMore = [&]() -> bool {
            for (;;)
            {
                if (isStopping())
                    return false;
                const int ready = socket.waitUntilReady (true, 50);
                if (ready < 0)
                    return false;
                if (ready == 0)
                    continue;
                const int n = socket.read (buffer, (int) sizeof (buffer), false);
                if (n <= 0)
                    return false;
                raw.append (buffer, (size_t) n);
                return true;
            }
        };
        while (raw.find ("\r\n\r\n") == std::string::npos && raw.size() < 65536)
            if (! readMore())
                return;
        const auto headEnd = raw.find ("\r\n\r\n");
        if (headEnd == std::string::npos)
            return;

        Request request;
        {
            // "POST /path HTTP/1.1", then the header lines
            juce::StringArray lines;
            lines.addLines (juce::String (raw.substr (0, headEnd)));
            const auto first = lines[0].toStdString();
            const auto firstSpace = first.find (' ');
            const auto secondSpace = first.find (' ', firstSpace + 1);
            request.method = first.substr (0, firstSpace);
            request.path = first.substr (firstSpace + 1, secondSpace - firstSpace - 1);
            for (int i = 1; i < lines.size(); ++i)
                if (lines[i].containsChar (':'))
                    request.headers.emplace_back (lines[i].upToFirstOccurrenceOf (":", false, false).trim().toStdString(),
                                                  lines[i].fromFirstOccurrenceOf (":", false, false).trim().toStdString());
        }
        size_t bodyLength = 0;
        for (auto& [name, value] : request.headers)
        {
            if (juce::String (name).equalsIgnoreCase ("Content-Length"))
                bodyLength = (size_t) juce::String (value).getLargeIntValue();
            // A client that waits for leave to send a long body gets it at once.
            if (juce::String (name).equalsIgnoreCase ("Expect") && juce::String (value).equalsIgnoreCase ("100-continue"))
                socket.write ("HTTP/1.1 100 Continue\r\n\r\n", 25);
        }
        while (raw.size() < headEnd + 4 + bodyLength)
            if (! readMore())
                return;
        request.body = raw.substr (headEnd + 4, bodyLength);
        request.fields = parseForm (request.body);
        const auto action = request.field ("action");

        std::optional<Reply> chosen;
        Handler fallback;
        {
            std::lock_guard<std::mutex> guard (lock);
            if (auto it = actionReplies.find (action); ! action.empty() && it != actionReplies.end())
                chosen = it->second;
            else if (auto found = replies.find (request.path); found != replies.end())
                chosen = found->second;
            fallback = handler;
            ++counts[request.path];
            requests.push_back (request);
        }
        changed.notify_all();
        if (! chosen && fallback)
            chosen = fallback (request);
        const Reply reply = chosen.value_or (Reply { 404, "", false });

        if (reply.hold)
        {
            std::unique_lock<std::mutex> guard (lock);
            changed.wait (guard, [this] { return released || stopping; });
            if (stopping)
                return;
        }
        if (reply.delayMs > 0)
        {
            std::unique_lock<std::mutex> guard (lock);
            if (changed.wait_for (guard, std::chrono::milliseconds (reply.delayMs), [this] { return stopping; }))
                return;
        }
        if (reply.closeWithoutReply)
            return;

        // A header of no interest first, as real servers send: the network layer on Linux loses
        // the first header line of every answer.
        std::string head = "HTTP/1.1 " + std::to_string (reply.status) + " Reply\r\nServer: qor-loopback\r\nContent-Type: " + reply.contentType
                           + "\r\nContent-Length: " + std::to_string (reply.body.size() + (reply.cutShort ? 100 : 0)) + "\r\n"
                           + (reply.location.empty() ? std::string() : "Location: " + reply.location + "\r\n")
                           + "Connection: close\r\n\r\n";
        const auto whole = head + reply.body;
        size_t sent = 0;
        const size_t trickleStep = (size_t) std::max (1, reply.trickleBytesPerSecond / 10);
        while (sent < whole.size() && ! isStopping())
        {
            if (reply.trickleBytesPerSecond > 0 && sent >= head.size())
            {
                // A slow server: a little of the body, then a pause (the server's stop ends it).
                std::unique_lock<std::mutex> guard (lock);
                if (changed.wait_for (guard, std::chrono::milliseconds (100), [this] { return stopping; }))
                    break;
            }
            const bool trickling = reply.trickleBytesPerSecond > 0;
            const size_t chunk = ! trickling ? 65536 : sent < head.size() ? head.size() - sent : trickleStep;
            const int n = socket.write (whole.data() + sent, (int) std::min<size_t> (chunk, whole.size() - sent));
            if (n > 0)
            {
                sent += (size_t) n;
                continue;
            }
            // The accepted socket does not block: a full send buffer is waited out, any other
            // error (the client has gone) ends the answer.
            if (errno != EAGAIN && errno != EWOULDBLOCK)
                break;
            if (socket.waitUntilReady (false, 50) < 0)
                break;
        }

        if (reply.cutShort)
            return;

        // Closes only once the client has: closing first could reset the connection while the
        // client still reads the end of a long answer.
        for (int polls = 0; polls < 200 && ! isStopping(); ++polls)
        {
            const int ready = socket.waitUntilReady (true, 50);
            if (ready < 0 || (ready > 0 && socket.read (buffer, (int) sizeof (buffer), false) <= 0))
                break;
        }
    }

    juce::StreamingSocket listener;
    std::thread acceptor;
    std::vector<std::thread> connections; // only the acceptor adds, the destructor joins after it
    mutable std::mutex lock;
    std::condition_variable changed;
    std::map<std::string, Reply> replies;
    std::map<std::string, Reply> actionReplies;
    Handler handler;
    std::vector<Request> requests;
    std::map<std::string, int> counts;
    int busy = 0;
    bool released = false;
    bool stopping = false;
};

/** The loopback guard of the test programs: any request of the application's network code to a
    host other than 127.0.0.1 is refused before a connection is attempted, and fails the test
    that made it. Every test program switches it on for its whole run. */
inline void switchOnLoopbackGuard()
{
    cmn::NetworkProbes::setLoopbackOnly ([] (const juce::URL& address) {
        ADD_FAILURE() << "request to a host off the loopback: " << address.toString (true);
    });
}

/** For a test's lifetime: the probe lists are the given loopback addresses; the loopback guard is
    on (and stays on). */
class ScopedLoopbackNetwork
{
public:
    static constexpr const char* closedPort = "http://127.0.0.1:1";

    ScopedLoopbackNetwork (juce::StringArray publicSites = { closedPort }, juce::StringArray vendorSites = { closedPort })
        : savedPublic (cmn::NetworkProbes::getPublicSites()), savedVendor (cmn::NetworkProbes::getVendorCandidates())
    {
        cmn::NetworkProbes::setPublicSites (publicSites);
        cmn::NetworkProbes::setVendorCandidates (vendorSites);
        switchOnLoopbackGuard();
    }

    ~ScopedLoopbackNetwork()
    {
        cmn::NetworkProbes::setPublicSites (savedPublic);
        cmn::NetworkProbes::setVendorCandidates (savedVendor);
    }

private:
    juce::StringArray savedPublic, savedVendor;
};
} // namespace qor::test
