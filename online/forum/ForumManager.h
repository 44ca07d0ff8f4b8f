#pragma once

#include "online/forum/ForumConfig.h"
#include "online/forum/ForumRecords.h"

#include <juce_core/juce_core.h>
#include <juce_graphics/juce_graphics.h>

#include <functional>
#include <memory>
#include <mutex>
#include <utility>
#include <vector>

namespace cmn
{
/** The application's one client of the forum's web API.

    It holds the forum login (user name, password, tokens, user id, avatar), logs in before every
    user-visible request, runs each such request as a transaction on a thread of its own while the
    message thread keeps dispatching, loads attachment bytes through its cache, logs out and tells
    its listeners of login and log-out. The login fields are guarded by a lock of the manager's:
    a login builds the new values aside and stores them under it, readers copy them under it.
    Tokens and the password are kept in memory only and never logged or shown.

    Every call is a POST of form parameters to the forum's API address and every reply a JSON
    object; the avatar and an attachment's bytes are plain binary replies. Requests run on the
    calling thread and block it; each can be cancelled by asking its caller thread to exit, which
    ends the open request within a second. Every request has an overall time limit. Replies are
    outside input: they are read with caps on their size, JSON under limits of size and nesting,
    pictures only when their declared size fits, never steer a path or a command, and redirects of
    API requests are followed only within the API's own scheme, host and port (the requests carry
    tokens and passwords). [any] */
class ForumManager
{
public:
    /** The most bytes read of each kind of reply; a longer body is an unexpected response. */
    static constexpr size_t maxJsonReplyBytes = 4 * 1024 * 1024;
    static constexpr size_t maxAttachmentBytes = 32 * 1024 * 1024;
    static constexpr size_t maxAvatarBytes = 2 * 1024 * 1024;
    /** An avatar declaring a wider or taller picture is not decoded (it is shown far smaller). */
    static constexpr int maxAvatarSide = 1024;
    static constexpr int maxRedirects = 10;

    /** Talks to the process's forum (the record is read at the first request, so building a
        manager costs no network access). */
    ForumManager();

    /** Talks to the forum the record names (tests). */
    explicit ForumManager (ForumConfig config);
    virtual ~ForumManager();

    const ForumConfig& getConfig() const;

    //==============================================================================
    /** Told of login and log-out: forumUserLoggedIn on the transaction's thread, when the first
        login succeeds; forumUserLoggedOut on the caller's thread of logOut. */
    class Listener
    {
    public:
        virtual ~Listener() = default;
        virtual void forumUserLoggedIn (ForumManager& manager) = 0;
        virtual void forumUserLoggedOut (ForumManager& manager) = 0;
    };

    void addListener (Listener* listener);
    void removeListener (Listener* listener);

    /** One user-visible request: its thread logs in and makes the request while the caller waits
        with the message loop running. */
    class WebTransaction : public juce::Thread
    {
    public:
        WebTransaction (ForumManager& manager, const juce::String& title);
        ~WebTransaction() override;

        void run() override;

        /** The request, on the transaction's thread; returns its error text (empty: success). */
        virtual juce::String performRequest() = 0;

        const juce::String& getTitle() const { return title; }
        juce::String getErrorText() const;
        bool isRunning() const;

        /** Set by a window that lets the user cancel; the result is then the cancel text. */
        bool userPressedCancel = false;

    protected:
        /** The manager's access token, for the request after the login. */
        juce::String getAccessToken() const { return manager != nullptr ? manager->getAccessToken() : juce::String(); }

        juce::WeakReference<ForumManager> manager;

    private:
        juce::String title;
        juce::String error;   // under lock
        bool running = false; // under lock
        juce::CriticalSection lock;
    };

    /** Shows a transaction's window while it runs: starts the thread and returns once it has
        ended, dispatching messages meanwhile. Installed by the user interface; without one the
        thread runs without a window. [message] */
    using TransactionPresenter = std::function<void (WebTransaction& transaction)>;
    static void setTransactionPresenter (TransactionPresenter presenter);

    /** Runs the transaction to its end (see above) and returns its result. [message] */
    juce::Result runTransaction (WebTransaction& transaction);

    /** Asks the running transaction, if any, to stop: its open download is cancelled and the
        request ends with "Operation cancelled by user". [any] */
    void cancelRunningTransaction();

