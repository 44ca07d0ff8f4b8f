#pragma once

// A forum on the loopback that speaks the forum client's web API: "auth" (any name and password),
// "auth_refresh" (the refresh tokens it issued), "user_info" with an avatar served from the same
// host, "get_threads" paged from thread fixtures, "attachment_data", "like", "dislike" and
// "report". Scripted replies of the server underneath (per action or path) win over it, so a test
// can make any one step fail. It never records a token or a password outside the server's
// request list.
#include "tests/support/LoopbackHttpServer.h"

#include <juce_graphics/juce_graphics.h>

#include <zlib.h>

#include <atomic>
#include <fstream>

namespace qor::test
{
class FakeForum
{
public:
    static constexpr const char* apiPath = "/forums/api.php";
    static constexpr const char* avatarPath = "/forums/data/avatars/7.png";
    static constexpr const char* apiKey = "0123456789abcdef0123456789abcdef";
    static constexpr const char* userId = "7";
    static constexpr const char* userName = "loopback player";

    FakeForum()
    {
        avatarBytes = makeAvatarPng();
        server.setHandler ([this] (const LoopbackHttpServer::Request& request) { return answer (request); });
    }

    LoopbackHttpServer& getServer() { return server; }
    const LoopbackHttpServer& getServer() const { return server; }
    juce::String getBase() const { return server.getBase(); }
    juce::String getApiUrl() const { return getBase() + apiPath; }

    /** The thread objects that "get_threads" pages through, in order. */
    void setThreads (std::vector<juce::var> threadObjects)
    {
        std::lock_guard<std::mutex> guard (lock);
        threads = std::move (threadObjects);
    }

    /** Reads a JSON array of thread objects. */
    void setThreadsJson (const juce::String& json)
    {
        std::vector<juce::var> list;
        const auto parsed = juce::JSON::parse (json);
        if (auto* array = parsed.getArray())
            list.assign (array->begin(), array->end());
        setThreads (std::move (list));
    }

    void setAttachment (int id, std::string bytes)
    {
        std::lock_guard<std::mutex> guard (lock);
        attachments[id] = std::move (bytes);
    }

    /** The server time that "get_threads" reports. */
    static constexpr juce::int64 serverTime = 1700000000;

    const std::string& getAvatarBytes() const { return avatarBytes; }


    /** The path of an update-info document, as the program asks the vendor site for it. */
    static constexpr const char* updatePath = "/vantrel_dvo.json";

    /** Makes the forum hostile in one way, named as the end-to-end tests name it: "nested-json",
        "garbage", "truncated", "status-500" and "trickle" (200 bytes a second) answer
        "get_threads" so; "huge-avatar" (1,000,000 pixels a side) and "wide-avatar" (30,000) serve
        such a picture as the avatar; "off-host-avatar" names an avatar on another host
        ("localhost", whose requests come back here under "/elsewhere/"); "nested-update" and
        "redirect-update" answer the update-info document with deep nesting or with a redirect to
        that other host. False for an unknown name. */
    bool makeHostile (const juce::String& name)
    {
        std::lock_guard<std::mutex> guard (lock);
        const auto elsewhere = "http://localhost:" + std::to_string (server.getPort()) + "/elsewhere";
        if (name == "nested-json")
            hostileActions["get_threads"] = LoopbackHttpServer::Reply (200, std::string (100000, '['));
        else if (name == "garbage")
            hostileActions["get_threads"] = LoopbackHttpServer::Reply (200, "\x01\x7f<html>no threads here</html>\xff").withContentType ("text/html");
        else if (name == "truncated")
            hostileActions["get_threads"] = LoopbackHttpServer::Reply (200, R"({"threads": [{"thread_id": 1, "first_post": {"post_id")");
        else if (name == "status-500")
            hostileActions["get_threads"] = LoopbackHttpServer::Reply (500, "<html>Internal Server Error</html>").withContentType ("text/html");
        else if (name == "trickle")
            hostileActions["get_threads"] = LoopbackHttpServer::Reply (200, "{\"pad\": \"" + std::string (100000, 'x') + "\"}").trickling (200);
        else if (name == "huge-avatar")
            avatarBytes = makeDeclaredPng (1000000, 1000000);
        else if (name == "wide-avatar")
            avatarBytes = makeDeclaredPng (30000, 30000);
        else if (name == "off-host-avatar")
            avatarAddress = elsewhere + "/avatars/7.png";
        else if (name == "nested-update")
            hostilePaths[updatePath] = LoopbackHttpServer::Reply (200, std::string (100000, '['));
        else if (name == "redirect-update")
            hostilePaths[updatePath] = LoopbackHttpServer::Reply (302).redirectingTo (elsewhere + updatePath);
        else
            return false;
        return true;
    }

