// The update checker against a server the test starts on 127.0.0.1, the version parsing and the
// two network probes.
#include "common/app/LatestVersionChecker.h"
#include "common/app/ScopedWaitCursor.h"
#include "common/core/NetworkProbes.h"
#include "common/core/VendorSiteFinder.h"
#include "common/core/Version.h"
#include "tests/support/LoopbackHttpServer.h"
#include "tests/support/MessagePump.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <future>
#include <thread>

namespace qor::test
{
namespace
{
using cmn::LatestVersionChecker;
using Numbers = LatestVersionChecker::VersionNumbers;

// Offers are derived from this result rather than from fixed numbers, so the tables stay right
// whatever version the program carries: with 1.4.1 running, adding one to the patch gives the
// offer 1.4.2.
Numbers running()
{
    Numbers v;
    cmn::getRunningVersionNumbers (v.major, v.minor, v.patch);
    return v;
}

juce::String versionText (const Numbers& v)
{
    return juce::String (v.major) + "." + juce::String (v.minor) + "." + juce::String (v.patch);
}

/** An update-info document with the one member for this system, built from its fields. */
std::string documentWith (const juce::String& memberFields)
{
    // The fields go in as raw JSON text without any escaping, so a caller has to pass members that
    // are already quoted and separated by commas. The key comes from the checker itself, which
    // lets the same tests run on each system it has a name for.
    return ("{ \"" + LatestVersionChecker::getOperatingSystemMemberName() + "\": { " + memberFields + " } }").toStdString();
}

// The extra text is appended straight after the notes, so it has to start with its own comma.
// Passing an empty string gives an offer without a url, which the MissingUrl case relies on.
std::string offerOf (const juce::String& version, const juce::String& extra = ", \"url\": \"https://example.org/get\"")
{
    return documentWith ("\"version\": \"" + version + "\", \"notes\": \"Fixes.\"" + extra);
}

/** Runs one check the way the user's check does: address now, wait for the thread, evaluate. */
void runCheck (LatestVersionChecker& checker)
{
    // A failing ASSERT leaves only this helper, not the test that called it, so the caller still
    // runs its own expectations afterwards.
    ASSERT_TRUE (checker.startCheck (LatestVersionChecker::StartMode::resolveNow));
    ASSERT_TRUE (checker.waitForThreadToExit (20000));
    // Evaluating directly needs no message loop. The thread has to be finished first, because the
    // evaluation works on what the thread fetched.
    checker.evaluate();
}
} // namespace

//==============================================================================
struct VersionTextCase
{
    const char* text;
    bool accepted;
    // Compared only when the text is accepted; the rejected rows leave it at its default.
    Numbers numbers;
};

class ParseVersionText : public ::testing::TestWithParam<VersionTextCase>
{
};

TEST_P (ParseVersionText, AcceptsExactlyThreePartsAndReadsTheirLeadingIntegers)
{
    const auto& c = GetParam();
    // The value -7 appears nowhere in the table, so it shows whether the parser wrote anything. A
    // refused text must leave all three outputs alone: reading 2 and 0 out of "2.0" before turning
    // it down would fail the comparison below.
    Numbers n { -7, -7, -7 };
    EXPECT_EQ (cmn::parseVersionText (c.text, n.major, n.minor, n.patch), c.accepted);
    EXPECT_EQ (n, (c.accepted ? c.numbers : Numbers { -7, -7, -7 })) << c.text;
}

INSTANTIATE_TEST_SUITE_P (Cases, ParseVersionText,
                          ::testing::Values (VersionTextCase { "1.4.1", true, { 1, 4, 1 } },
                                             VersionTextCase { "1.10.0", true, { 1, 10, 0 } },
                                             VersionTextCase { "2.0", false, {} },
                                             VersionTextCase { "1.2.3.4", false, {} },
                                             VersionTextCase { "", false, {} },
                                             VersionTextCase { "7", false, {} },
                                             VersionTextCase { "1..5", true, { 1, 0, 5 } },
                                             VersionTextCase { "3.1.2beta", true, { 3, 1, 2 } },
                                             VersionTextCase { "a.b.c", true, { 0, 0, 0 } }));

TEST (RunningVersion, ComesFromTheVersionRecord)
{
    const cmn::Version version;
    EXPECT_EQ (running(), (Numbers { version.major, version.minor, version.patch }));
    // The address is never contacted here, since no check is started. Before a check the latest
    // version equals the running one and the status is -1, so a reader of a fresh checker sees no
    // update.
    LatestVersionChecker checker (juce::String ("http://127.0.0.1:1/x"));
    EXPECT_EQ (checker.getLatestVersion(), running());
    EXPECT_EQ (checker.getStatusCode(), -1);
    EXPECT_FALSE (checker.isCompleted());
    EXPECT_FALSE (checker.isThreadRunning()); // built, not started
}

//==============================================================================
// One table of server answers: what the evaluation makes of each.
struct AnswerCase
{
    const char* name;
    // A function instead of a finished string, so the document is built when its test runs and not
    // while the table is being set up. That matters for the rows with a megabyte or more of
    // padding.
    std::function<std::string()> body;
    int status;
    bool newer;
};

class CheckerAnswers : public ::testing::TestWithParam<AnswerCase>
{
};

TEST_P (CheckerAnswers, EvaluationFindsANewerVersionOnlyInAUsableOffer)
{
    const auto& c = GetParam();
    LoopbackHttpServer server;
    const ScopedLoopbackNetwork network;
    // The last field of a reply says whether the server holds it back; false answers at once.
    server.setReply ("/vantrel_dvo.json", { c.status, c.body(), false });

    LatestVersionChecker checker (server.getBase() + "/vantrel_dvo.json");
    struct Counter : LatestVersionChecker::Listener
    {
        int calls = 0;
        void latestVersionCheckFinished (LatestVersionChecker&) override { ++calls; }
    } listener;
    checker.addListener (&listener);

    runCheck (checker);
    EXPECT_EQ (server.requestsFor ("/vantrel_dvo.json"), 1);
    // The status is kept as the server sent it, and the check counts as completed for a 404 or an
    // unreadable body too. Whether there is an update is a separate question, answered by the
    // evaluation.
    EXPECT_EQ (checker.getStatusCode(), c.status);
    EXPECT_TRUE (checker.isCompleted());
    EXPECT_EQ (checker.isNewerVersionAvailable(), c.newer);
    // The address stays empty unless the offer as a whole is usable. SameVersion and NotFound both
    // carry a valid url in their documents, and it must not show up here.
    EXPECT_EQ (checker.getDownloadAddress(), c.newer ? "https://example.org/get" : "");
    EXPECT_EQ (listener.calls, 1);

    // Told once, then forgotten: the timer the thread started was cancelled by the direct
    // evaluation, and a second evaluation tells no one.
    checker.evaluate();
    EXPECT_EQ (listener.calls, 1);
}

// Versions compare part by part as numbers. With 1.4.1 running, NumericMinor offers 1.14.0, which
// a comparison of text would place before 1.4.1, and OlderMinor offers 1.3.99, whose high patch
// must not outweigh the lower minor. TwoParts has a higher major number but is refused for its
// form.
INSTANTIATE_TEST_SUITE_P (
    Cases, CheckerAnswers,
    ::testing::Values (
        AnswerCase { "NextPatch", [] { auto v = running(); ++v.patch; return offerOf (versionText (v)); }, 200, true },
        AnswerCase { "NumericMinor", [] { auto v = running(); v.minor += 10; v.patch = 0; return offerOf (versionText (v)); }, 200, true },
        AnswerCase { "NextMajor", [] { auto v = running(); ++v.major; v.minor = 0; v.patch = 0; return offerOf (versionText (v)); }, 200, true },
        AnswerCase { "SameVersion", [] { return offerOf (versionText (running())); }, 200, false },
        AnswerCase { "OlderMinor", [] { auto v = running(); --v.minor; v.patch = 99; return offerOf (versionText (v)); }, 200, false },
        AnswerCase { "TwoParts", [] { return offerOf (juce::String (running().major + 1) + ".0"); }, 200, false },
        AnswerCase { "MissingUrl", [] { auto v = running(); ++v.patch; return offerOf (versionText (v), ""); }, 200, false },
        AnswerCase { "EmptyUrl", [] { auto v = running(); ++v.patch; return offerOf (versionText (v), ", \"url\": \"\""); }, 200, false },
        AnswerCase { "OtherSystemOnly", [] { return std::string ("{ \"Plan9\": { \"version\": \"99.0.0\", \"url\": \"https://example.org/get\" } }"); }, 200, false },
        AnswerCase { "NotJson", [] { return std::string ("<html>not json</html>"); }, 200, false },
        AnswerCase { "JsonArray", [] { return std::string ("[1, 2, 3]"); }, 200, false },
        AnswerCase { "JustUnderOneMiB", [] { auto v = running(); ++v.patch;
                         // The padding is 1,048,576 - 200 = 1,048,376 characters, and the rest of
                         // the document fits in the remaining 200, so the body stays just below
                         // one MiB and has to be accepted.
                         return offerOf (versionText (v), ", \"url\": \"https://example.org/get\", \"pad\": \"" + juce::String::repeatedString ("x", (1 << 20) - 200) + "\""); }, 200, true },
        AnswerCase { "LongerThanOneMiB", [] { auto v = running(); ++v.patch;
                         // This is the same newer offer with 2,097,152 characters of padding.
                         // Nothing but its length makes it unusable, so a checker without the size
                         // limit would report an update here.
                         return offerOf (versionText (v), ", \"url\": \"https://example.org/get\", \"pad\": \"" + juce::String::repeatedString ("x", 2 << 20) + "\""); }, 200, false },
        AnswerCase { "NotFound", [] { auto v = running(); ++v.patch; return offerOf (versionText (v)); }, 404, false },
        // Far under the size cap, and deep enough to exhaust a recursive parser's stack.
        AnswerCase { "NestedArrays", [] { return std::string (100000, '['); }, 200, false },
        AnswerCase { "OfferNestedTooDeep", [] { auto v = running(); ++v.patch;
                         // The 70 opening brackets are matched by 70 closing ones, so the text is
                         // well-formed JSON and the offer in it is newer. The refusal can come
                         // only from the depth of the nesting, not from a syntax error.
                         return offerOf (versionText (v), ", \"url\": \"https://example.org/get\", \"pad\": " + juce::String::repeatedString ("[", 70) + juce::String::repeatedString ("]", 70)); }, 200, false }),
    [] (const auto& info) { return std::string (info.param.name); });

TEST (CheckerAnswers, ARedirectIsFollowedOnItsOwnHostOnly)
{
    // The other host is "localhost": the same machine under another name, which the check must
    // not go to (nor ask the network layer for).
    LoopbackHttpServer server, elsewhere;
    const ScopedLoopbackNetwork network;
    auto v = running();
    ++v.patch;
    server.setReply ("/doc", { 200, offerOf (versionText (v)), false });
    server.setReply ("/moved", LoopbackHttpServer::Reply (302).redirectingTo ("/doc"));
    server.setReply ("/away", LoopbackHttpServer::Reply (302).redirectingTo ("http://localhost:" + std::to_string (elsewhere.getPort()) + "/doc"));
    // The other host serves the same newer offer. If the check did go there, it would find an
    // update, and the expectations on the second checker would fail.
    elsewhere.setReply ("/doc", { 200, offerOf (versionText (v)), false });
    juce::StringArray asked;
    // The observer notes the host of each request that is put to the network layer. This catches
    // an attempt that fails before it reaches the other server, which that server's own request
    // count could not show.
    cmn::NetworkProbes::setRequestObserver ([&asked] (const juce::URL& address) { asked.add (address.getDomain()); });

    LatestVersionChecker moved (server.getBase() + "/moved");
    runCheck (moved);
    EXPECT_TRUE (moved.isNewerVersionAvailable());

    LatestVersionChecker away (server.getBase() + "/away");
    runCheck (away);
    // The observer refers to the local list of hosts, so it has to be taken off before that list
    // goes out of scope.
    cmn::NetworkProbes::setRequestObserver (nullptr);
    EXPECT_TRUE (away.isCompleted());
    // Just a 200 is ruled out. The test leaves open which status a refused redirect reports.
    EXPECT_NE (away.getStatusCode(), 200);
    EXPECT_FALSE (away.isNewerVersionAvailable());
    EXPECT_EQ (elsewhere.totalRequests(), 0);
    EXPECT_FALSE (asked.contains ("localhost")) << asked.joinIntoString (" ");
}

TEST (CheckerAnswers, AnUnreachableServerCompletesWithoutANewerVersion)
{
    const ScopedLoopbackNetwork network;
    LatestVersionChecker checker (juce::String (ScopedLoopbackNetwork::closedPort) + "/vantrel_dvo.json");
    runCheck (checker);
    // Completion separates a request that was tried and failed from one that was never made. The
    // status is -1 in both cases, so it can't tell them apart; compare the background check
    // without internet further down, which stays incomplete.
    EXPECT_TRUE (checker.isCompleted());
    EXPECT_EQ (checker.getStatusCode(), -1);
    EXPECT_FALSE (checker.isNewerVersionAvailable());
}

//==============================================================================
struct SizeCase
{
    // A piece of raw JSON that is added behind the url, with its own leading comma. The empty
    // string leaves the member out altogether.
    const char* sizeField;
    juce::int64 expected;
};

class CheckerSize : public ::testing::TestWithParam<SizeCase>
{
};

TEST_P (CheckerSize, ReadsTheSizeAsNumberOrTextAndZeroWhenMissing)
{
    LoopbackHttpServer server;
    const ScopedLoopbackNetwork network;
    auto v = running();
    ++v.patch;
    server.setReply ("/doc", { 200, offerOf (versionText (v), ", \"url\": \"https://example.org/get\"" + juce::String (GetParam().sizeField)), false });

    LatestVersionChecker checker (server.getBase() + "/doc");
    runCheck (checker);
    // Stops the test here when there is no offer, since the size, notes and version below are
    // those of a usable offer.
    ASSERT_TRUE (checker.isNewerVersionAvailable());
    EXPECT_EQ (checker.getDownloadSize(), GetParam().expected);
    EXPECT_EQ (checker.getReleaseNotes(), "Fixes.");
    EXPECT_EQ (checker.getLatestVersion(), v);
}

// The size may be a number or text, and text after the leading digits is ignored. 6000000000 lies
// above 2,147,483,647, the largest 32-bit value, so a result cut to an int on the way would fail
// that row.
INSTANTIATE_TEST_SUITE_P (Cases, CheckerSize,
                          ::testing::Values (SizeCase { ", \"size\": 12345", 12345 },
                                             SizeCase { ", \"size\": \"12345\"", 12345 },
                                             SizeCase { ", \"size\": \"6000000000 bytes\"", 6000000000LL },
                                             SizeCase { "", 0 }));

TEST (CheckerLifecycle, TheThreadsOwnEvaluationTellsTheListenersOnTheMessageThread)
{
    LoopbackHttpServer server;
    const ScopedLoopbackNetwork network;
    auto v = running();
    ++v.patch;
    server.setReply ("/doc", { 200, offerOf (versionText (v)), false });

    LatestVersionChecker checker (server.getBase() + "/doc");
    struct Recorder : LatestVersionChecker::Listener
    {
        bool newer = false, onMessageThread = false;
        int calls = 0;
        // The result is read inside the callback, not after it, so the test also shows that the
        // evaluation has stored its findings before it tells the listeners.
        void latestVersionCheckFinished (LatestVersionChecker& c) override
        {
            ++calls;
            newer = c.isNewerVersionAvailable();
            onMessageThread = juce::MessageManager::getInstance()->isThisTheMessageThread();
        }
    } listener;
    checker.addListener (&listener);
    ASSERT_TRUE (checker.startCheck (LatestVersionChecker::StartMode::resolveNow));
    EXPECT_EQ (checker.getThreadName(), "VersionCheker");
    // The messages have to be pumped here. The thread leaves the evaluation to the message thread,
    // which is this one, so merely blocking until the thread exits would never let the listener be
    // called.
    ASSERT_TRUE (pumpMessagesUntil ([&] { return listener.calls > 0; }, 20000));
    EXPECT_TRUE (listener.newer);
    EXPECT_TRUE (listener.onMessageThread);
}

TEST (CheckerLifecycle, ARunningCheckIsNotStartedTwiceAndDeletingItCancelsTheRequest)
{
    LoopbackHttpServer server;
    const ScopedLoopbackNetwork network;
    server.setReply ("/doc", { 200, offerOf ("99.0.0"), true }); // held: never answers

    auto checker = std::make_unique<LatestVersionChecker> (server.getBase() + "/doc");
    ASSERT_TRUE (checker->startCheck (LatestVersionChecker::StartMode::resolveNow));
    // Waits until the request has reached the server. Without this, the second start and the
    // deletion could both happen before the thread had connected, and the test would miss the
    // state it is about.
    ASSERT_TRUE (server.waitForRequests ("/doc", 1));
    // While the thread runs, a start is refused and returns false. The running request is left as
    // it is, which the count of one at the end confirms.
    EXPECT_FALSE (checker->startCheck (LatestVersionChecker::StartMode::resolveNow));
    EXPECT_FALSE (checker->isCompleted());

    // The request in flight is cancelled: the destructor does not wait for the server.
    checker.reset();
    EXPECT_EQ (server.requestsFor ("/doc"), 1);
}

TEST (CheckerLifecycle, ABackgroundCheckProbesTheInternetAndAsksForTheAddressOnItsThread)
{
    LoopbackHttpServer server;
    // The first public site is a closed port, so the probe has to move on to the second before it
    // finds the internet available.
    const ScopedLoopbackNetwork network ({ ScopedLoopbackNetwork::closedPort, server.getBase() + "/online" });
    server.setReply ("/online", { 200, "ok", false });
    server.setReply ("/doc", { 200, offerOf (versionText (running())), false });

    // Starts as true so that the test also fails if the function below is never called. It is
    // atomic because the checker thread writes it and the test thread reads it.
    std::atomic<bool> askedOnMessageThread { true };
    LatestVersionChecker checker ([&] {
        askedOnMessageThread = juce::MessageManager::getInstance()->isThisTheMessageThread();
        return server.getBase() + "/doc";
    });
    ASSERT_TRUE (checker.startCheck (LatestVersionChecker::StartMode::probeOnCheckerThread));
    ASSERT_TRUE (checker.waitForThreadToExit (20000));
    EXPECT_FALSE (askedOnMessageThread.load());
    EXPECT_EQ (server.requestsFor ("/online"), 1);
    EXPECT_EQ (server.requestsFor ("/doc"), 1);
    // No evaluation has run at this point, as the test neither called it nor pumped messages.
    // Completion is therefore set by the thread itself once it has its answer.
    EXPECT_TRUE (checker.isCompleted());
}

TEST (CheckerLifecycle, ABackgroundCheckWithoutInternetAsksNothingFurther)
{
    LoopbackHttpServer server;
    const ScopedLoopbackNetwork network; // public sites: a closed port
    int addressRequests = 0;
    // The address function is called only after the internet probe succeeds. Here the probe fails,
    // so the counter stays at 0 and the evaluation that follows finds nothing to work on.
    LatestVersionChecker checker ([&] { ++addressRequests; return server.getBase() + "/doc"; });
    ASSERT_TRUE (checker.startCheck (LatestVersionChecker::StartMode::probeOnCheckerThread));
    ASSERT_TRUE (checker.waitForThreadToExit (20000));
    checker.evaluate();
    EXPECT_EQ (addressRequests, 0);
    EXPECT_EQ (server.totalRequests(), 0);
    EXPECT_FALSE (checker.isCompleted());
    EXPECT_FALSE (checker.isNewerVersionAvailable());
}

//==============================================================================
TEST (NetworkProbes, ProbeOpensAStreamForAnyAnswerAndFailsOnAClosedPort)
{
    LoopbackHttpServer server;
    const ScopedLoopbackNetwork network;
    // No reply is set for this path, so the server answers 404. The probe asks only whether a
    // stream opens, not whether the answer is a success.
    EXPECT_TRUE (cmn::probeUrl (juce::URL (server.getBase() + "/missing"), 1000)); // 404 still opens
    EXPECT_FALSE (cmn::probeUrl (juce::URL (ScopedLoopbackNetwork::closedPort), 1000));
    EXPECT_EQ (server.requestsFor ("/missing"), 1);
}

// A probe follows redirects, each put to the loopback guard like the first address: one to
// another host ("localhost", the same machine under another name) is refused before it connects.
TEST (NetworkProbes, ARedirectIsFollowedOnlyWhereTheGuardAdmitsTheFirstAddress)
{
    LoopbackHttpServer server, elsewhere;
    const ScopedLoopbackNetwork network;
    server.setReply ("/moved", LoopbackHttpServer::Reply (302).redirectingTo ("/missing"));
    server.setReply ("/away", LoopbackHttpServer::Reply (302).redirectingTo ("http://localhost:" + std::to_string (elsewhere.getPort()) + "/"));
    juce::StringArray refused;
    // Replaces the guard's reaction with one that records the refused host, so that a refused
    // address can be compared below instead of ending the test another way.
    cmn::NetworkProbes::setLoopbackOnly ([&refused] (const juce::URL& address) { refused.add (address.getDomain()); });

    EXPECT_TRUE (cmn::probeUrl (juce::URL (server.getBase() + "/moved"), 1000));
    EXPECT_EQ (server.requestsFor ("/missing"), 1);
    EXPECT_FALSE (cmn::probeUrl (juce::URL (server.getBase() + "/away"), 1000));
    // The recording function refers to a local list, so the guard is set anew before the test ends
    // and that list is gone.
    qor::test::switchOnLoopbackGuard();
    EXPECT_EQ (elsewhere.totalRequests(), 0);
    EXPECT_EQ (refused, juce::StringArray { "localhost" });
}

TEST (NetworkProbes, InternetIsAvailableWhenAnyPublicSiteOpens)
{
    LoopbackHttpServer server;
    {
        // The order of the list matters: the closed port fails, /a opens and ends the search, and
        // /b must therefore see no request.
        const ScopedLoopbackNetwork network ({ ScopedLoopbackNetwork::closedPort, server.getBase() + "/a", server.getBase() + "/b" });
        EXPECT_TRUE (cmn::isInternetAvailable());
        EXPECT_EQ (server.requestsFor ("/a"), 1);
        EXPECT_EQ (server.requestsFor ("/b"), 0); // stops at the first that opens
    }
    {
        const ScopedLoopbackNetwork network ({ ScopedLoopbackNetwork::closedPort, "http://127.0.0.1:2" });
        EXPECT_FALSE (cmn::isInternetAvailable());
    }
}

TEST (NetworkProbes, DefaultListsHaveSevenSecureVendorSitesAndFourPublicSites)
{
    const auto vendor = cmn::NetworkProbes::getDefaultVendorCandidates();
    ASSERT_EQ (vendor.size(), 7);
    // Paths that begin with a slash are appended to these addresses, so a slash at the end would
    // double it.
    for (const auto& v : vendor)
        EXPECT_TRUE (v.startsWith ("https://") && ! v.endsWith ("/")) << v;
    const auto publicSites = cmn::NetworkProbes::getDefaultPublicSites();
    ASSERT_EQ (publicSites.size(), 4);
    int secure = 0;
    for (const auto& p : publicSites)
        secure += p.startsWith ("https://") ? 1 : 0;
    EXPECT_EQ (secure, 1);
}

TEST (NetworkProbes, SettingsReplaceTheListsAndEmptyValuesKeepThem)
{
    const ScopedLoopbackNetwork network ({ "http://127.0.0.1:7" }, { "http://127.0.0.1:8" });
    juce::PropertySet settings;
    settings.setValue (cmn::NetworkProbes::vendorSitesKey, "http://127.0.0.1:5, http://127.0.0.1:6");
    // A value of nothing but blanks counts as empty and leaves the public list at port 7. The
    // vendor value is split at its comma and the space after it is dropped, giving ports 5 and 6
    // in place of 8.
    settings.setValue (cmn::NetworkProbes::publicSitesKey, "  ");
    cmn::NetworkProbes::applySettings (settings);
    EXPECT_EQ (cmn::NetworkProbes::getVendorCandidates(), juce::StringArray ({ "http://127.0.0.1:5", "http://127.0.0.1:6" }));
    EXPECT_EQ (cmn::NetworkProbes::getPublicSites(), juce::StringArray ({ "http://127.0.0.1:7" }));
}

// A list of 10,000 addresses, each of which may wait its whole time-out, would keep a probe
// running for hours: the settings and the environment give at most the first sixteen.
TEST (NetworkProbes, ListsFromTheSettingsAndTheEnvironmentKeepTheirFirstSixteenAddresses)
{
    const ScopedLoopbackNetwork network;
    juce::StringArray many;
    // The remainder keeps the port within 1 to 60000. With 10,000 entries the ports run from 1 to
    // 10000 without repeating, so the first sixteen are ports 1 to 16 and any other selection
    // would be noticed.
    for (int i = 0; i < 10000; ++i)
        many.add ("http://127.0.0.1:" + juce::String (1 + i % 60000));
    const auto first = juce::StringArray (many.begin(), cmn::NetworkProbes::maxAddresses);
    ASSERT_EQ (cmn::NetworkProbes::maxAddresses, 16);

    juce::PropertySet settings;
    // Between them, the settings and the environment below try a space, a comma and a line break
    // as separators.
    settings.setValue (cmn::NetworkProbes::vendorSitesKey, many.joinIntoString (" "));
    settings.setValue (cmn::NetworkProbes::publicSitesKey, many.joinIntoString (","));
    cmn::NetworkProbes::applySettings (settings);
    EXPECT_EQ (cmn::NetworkProbes::getVendorCandidates(), first);
    EXPECT_EQ (cmn::NetworkProbes::getPublicSites(), first);

    // Both lists are emptied first. Otherwise the sixteen addresses left by the settings would
    // satisfy the checks below even if the environment were ignored.
    cmn::NetworkProbes::setVendorCandidates ({});
    cmn::NetworkProbes::setPublicSites ({});
    ::setenv ("QOR_VENDOR_SITES", many.joinIntoString (",").toRawUTF8(), 1);
    ::setenv ("QOR_PUBLIC_SITES", many.joinIntoString ("\n").toRawUTF8(), 1);
    cmn::NetworkProbes::applyEnvironment();
    ::unsetenv ("QOR_VENDOR_SITES");
    ::unsetenv ("QOR_PUBLIC_SITES");
    EXPECT_EQ (cmn::NetworkProbes::getVendorCandidates(), first);
    EXPECT_EQ (cmn::NetworkProbes::getPublicSites(), first);
}

// A server that never answers holds a probe for its whole time-out; stopping the probes ends the
// running ones, the loops over the lists and every later probe until they are resumed.
TEST (NetworkProbes, StoppingEndsRunningProbesAndRefusesNewOnesUntilResumed)
{
    LoopbackHttpServer server;
    // Each held path belongs to one kind of probe: this one to the vendor finder, /held to the
    // direct probe and / to the internet check. Separate paths let the test see that all three are
    // waiting, and count their requests one by one.
    server.setReply ("/_check_online.txt", { 200, "ok", true });
    server.setReply ("/held", { 200, "ok", true });
    server.setReply ("/", { 200, "ok", true });
    juce::StringArray silent;
    // The same address fills the whole list, so a loop that goes on after the stop sends a second
    // request to the same path, where the counts below reveal it.
    for (int i = 0; i < cmn::NetworkProbes::maxAddresses; ++i)
        silent.add (server.getBase());
    const ScopedLoopbackNetwork network (silent, silent);

    constexpr int longTimeoutMs = 600000;
    std::promise<bool> probed, internet;
    std::promise<juce::String> vendor;
    // The finder's own time-out is ignored in favour of the long one. With its usual second the
    // probe would end by itself, and the test could not tell that from being stopped.
    cmn::VendorSiteFinder finder ([silent] { return silent; }, [] (const juce::URL& u, int) { return cmn::probeUrl (u, longTimeoutMs); });
    std::thread probing ([&] { probed.set_value (cmn::probeUrl (juce::URL (server.getBase() + "/held"), longTimeoutMs)); });
    std::thread checking ([&] { internet.set_value (cmn::isInternetAvailable()); });
    std::thread finding ([&] { vendor.set_value (finder.find()); });
    ASSERT_TRUE (server.waitForRequests ("/held", 1));
    ASSERT_TRUE (server.waitForRequests ("/_check_online.txt", 1));
    ASSERT_TRUE (server.waitForRequests ("/", 1));

    cmn::NetworkProbes::stopProbes();
    // A hang guard, far beyond the second a cancelled probe takes; the probes' own time-out is
    // ten minutes.
    const auto guard = std::chrono::seconds (60);
    auto probedResult = probed.get_future();
    auto internetResult = internet.get_future();
    auto vendorResult = vendor.get_future();
    const bool ended = probedResult.wait_for (guard) == std::future_status::ready
                    && internetResult.wait_for (guard) == std::future_status::ready
                    && vendorResult.wait_for (guard) == std::future_status::ready;
    EXPECT_TRUE (ended) << "a probe outlived the stop";
    // Reading a future that isn't ready would block, so the results are looked at only if all
    // three probes ended.
    if (ended)
    {
        EXPECT_FALSE (probedResult.get());
        EXPECT_FALSE (internetResult.get());
        // A stopped search falls back to its first candidate, just as one does in which no
        // candidate answers.
        EXPECT_EQ (vendorResult.get(), server.getBase());
        EXPECT_EQ (server.requestsFor ("/_check_online.txt"), 1) << "the finder went on to the next candidate";
        EXPECT_EQ (server.requestsFor ("/"), 1) << "the internet check went on to the next site";
    }

    // While stopped, a probe fails without contacting the server, so the total must not move.
    const auto before = server.totalRequests();
    EXPECT_FALSE (cmn::probeUrl (juce::URL (server.getBase() + "/held"), longTimeoutMs));
    EXPECT_EQ (server.totalRequests(), before);

    // The held replies are let go before the threads are joined. Even a probe that outlived the
    // stop then gets an answer, so the joins below can return.
    server.release();
    cmn::NetworkProbes::resumeProbes();
    EXPECT_TRUE (cmn::probeUrl (juce::URL (server.getBase() + "/held"), 5000));
    probing.join();
    checking.join();
    finding.join();
}

//==============================================================================
class VendorSite : public ::testing::Test
{
protected:
    // Each probe adds its time-out to the list, so the size of the list also counts the probes.
    // The finder keeps a pointer to the fixture and must not be used after it is gone.
    cmn::VendorSiteFinder makeFinder (juce::StringArray candidates)
    {
        return cmn::VendorSiteFinder ([candidates] { return candidates; },
                                      [this] (const juce::URL& u, int timeoutMs) {
                                          timeouts.push_back (timeoutMs);
                                          return cmn::probeUrl (u, timeoutMs);
                                      });
    }

