/*
 * Checks the single requests of ForumManager and the static functions that read their replies, one
 * layer below the login sequences. A post call sends one form with the token it is given and
 * returns an ApiReply, whose outcome says how the exchange ended; readers such as readStatusReply
 * and readThreadList then judge the JSON. Tables cover parameter order, sort texts, error texts,
 * bad replies and forum addresses, and the later tests cover redirects, time limits and
 * cancelling. Scripted replies have to be set before the request is made, and the loopback guard
 * has to be in place by then too.
 */
#include "tests/online/forum/ForumFixtures.h"

#include <future>
#include <sys/stat.h>

namespace
{
using qor::test::FakeForum;
using qor::test::ForumTestBase;
using qor::test::LoopbackHttpServer;
using Outcome = cmn::ForumManager::Outcome;

// Gives a table row its field list as strings, which compare by text with the fieldNames of a
// request.
std::vector<std::string> names (std::initializer_list<const char*> list)
{
    return { list.begin(), list.end() };
}

//==============================================================================
// Parameter order: one table read from the raw POST bodies.
struct ParameterCase
{
    // Used twice: to find the request the server received, and as the name of the test.
    const char* action;
    // Takes the manager as const, so a row works with calls that get their token as an argument
    // and leave the manager's own login alone.
    std::function<cmn::ForumManager::ApiReply (const cmn::ForumManager&)> request;
    std::vector<std::string> fields;
};

class ForumParameterOrder : public ForumTestBase, public ::testing::WithParamInterface<ParameterCase>
{
};

// The names are compared as a list, so a parameter in another place fails just like a missing one.
// The order differs between actions: "user_info" puts the action before the token, while "like"
// puts the token first.
TEST_P (ForumParameterOrder, EachActionSendsItsParametersInTheForumsOrder)
{
    const auto& c = GetParam();
    auto manager = makeManager();
    // The reply is dropped, because this test judges what was sent and not what came back.
    c.request (manager);

    const auto sent = forum.getServer().requestsWithAction (c.action);
    ASSERT_EQ (sent.size(), 1u);
    EXPECT_EQ (sent[0].method, "POST");
    EXPECT_EQ (sent[0].path, FakeForum::apiPath);
    EXPECT_EQ (sent[0].fieldNames(), c.fields);
    EXPECT_EQ (sent[0].field ("key"), FakeForum::apiKey);
}

INSTANTIATE_TEST_SUITE_P (
    Actions, ForumParameterOrder,
    ::testing::Values (
        ParameterCase { "auth_refresh", [] (auto& m) { return m.postAuthRefresh (nullptr, "r"); },
                        names ({ "key", "action", "refresh_token" }) },
        ParameterCase { "auth", [] (auto& m) { return m.postAuth (nullptr, "", ""); },
                        names ({ "key", "action", "username", "password" }) },
        ParameterCase { "user_info", [] (auto& m) { return m.postUserInfo (nullptr, "t", "7"); },
                        names ({ "key", "action", "token", "uid" }) },
        ParameterCase { "get_threads",
                        [] (auto& m) {
                            // A default node will do, since the names of the fields are compared
                            // and not their values.
                            cmn::ForumNode node;
                            return m.postGetThreads (nullptr, "t", node);
                        },
                        names ({ "key", "token", "action", "forum_id", "num_per_page", "start_page", "order" }) },
        ParameterCase { "attachment_data",
                        [] (auto& m) {
                            cmn::ForumAttachment attachment;
                            attachment.attachmentId = 5;
                            // The row's function type asks for an ApiReply, so an empty one is
                            // returned after this call; the test does not look at it.
                            m.getAttachmentData (nullptr, "t", attachment);
                            return cmn::ForumManager::ApiReply {};
                        },
                        names ({ "key", "token", "action", "id" }) },
        ParameterCase { "like", [] (auto& m) { return m.postLike (nullptr, "t", 3); },
                        names ({ "key", "token", "action", "post_id" }) },
        ParameterCase { "dislike", [] (auto& m) { return m.postDislike (nullptr, "t", 3); },
                        names ({ "key", "token", "action", "post_id" }) },
        ParameterCase { "report", [] (auto& m) { return m.postReport (nullptr, "t", 3, "spam & more = bad"); },
                        names ({ "key", "token", "action", "post_id", "msg_text" }) }),
    [] (const auto& info) { return std::string (info.param.action); });

// Numbers go out as they are: page -3 is sent as "-3" and is not clamped. Sort code 13 goes out as
// its text, and the space in the token has to survive the form encoding.
TEST_F (ForumTestBase, ValuesTravelAsDecimalTextAndEncodedFormFields)
{
    auto manager = makeManager();
    cmn::ForumNode node;
    node.forumId = 12;
    node.threadsPerPage = 20;
    node.page = -3;
    node.sortOrder = 13;
    manager.postGetThreads (nullptr, "tok en", node);
    // The message holds "&" and "=", the form's own separators; unencoded, it would break into
    // further fields and not come back whole.
    manager.postReport (nullptr, "t", 9, "spam & more = bad");

    const auto threads = forum.getServer().requestsWithAction ("get_threads");
    ASSERT_EQ (threads.size(), 1u);
    EXPECT_EQ (threads[0].field ("forum_id"), "12");
    EXPECT_EQ (threads[0].field ("num_per_page"), "20");
    EXPECT_EQ (threads[0].field ("start_page"), "-3");
    EXPECT_EQ (threads[0].field ("order"), "thread_likes_reverse");
    EXPECT_EQ (threads[0].field ("token"), "tok en");
    const auto reports = forum.getServer().requestsWithAction ("report");
    ASSERT_EQ (reports.size(), 1u);
    EXPECT_EQ (reports[0].field ("msg_text"), "spam & more = bad");
    EXPECT_EQ (reports[0].field ("post_id"), "9");
}

// Codes 4 to 17 come in pairs, the even one plain and the odd one after it reversed: 8 is
// "thread_view_count" and 9 its reverse. The values tried outside that range, below zero included,
// fall back to "natural".
TEST (ForumOrderText, SortCodesMapToTheForumsOrderTexts)
{
    const std::pair<int, const char*> table[] = {
        { 4, "thread_create_date" },   { 5, "thread_create_date_reverse" }, { 6, "thread_update_date" },
        { 7, "thread_update_date_reverse" }, { 8, "thread_view_count" }, { 9, "thread_view_count_reverse" },
        { 10, "thread_post_count" }, { 11, "thread_post_count_reverse" }, { 12, "thread_likes" },
        { 13, "thread_likes_reverse" }, { 14, "thread_title" }, { 15, "thread_title_reverse" },
        { 16, "author_name" }, { 17, "author_name_reverse" }, { 18, "natural" }, { 3, "natural" },
        { 0, "natural" }, { -1, "natural" }, { 19, "natural" },
    };
    for (auto& [code, text] : table)
        EXPECT_EQ (cmn::ForumManager::getOrderText (code), text) << code;
}

//==============================================================================
struct ErrorCase
{
    const char* reply;
    const char* expected;
};

class ForumErrorText : public ::testing::TestWithParam<ErrorCase>
{
};

// "errors" goes before "error_description", and that before "message". The first one present
// decides even when it is of no use: an empty "errors" list gives the general text although a
// message stands beside it.
TEST_P (ForumErrorText, ComesFromTheFirstErrorMemberPresent)
{
    EXPECT_EQ (cmn::ForumManager::getServerErrorText (juce::JSON::parse (GetParam().reply)), juce::String (GetParam().expected));
}

// Entries of a list each end in a line break, giving "a\r\nb\r\n", while values of an object each
// end in a space, giving "a b ".
INSTANTIATE_TEST_SUITE_P (
    Replies, ForumErrorText,
    ::testing::Values (ErrorCase { R"({"errors": ["a", "b"]})", "a\r\nb\r\n" },
                       ErrorCase { R"({"errors": {"x": "a", "y": "b"}})", "a b " },
                       ErrorCase { R"({"errors": "plain"})", "Unexpected server response" },
                       ErrorCase { R"({"errors": [], "message": "m"})", "Unexpected server response" },
                       ErrorCase { R"({"message": "only this"})", "only this" },
                       ErrorCase { R"({"error_description": "d", "message": "m"})", "d" },
                       ErrorCase { R"({"errors": {"x": "a"}, "error_description": "d"})", "a " },
                       ErrorCase { R"({})", "Unexpected server response" }));

// An empty text means success. The status is compared with its case, so "OK" fails, and a failed
// status takes its text from the message when there is one.
TEST (ForumReplies, OnlyAnExactOkStatusSucceeds)
{
    EXPECT_TRUE (cmn::ForumManager::readStatusReply (juce::JSON::parse (R"({"status": "ok"})")).isEmpty());
    EXPECT_EQ (cmn::ForumManager::readStatusReply (juce::JSON::parse (R"({"status": "OK"})")), "Unexpected server response");
    EXPECT_EQ (cmn::ForumManager::readStatusReply (juce::JSON::parse (R"({"status": "no", "message": "why"})")), "why");
}

// The user id may come as a number or as text and is kept as text, so 7 becomes "7".
TEST (ForumReplies, ALoginNeedsTheUserAndBothTokensAndIsTrimmed)
{
    const auto full = cmn::ForumManager::AuthReply::read (
        juce::JSON::parse (R"({"user_id": 7, "access_token": " a \n", "refresh_token": "\tr", "scope": " s "})"));
    EXPECT_TRUE (full.isLogin());
    EXPECT_EQ (full.userId, "7");
    EXPECT_EQ (full.accessToken, "a");
    EXPECT_EQ (full.refreshToken, "r");
    EXPECT_EQ (full.scope, "s");

    EXPECT_FALSE (cmn::ForumManager::AuthReply::read (
                      juce::JSON::parse (R"({"user_id": "7", "access_token": "a", "refresh_token": ""})"))
                      .isLogin());
    // Trimming comes before the check: a refresh token of three spaces counts as missing, just
    // like the empty one above.
    EXPECT_FALSE (cmn::ForumManager::AuthReply::read (
                      juce::JSON::parse (R"({"user_id": "7", "access_token": "a", "refresh_token": "   "})"))
                      .isLogin());
}

// The id 0 and the bare 5 are both skipped, which leaves no thread and gives the error. The
// totals, titles and links are stored all the same, so a caller may use them after an error. The
// total sent as text, "41", is read as a number.
TEST (ForumReplies, AThreadListFillsTheNodeEvenWhenNoThreadIsValid)
{
    cmn::ForumNode node;
    const auto error = cmn::ForumManager::readThreadList (
        juce::JSON::parse (R"({"threads": [{"thread_id": 0}, 5], "threads_total": "41",
                               "forum": {"forum_title": "T", "forum_description": "D"},
                               "links": {"pages": 3, "page": 2, "next": "n", "prev": "p"},
                               "system_info": {"time": 5000000000}})"),
        node);
    EXPECT_EQ (error, "No threads found");
    EXPECT_TRUE (node.threads.empty());
    EXPECT_EQ (node.threadsTotal, 41);
    EXPECT_EQ (node.forumTitle, "T");
    EXPECT_EQ (node.forumDescription, "D");
    EXPECT_EQ (node.numPages, 3);
    EXPECT_EQ (node.currentPage, 2);
    EXPECT_EQ (node.nextPageUrl, "n");
    EXPECT_EQ (node.prevPageUrl, "p");
    // Too large for 32 bits, and kept as sent: unlike the dates of threads and posts, this time is
    // not turned into milliseconds.
    EXPECT_EQ (node.serverTime, 5000000000LL);
}

