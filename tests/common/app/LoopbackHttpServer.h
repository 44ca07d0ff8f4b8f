#pragma once

// A small HTTP server on 127.0.0.1 for the update-check tests: it answers each path with a reply
// set by the test, counts the requests per path and can hold replies until the test releases
// them. Also the guard that keeps the application's probes on the loopback during a test.
#include "common/app/NetworkProbes.h"

#include <gtest/gtest.h>
#include <juce_core/juce_core.h>

#include <cerrno>
#include <csignal>
#include <condition_variable>
#include <map>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

namespace qor::test
{
class LoopbackHttpServer
{
public:
    struct Reply
    {
        int status = 200;
        std::string body;
        bool hold = false; ///< answer only once release() is called (or never, until the server stops)
    };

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
        std::string request;
        char buffer[4096];
        while (request.find ("\r\n\r\n") == std::string::npos && request.size() < 65536)
        {
            if (isStopping())
                return;
            const int ready = socket.waitUntilReady (true, 50);
            if (ready < 0)
                return;
            if (ready == 0)
                continue;
            const int n = socket.read (buffer, (int) sizeof (buffer), false);
            if (n <= 0)
                return;
            request.append (buffer, (size_t) n);
        }

        // "GET /path HTTP/1.1"
        const auto firstSpace = request.find (' ');
        const auto secondSpace = request.find (' ', firstSpace + 1);
        const auto path = request.substr (firstSpace + 1, secondSpace - firstSpace - 1);

        Reply reply { 404, "", false };
        {
            std::lock_guard<std::mutex> guard (lock);
            if (auto it = replies.find (path); it != replies.end())
                reply = it->second;
            ++counts[path];
        }
        changed.notify_all();

        if (reply.hold)
        {
            std::unique_lock<std::mutex> guard (lock);
            changed.wait (guard, [this] { return released || stopping; });
            if (stopping)
                return;
        }

        std::string head = "HTTP/1.1 " + std::to_string (reply.status) + " Reply\r\nContent-Type: application/json\r\n"
                           + "Content-Length: " + std::to_string (reply.body.size()) + "\r\nConnection: close\r\n\r\n";
        const auto whole = head + reply.body;
        size_t sent = 0;
        while (sent < whole.size() && ! isStopping())
        {
            const int n = socket.write (whole.data() + sent, (int) std::min<size_t> (65536, whole.size() - sent));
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
    std::map<std::string, int> counts;
    int busy = 0;
    bool released = false;
    bool stopping = false;
};

/** For a test's lifetime: the probe lists are the given loopback addresses and any request to a
    host other than 127.0.0.1 fails the test. */
class ScopedLoopbackNetwork
{
public:
    static constexpr const char* closedPort = "http://127.0.0.1:1";

    ScopedLoopbackNetwork (juce::StringArray publicSites = { closedPort }, juce::StringArray vendorSites = { closedPort })
        : savedPublic (cmn::NetworkProbes::getPublicSites()), savedVendor (cmn::NetworkProbes::getVendorCandidates())
    {
        cmn::NetworkProbes::setPublicSites (publicSites);
        cmn::NetworkProbes::setVendorCandidates (vendorSites);
        cmn::NetworkProbes::setRequestObserver ([] (const juce::URL& address) {
            const auto host = address.getDomain();
            if (host != "127.0.0.1")
                ADD_FAILURE() << "request to a host off the loopback: " << address.toString (true);
        });
    }

    ~ScopedLoopbackNetwork()
    {
        cmn::NetworkProbes::setRequestObserver (nullptr);
        cmn::NetworkProbes::setPublicSites (savedPublic);
        cmn::NetworkProbes::setVendorCandidates (savedVendor);
    }

private:
    juce::StringArray savedPublic, savedVendor;
};
} // namespace qor::test
