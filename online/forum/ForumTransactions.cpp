// The forum manager's login, its transactions and the login fields they share.
#include "online/forum/ForumManager.h"

namespace cmn
{
namespace
{
// Built on first use and shared by all ForumManager objects; returning a reference lets
// setTransactionPresenter assign straight into it.
ForumManager::TransactionPresenter& forumTransactionPresenter()
{
    static ForumManager::TransactionPresenter presenter;
    return presenter;
}

ForumManager::FormPresenter& forumFormPresenter()
{
    static ForumManager::FormPresenter presenter;
    return presenter;
}

// A null caller has no exit flag, so it counts as never stopping.
bool isForumCallerStopping (juce::Thread* caller)
{
    return caller != nullptr && caller->threadShouldExit();
}

/** The error text of a request that did not end in a JSON object. */
juce::String forumReplyFailure (const ForumManager::ApiReply& reply)
{
    return reply.getErrorText();
}

// Logs in, asks for the thread list with the fresh token and lets readThreadList work on the given
// node; an empty text means success.
class GetForumThreadsTransaction final : public ForumManager::WebTransaction
{
public:
    GetForumThreadsTransaction (ForumManager& owner, std::shared_ptr<ForumNode> nodeToFill)
        : WebTransaction (owner, TRANS ("Request data...")), node (std::move (nodeToFill))
    {
    }

    juce::String performRequest() override
    {
        // Checked before the login, so a null node costs no network request.
        if (node == nullptr)
            return "invalid param";
        // login returns an empty text both on success and when it was cancelled, so the exit flag
        // has to be tested right after it to tell the two apart.
        if (auto error = manager->login (this); error.isNotEmpty())
            return error;
        if (threadShouldExit())
            return ForumManager::getCancelledText();
        // The token is read only now because the login just before may have replaced it.
        const auto reply = manager->postGetThreads (this, getAccessToken(), *node);
        if (! reply.succeeded())
            return forumReplyFailure (reply);
        return ForumManager::readThreadList (reply.json, *node);
    }

private:
    // Shared ownership keeps the node alive until the request has finished with it.
    std::shared_ptr<ForumNode> node;
};

/** "like", "dislike" and "report": a login, the action, then the status reply. */
class PostActionTransaction final : public ForumManager::WebTransaction
{
public:
    enum class Action
    {
        Like,
        Dislike,
        Report
    };

    PostActionTransaction (ForumManager& owner, Action actionToSend, int postToActOn, juce::String reportText = {})
        : WebTransaction (owner, actionToSend == Action::Report ? TRANS ("Send report...") : TRANS ("Updating data...")),
          action (actionToSend), postId (postToActOn), text (std::move (reportText))
    {
    }