// Page 2 of 45 threads at 20 a page holds threads 21 to 40. The 45 need three pages, the last with
// 5 threads, so there is still a next page to link to.
TEST_F (ForumTestBase, APageOfTwentyThreadsIsReadInReplyOrder)
{
    std::vector<juce::var> threads;
    for (int i = 1; i <= 45; ++i)
        threads.push_back (FakeForum::makeThread (i, 100 + i));
    forum.setThreads (threads);

    auto manager = makeManager();
    cmn::ForumNode node;
    node.forumId = 3;
    node.threadsPerPage = 20;
    node.page = 2;
    // Fills nothing by itself: the node just supplies the parameters here, and readThreadList
    // below writes the reply into it.
    const auto reply = manager.postGetThreads (nullptr, "", node);
    ASSERT_TRUE (reply.succeeded()) << reply.getErrorText();
    EXPECT_TRUE (cmn::ForumManager::readThreadList (reply.json, node).isEmpty());

    // ASSERT, because the loop below would read past the end of a shorter list.
    ASSERT_EQ (node.threads.size(), 20u);
    for (int i = 0; i < 20; ++i)
        EXPECT_EQ (node.threads[(size_t) i]->threadId, 21 + i);
    EXPECT_EQ (node.threadsTotal, 45);
    EXPECT_EQ (node.numPages, 3);
    EXPECT_EQ (node.currentPage, 2);
    EXPECT_EQ (node.serverTime, FakeForum::serverTime);
    EXPECT_TRUE (node.nextPageUrl.endsWith ("page-3"));
}

