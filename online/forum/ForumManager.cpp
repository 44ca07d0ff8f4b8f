/*
 * Talks to the forum's web API and turns its answers into results and user-readable texts. The
 * post methods only assemble parameters; postJson sends them, sorts the transport result into an
 * outcome and accepts a JSON object as a reply, which the read functions then pick apart. Avatars
 * and attachments bypass postJson and fetch raw bytes under their own limits, and attachments go
 * through a private cache folder first. Requests take their addresses, key and time limits from
 * getConfig, which settles the configuration on first use, and the caller's thread can abort them.
 */
#include "online/forum/ForumManager.h"

#include "common/core/GuardedJson.h"
#include "common/core/ImageHeader.h"
#include "common/core/NetworkProbes.h"
#include "common/core/PrivateFolder.h"
#include "common/core/WebRequest.h"
#include "common/core/WriteDataToFile.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace cmn
{
namespace
{
constexpr const char* forumFolderName = "forums";
constexpr const char* forumApiScript = "api.php";
constexpr const char* forumCacheSuffix = ".web_tmp";
// Cache files start with this many bytes holding the post's update time as a little-endian 64-bit
// number; the attachment's own bytes follow.
constexpr int forumCacheStampBytes = 8;

// Text that breaks the limits or does not parse gives a void value, which postJson then reports as
// an unexpected response because it is not an object.
juce::var readForumJson (const juce::MemoryBlock& body)
{
    juce::var parsed;
    GuardedJson::Limits limits;
    limits.maxBytes = ForumManager::maxJsonReplyBytes;
    if (GuardedJson::parse (body, parsed, limits).failed())
        return {};
    return parsed;
}

/** The request options every forum request shares: its time limits and its caller's exit
    request as the abort flag. */
WebRequest::Options forumRequestOptions (const ForumConfig& config, juce::Thread* caller, size_t maxBody)
{
    WebRequest::Options options;
    options.connectionTimeoutMs = config.connectionTimeoutMs;
    options.overallTimeoutMs = config.requestTimeoutMs;
    options.maxBodyBytes = maxBody;
    options.maxRedirects = ForumManager::maxRedirects;
    options.shouldAbort = WebRequest::abortWhenThreadShouldExit (caller);
    return options;
}

// A missing key, or a value that is not an object, gives an empty string, so nested lookups such
// as user, links, avatar need no check at each level.
juce::String readForumText (const juce::var& object, const char* key)
{
    return object.getProperty (key, {}).toString();
}

/** The cache folder, made owner-only: created with mode 0700, refused when it is a link, not a
    folder or someone else's; its mode is narrowed when it is wider. */
bool prepareForumCacheFolder (const juce::File& folder)
{
    if (folder == juce::File())
        return false;
    // Missing parent folders are made first, in the ordinary way; the owner-only treatment applies
    // to the cache folder itself.
    const auto parent = folder.getParentDirectory();
    if (! parent.isDirectory() && ! parent.createDirectory())
        return false;

    return makePrivateFolder (folder);
}

/** The content of a cache file, opened without following a link; false when there is no
    regular file there or it is longer than a stamp and the largest attachment. */
bool readForumCacheFile (const juce::File& file, juce::MemoryBlock& content)
{
    // O_NOFOLLOW makes the open fail when the last path component is a link. The checks below use
    // the open descriptor, not the path, so they concern the very file that is then read.
    const int fd = ::open (file.getFullPathName().toRawUTF8(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0)
        return false;
    struct stat info {};
    // The size is bounded before setSize, so an oversized file cannot cause a large allocation.
    bool ok = ::fstat (fd, &info) == 0 && S_ISREG (info.st_mode)
              && (size_t) info.st_size <= ForumManager::maxAttachmentBytes + forumCacheStampBytes;
    if (ok)
    {
        content.setSize ((size_t) info.st_size);
        size_t done = 0;
        while (ok && done < content.getSize())
        {
            // One read may return fewer bytes than asked for, so the loop continues from done. An
            // interrupted call is repeated; a return of 0 means the file ended before its reported
            // size and counts as failure.
            const auto n = ::read (fd, static_cast<char*> (content.getData()) + done, content.getSize() - done);
            if (n < 0 && errno == EINTR)
                continue;
            ok = n > 0;
            done += n > 0 ? (size_t) n : 0;
        }
    }
    ::close (fd);
    return ok;
}
} // namespace

ForumManager::ForumManager() : usesProcessConfig (true)
{
}

ForumManager::ForumManager (ForumConfig configToUse) : config (std::move (configToUse))
{
}

// The process record is copied in on first use rather than in the constructor, so creating a
// manager does not fix the record before the API key has been set. call_once makes simultaneous
// first callers wait for the same copy; a manager given its own configuration keeps it unchanged.
const ForumConfig& ForumManager::getConfig() const
{
    std::call_once (configResolved, [this] {
        if (usesProcessConfig)
            config = ForumConfig::getProcessConfig();
    });
    return config;
}

ForumManager::~ForumManager() = default;

//==============================================================================
juce::String ForumManager::makeForumRootUrl (const juce::String& siteRoot)
{
    // An empty result stands for having no forum, and an address that is neither secure nor
    // loopback gives the same. Otherwise a site root R becomes R/forums/, to which getApiUrl adds
    // api.php.
    if (siteRoot.isEmpty() || ! isSecureOrLoopback (juce::URL (siteRoot)))
        return {};
    return siteRoot + "/" + forumFolderName + "/";
}

bool ForumManager::isSecureOrLoopback (const juce::URL& address)
{
    return WebRequest::isSecureOrLoopback (address);
}

juce::String ForumManager::getForumRootUrl()
{
    static const juce::String root = makeForumRootUrl (findVendorSite());
    return root;
}

juce::String ForumManager::getApiUrl()
{
    // An empty root must stay empty: appending the script name regardless would give a bare
    // "api.php", and the isEmpty tests on apiUrl would no longer stop requests.
    static const juce::String api = getForumRootUrl().isEmpty() ? juce::String() : getForumRootUrl() + forumApiScript;
    return api;
}

//==============================================================================
juce::String ForumManager::getUnexpectedResponseText()
{
    return TRANS ("Unexpected server response");
}

juce::String ForumManager::getServerNotRespondingText()
{
    return TRANS ("Your internet connection seems to be OK, but our webserver didn't respond... This is most likely a "
                  "temporary problem, so try again in a few minutes, but if it persists, please contact us for support!");
}

juce::String ForumManager::getNoInternetText()
{
    return TRANS ("No internet sites seem to be accessible from your computer. Before trying again, please check that "
                  "your network is working correctly, and make sure that any firewall/security software installed on "
                  "your machine isn't blocking your web connection.");
}

juce::String ForumManager::getCancelledText()
{
    return TRANS ("Operation cancelled by user");
}

juce::String ForumManager::getNoThreadsText()
{
    return TRANS ("No threads found");
}

juce::String ForumManager::getOrderText (int sortCode)
{
    static const char* const orders[] = { "thread_create_date", "thread_create_date_reverse", "thread_update_date",
                                          "thread_update_date_reverse", "thread_view_count", "thread_view_count_reverse",
                                          "thread_post_count", "thread_post_count_reverse", "thread_likes",
                                          "thread_likes_reverse", "thread_title", "thread_title_reverse",
                                          "author_name", "author_name_reverse" };
    // Codes 4 to 17 map onto the 14 table entries, so code 9 gives index 5,
    // thread_view_count_reverse. Any other code gives "natural". Adding an entry means moving the
    // upper bound too.
    if (sortCode >= 4 && sortCode <= 17)
        return orders[sortCode - 4];
    return "natural";
}

// The fields are tried in a fixed order: errors, then error_description, then message. Once errors
// is present the other two are not consulted, and if the chosen field yields no text the general
// message is used, so the result is not blank for such replies.
juce::String ForumManager::getServerErrorText (const juce::var& reply)
{
    juce::String text;
    const auto errors = reply.getProperty ("errors", {});
    if (auto* list = errors.getArray())
    {
        for (const auto& item : *list)
            text << item.toString() << "\r\n";
    }
    else if (! errors.isVoid())
    {
        // An object's member names are dropped and only the values are joined, each followed by a
        // space.
        if (auto* object = errors.getDynamicObject())
            for (const auto& member : object->getProperties())
                text << member.value.toString() << " ";
    }
    else if (reply.hasProperty ("error_description"))
    {
        text = readForumText (reply, "error_description");
    }
    else if (reply.hasProperty ("message"))
    {
        text = readForumText (reply, "message");
    }
    return text.isEmpty() ? getUnexpectedResponseText() : text;
}

// Empty text means success, as in readThreadList; anything but the exact status "ok" is turned
// into an error text.
juce::String ForumManager::readStatusReply (const juce::var& reply)
{
    return readForumText (reply, "status") == "ok" ? juce::String() : getServerErrorText (reply);
}

// Fields the reply lacks come out empty rather than failing here, so a caller has to ask isLogin
// whether the result can be used.
ForumManager::AuthReply ForumManager::AuthReply::read (const juce::var& reply)
{
    return { readForumText (reply, "user_id").trim(), readForumText (reply, "access_token").trim(),
             readForumText (reply, "refresh_token").trim(), readForumText (reply, "scope").trim() };
}

bool ForumManager::AuthReply::isLogin() const
{
    // The scope is not required: a reply with a user id and both tokens counts as a login without
    // it.
    return userId.isNotEmpty() && accessToken.isNotEmpty() && refreshToken.isNotEmpty();
}

bool ForumManager::UserReply::read (const juce::var& reply)
{
    const auto user = reply.getProperty ("user", {});
    // Returning before the first assignment leaves the record as it was when the reply has no user
    // object. Missing fields inside a user object do not fail; they become empty strings.
    if (user.getDynamicObject() == nullptr)
        return false;
    userId = readForumText (user, "user_id");
    userName = readForumText (user, "username");
    const auto links = user.getProperty ("links", {});
    avatarUrl = readForumText (links, "avatar");
    profileUrl = readForumText (links, "permalink");
    return true;
}

// Returns empty text on success. Threads are appended to those the node already holds, and title,
// paging and server time are replaced only when the reply carries their section.
juce::String ForumManager::readThreadList (const juce::var& reply, ForumNode& node)
{
    if (auto* list = reply.getProperty ("threads", {}).getArray())
    {
        for (const auto& element : *list)
        {
            auto* object = element.getDynamicObject();
            if (object == nullptr)
                continue;
            auto thread = std::make_shared<ForumThread>();
            // readFromJson returns an error text, so empty means the thread was read. An entry
            // that fails is skipped and does not spoil the rest of the list.
            if (thread->readFromJson (*object).isEmpty())
                node.threads.push_back (std::move (thread));
        }
    }

    if (reply.hasProperty ("threads_total"))
        node.threadsTotal = reply.getProperty ("threads_total", {});
    if (const auto forum = reply.getProperty ("forum", {}); forum.isObject())
    {
        node.forumTitle = readForumText (forum, "forum_title");
        node.forumDescription = readForumText (forum, "forum_description");
    }
    if (const auto links = reply.getProperty ("links", {}); links.isObject())
    {
        // Within a links section a missing entry resets its field, so on a last page without
        // "next" the node does not keep the previous page's link.
        node.numPages = links.getProperty ("pages", {});
        node.currentPage = links.getProperty ("page", {});
        node.nextPageUrl = readForumText (links, "next");
        node.prevPageUrl = readForumText (links, "prev");
    }
    if (const auto system = reply.getProperty ("system_info", {}); system.isObject())
        node.serverTime = static_cast<juce::int64> (system.getProperty ("time", {}));

    return node.threads.empty() ? getNoThreadsText() : juce::String();
}

//==============================================================================
juce::String ForumManager::ApiReply::getErrorText() const
{
    switch (outcome)
    {
        case Outcome::Replied:
            return {};
        case Outcome::NoForum:
            return getServerNotRespondingText();
        case Outcome::NoStream:
            // A connection that could not be opened is blamed on the server for the two login
            // actions and on the user's network for the others.
            return action == "auth" || action == "auth_refresh" ? getServerNotRespondingText() : getNoInternetText();
        case Outcome::TimedOut:
            return getServerNotRespondingText();
        case Outcome::Cancelled:
            return getCancelledText();
        case Outcome::Unexpected:
            break;
    }
    // Only Unexpected leaves the switch by break; the other outcomes have returned their text.
    return getUnexpectedResponseText();
}

ForumManager::ApiReply ForumManager::postJson (juce::Thread* caller, const Parameters& parameters) const
{
    ApiReply reply;
    juce::URL address (getConfig().apiUrl);
    for (const auto& [name, value] : parameters)
    {
        address = address.withParameter (name, value);
        // The action is kept because getErrorText words a failed connection by it. It is recorded
        // before the address check so that even a request that is never sent carries it.
        if (name == "action")
            reply.action = value;
    }
    if (getConfig().apiUrl.isEmpty())
        return reply;

    auto options = forumRequestOptions (getConfig(), caller, maxJsonReplyBytes);
    // The parameters carry the API key and, depending on the action, a token or a password, so
    // redirects are restricted to the same origin.
    options.redirects = WebRequest::Redirects::SameOrigin;
    const auto web = WebRequest::fetch (address, options);
    // Copied before the outcome is sorted out, so the code is there for failed requests too.
    reply.statusCode = web.statusCode;

    switch (web.status)
    {
        case WebRequest::Status::AddressRefused:
            reply.outcome = Outcome::NoForum;
            return reply;
        case WebRequest::Status::NoStream:
            reply.outcome = Outcome::NoStream;
            return reply;
        case WebRequest::Status::TimedOut:
            reply.outcome = Outcome::TimedOut;
            return reply;
        case WebRequest::Status::Cancelled:
            reply.outcome = Outcome::Cancelled;
            return reply;
        case WebRequest::Status::Answered:
            break;
        case WebRequest::Status::TooLong:
        case WebRequest::Status::Broken:
        case WebRequest::Status::RedirectRefused:
            reply.outcome = Outcome::Unexpected;
            return reply;
    }

    // The HTTP status is not judged here. An error answer whose body is a JSON object still counts
    // as Replied, which lets the caller read the server's own explanation with getServerErrorText.
    reply.json = readForumJson (web.body);
    reply.outcome = reply.json.getDynamicObject() != nullptr ? Outcome::Replied : Outcome::Unexpected;
    return reply;
}

ForumManager::ApiReply ForumManager::postAuthRefresh (juce::Thread* caller, const juce::String& refreshToken) const
{
    // getErrorText compares the action with "auth" and "auth_refresh", so the spelling here and in
    // postAuth has to match it.
    return postJson (caller, { { "key", getConfig().apiKey }, { "action", "auth_refresh" }, { "refresh_token", refreshToken } });
}

ForumManager::ApiReply ForumManager::postAuth (juce::Thread* caller, const juce::String& userName,
                                               const juce::String& password) const
{
    return postJson (caller,
                     { { "key", getConfig().apiKey }, { "action", "auth" }, { "username", userName }, { "password", password } });
}

ForumManager::ApiReply ForumManager::postUserInfo (juce::Thread* caller, const juce::String& accessToken,
                                                   const juce::String& userId) const
{
    return postJson (caller,
                     { { "key", getConfig().apiKey }, { "action", "user_info" }, { "token", accessToken }, { "uid", userId } });
}

ForumManager::ApiReply ForumManager::postGetThreads (juce::Thread* caller, const juce::String& accessToken,
                                                     const ForumNode& node) const
{
    // Numbers travel as text and the sort code as its name: page 2 with 20 threads per page and
    // sort code 8 is sent as start_page "2", num_per_page "20" and order "thread_view_count".
    return postJson (caller, { { "key", getConfig().apiKey },
                               { "token", accessToken },
                               { "action", "get_threads" },
                               { "forum_id", juce::String (node.forumId) },
                               { "num_per_page", juce::String (node.threadsPerPage) },
                               { "start_page", juce::String (node.page) },
                               { "order", getOrderText (node.sortOrder) } });
}

ForumManager::ApiReply ForumManager::postLike (juce::Thread* caller, const juce::String& accessToken, int postId) const
{
    return postJson (caller, { { "key", getConfig().apiKey }, { "token", accessToken }, { "action", "like" },
                               { "post_id", juce::String (postId) } });
}

ForumManager::ApiReply ForumManager::postDislike (juce::Thread* caller, const juce::String& accessToken, int postId) const
{
    return postJson (caller, { { "key", getConfig().apiKey }, { "token", accessToken }, { "action", "dislike" },
                               { "post_id", juce::String (postId) } });
}

ForumManager::ApiReply ForumManager::postReport (juce::Thread* caller, const juce::String& accessToken, int postId,
                                                 const juce::String& text) const
{
    return postJson (caller, { { "key", getConfig().apiKey },
                               { "token", accessToken },
                               { "action", "report" },
                               { "post_id", juce::String (postId) },
                               { "msg_text", text } });
}

//==============================================================================
juce::StringArray ForumManager::getMediaHosts() const
{
    // The API's own host comes first, then the configured ones. Without either the list is empty,
    // and downloadAvatar then refuses every address.
    juce::StringArray hosts;
    if (const auto api = juce::URL (getConfig().apiUrl).getDomain(); api.isNotEmpty())
        hosts.add (api);
    hosts.addArray (getConfig().mediaHosts);
    hosts.removeEmptyStrings();
    return hosts;
}

ForumManager::AvatarDownload ForumManager::downloadAvatar (juce::Thread* caller, const juce::String& address) const
{
    AvatarDownload result;
    if (address.isEmpty())
        return result;

    // A picture named on a host the forum does not name is not fetched at all: the reply that
    // names it cannot make this program contact anyone else.
    const juce::URL url (address);
    const auto hosts = getMediaHosts();
    // Host names are compared without regard to case. The refused flag lets the caller tell an
    // address that was never contacted from a download that failed.
    if (hosts.isEmpty() || ! hosts.contains (url.getDomain(), true))
    {
        result.refused = true;
        return result;
    }

    auto options = forumRequestOptions (getConfig(), caller, maxAvatarBytes);
    options.post = false;
    options.redirects = WebRequest::Redirects::SecureOrLoopback;
    // The list goes to the request as well, since a redirect may name another host than the one
    // checked above.
    options.allowedHosts = hosts;
    const auto web = WebRequest::fetch (url, options);
    // opened says only that the server was reached far enough to get a stream; it is also true
    // after a timeout or a cancelled transfer, when image stays empty.
    result.opened = web.status != WebRequest::Status::NoStream && web.status != WebRequest::Status::AddressRefused;
    if (web.status != WebRequest::Status::Answered || web.body.getSize() < 5
        || ! web.getHeader ("Content-Type").containsIgnoreCase ("image/"))
        return result;

    // The size the picture declares is checked before a decoder allocates for it.
    if (! ImageHeader::fitsWithin (web.body.getData(), web.body.getSize(), maxAvatarSide))
        return result;
    juce::MemoryInputStream stream (web.body, false);
    if (auto* format = juce::ImageFileFormat::findImageFormatForStream (stream))
    {
        // Decoding has to begin at the first byte, wherever the format search left the stream. The
        // format object belongs to JUCE and is not deleted here; if none recognises the data the
        // image stays null.
        stream.setPosition (0);
        result.image = format->decodeImage (stream);
    }
    return result;
}

//==============================================================================
juce::File ForumManager::getCacheFile (int attachmentId) const
{
    if (getConfig().cacheFolder == juce::File())
        return {};
    // Attachment 42 is kept as "42.web_tmp", so a newer copy of the same attachment replaces the
    // older one.
    return getConfig().cacheFolder.getChildFile (juce::String (attachmentId) + forumCacheSuffix);
}

// Tries the cache first, then the network. On failure attachment.data is left as it was, because
// it is assigned only from a fresh cache file or an accepted answer.
juce::Result ForumManager::getAttachmentData (juce::Thread* caller, const juce::String& accessToken,
                                              ForumAttachment& attachment) const
{
    if (caller != nullptr && caller->threadShouldExit())
        return juce::Result::fail (getCancelledText());

    // The id is a number the reader checked to be at least 1: it names the file, never the
    // poster's file name.
    const bool cacheUsable = attachment.attachmentId >= 1 && prepareForumCacheFolder (getConfig().cacheFolder);
    const auto cacheFile = cacheUsable ? getCacheFile (attachment.attachmentId) : juce::File();

    if (juce::MemoryBlock content; cacheUsable && readForumCacheFile (cacheFile, content))
    {
        juce::int64 stamp = 0;
        const bool hasStamp = content.getSize() >= (size_t) forumCacheStampBytes;
        if (hasStamp)
            stamp = (juce::int64) juce::ByteOrder::littleEndianInt64 (content.getData());
        // The copy is fresh when its stamp is not older than the post: stamp 1000 serves a post
        // updated at 1000, but an update at 1001 forces a download. A file too short for a stamp,
        // or holding nothing after it, also falls through to the download.
        const bool fresh = hasStamp ? stamp >= attachment.postUpdateTime : attachment.postUpdateTime <= 0;
        if (fresh && content.getSize() > (size_t) forumCacheStampBytes)
        {
            attachment.data = juce::MemoryBlock (static_cast<const char*> (content.getData()) + forumCacheStampBytes,
                                                 content.getSize() - (size_t) forumCacheStampBytes);
            return juce::Result::ok();
        }
    }

    // This test comes after the cache, so attachments stored earlier still open when no forum
    // address is configured.
    if (getConfig().apiUrl.isEmpty())
        return juce::Result::fail (getNoInternetText());

    juce::URL address (getConfig().apiUrl);
    address = address.withParameter ("key", getConfig().apiKey)
                  .withParameter ("token", accessToken)
                  .withParameter ("action", "attachment_data")
                  .withParameter ("id", juce::String (attachment.attachmentId));
    // The same limit bounds readForumCacheFile, which adds the stamp's bytes, so the largest
    // attachment accepted here can be read back from the cache.
    auto options = forumRequestOptions (getConfig(), caller, maxAttachmentBytes);
    options.redirects = WebRequest::Redirects::SameOrigin;
    options.allowedHosts = getMediaHosts();
    auto web = WebRequest::fetch (address, options);

    switch (web.status)
    {
        case WebRequest::Status::Answered:
            break;
        case WebRequest::Status::NoStream:
        case WebRequest::Status::AddressRefused:
            return juce::Result::fail (getNoInternetText());
        case WebRequest::Status::TimedOut:
            return juce::Result::fail (getServerNotRespondingText());
        case WebRequest::Status::Cancelled:
            return juce::Result::fail (getCancelledText());
        case WebRequest::Status::TooLong:
        case WebRequest::Status::Broken:
        case WebRequest::Status::RedirectRefused:
            return juce::Result::fail (getUnexpectedResponseText());
    }
    // The body is taken as raw file content, so an error page sent with another status must not be
    // passed on or cached as the attachment.
    if (web.statusCode != 200)
        return juce::Result::fail (getUnexpectedResponseText());

    attachment.data = std::move (web.body);
    // An empty body is still returned as success but not stored, as the cache check above would
    // reject a file with nothing after its stamp.
    if (cacheUsable && attachment.data.getSize() > 0)
    {
        // A failed write is not reported: the bytes are here, only the next run downloads again.
        juce::MemoryBlock content;
        // On a big-endian machine the bytes are swapped, so the stamp on disk is little-endian,
        // the order in which the cache check reads it.
        const auto stamp = juce::ByteOrder::swapIfBigEndian ((juce::uint64) attachment.postUpdateTime);
        content.append (&stamp, sizeof (stamp));
        content.append (attachment.data.getData(), attachment.data.getSize());
        writeDataToFile (cacheFile, content.getData(), content.getSize());
    }
    return juce::Result::ok();
}
} // namespace cmn