    //==============================================================================
    /** Builds and shows the forum forms. Installed by the user interface; without one the form
        operations succeed and show nothing. [message] */
    struct FormPresenter
    {
        std::function<juce::Result (ForumManager&, int postId, const juce::String& title)> showReportForm;
        std::function<juce::Result (ForumManager&, const juce::String& title, const juce::String& shareText,
                                    const juce::String& url)>
            showShareForm;
        /** Closes the form this manager shows, if any. */
        std::function<void (ForumManager&)> closeForm;
    };
    static void setFormPresenter (FormPresenter presenter);

    juce::Result showReportForm (int postId, const juce::String& title);
    juce::Result showShareForm (const juce::String& title, const juce::String& shareText, const juce::String& url);
    void closeCurrentForm();

    /** Loads one page of threads into the node: a login, then "get_threads". [message] */
    juce::Result getForumThreads (const std::shared_ptr<ForumNode>& node);

    /** A login, then "like", "dislike" or "report" of the post. [message] */
    juce::Result likePost (int postId);
    juce::Result dislikePost (int postId);
    juce::Result reportPost (int postId, const juce::String& text);

    /** Fills the attachment's bytes from the cache or the forum with the current access token,
        on the calling thread (no login); caller's exit request cancels it. [any] */
    juce::Result getAttachmentData (juce::Thread* caller, std::shared_ptr<ForumAttachment>& attachment);

    /** Signs out: when signed in, clears the flag, the user id and both tokens and tells the
        listeners; the user name, avatar and profile address stay. [message] */
    void logOut();

    /** Logs in: with a refresh token through "auth_refresh", falling back to "auth" when the
        forum refuses it with a JSON reply; then "user_info" and the avatar. Stores the new login
        only when every step succeeded. Empty on success, or when the caller was asked to exit
        (nothing changes then); else the error text. [any] */
    juce::String login (juce::Thread* caller);

    /** The login fields, copied under the manager's lock. [any] */
    juce::String getUserName() const;
    juce::Image getAvatar() const;
    juce::String getProfileUrl() const;
    juce::String getUserId() const;
    juce::String getScope() const;
    bool isLoggedIn() const;
    bool getKeepSignedIn() const { return keepSignedIn; }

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
    /** The result of a thread-list request that found no thread. */
    static juce::String getNoThreadsText();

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
        TimedOut, ///< the request's time limit ran out before the reply was whole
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
        bool opened = false;  ///< a stream opened (the login needs one)
        bool refused = false; ///< the address is on a host the forum does not name: nothing was asked
        juce::Image image;    ///< null unless the reply is an image of at least 5 bytes that fits maxAvatarSide
    };

    /** GETs the avatar: https or loopback http only, and only from the API's host or the
        configuration's media hosts, redirects likewise; never a file. A picture declaring more
        than maxAvatarSide pixels a side is not decoded. */
    AvatarDownload downloadAvatar (juce::Thread* caller, const juce::String& address) const;

    /** Fills the attachment's bytes from the cache when it is fresh, else from the forum
        ("attachment_data", status 200 only), caching a non-empty download. */
    juce::Result getAttachmentData (juce::Thread* caller, const juce::String& accessToken,
                                    ForumAttachment& attachment) const;

    /** The hosts avatars and attachments are fetched from: the API's own and the media hosts. */
    juce::StringArray getMediaHosts() const;

    /** The cache file of an attachment id (id + ".web_tmp" in the cache folder). */
    juce::File getCacheFile (int attachmentId) const;

protected:
    /** The access token of the current login, copied under the lock (only requests use it). */
    juce::String getAccessToken() const;
    juce::String getRefreshToken() const;

private:
    /** Marks the user as signed in; the listeners are told when that is a change. */
    void setSignedIn();

    mutable std::once_flag configResolved;
    mutable ForumConfig config; // written once, under configResolved
    bool usesProcessConfig = false;

    mutable std::mutex fieldsLock;
    juce::String userName;      // under fieldsLock, as are the fields down to loggedIn
    juce::String password;
    juce::Image avatar;
    juce::String profileUrl;
    juce::String userId;
    juce::String accessToken;
    juce::String refreshToken;
    juce::String scope;
    bool loggedIn = false;
    const bool keepSignedIn = true;

    std::mutex transactionLock;
    WebTransaction* runningTransaction = nullptr; // under transactionLock

    juce::ListenerList<Listener, juce::Array<Listener*, juce::CriticalSection>> listeners;

    JUCE_DECLARE_NON_COPYABLE (ForumManager)
    JUCE_DECLARE_WEAK_REFERENCEABLE (ForumManager)
};
} // namespace cmn