//==============================================================================
// What a bad reply becomes.
struct BadReplyCase
{
    const char* name;
    LoopbackHttpServer::Reply reply;
};

class ForumBadReplies : public ForumTestBase, public ::testing::WithParamInterface<BadReplyCase>
{
};

// However the body is bad, the caller sees one outcome and one text, so it needs no case for each
// kind.
TEST_P (ForumBadReplies, EndInTheUnexpectedResponseText)
{
    forum.getServer().setActionReply ("like", GetParam().reply);
    auto manager = makeManager();
    const auto reply = manager.postLike (nullptr, "t", 1);
    EXPECT_EQ (reply.outcome, Outcome::Unexpected);
    EXPECT_EQ (reply.getErrorText(), "Unexpected server response");
}

// Depth 2 gives "[[]]".
std::string nestedArrays (int depth)
{
    return std::string ((size_t) depth, '[') + std::string ((size_t) depth, ']');
}

// Depth 2 gives {"a": {"a": 1}}, valid JSON whose depth equals the argument.
std::string nestedObjects (int depth)
{
    std::string text;
    for (int i = 0; i < depth; ++i)
        text += "{\"a\": ";
    return text + "1" + std::string ((size_t) depth, '}');
}

// The result is 27 bytes longer than the argument: 25 before the padding and 2 after it. Tests
// close to the size cap have to reckon with that.
std::string longJsonReply (size_t bytes)
{
    return "{\"status\": \"ok\", \"pad\": \"" + std::string (bytes, 'x') + "\"}";
}

