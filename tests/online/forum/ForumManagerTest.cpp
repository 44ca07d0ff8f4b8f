/*
 * Runs a whole ForumManager against the fake forum and checks which requests go out, in what
 * order, and what the manager holds afterwards. Calls such as likePost, reportPost and
 * getForumThreads log in first and then send their own action. The server keeps a history of the
 * requests, and newSteps turns the part since its last call into short names, so a test reads as a
 * sequence. Replies scripted on the server before a call steer the login or the action down its
 * other paths.
 */
#include "tests/online/forum/ForumFixtures.h"

#include <thread>

namespace
{
using qor::test::FakeForum;
using qor::test::LoopbackHttpServer;

/** Counts the listener calls and the threads they came on. */
struct ForumListenerLog final : cmn::ForumManager::Listener
{
    void forumUserLoggedIn (cmn::ForumManager&) override
    {
        // Counted on the thread that makes the call, while the test reads the totals from its own
        // thread, hence the atomics below.
        ++loggedIn;
        loggedInOnMessageThread = juce::MessageManager::getInstance()->isThisTheMessageThread();
    }
    void forumUserLoggedOut (cmn::ForumManager&) override { ++loggedOut; }

    std::atomic<int> loggedIn { 0 }, loggedOut { 0 };
    // Starts as true so that the EXPECT_FALSE on it can pass only when a callback has run and
    // stored false.
    std::atomic<bool> loggedInOnMessageThread { true };
};

class ForumManagerTest : public qor::test::ForumTestBase
{
protected:
    /** The forum's requests since the last call: the action, or "avatar" for the avatar GET. */
    std::vector<std::string> newSteps()
    {
        std::vector<std::string> steps;
        const auto all = forum.getServer().getRequests();
        for (size_t i = seen; i < all.size(); ++i)
            steps.push_back (all[i].path == FakeForum::avatarPath ? "avatar" : all[i].field ("action"));
        // Moves the mark to the end of the copy just read, not to a fresh count: a request that
        // arrives meanwhile is left for the next call.
        seen = all.size();
        return steps;
    }

    // Makes strings of the literals, so that EXPECT_EQ compares text with what newSteps returns.
    // The call's parentheses also keep the commas of the list from splitting the macro's
    // arguments.
    static std::vector<std::string> steps (std::initializer_list<const char*> list) { return { list.begin(), list.end() }; }