    juce::String performRequest() override
    {
        if (auto error = manager->login (this); error.isNotEmpty())
            return error;
        if (threadShouldExit())
            return ForumManager::getCancelledText();

        const auto token = getAccessToken();
        // Only a report sends the text; whatever is neither Like nor Dislike takes the report
        // branch.
        const auto reply = action == Action::Like      ? manager->postLike (this, token, postId)
                           : action == Action::Dislike ? manager->postDislike (this, token, postId)
                                                       : manager->postReport (this, token, postId, text);
        if (! reply.succeeded())
            return forumReplyFailure (reply);
        return ForumManager::readStatusReply (reply.json);
    }

private:
    Action action;
    int postId;
    // Stays empty for Like and Dislike, which never read it.
    juce::String text;
};
} // namespace

//==============================================================================
ForumManager::WebTransaction::WebTransaction (ForumManager& owner, const juce::String& transactionTitle)
    : juce::Thread ("forum request"), manager (&owner), title (transactionTitle)
{
}

// Asks the thread to exit and waits up to 10000 ms; after runTransaction the thread has already
// ended, so there is nothing left to wait for.
ForumManager::WebTransaction::~WebTransaction()
{
    stopThread (10000);
}

// Runs on the transaction's own thread, or on a presenter's thread that calls it directly. The
// lock is held for the whole request, so getErrorText blocks on another thread until the text is
// final.
void ForumManager::WebTransaction::run()
{
    const juce::ScopedLock guard (lock);
    const bool wasRunning = std::exchange (running, true);
    if (manager != nullptr)
        error = performRequest();
    running = wasRunning;
}

juce::String ForumManager::WebTransaction::getErrorText() const
{
    const juce::ScopedLock guard (lock);
    return error;
}

bool ForumManager::WebTransaction::isRunning() const
{
    return isThreadRunning();
}

//==============================================================================
void ForumManager::setTransactionPresenter (TransactionPresenter presenter)
{
    forumTransactionPresenter() = std::move (presenter);
}

// Blocks until the request has ended and turns its outcome into a Result. The transaction can
// therefore live on the caller's stack, as it does in likePost and its siblings.
juce::Result ForumManager::runTransaction (WebTransaction& transaction)
{
    const auto cancelText = getCancelledText();
    // Cleared first, so a cancel left from an earlier run of the same object cannot decide this
    // one.
    transaction.userPressedCancel = false;
    {
        // Guards only the pointer, not the request: holding it longer would make
        // cancelRunningTransaction wait for the very request it should cancel.
        std::lock_guard<std::mutex> guard (transactionLock);
        runningTransaction = &transaction;
    }

    if (auto& presenter = forumTransactionPresenter())
    {
        // The presenter has to call transaction.run() and return only when the request is over;
        // the transaction's own thread is not started on this path, but its exit flag is still the
        // one the request polls.
        presenter (transaction);
    }
    else
    {
        transaction.startThread();
        // The message thread keeps dispatching in short slices while the request runs.
        auto* messages = juce::MessageManager::getInstanceWithoutCreating();
        // Only the message thread may run the dispatch loop; any other thread waits in slices of 5
        // ms instead.
        const bool dispatch = messages != nullptr && messages->isThisTheMessageThread();
        while (transaction.isThreadRunning())
        {
            // After a quit request the loop dispatches nothing more: the request is cancelled.
            if (dispatch && messages->hasStopMessageBeenSent())
                transaction.signalThreadShouldExit();
            if (dispatch)
                messages->runDispatchLoopUntil (5);
            else
                transaction.waitForThreadToExit (5);
        }
    }
    // Waits without limit, since the callers destroy the transaction soon after this returns; with
    // a presenter the thread never started and this returns at once.
    transaction.waitForThreadToExit (-1);

    {
        // Cleared under the lock before the transaction can be destroyed, so a late cancel finds
        // null and not a dangling pointer.
        std::lock_guard<std::mutex> guard (transactionLock);
        runningTransaction = nullptr;
    }
    // Tested before the error text, because a cancelled request may have left that text empty,
    // which would read as success.
    if (transaction.userPressedCancel)
        return juce::Result::fail (cancelText);
    const auto error = transaction.getErrorText();
    return error.isEmpty() ? juce::Result::ok() : juce::Result::fail (error);
}

// Only raises the exit flag and does not wait; the request ends when it next notices the flag.
void ForumManager::cancelRunningTransaction()
{
    std::lock_guard<std::mutex> guard (transactionLock);
    if (runningTransaction != nullptr)
        runningTransaction->signalThreadShouldExit();
}

void ForumManager::setFormPresenter (FormPresenter presenter)
{
    forumFormPresenter() = std::move (presenter);
}

// Without an installed form this reports success and shows nothing.
juce::Result ForumManager::showReportForm (int postId, const juce::String& title)
{
    if (auto& show = forumFormPresenter().showReportForm)
        return show (*this, postId, title);
    return juce::Result::ok();
}

juce::Result ForumManager::showShareForm (const juce::String& title, const juce::String& shareText, const juce::String& url)
{
    if (auto& show = forumFormPresenter().showShareForm)
        return show (*this, title, shareText, url);
    return juce::Result::ok();
}

void ForumManager::closeCurrentForm()
{
    if (auto& close = forumFormPresenter().closeForm)
        close (*this);
}

juce::Result ForumManager::getForumThreads (const std::shared_ptr<ForumNode>& node)
{
    GetForumThreadsTransaction transaction (*this, node);
    return runTransaction (transaction);
}

juce::Result ForumManager::likePost (int postId)
{
    PostActionTransaction transaction (*this, PostActionTransaction::Action::Like, postId);
    return runTransaction (transaction);
}

juce::Result ForumManager::dislikePost (int postId)
{
    PostActionTransaction transaction (*this, PostActionTransaction::Action::Dislike, postId);
    return runTransaction (transaction);
}

juce::Result ForumManager::reportPost (int postId, const juce::String& text)
{
    PostActionTransaction transaction (*this, PostActionTransaction::Action::Report, postId, text);
    return runTransaction (transaction);
}

// Unlike the transactions, this runs on the calling thread and makes no login: it uses whatever
// token is stored at the moment.
juce::Result ForumManager::getAttachmentData (juce::Thread* caller, std::shared_ptr<ForumAttachment>& attachment)
{
    if (attachment == nullptr)
        return juce::Result::fail ("invalid param");
    return getAttachmentData (caller, getAccessToken(), *attachment);
}

//==============================================================================
juce::String ForumManager::login (juce::Thread* caller)
{
    // Works on copies so that fieldsLock is not held during the network calls, which would block
    // every getter meanwhile.
    juce::String currentName, currentPassword, currentRefresh;
    {
        std::lock_guard<std::mutex> guard (fieldsLock);
        currentName = userName;
        currentPassword = password;
        currentRefresh = refreshToken;
    }

    // A network failure of the login steps is the server's text: the forum was reached before.
    const auto loginFailure = [] (const ApiReply& reply) {
        return reply.outcome == Outcome::NoStream || reply.outcome == Outcome::NoForum || reply.outcome == Outcome::TimedOut
                   ? getServerNotRespondingText()
                                                                                         : reply.getErrorText();
    };

    AuthReply auth;
    if (currentRefresh.isNotEmpty())
    {
        // The refresh token is tried first. A failed request ends the login here, but a reply that
        // is no login falls through to the name and password below.
        const auto reply = postAuthRefresh (caller, currentRefresh);
        // Empty is also the success value: the caller must look at its own exit flag.
        if (reply.outcome == Outcome::Cancelled || isForumCallerStopping (caller))
            return {};
        if (! reply.succeeded())
            return loginFailure (reply);
        auth = AuthReply::read (reply.json);
    }

    bool madeAuth = false;
    if (! auth.isLogin())
    {
        const auto reply = postAuth (caller, currentName, currentPassword);
        if (reply.outcome == Outcome::Cancelled || isForumCallerStopping (caller))
            return {};
        if (! reply.succeeded())
            return loginFailure (reply);
        auth = AuthReply::read (reply.json);
        // There is no further way to log in after the password, so the server's own error is
        // returned.
        if (! auth.isLogin())
            return getServerErrorText (reply.json);
        madeAuth = true;
    }

    // Uses the new token from auth, as the stored one is replaced only at the end.
    const auto userReply = postUserInfo (caller, auth.accessToken, auth.userId);
    if (userReply.outcome == Outcome::Cancelled || isForumCallerStopping (caller))
        return {};
    if (! userReply.succeeded())
        return userReply.getErrorText();
    UserReply user;
    if (! user.read (userReply.json))
        return getServerErrorText (userReply.json);

    // No field has been changed so far, so a failure or cancel up to here leaves the earlier
    // session's values intact. An empty avatar address passes; a given one that was neither opened
    // nor refused fails the login.
    const auto picture = downloadAvatar (caller, user.avatarUrl);
    if (isForumCallerStopping (caller))
        return {};
    // An avatar on a host the forum does not name leaves the default one, quietly.
    if (user.avatarUrl.isNotEmpty() && ! picture.opened && ! picture.refused)
        return getUnexpectedResponseText();

    {
        std::lock_guard<std::mutex> guard (fieldsLock);
        userName = user.userName;
        avatar = picture.image;
        profileUrl = user.profileUrl;
        // After a refresh the password was not tested, so the stored one is left alone.
        if (madeAuth)
            password = currentPassword;
        userId = user.userId;
        accessToken = auth.accessToken;
        scope = auth.scope;
        refreshToken = auth.refreshToken;
    }
    // Called after the block above has released fieldsLock: setSignedIn takes it again, and a
    // std::mutex locked twice by one thread is undefined behaviour.
    setSignedIn();
    return {};
}

// Tells the listeners only when loggedIn goes from false to true, so the login that starts each
// transaction does not repeat the news.
void ForumManager::setSignedIn()
{
    {
        std::lock_guard<std::mutex> guard (fieldsLock);
        if (std::exchange (loggedIn, true))
            return;
    }
    // Called without the lock, so a listener may use the getters, which take it.
    listeners.call ([this] (Listener& l) { l.forumUserLoggedIn (*this); });
}

// Clears the user id and both tokens but keeps the name and password, so a later login goes by
// password. A second call returns early, and listeners hear of it only if there was a user id to
// clear.
void ForumManager::logOut()
{
    bool told = false;
    {
        std::lock_guard<std::mutex> guard (fieldsLock);
        if (! std::exchange (loggedIn, false))
            return;
        if (userId.isNotEmpty())
        {
            userId.clear();
            accessToken.clear();
            refreshToken.clear();
            told = true;
        }
    }
    if (told)
        listeners.call ([this] (Listener& l) { l.forumUserLoggedOut (*this); });
}

void ForumManager::addListener (Listener* listener)
{
    listeners.add (listener);
}

void ForumManager::removeListener (Listener* listener)
{
    listeners.remove (listener);
}

//==============================================================================
juce::String ForumManager::getUserName() const
{
    std::lock_guard<std::mutex> guard (fieldsLock);
    return userName;
}

// The copy shares its pixels with the stored image, as juce::Image is reference-counted.
juce::Image ForumManager::getAvatar() const
{
    std::lock_guard<std::mutex> guard (fieldsLock);
    return avatar;
}

juce::String ForumManager::getProfileUrl() const
{
    std::lock_guard<std::mutex> guard (fieldsLock);
    return profileUrl;
}

juce::String ForumManager::getUserId() const
{
    std::lock_guard<std::mutex> guard (fieldsLock);
    return userId;
}

juce::String ForumManager::getScope() const
{
    std::lock_guard<std::mutex> guard (fieldsLock);
    return scope;
}

bool ForumManager::isLoggedIn() const
{
    std::lock_guard<std::mutex> guard (fieldsLock);
    return loggedIn;
}

// Empty after logOut until the next login stores a new one.
juce::String ForumManager::getAccessToken() const
{
    std::lock_guard<std::mutex> guard (fieldsLock);
    return accessToken;
}

juce::String ForumManager::getRefreshToken() const
{
    std::lock_guard<std::mutex> guard (fieldsLock);
    return refreshToken;
}
} // namespace cmn