// Valid JSON is not enough: a list or a bare text is refused because the reply has to be an
// object. The JustTooDeep row puts 64 lists inside one object, 65 levels in all, one more than the
// deepest reply that is read.
INSTANTIATE_TEST_SUITE_P (
    Replies, ForumBadReplies,
    ::testing::Values (BadReplyCase { "NotJson", LoopbackHttpServer::Reply (200, "<html>busy</html>").withContentType ("text/html") },
                       BadReplyCase { "JsonArray", LoopbackHttpServer::Reply (200, R"(["status", "ok"])") },
                       BadReplyCase { "JsonText", LoopbackHttpServer::Reply (200, R"("ok")") },
                       BadReplyCase { "Empty", LoopbackHttpServer::Reply (200, "") },
                       BadReplyCase { "CutShort", LoopbackHttpServer::Reply (200, R"({"status": "ok"})").cuttingShort() },
                       BadReplyCase { "OverTheCap", LoopbackHttpServer::Reply (200, longJsonReply (5 * 1024 * 1024)) },
                       // Far under the cap, and deep enough to exhaust a recursive parser's stack.
                       BadReplyCase { "NestedArrays", LoopbackHttpServer::Reply (200, std::string (100000, '[')) },
                       BadReplyCase { "NestedObjects", LoopbackHttpServer::Reply (200, nestedObjects (50000)) },
                       BadReplyCase { "JustTooDeep", LoopbackHttpServer::Reply (200, "{\"a\": " + nestedArrays (64) + "}") }),
    [] (const auto& info) { return std::string (info.param.name); });