    /** A PNG whose header declares the size; its one data chunk holds its first rows (all of a
        picture up to 16 rows high). */
    static std::string makeDeclaredPng (juce::uint32 width, juce::uint32 height)
    {
        std::string png ("\x89PNG\r\n\x1a\n", 8);
        const auto chunk = [&png] (const char* type, const std::string& data) {
            const auto bigEndian = [] (juce::uint32 v) {
                return std::string { (char) (v >> 24), (char) (v >> 16), (char) (v >> 8), (char) v };
            };
            const auto typed = std::string (type, 4) + data;
            png += bigEndian ((juce::uint32) data.size()) + typed
                   + bigEndian ((juce::uint32) crc32 (0, reinterpret_cast<const Bytef*> (typed.data()), (uInt) typed.size()));
        };
        std::string header;
        for (auto v : { width, height })
            header += std::string { (char) (v >> 24), (char) (v >> 16), (char) (v >> 8), (char) v };
        header += std::string ("\x08\x06\x00\x00\x00", 5); // 8 bits, RGBA, no interlace
        chunk ("IHDR", header);
        // Zero rows (filter byte and pixels) for the first few rows, at most 8 MB of them.
        const auto rowBytes = (juce::uint64) width * 4 + 1;
        std::string rows ((size_t) std::min<juce::uint64> (rowBytes * std::min<juce::uint32> (height, 16), 8 << 20), '\0');
        uLongf packedSize = compressBound ((uLong) rows.size());
        std::string packed (packedSize, '\0');
        compress (reinterpret_cast<Bytef*> (packed.data()), &packedSize, reinterpret_cast<const Bytef*> (rows.data()), (uLong) rows.size());
        packed.resize (packedSize);
        chunk ("IDAT", packed);
        chunk ("IEND", {});
        return png;
    }

    /** Appends one line per request ("POST /forums/api.php get_threads") to the file. */
    void setLogFile (const juce::File& file)
    {
        std::lock_guard<std::mutex> guard (lock);
        logFile = file;
    }

    /** A thread object as the forum sends it, with a first post holding one attachment. */
    static juce::var makeThread (int threadId, int attachmentId = 0, juce::int64 updateSeconds = 1600000000)
    {
        auto* attachment = new juce::DynamicObject();
        attachment->setProperty ("attachment_id", attachmentId);
        attachment->setProperty ("filename", "preset" + juce::String (attachmentId) + ".qorp");
        attachment->setProperty ("post_id", threadId * 10);
        auto* post = new juce::DynamicObject();
        post->setProperty ("post_id", threadId * 10);
        post->setProperty ("thread_id", threadId);
        post->setProperty ("post_body", "Preset " + juce::String (threadId));
        post->setProperty ("post_update_date", updateSeconds);
        juce::Array<juce::var> list;
        if (attachmentId > 0)
            list.add (juce::var (attachment));
        else
            delete attachment;
        post->setProperty ("attachments", list);
        auto* thread = new juce::DynamicObject();
        thread->setProperty ("thread_id", threadId);
        thread->setProperty ("forum_id", 3);
        thread->setProperty ("thread_title", "Thread " + juce::String (threadId));
        thread->setProperty ("thread_update_date", updateSeconds);
        thread->setProperty ("first_post", juce::var (post));
        return juce::var (thread);
    }

private:
    static std::string makeAvatarPng()
    {
        juce::Image image (juce::Image::ARGB, 4, 4, true);
        image.setPixelAt (1, 1, juce::Colours::orange);
        juce::MemoryOutputStream out;
        juce::PNGImageFormat().writeImageToStream (image, out);
        return std::string (static_cast<const char*> (out.getData()), out.getDataSize());
    }

    static LoopbackHttpServer::Reply json (const juce::var& value, int status = 200)
    {
        return { status, juce::JSON::toString (value, true).toStdString(), false };
    }

    static juce::var object (std::initializer_list<std::pair<const char*, juce::var>> members)
    {
        auto* made = new juce::DynamicObject();
        for (auto& [name, value] : members)
            made->setProperty (name, value);
        return juce::var (made);
    }

    static LoopbackHttpServer::Reply refuse (const char* text)
    {
        juce::Array<juce::var> errors;
        errors.add (juce::String (text));
        return json (object ({ { "errors", errors } }));
    }

