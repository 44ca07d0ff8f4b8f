#pragma once

#include "online/forum/ForumConfig.h"
#include "online/forum/ForumRecords.h"

#include <juce_core/juce_core.h>
#include <juce_graphics/juce_graphics.h>

#include <memory>
#include <utility>
#include <vector>

namespace cmn
{
/** The application's one client of the forum's web API.

    Every call is a POST of form parameters to the forum's API address and every reply a JSON
    object; the avatar and an attachment's bytes are plain binary replies. Requests run on the
    calling thread and block it; each can be cancelled by asking its caller thread to exit, which
    cancels the open stream at once. Replies are outside input: they are read with caps on their
    size, never steer a path or a command, and redirects of API requests are followed only within
    the API's own scheme, host and port (the requests carry tokens and passwords). [any] */
class ForumManager
{
public:
    /** The most bytes read of each kind of reply; a longer body is an unexpected response. */
    static constexpr size_t maxJsonReplyBytes = 4 * 1024 * 1024;
    static constexpr size_t maxAttachmentBytes = 32 * 1024 * 1024;
    static constexpr size_t maxAvatarBytes = 2 * 1024 * 1024;
    static constexpr int maxRedirects = 10;

    explicit ForumManager (ForumConfig config = ForumConfig::getProcessConfig());
    virtual ~ForumManager();

    const ForumConfig& getConfig() const { return config; }

    //==============================================================================
    /** The forum's root address (vendor site + "/forums/"), built once per process; empty when
        the site is neither https nor plain http on a loopback host. */
    static juce::String getForumRootUrl();

    /** The forum root + "api.php", built once per process; empty when there is no forum root. */
    static juce::String getApiUrl();

    /** The forum root of a site root, under the rule above. */
    static juce::String makeForumRootUrl (const juce::String& siteRoot);

    /** True for https addresses and for http ones on a loopback host. */
    static bool isSecureOrLoopback (const juce::URL& address);

    //==============================================================================
    /** The fixed texts, translated. */
    static juce::String getUnexpectedResponseText();
    static juce::String getServerNotRespondingText();
    static juce::String getNoInternetText();
    static juce::String getCancelledText();

    /** The "order" text of a thread-list sort code. */
    static juce::String getOrderText (int sortCode);

    /** The error text of a reply that is not a success; never empty. */
    static juce::String getServerErrorText (const juce::var& reply);

    /** Empty when the reply's "status" is exactly "ok", else its error text. */
    static juce::String readStatusReply (const juce::var& reply);

    struct AuthReply
    {
        juce::String userId, accessToken, refreshToken, scope;

        /** The four values trimmed; missing ones are empty. */
        static AuthReply read (const juce::var& reply);

        /** A login needs the user id and both tokens. */
        bool isLogin() const;
    };

    struct UserReply
    {
        juce::String userId, userName, avatarUrl, profileUrl;

        /** False when the reply has no "user" object. */
        bool read (const juce::var& reply);
    };

    /** Fills the node from a thread-list reply: its valid threads in reply order, then the totals,
        titles, page links and server time of the groups present. Empty, or "No threads found"
        when the node holds no thread (the rest is filled all the same). */
    static juce::String readThreadList (const juce::var& reply, ForumNode& node);

    //==============================================================================
    enum class Outcome
    {
        Replied,  ///< the body is a JSON object (or, for the binary downloads, the bytes)
        NoForum,  ///< no acceptable API address: nothing was requested
        NoStream, ///< the server could not be reached
        Cancelled,
        Unexpected ///< not JSON, not an object, too long, cut short or redirected elsewhere
    };

    struct ApiReply
    {
        juce::String action;
        Outcome outcome = Outcome::NoForum;
        int statusCode = 0;
        juce::var json;

        bool succeeded() const { return outcome == Outcome::Replied; }

        /** The text of a failed outcome (the network text that suits the action); empty when the
            request was answered with a JSON object. */
        juce::String getErrorText() const;
    };

    using Parameters = std::vector<std::pair<juce::String, juce::String>>;

    /** The actions, with their parameters in the order the forum expects. caller may be null;
        when given, its exit request cancels the request. */
    ApiReply postAuthRefresh (juce::Thread* caller, const juce::String& refreshToken) const;
    ApiReply postAuth (juce::Thread* caller, const juce::String& userName, const juce::String& password) const;
    ApiReply postUserInfo (juce::Thread* caller, const juce::String& accessToken, const juce::String& userId) const;
    ApiReply postGetThreads (juce::Thread* caller, const juce::String& accessToken, const ForumNode& node) const;
    ApiReply postLike (juce::Thread* caller, const juce::String& accessToken, int postId) const;
    ApiReply postDislike (juce::Thread* caller, const juce::String& accessToken, int postId) const;
    ApiReply postReport (juce::Thread* caller, const juce::String& accessToken, int postId, const juce::String& text) const;

    /** Posts the parameters to the API address and reads the reply as a JSON object. */
    ApiReply postJson (juce::Thread* caller, const Parameters& parameters) const;

    struct AvatarDownload
    {
        bool opened = false; ///< a stream opened (the login needs one)
        juce::Image image;   ///< null unless the reply is an image of at least 5 bytes
    };

    /** GETs the avatar: https or loopback http only, redirects likewise, never a file. */
    AvatarDownload downloadAvatar (juce::Thread* caller, const juce::String& address) const;

    /** Fills the attachment's bytes from the cache when it is fresh, else from the forum
        ("attachment_data", status 200 only), caching a non-empty download. */
    juce::Result getAttachmentData (juce::Thread* caller, const juce::String& accessToken,
                                    ForumAttachment& attachment) const;

    /** The cache file of an attachment id (id + ".web_tmp" in the cache folder). */
    juce::File getCacheFile (int attachmentId) const;

private:
    ForumConfig config;

    JUCE_DECLARE_NON_COPYABLE (ForumManager)
};
} // namespace cmn