// The object and the 63 lists in it make 64 levels, the deepest that is accepted. Together with
// the JustTooDeep row this pins the limit from both sides.
TEST_F (ForumTestBase, AReplyNestedAsDeepAsAllowedIsRead)
{
    forum.getServer().setActionReply ("like", { 200, "{\"status\": \"ok\", \"a\": " + nestedArrays (63) + "}", false });
    auto manager = makeManager();
    const auto reply = manager.postLike (nullptr, "t", 1);
    ASSERT_TRUE (reply.succeeded());
    EXPECT_TRUE (cmn::ForumManager::readStatusReply (reply.json).isEmpty());
}

TEST_F (ForumTestBase, AReplyJustUnderTheCapIsRead)
{
    // With its 27 bytes of wrapping the reply comes to 37 bytes under the cap.
    forum.getServer().setActionReply ("like", { 200, longJsonReply (cmn::ForumManager::maxJsonReplyBytes - 64), false });
    auto manager = makeManager();
    const auto reply = manager.postLike (nullptr, "t", 1);
    ASSERT_TRUE (reply.succeeded());
    EXPECT_TRUE (cmn::ForumManager::readStatusReply (reply.json).isEmpty());
}

// The HTTP status does not decide: a 500 with a JSON object counts as a reply that arrived.
// succeeded() therefore says nothing of whether the action worked; that is for readStatusReply to
// tell.
TEST_F (ForumTestBase, AnErrorStatusWithAJsonObjectIsJudgedByItsMembers)
{
    forum.getServer().setActionReply ("like", { 500, R"({"status": "ok"})", false });
    auto manager = makeManager();
    const auto reply = manager.postLike (nullptr, "t", 1);
    ASSERT_TRUE (reply.succeeded());
    EXPECT_TRUE (cmn::ForumManager::readStatusReply (reply.json).isEmpty());
}

//==============================================================================
TEST (ForumNetworkTexts, AClosedPortGivesTheServerTextForLoginsAndTheNetworkTextOtherwise)
{
    // Declared before the manager, so that the guard is there before the first request and goes
    // after the manager.
    const qor::test::ScopedLoopbackNetwork network;
    cmn::ForumManager manager (qor::test::makeForumConfig (juce::String (qor::test::ScopedLoopbackNetwork::closedPort) + "/forums/api.php", {}));

    // Both requests run while the list is being built; the loop just compares their replies.
    for (const auto& reply : { manager.postAuth (nullptr, "", ""), manager.postAuthRefresh (nullptr, "r") })
    {
        EXPECT_EQ (reply.outcome, Outcome::NoStream);
        EXPECT_EQ (reply.getErrorText(), cmn::ForumManager::getServerNotRespondingText());
        EXPECT_TRUE (reply.getErrorText().contains ("webserver didn't respond"));
    }
    cmn::ForumNode node;
    // The outcome is the same as for the logins, but the text depends on the action that failed.
    // "user_info" counts with the other actions here, although it is sent as part of a login.
    const auto threads = manager.postGetThreads (nullptr, "", node);
    EXPECT_EQ (threads.outcome, Outcome::NoStream);
    EXPECT_TRUE (threads.getErrorText().startsWith ("No internet sites seem to be accessible"));
    EXPECT_EQ (manager.postUserInfo (nullptr, "t", "7").getErrorText(), cmn::ForumManager::getNoInternetText());
}