    // Index in the server's history of the first request that newSteps has not reported yet.
    size_t seen = 0;
};

// With no tokens yet, the first request goes through "auth". The second holds a refresh token, so
// "auth_refresh" takes the place of "auth", and the user and avatar are fetched again. The
// numbered tokens show which login each action used: "like" carries access-1, the refresh sends
// refresh-1, and "dislike" carries the new access-2.
TEST_F (ForumManagerTest, TheFirstRequestLogsInThroughAuthAndTheNextThroughTheRefreshToken)
{
    auto manager = makeManager();
    ForumListenerLog log;
    manager.addListener (&log);

    ASSERT_TRUE (manager.likePost (5).wasOk());
    EXPECT_EQ (newSteps(), steps ({ "auth", "user_info", "avatar", "like" }));
    const auto auth = forum.getServer().requestsWithAction ("auth");
    ASSERT_EQ (auth.size(), 1u);
    // The fixture's config names no user, so both fields read as empty.
    EXPECT_EQ (auth[0].field ("username"), "");
    EXPECT_EQ (auth[0].field ("password"), "");
    EXPECT_EQ (forum.getServer().requestsWithAction ("user_info")[0].field ("uid"), FakeForum::userId);
    EXPECT_EQ (forum.getServer().requestsWithAction ("like")[0].field ("token"), "access-1");

    // What the login holds.
    EXPECT_EQ (manager.getUserName(), FakeForum::userName);
    EXPECT_EQ (manager.getUserId(), FakeForum::userId);
    EXPECT_EQ (manager.getScope(), "read post");
    EXPECT_EQ (manager.getProfileUrl(), forum.getBase() + "/forums/members/7/");
    EXPECT_TRUE (manager.getAvatar().isValid());
    EXPECT_TRUE (manager.isLoggedIn());

    // Being logged in does not spare the next request its login: the refresh runs again before the
    // action.
    ASSERT_TRUE (manager.dislikePost (5).wasOk());
    EXPECT_EQ (newSteps(), steps ({ "auth_refresh", "user_info", "avatar", "dislike" }));
    EXPECT_EQ (forum.getServer().requestsWithAction ("auth_refresh")[0].field ("refresh_token"), "refresh-1");
    EXPECT_EQ (forum.getServer().requestsWithAction ("dislike")[0].field ("token"), "access-2");

    // Two logins ran, but the second one renewed a user who was already signed in, so the count
    // stays at 1.
    EXPECT_EQ (log.loggedIn, 1) << "told once, when the user signed in";
    EXPECT_FALSE (log.loggedInOnMessageThread) << "told on the transaction's thread";
    // The log is declared after the manager and is destroyed first; without this call the manager
    // would be left with the address of a dead listener.
    manager.removeListener (&log);
}

// One row: the replies to script once a first login is done, then the steps and the error text
// expected of the next request. loginFails marks a refused login; the ReportRefused row has an
// error too, but leaves it false because its login went through.
struct LoginCase
{
    const char* name;
    std::function<void (LoopbackHttpServer&)> script; ///< after a first login
    std::vector<std::string> expectedSteps;
    const char* expectedError; ///< empty: success
    bool loginFails = false;
};

class ForumLoginSequences : public ForumManagerTest, public ::testing::WithParamInterface<LoginCase>
{
};

TEST_P (ForumLoginSequences, FollowTheForumsAnswers)
{
    const auto& c = GetParam();
    auto manager = makeManager();
    ASSERT_TRUE (manager.likePost (1).wasOk());
    // Drops the steps of the first login, so that expectedSteps holds just what reportPost causes.
    newSteps();
    const auto nameBefore = manager.getUserName();
    const auto idBefore = manager.getUserId();

    c.script (forum.getServer());
    const auto result = manager.reportPost (9, "spam");
    EXPECT_EQ (newSteps(), c.expectedSteps);
    EXPECT_EQ (result.getErrorMessage(), juce::String (c.expectedError));
    if (c.loginFails)
    {
        // Nothing is stored: the next request tries the same refresh token again.
        EXPECT_EQ (manager.getUserName(), nameBefore);
        EXPECT_EQ (manager.getUserId(), idBefore);
        for (auto& script : { "auth_refresh", "auth", "user_info" })
            forum.getServer().clearActionReply (script);
        ASSERT_TRUE (manager.likePost (1).wasOk());
        // Still the token of the first login, even in the UserInfoWithoutUser row, where the
        // refresh itself was accepted: its new tokens are dropped when the user cannot be read.
        EXPECT_EQ (forum.getServer().requestsWithAction ("auth_refresh").back().field ("refresh_token"), "refresh-1");
    }
}

INSTANTIATE_TEST_SUITE_P (
    Replies, ForumLoginSequences,
    ::testing::Values (
        LoginCase { "RefreshAccepted", [] (LoopbackHttpServer&) {}, { "auth_refresh", "user_info", "avatar", "report" }, "" },
        LoginCase { "RefreshRefusedWithJson",
                    [] (LoopbackHttpServer& s) {
                        // A refusal in JSON sends the login on to "auth", and the report still
                        // succeeds.
                        s.setActionReply ("auth_refresh", LoopbackHttpServer::Reply (200, R"({"errors": ["expired"]})"));
                    },
                    { "auth_refresh", "auth", "user_info", "avatar", "report" }, "" },
        LoginCase { "RefreshAnsweredWithText",
                    [] (LoopbackHttpServer& s) {
                        // A reply that is not JSON ends the login at once, with no try of "auth".
                        s.setActionReply ("auth_refresh", LoopbackHttpServer::Reply (502, "Bad gateway").withContentType ("text/plain"));
                    },
                    { "auth_refresh" }, "Unexpected server response", true },
        LoginCase { "AuthRefused",
                    [] (LoopbackHttpServer& s) {
                        s.setActionReply ("auth_refresh", LoopbackHttpServer::Reply (200, R"({"errors": ["expired"]})"));
                        // Both ways in are refused, and the text handed back is that of the last
                        // one, not "expired".
                        s.setActionReply ("auth", LoopbackHttpServer::Reply (200, R"({"error_description": "wrong password"})"));
                    },
                    { "auth_refresh", "auth" }, "wrong password", true },
        LoginCase { "UserInfoWithoutUser",
                    [] (LoopbackHttpServer& s) {
                        // Without a user the login stops before the avatar and the report.
                        s.setActionReply ("user_info", LoopbackHttpServer::Reply (200, R"({"error_description": "no such user"})"));
                    },
                    { "auth_refresh", "user_info" }, "no such user", true },
        LoginCase { "ReportRefused",
                    [] (LoopbackHttpServer& s) {
                        // The login passes here; the status in capitals is not the exact "ok", so
                        // the message becomes the error.
                        s.setActionReply ("report", LoopbackHttpServer::Reply (200, R"({"status": "OK", "message": "not allowed"})"));
                    },
                    { "auth_refresh", "user_info", "avatar", "report" }, "not allowed" }),
    [] (const auto& info) { return std::string (info.param.name); });

TEST_F (ForumManagerTest, LogOutSignsOutOnlyAfterALoginAndKeepsTheProfile)
{
    auto manager = makeManager();
    ForumListenerLog log;
    manager.addListener (&log);

    manager.logOut();
    EXPECT_EQ (log.loggedOut, 0) << "nothing to sign out of";

    ASSERT_TRUE (manager.likePost (1).wasOk());
    manager.logOut();
    EXPECT_EQ (log.loggedOut, 1);
    EXPECT_FALSE (manager.isLoggedIn());
    EXPECT_TRUE (manager.getUserId().isEmpty());
    EXPECT_EQ (manager.getUserName(), FakeForum::userName);
    EXPECT_TRUE (manager.getAvatar().isValid());
    EXPECT_FALSE (manager.getProfileUrl().isEmpty());

    // Without tokens the next request logs in through "auth" again.
    newSteps();
    ASSERT_TRUE (manager.likePost (1).wasOk());
    EXPECT_EQ (newSteps().front(), "auth");
    // Logging out ended the sign-in, so this login is told again, unlike a refresh of a user who
    // is still signed in.
    EXPECT_EQ (log.loggedIn, 2);
    manager.removeListener (&log);
}

TEST_F (ForumManagerTest, APageOfThreadsFillsTheNode)
{
    // Twenty threads at twenty a page, so that a single page holds them all.
    std::vector<juce::var> threads;
    for (int i = 1; i <= 20; ++i)
        threads.push_back (FakeForum::makeThread (i, 100 + i));
    forum.setThreads (threads);
    auto manager = makeManager();
    auto node = std::make_shared<cmn::ForumNode>();
    node->forumId = 3;
    node->threadsPerPage = 20;

    ASSERT_TRUE (manager.getForumThreads (node).wasOk());
    ASSERT_EQ (node->threads.size(), 20u);
    EXPECT_EQ (node->threads.front()->threadId, 1);
    EXPECT_EQ (node->threads.back()->threadId, 20);
    EXPECT_EQ (node->forumTitle, "Presets");
    EXPECT_EQ (node->threadsTotal, 20);
    EXPECT_EQ (node->serverTime, FakeForum::serverTime);
    EXPECT_TRUE (manager.isLoggedIn()) << "a successful login counts as signed in";

    // A null node ends in an error text instead of being followed.
    EXPECT_EQ (manager.getForumThreads (nullptr).getErrorMessage(), "invalid param");
}

// Neither id is positive, so both threads are dropped, yet the totals are stored before the error
// returns: 2 entries, which fit on 1 page of 20.
TEST_F (ForumManagerTest, OnlyInvalidThreadsGiveNoThreadsFoundWithTheTotalsFilled)
{
    forum.setThreadsJson (R"([{"thread_id": 0}, {"thread_id": -4}])");
    auto manager = makeManager();
    auto node = std::make_shared<cmn::ForumNode>();
    node->forumId = 3;
    node->threadsPerPage = 20;
    EXPECT_EQ (manager.getForumThreads (node).getErrorMessage(), "No threads found");
    EXPECT_EQ (node->threadsTotal, 2);
    EXPECT_EQ (node->numPages, 1);
}

TEST_F (ForumManagerTest, ARequestCancelledFromOutsideEndsWithTheCancelText)
{
    forum.getServer().setActionReply ("get_threads", LoopbackHttpServer::Reply (200, "{}").withDelay (60000));
    auto manager = makeManager();
    // Waits for the third request on the API path, so that the cancel meets a running get_threads.
    // The avatar GET has a path of its own and does not count.
    std::thread canceller ([&] {
        // "auth", "user_info", then "get_threads"
        if (forum.getServer().waitForRequests (FakeForum::apiPath, 3, qor::test::scaledTimeoutMs (10000)))
            manager.cancelRunningTransaction();
    });
    auto node = std::make_shared<cmn::ForumNode>();
    const auto result = manager.getForumThreads (node);
    // Joined before any check, since a std::thread destroyed while still joinable ends the whole
    // program.
    canceller.join();
    EXPECT_EQ (result.getErrorMessage(), "Operation cancelled by user");
    EXPECT_EQ (forum.getServer().requestsWithAction ("get_threads").size(), 1u);
}

TEST_F (ForumManagerTest, TheMessageLoopKeepsDispatchingWhileARequestRuns)
{
    // The reply is held until a call posted before the request runs: only a message loop that
    // keeps dispatching lets the request end.
    forum.getServer().setActionReply ("like", LoopbackHttpServer::Reply (200, R"({"status": "ok"})", true));
    auto manager = makeManager();
    auto* server = &forum.getServer();
    // Has to be posted before likePost, which does not return until the held reply is let go.
    juce::MessageManager::callAsync ([server] { server->release(); });
    EXPECT_TRUE (manager.likePost (3).wasOk());
}

// The single step shows that reading an attachment neither logs in nor fetches the user, even when
// the manager holds no token.
TEST_F (ForumManagerTest, AttachmentsAreReadWithTheCurrentTokenAndNoLogin)
{
    forum.setAttachment (12, "bytes");
    auto manager = makeManager();
    auto attachment = std::make_shared<cmn::ForumAttachment>();
    attachment->attachmentId = 12;
    ASSERT_TRUE (manager.getAttachmentData (nullptr, attachment).wasOk());
    EXPECT_EQ (attachment->data.toString(), "bytes");
    EXPECT_EQ (newSteps(), steps ({ "attachment_data" }));

    std::shared_ptr<cmn::ForumAttachment> none;
    EXPECT_FALSE (manager.getAttachmentData (nullptr, none).wasOk());
}

// The login is the first request to meet the closed port, so the caller gets the text for logins
// and not the one about missing internet access.
TEST_F (ForumManagerTest, AClosedForumGivesTheNetworkTexts)
{
    cmn::ForumManager manager (qor::test::makeForumConfig (juce::String (qor::test::ScopedLoopbackNetwork::closedPort) + "/forums/api.php", cacheFolder()));
    EXPECT_EQ (manager.likePost (1).getErrorMessage(), cmn::ForumManager::getServerNotRespondingText());
    EXPECT_FALSE (manager.isLoggedIn());
}
} // namespace