    LoopbackHttpServer server;
    ScopedLoopbackNetwork network;
    std::vector<int> timeouts;
};

TEST_F (VendorSite, TheFirstCandidateThatAnswersIsKeptAndNeverProbedAgain)
{
    server.setReply ("/_check_online.txt", { 200, "ok", false });
    // The second candidate ends in a slash, while the base that is found has none: the finder
    // trims it before the address is kept.
    auto finder = makeFinder ({ ScopedLoopbackNetwork::closedPort, server.getBase() + "/" });
    EXPECT_EQ (finder.getCachedBase(), "");
    EXPECT_EQ (finder.find(), server.getBase());
    EXPECT_EQ (server.requestsFor ("/_check_online.txt"), 1);
    EXPECT_EQ (timeouts, (std::vector<int> { 1000, 1000 }));

    EXPECT_EQ (finder.find(), server.getBase());
    EXPECT_EQ (finder.getCachedBase(), server.getBase());
    EXPECT_EQ (server.totalRequests(), 1);
    EXPECT_EQ (timeouts.size(), 2u);
}

TEST_F (VendorSite, NoAnsweringCandidateKeepsTheFirst)
{
    auto finder = makeFinder ({ ScopedLoopbackNetwork::closedPort, "http://127.0.0.1:2" });
    // The fallback is kept like a real find. The second call gives it again without probing, so
    // the list of time-outs stays at two entries.
    EXPECT_EQ (finder.find(), ScopedLoopbackNetwork::closedPort);
    EXPECT_EQ (finder.find(), ScopedLoopbackNetwork::closedPort);
    EXPECT_EQ (timeouts.size(), 2u); // probed once per candidate, once per process
}

TEST_F (VendorSite, ACallerArrivingDuringTheProbeWaitsForItsResult)
{
    server.setReply ("/_check_online.txt", { 200, "ok", true }); // held until released
    auto finder = makeFinder ({ server.getBase() });
    juce::String first, second;
    std::thread a ([&] { first = finder.find(); });
    ASSERT_TRUE (server.waitForRequests ("/_check_online.txt", 1));
    // This thread may run before or after the release. Either it waits for the probe in progress
    // or it finds the kept base, and in both cases the server sees a single request.
    std::thread b ([&] { second = finder.find(); });
    server.release();
    a.join();
    b.join();
    EXPECT_EQ (first, server.getBase());
    EXPECT_EQ (second, server.getBase());
    EXPECT_EQ (server.totalRequests(), 1);
}

TEST (VendorSiteWithoutWaiting, GivesTheFirstCandidateWhileTheProbeRunsThenTheKeptBase)
{
    // The first candidate's probe holds until released and fails; the second answers.
    juce::WaitableEvent probing, released;
    int probes = 0;
    cmn::VendorSiteFinder finder ([] { return juce::StringArray { "https://first.example.net/", "https://second.example.net" }; },
                                  [&] (const juce::URL& address, int) {
                                      ++probes;
                                      if (address.getDomain() != "first.example.net")
                                          return true;
                                      // Signals that the probe is under way, then blocks until the
                                      // test lets it fail. The wait is limited to a minute so that
                                      // a failed test doesn't hang for good.
                                      probing.signal();
                                      released.wait (60000);
                                      return false;
                                  });
    EXPECT_EQ (finder.getBaseWithoutWaiting(), "https://first.example.net") << "before any probe";
    EXPECT_EQ (probes, 0) << "the read never probes";

    juce::String found;
    std::thread probe ([&] { found = finder.find(); });
    ASSERT_TRUE (probing.wait (10000));
    // The probe holds its lock until released: a read that waited would only come back after
    // the release, and then with the second candidate.
    EXPECT_EQ (finder.getBaseWithoutWaiting(), "https://first.example.net");
    released.signal();
    probe.join();

    EXPECT_EQ (found, "https://second.example.net");
    EXPECT_EQ (finder.getBaseWithoutWaiting(), "https://second.example.net");
    // One probe for each candidate, and none from the three reads without waiting.
    EXPECT_EQ (probes, 2);

    // Without candidates there is nothing to give.
    cmn::VendorSiteFinder empty ([] { return juce::StringArray(); }, [] (const juce::URL&, int) { return true; });
    EXPECT_EQ (empty.getBaseWithoutWaiting(), "");
}

//==============================================================================
TEST (WaitCursor, ShowsOnTheFirstScopeAndRestoresAfterTheLast)
{
    std::vector<bool> switches;
    // The switch is called only when the count of open scopes leaves 0 or returns to it. Three
    // nested scopes thus give one true and one false, and the two inner ones change nothing.
    cmn::ScopedWaitCursor::setCursorSwitch ([&] (bool show) { switches.push_back (show); });
    {
        const cmn::ScopedWaitCursor outer;
        EXPECT_EQ (switches, std::vector<bool> { true });
        {
            const cmn::ScopedWaitCursor inner;
            const cmn::ScopedWaitCursor innermost;
            EXPECT_EQ (cmn::ScopedWaitCursor::getNestingCount(), 3);
        }
        EXPECT_EQ (switches, std::vector<bool> { true });
    }
    EXPECT_EQ (switches, (std::vector<bool> { true, false }));
    EXPECT_EQ (cmn::ScopedWaitCursor::getNestingCount(), 0);
    // The function refers to a local vector and has to be removed before the test returns.
    cmn::ScopedWaitCursor::setCursorSwitch (nullptr);
}
} // namespace qor::test