TEST (ForumAddresses, TheForumRootNeedsHttpsOrALoopbackHost)
{
    const std::pair<const char*, const char*> table[] = {
        { "https://www.example.com", "https://www.example.com/forums/" },
        { "http://127.0.0.1:8080", "http://127.0.0.1:8080/forums/" },
        { "http://localhost:99", "http://localhost:99/forums/" },
        { "http://www.example.com", "" },
        { "http://127.0.0.2", "" },
        { "ftp://127.0.0.1", "" },
        { "file:///tmp", "" },
        { "", "" },
    };
    for (auto& [site, root] : table)
        EXPECT_EQ (cmn::ForumManager::makeForumRootUrl (site), juce::String (root)) << site;
}

TEST (ForumAddresses, AnApiAddressOffTheLoopbackOverPlainHttpIsNeverAsked)
{
    // The guard fails the test if anything reaches for the address.
    const qor::test::ScopedLoopbackNetwork network;
    cmn::ForumManager manager (qor::test::makeForumConfig ("http://forum.example.com/forums/api.php", {}));
    const auto reply = manager.postAuth (nullptr, "", "");
    // The text is the same as for a closed port, so the outcome alone tells that the address was
    // refused before any connection.
    EXPECT_EQ (reply.outcome, Outcome::NoForum);
    EXPECT_EQ (reply.getErrorText(), cmn::ForumManager::getServerNotRespondingText());
}

TEST (ForumAddresses, TheProcessForumRootIsTheVendorSitePlusForums)
{
    // The only test of this program that finds the vendor site: it is found once per process.
    FakeForum vendor;
    // The guard needs the address of the fake site, so that one is made first. Both have to stand
    // before getForumRootUrl is asked, because the site found then is kept for the rest of the
    // process.
    const qor::test::ScopedLoopbackNetwork network ({ qor::test::ScopedLoopbackNetwork::closedPort }, { vendor.getBase() });
    EXPECT_EQ (cmn::ForumManager::getForumRootUrl(), vendor.getBase() + "/forums/");
    EXPECT_EQ (cmn::ForumManager::getApiUrl(), vendor.getBase() + "/forums/api.php");
    // The probe carries no action, hence the one empty entry. getApiUrl works from the site
    // already found and adds no second probe.
    EXPECT_EQ (vendor.getServer().getActions(), std::vector<std::string> { "" }); // only the site probe
}

//==============================================================================
TEST_F (ForumTestBase, ARedirectToTheSameOriginIsFollowedWithTheParameters)
{
    // A 307 asks the client to repeat the same method and body at the new place, so the form has
    // to arrive there complete.
    forum.getServer().setReply ("/old/api.php", LoopbackHttpServer::Reply (307).redirectingTo (FakeForum::apiPath));
    auto manager = cmn::ForumManager (qor::test::makeForumConfig (forum.getBase() + "/old/api.php", cacheFolder()));
    const auto reply = manager.postAuth (nullptr, "", "");
    ASSERT_TRUE (reply.succeeded()) << reply.getErrorText();
    EXPECT_TRUE (cmn::ForumManager::AuthReply::read (reply.json).isLogin());
    // The first came to the old path and the second to the real one, both with their action, which
    // shows that the parameters were sent again.
    ASSERT_EQ (forum.getServer().requestsWithAction ("auth").size(), 2u);
    EXPECT_EQ (forum.getServer().requestsWithAction ("auth")[1].path, FakeForum::apiPath);
}