    bool isIssued (const std::string& token, const std::vector<std::string>& issued) const
    {
        return std::find (issued.begin(), issued.end(), token) != issued.end();
    }

    LoopbackHttpServer::Reply login()
    {
        const auto n = std::to_string (++logins);
        accessTokens.push_back ("access-" + n);
        refreshTokens.push_back ("refresh-" + n);
        return json (object ({ { "user_id", userId },
                               { "access_token", juce::String (accessTokens.back()) },
                               { "refresh_token", juce::String (refreshTokens.back()) },
                               { "scope", "read post" } }));
    }

    std::optional<LoopbackHttpServer::Reply> answer (const LoopbackHttpServer::Request& request)
    {
        std::lock_guard<std::mutex> guard (lock);
        const auto action = request.field ("action");
        if (logFile != juce::File())
            logFile.appendText (juce::String (request.method + " " + request.path + (action.empty() ? "" : " " + action)) + "\n");

        if (auto hostile = hostilePaths.find (request.path); hostile != hostilePaths.end())
            return hostile->second;
        if (auto hostile = hostileActions.find (action); ! action.empty() && hostile != hostileActions.end())
            return hostile->second;
        if (request.path == "/_check_online.txt")
            return LoopbackHttpServer::Reply (200, "online").withContentType ("text/plain");
        if (request.path == avatarPath)
            return LoopbackHttpServer::Reply (200, avatarBytes).withContentType ("image/png");
        if (request.path != apiPath || request.method != "POST")
            return std::nullopt;
        if (request.field ("key") != apiKey)
            return refuse ("invalid API key");

        const auto token = request.field ("token");
        if (action == "auth")
            return login();
        if (action == "auth_refresh")
            return isIssued (request.field ("refresh_token"), refreshTokens) ? login() : refuse ("invalid refresh token");
        if (action != "get_threads" && action != "attachment_data" && ! isIssued (token, accessTokens))
            return refuse ("invalid access token");

        if (action == "user_info")
        {
            const auto avatar = avatarAddress.isNotEmpty() ? avatarAddress : getBase() + avatarPath;
            auto links = object ({ { "avatar", avatar }, { "permalink", getBase() + "/forums/members/7/" } });
            return json (object ({ { "user", object ({ { "user_id", userId }, { "username", userName }, { "links", links } }) } }));
        }
        if (action == "get_threads")
            return threadPage (request);
        if (action == "attachment_data")
        {
            const auto it = attachments.find (juce::String (request.field ("id")).getIntValue());
            if (it == attachments.end())
                return json (object ({ { "message", "no such attachment" } }), 404);
            return LoopbackHttpServer::Reply (200, it->second).withContentType ("application/octet-stream");
        }
        if (action == "like" || action == "dislike" || action == "report")
            return json (object ({ { "status", "ok" } }));
        return refuse ("unknown action");
    }

    LoopbackHttpServer::Reply threadPage (const LoopbackHttpServer::Request& request) const
    {
        const int perPage = std::max (1, juce::String (request.field ("num_per_page")).getIntValue());
        const int page = std::max (1, juce::String (request.field ("start_page")).getIntValue());
        const int total = (int) threads.size();
        const int pages = std::max (1, (total + perPage - 1) / perPage);
        juce::Array<juce::var> list;
        for (int i = (page - 1) * perPage; i < std::min (total, page * perPage); ++i)
            list.add (threads[(size_t) i]);
        const auto pageLink = [this] (int n) { return getBase() + "/forums/presets/page-" + juce::String (n); };
        return json (object ({ { "threads", list },
                               { "threads_total", total },
                               { "forum", object ({ { "forum_title", "Presets" }, { "forum_description", "Shared presets" } }) },
                               { "links", object ({ { "pages", pages },
                                                    { "page", page },
                                                    { "next", page < pages ? pageLink (page + 1) : juce::String() },
                                                    { "prev", page > 1 ? pageLink (page - 1) : juce::String() } }) },
                               { "system_info", object ({ { "time", serverTime } }) } }));
    }

    std::mutex lock;
    std::vector<juce::var> threads;
    std::map<int, std::string> attachments;
    std::vector<std::string> accessTokens, refreshTokens;
    int logins = 0;
    std::string avatarBytes;
    juce::String avatarAddress; ///< empty: the avatar on this forum's own host
    std::map<std::string, LoopbackHttpServer::Reply> hostileActions, hostilePaths;
    juce::File logFile;
    LoopbackHttpServer server; // last: stopped first, while the fixtures it serves still exist
};
} // namespace qor::test