TEST_F (ForumTestBase, ARedirectElsewhereFailsAndTheOtherServerReceivesNothing)
{
    LoopbackHttpServer other;
    // Each target leaves the origin in another way: a different port, https in place of http on
    // the same port, a foreign host, a file address, and a redirect with no target.
    const std::string targets[] = { other.getBase().toStdString() + FakeForum::apiPath,
                                    "https://127.0.0.1:" + std::to_string (forum.getServer().getPort()) + FakeForum::apiPath,
                                    "http://forum.example.com/forums/api.php", "file:///etc/passwd", "" };
    auto manager = makeManager();
    for (const auto& target : targets)
    {
        forum.getServer().setActionReply ("auth", LoopbackHttpServer::Reply (302).redirectingTo (target));
        // Name and password are filled in, so that a redirect followed by mistake would carry them
        // along.
        const auto reply = manager.postAuth (nullptr, "name", "secret");
        EXPECT_EQ (reply.outcome, Outcome::Unexpected) << target;
        EXPECT_EQ (reply.getErrorText(), "Unexpected server response") << target;
    }
    // Covers the first target; a request to the foreign host would be caught by the fixture's
    // loopback guard.
    EXPECT_EQ (other.totalRequests(), 0);
}

// The address redirects to itself. The first request and the ten redirects followed make 11
// requests, and the next redirect ends the call.
TEST_F (ForumTestBase, EndlessRedirectsStopAfterTen)
{
    forum.getServer().setActionReply ("like", LoopbackHttpServer::Reply (307).redirectingTo (FakeForum::apiPath));
    auto manager = makeManager();
    EXPECT_EQ (manager.postLike (nullptr, "t", 1).outcome, Outcome::Unexpected);
    EXPECT_EQ (forum.getServer().requestsWithAction ("like").size(), 11u);
}

//==============================================================================
TEST_F (ForumTestBase, AServerThatNeverAnswersFailsOnItsTimeOut)
{
    forum.getServer().setActionReply ("like", LoopbackHttpServer::Reply (200, R"({"status": "ok"})").withDelay (60000));
    auto manager = makeManager (1000);
    // Run on another thread so that the test can put a bound on the wait. The future of std::async
    // waits for its task when destroyed, so it has to stay declared after the manager, which the
    // task uses by reference.
    auto done = std::async (std::launch::async, [&] { return manager.postLike (nullptr, "t", 1); });
    ASSERT_EQ (done.wait_for (std::chrono::milliseconds (qor::test::scaledTimeoutMs (20000))), std::future_status::ready);
    // How it failed is left open; that the call returned, and not with a success, is what counts.
    EXPECT_FALSE (done.get().succeeded());
}

TEST_F (ForumTestBase, AReplyThatTricklesEndsOnTheRequestsTimeLimit)
{
    // 200 bytes a second never falls silent, but the whole request has a limit of its own.
    forum.getServer().setActionReply ("like", LoopbackHttpServer::Reply (200, longJsonReply (100000)).trickling (200));
    auto config = qor::test::makeForumConfig (forum.getApiUrl(), cacheFolder());
    // At 200 bytes a second the reply of about 100000 bytes would take over eight minutes. Bytes
    // keep coming, so a limit on silence would not end it, and this limit on the whole request has
    // to.
    config.requestTimeoutMs = 1500;
    cmn::ForumManager manager (config);
    auto done = std::async (std::launch::async, [&] { return manager.postLike (nullptr, "t", 1); });
    ASSERT_EQ (done.wait_for (std::chrono::milliseconds (qor::test::scaledTimeoutMs (20000))), std::future_status::ready);
    const auto reply = done.get();
    EXPECT_EQ (reply.outcome, Outcome::TimedOut);
    EXPECT_EQ (reply.getErrorText(), cmn::ForumManager::getServerNotRespondingText());
}

TEST_F (ForumTestBase, AReplyDeclaringMoreThanTheCapIsRefusedBeforeItsBodyComes)
{
    // The length the server declares is over the cap: the request ends on the headers, not on
    // the time limit after a body it would refuse anyway.
    forum.getServer().setActionReply ("like", LoopbackHttpServer::Reply (200, longJsonReply (cmn::ForumManager::maxJsonReplyBytes)).trickling (200));
    auto config = qor::test::makeForumConfig (forum.getApiUrl(), cacheFolder());
    config.requestTimeoutMs = 3000;
    cmn::ForumManager manager (config);
    auto done = std::async (std::launch::async, [&] { return manager.postLike (nullptr, "t", 1); });
    ASSERT_EQ (done.wait_for (std::chrono::milliseconds (qor::test::scaledTimeoutMs (20000))), std::future_status::ready);
    const auto reply = done.get();
    // TimedOut here would mean that the body was being read until the limit struck.
    EXPECT_EQ (reply.outcome, Outcome::Unexpected);
    EXPECT_EQ (reply.getErrorText(), "Unexpected server response");
}

// The connection opens but ends without a status line, which has to count as a failure and not as
// an empty reply.
TEST_F (ForumTestBase, AConnectionClosedWithoutReplyFails)
{
    forum.getServer().setActionReply ("auth", LoopbackHttpServer::Reply (200).closingWithoutReply());
    auto manager = makeManager();
    const auto reply = manager.postAuth (nullptr, "", "");
    EXPECT_FALSE (reply.succeeded());
}

/** Runs one request on a thread of its own, so that a test can ask that thread to exit. */
class ForumRequestThread final : public juce::Thread
{
public:
    ForumRequestThread (std::function<juce::String (juce::Thread*)> requestToRun)
        : juce::Thread ("forum request"), request (std::move (requestToRun))
    {
    }

    // Stops the thread here because the members are destroyed right after this body, while run may
    // still be using the request and the result.
    ~ForumRequestThread() override { stopThread (10000); }

    void run() override
    {
        // Stored before the signal, so a test that has waited for finished can read the result
        // without a lock.
        result = request (this);
        finished.signal();
    }

    std::function<juce::String (juce::Thread*)> request;
    juce::String result;
    juce::WaitableEvent finished;
};

TEST_F (ForumTestBase, ACancelDuringADelayedReplyEndsTheRequestAtOnce)
{
    // The reply would come after a minute; the request must end long before.
    forum.getServer().setActionReply ("get_threads", LoopbackHttpServer::Reply (200, "{}").withDelay (60000));
    auto manager = makeManager();
    // Hands its own thread to the request, which watches that thread for the call to exit. The
    // manager is declared earlier and so outlives the thread that uses it.
    ForumRequestThread thread ([&] (juce::Thread* self) {
        cmn::ForumNode node;
        return manager.postGetThreads (self, "", node).getErrorText();
    });
    thread.startThread();
    // Holds the cancel back until the server has the request; any earlier, and this would test a
    // request that was never sent.
    ASSERT_TRUE (forum.getServer().waitForRequests (FakeForum::apiPath, 1, qor::test::scaledTimeoutMs (10000)));
    thread.signalThreadShouldExit();
    // Five seconds, scaled, against a reply a minute away: the wait succeeds only if the cancel
    // breaks off the waiting for the reply.
    ASSERT_TRUE (thread.finished.wait (qor::test::scaledTimeoutMs (5000)));
    EXPECT_EQ (thread.result, "Operation cancelled by user");
}

TEST_F (ForumTestBase, ACallerAskedToExitBeforeTheRequestSendsNothing)
{
    auto manager = makeManager();
    ForumRequestThread thread ([&] (juce::Thread* self) {
        // Keeps the request back until the thread has been told to exit, so postAuth meets the
        // flag already set. The loop goes back to waiting if it wakes for another reason.
        while (! self->threadShouldExit())
            self->wait (-1);
        return manager.postAuth (self, "", "").getErrorText();
    });
    thread.startThread();
    // Comes after startThread, which clears the exit flag.
    thread.signalThreadShouldExit();
    // Setting the flag does not wake a thread inside wait, and with -1 that wait has no end of its
    // own.
    thread.notify();
    ASSERT_TRUE (thread.finished.wait (qor::test::scaledTimeoutMs (5000)));
    EXPECT_EQ (thread.result, "Operation cancelled by user");
    // No connection at all reached the server, so the flag is checked before the request is sent
    // and not just while waiting for its reply.
    EXPECT_EQ (forum.getServer().totalRequests(), 0);
}
} // namespace
