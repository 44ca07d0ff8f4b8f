/*
 * Exercises the column of forum buttons against a fake forum on a loopback server: the sign-in
 * state, the selected post and that post's permissions decide what is shown and enabled, and a
 * click ends in a forum request, an opened address, a form or an application command. The fixture
 * replaces the system launcher, the form presenter and the command target with recorders, so a
 * test typically signs in, builds the column, hands it a thread, clicks, and then reads the
 * recorders. Clicks and change messages travel through the message loop, so results are read only
 * after pumping it. Picture scaling and layout are static functions and are tested without the
 * fixture.
 */
#include "online/ui/QorOnlineTools.h"

#include "common/app/SystemOpener.h"
#include "common/app/TestControlNames.h"
#include "common/core/ResourceStore.h"
#include "common/ui/dialogs/CallOutDialog.h"
#include "common/ui/lookandfeel/ResourceImage.h"
#include "engine/QorCommandId.h"
#include "engine/QorFileManager.h"
#include "engine/QorPresetContainer.h"
#include "engine/QorPresetManager.h"
#include "engine/device/QorDeviceManager.h"
#include "engine/midi/QorMidiCtrlManager.h"
#include "online/ui/ForumFormPresenter.h"
#include "online/ui/QorOnlinePresetTable.h"
#include "online/ui/ReportPostForm.h"
#include "tests/common/ui/LookAndFeelFixture.h"
#include "tests/engine/EngineTestSupport.h"
#include "tests/online/forum/ForumFixtures.h"
#include "tests/support/MessagePump.h"
#include "tests/support/TestApp.h"

#include <thread>

namespace qor::test::onlinetools
{
using qor::test::FakeForum;
using qor::test::LoopbackHttpServer;
using Tool = QorOnlineTools::Tool;

/** Records the application commands that reach the command manager. */
class ToolsCommandTarget : public juce::ApplicationCommandTarget
{
public:
    juce::ApplicationCommandTarget* getNextCommandTarget() override { return nullptr; }
    // The manager looks for a command's target through this list, so Editor is the only id that
    // can end up in performed.
    void getAllCommands (juce::Array<juce::CommandID>& ids) override { ids.add (toCommandID (QorCommandId::Editor)); }
    void getCommandInfo (juce::CommandID id, juce::ApplicationCommandInfo& info) override
    {
        // Flags of 0 leave the command enabled; a disabled one would not be performed.
        info.setInfo ("Editor", "Preset editor mode", "General", 0);
        info.commandID = id;
    }
    bool perform (const InvocationInfo& info) override
    {
        performed.push_back (info.commandID);
        // True reports the command as handled, which ends the search for a target.
        return true;
    }

    // Ids in order of arrival, so a test can check both which command came and that it came once.
    std::vector<int> performed;
};

/** Counts the tools' change messages. */
struct ToolsChangeCounter : juce::ChangeListener
{
    // A ChangeBroadcaster merges messages sent while one is still pending, so this counts
    // deliveries and can be lower than the number of sends.
    void changeListenerCallback (juce::ChangeBroadcaster*) override { ++count; }
    int count = 0;
};

/** The post fields the buttons look at. */
struct PostShape
{
    // The defaults describe a post that is not yet liked and allows everything, so a test or table
    // row states only what differs.
    bool liked = false;
    int likeCount = 0;
    bool canLike = true, canView = true, canReport = true;
    // These are raw pointers, so the text has to outlive the shape; the tests assign string
    // literals.
    const char* permalink = "https://forum.test/threads/5/";
    const char* reportUrl = "https://forum.test/posts/50/report";
    const char* videoUrl = "https://video.test/watch?v=abc";
};

/** The forum's answer to "user_info" for a user without a picture whose profile is the address. */
LoopbackHttpServer::Reply userInfoReply (const juce::String& profile)
{
    // These objects are reference counted and belong to the juce::var they get wrapped in, so none
    // of them is deleted here.
    auto* links = new juce::DynamicObject();
    links->setProperty ("permalink", profile);
    auto* user = new juce::DynamicObject();
    user->setProperty ("user_id", FakeForum::userId);
    user->setProperty ("username", "someone");
    user->setProperty ("links", juce::var (links));
    auto* reply = new juce::DynamicObject();
    reply->setProperty ("user", juce::var (user));
    return LoopbackHttpServer::Reply (200, juce::JSON::toString (juce::var (reply)).toStdString()).withContentType ("application/json");
}

// Builds a thread with a single post that carries the shape. The post id is ten times the thread
// id, so the default thread 5 has post 50, the id that the like requests and the report form are
// checked against. The title goes on both the post and the thread.
std::shared_ptr<cmn::ForumThread> makeToolsThread (const PostShape& shape, int threadId = 5,
                                                   const juce::String& title = "Glassy clean")
{
    auto post = std::make_shared<cmn::ForumPost>();
    post->postId = threadId * 10;
    post->threadId = threadId;
    post->threadTitle = title;
    post->isLiked = shape.liked;
    post->likeCount = shape.likeCount;
    post->canLike = shape.canLike;
    post->canView = shape.canView;
    post->canReport = shape.canReport;
    post->permalink = shape.permalink;
    post->reportUrl = shape.reportUrl;
    post->videoUrl = shape.videoUrl;
    auto thread = std::make_shared<cmn::ForumThread>();
    thread->threadId = threadId;
    thread->title = title;
    // The post stays reachable through the returned thread, which lets a test keep the thread and
    // look at the post after a click has changed it.
    thread->posts.push_back (post);
    return thread;
}

class OnlineToolsTest : public ForumTestBase
{
protected:
    void SetUp() override
    {
        // The expected layouts are computed with a unit height of 16, so with any other value the
        // comparisons would mean nothing. A fatal failure in SetUp skips the test body but still
        // runs TearDown.
        ASSERT_EQ (lookAndFeel->unitHeight, 16);
        auto& commands = app->getCommandManager();
        commands.registerAllCommandsForTarget (&commandTarget);
        // Dispatch now starts at this target instead of being worked out from the focused
        // component, so the result does not depend on what has the focus.
        commands.setFirstCommandTarget (&commandTarget);
        // Nothing is really opened: the last launch argument is recorded as the address, and true
        // reports a successful launch.
        cmn::SystemOpener::setLauncher ([this] (const juce::StringArray& arguments) {
            launched.push_back (arguments[arguments.size() - 1]);
            return true;
        });
        // The presenter and the launcher are set through static functions and capture this
        // fixture, so they would outlive it if TearDown did not clear them.
        cmn::ForumManager::FormPresenter presenter;
        presenter.showReportForm = [this] (cmn::ForumManager&, int postId, const juce::String& title) {
            reports.push_back ({ postId, title });
            return juce::Result::ok();
        };
        presenter.showShareForm = [this] (cmn::ForumManager&, const juce::String& title, const juce::String& text,
                                          const juce::String& url) {
            shares.push_back ({ title, text, url });
            return juce::Result::ok();
        };
        cmn::ForumManager::setFormPresenter (std::move (presenter));
        // The manager is created signed out; a test that needs a user calls logIn() itself or lets
        // a page load do it.
        forumManager = std::make_unique<cmn::ForumManager> (makeForumConfig (forum.getApiUrl(), cacheFolder()));
    }

    void TearDown() override
    {
        // The column goes first because it was built on the device manager and the forum manager,
        // which are released further down.
        tools.reset();
        cmn::CallOutDialog::dismissAllModalCallOuts();
        // Dismissing a call-out takes effect through the message loop, so this waits until none is
        // left before the forum manager behind a form is destroyed.
        pumpMessagesUntil ([] { return cmn::CallOutDialog::getModalCallOuts().isEmpty(); });
        cmn::SystemOpener::setLauncher (nullptr);
        cmn::ForumManager::setTransactionPresenter ({});
        cmn::ForumManager::setFormPresenter ({});
        app->getCommandManager().setFirstCommandTarget (nullptr);
        forumManager.reset();
        deviceManager.reset();
        // Gives messages that are still queued a chance to be delivered while the application
        // object exists.
        pumpMessagesFor (20);
        app.reset();
        ForumTestBase::TearDown();
    }

    // login() returns an error text, which is empty on success. The assertion leaves only this
    // helper, so a test whose login fails is marked as failed but keeps running.
    void logIn() { ASSERT_EQ (forumManager->login (nullptr), ""); }

    // Builds a new column in place of any earlier one, at a size that gives the buttons their full
    // squares by default. Sign in before calling this to get a column that shows the user from the
    // start, or afterwards to test how it catches up.
    QorOnlineTools& makeTools (int width = 200, int height = 600)
    {
        tools = std::make_unique<QorOnlineTools> (*deviceManager, forumManager.get());
        tools->setSize (width, height);
        tools->addChangeListener (&changes);
        // Brings the buttons in line with the current sign-in state before a test looks at them.
        tools->updateButtons();
        return *tools;
    }

    /** Clicks a button as the player does: the click arrives through the message loop. */
    void click (juce::Button& button)
    {
        // triggerClick() only posts a message, and a button that is disabled when the message
        // arrives ignores it. The short pumping delivers the click; tests that wait for a forum
        // answer go on pumping until its effect is seen.
        button.triggerClick();
        pumpMessagesFor (30);
    }

    struct Report
    {
        int postId;
        juce::String title;
    };
    struct Share
    {
        juce::String title, text, url;
    };

    // Member order matters: the application comes first, the look-and-feel precedes the scope that
    // makes it the default, and the settings and MIDI manager precede the device manager that
    // receives pointers to them. Destruction runs the other way round.
    std::unique_ptr<TestApp> app = TestApp::create();
    std::unique_ptr<cmn::BaseLookAndFeel> lookAndFeel = makeLookAndFeel (LookAndFeelKind::Base);
    ScopedDefaultLookAndFeel defaultLookAndFeel { *lookAndFeel };
    ToolsCommandTarget commandTarget;
    TempSettings settings;
    QorMidiCtrlManager midi;
    std::shared_ptr<QorDeviceManager> deviceManager = std::make_shared<QorDeviceManager> (&settings.get(), &midi);
    std::unique_ptr<cmn::ForumManager> forumManager;
    std::unique_ptr<QorOnlineTools> tools;
    // Member order would destroy this listener before the column, so TearDown drops the column
    // first and it does not outlive its listener.
    ToolsChangeCounter changes;
    // Addresses in the order they were opened, repeats included.
    std::vector<juce::String> launched;
    std::vector<Report> reports;
    std::vector<Share> shares;
};

TEST_F (OnlineToolsTest, TheColumnShowsTheUserAndSevenButtonsWithTheirTooltips)
{
    logIn();
    auto& t = makeTools();
    ASSERT_EQ (t.getAllButtons().size(), 7u);
    // Picture index and tooltip in the order of the Tool values, because the loop below casts its
    // counter to Tool and also uses it as the index into getAllButtons().
    const std::vector<std::pair<int, const char*>> expected {
        { 77, "Like this preset" },
        { 75, "Unlike this preset" },
        { 73, "View/post comment(s) about this preset" },
        { 83, "Show related video" },
        { 80, "Report this preset" },
        { 82, "Share online page of this preset via social networks" },
        { 78, "Log Out" },
    };
    // Same order as the Tool values; the two lists have to be changed together.
    const char* names[] = { "online-like",  "online-unlike", "online-comments", "online-video",
                            "online-report", "online-share", "online-logout" };
    for (int i = 0; i < 7; ++i)
    {
        auto& button = t.getButton (static_cast<Tool> (i));
        EXPECT_EQ (t.getAllButtons()[(size_t) i], &button) << i;
        EXPECT_EQ (button.resourceIndex, expected[(size_t) i].first) << i;
        EXPECT_EQ (button.getTooltip(), expected[(size_t) i].second) << i;
        EXPECT_EQ (button.imageOpacity, 0.8f);
        EXPECT_EQ (button.imageMargin, 0.15f);
        EXPECT_FALSE (button.contrastOnImage);
        EXPECT_FALSE (button.getWantsKeyboardFocus());
        EXPECT_EQ (button.getParentComponent(), &t);
        EXPECT_EQ (cmn::TestControlNames::get (button), names[i]) << "the end-to-end test finds it by this name";
    }
    // The grid has six cells for seven buttons: Unlike is missing because it shares the cell of
    // Like.
    const std::vector<juce::Button*> grid { &t.getButton (Tool::Like),   &t.getButton (Tool::Comments),
                                            &t.getButton (Tool::Video),  &t.getButton (Tool::Report),
                                            &t.getButton (Tool::Share),  &t.getButton (Tool::LogOut) };
    EXPECT_EQ (t.getGridButtons(), grid);

    // No pumping is needed here: the login finished before the column was made, so the column
    // picks up the user while it is being built.
    EXPECT_EQ (t.getUserNameLink().getButtonText(), FakeForum::userName);
    EXPECT_EQ (t.getUserNameLink().getTooltip(), "Your Profile Page");
    EXPECT_EQ (t.getAvatarButton().getTooltip(), "Your Profile Page");
    EXPECT_TRUE (t.isOpaque());

    // The forum's avatar (4 x 4, one orange pixel) over white, at the smallest size.
    const auto avatar = t.getAvatarButton().getNormalImage();
    ASSERT_TRUE (avatar.isValid());
    EXPECT_EQ (avatar.getWidth(), 96);
    EXPECT_EQ (avatar.getHeight(), 96);
    EXPECT_EQ (avatar.getPixelAt (95, 95), juce::Colours::white);
    // The 4 x 4 picture is enlarged to 96 x 96, so one source pixel covers 24 x 24. Point (36, 36)
    // is the middle of source pixel (1, 1), which spans 24 to 47, while (95, 95) above lies in the
    // transparent corner pixel (3, 3).
    EXPECT_EQ (avatar.getPixelAt (36, 36).getRed(), juce::Colours::orange.getRed());
}

TEST (OnlineToolsAvatar, ThePictureIsScaledOntoWhiteBetween96And256PixelsASide)
{
    struct Case
    {
        int w, h, expectedW, expectedH;
    };
    // Each side is limited to the range 96 to 256 by itself: 120 x 50 becomes 120 x 96 and 300 x
    // 200 becomes 256 x 200. The size of the result therefore need not keep the proportions of the
    // picture.
    for (auto c : { Case { 4, 4, 96, 96 }, Case { 120, 50, 120, 96 }, Case { 300, 200, 256, 200 }, Case { 1000, 1000, 256, 256 } })
    {
        juce::Image picture (juce::Image::ARGB, c.w, c.h, true); // transparent: the white shows through
        const auto image = QorOnlineTools::makeAvatarImage (picture);
        EXPECT_EQ (image.getWidth(), c.expectedW) << c.w;
        EXPECT_EQ (image.getHeight(), c.expectedH) << c.h;
        EXPECT_EQ (image.getPixelAt (c.expectedW / 2, c.expectedH / 2), juce::Colours::white);
    }
    // An invalid picture still gives a usable white image 96 pixels wide, not an invalid one.
    const auto none = QorOnlineTools::makeAvatarImage ({});
    EXPECT_EQ (none.getWidth(), 96);
    EXPECT_EQ (none.getPixelAt (10, 10), juce::Colours::white);
}

// The column is made before anybody signed in (the browser's first opening): when the login
// completes on a thread of its own, the column shows the user, the forum's picture and the
// profile, and the selected post's buttons come alive.
TEST_F (OnlineToolsTest, TheColumnFollowsASignInThatCompletesAfterItWasMade)
{
    auto& t = makeTools();
    t.setSelectedThread (makeToolsThread ({}));
    EXPECT_EQ (t.getUserNameLink().getButtonText(), "");
    EXPECT_FALSE (t.getButton (Tool::Like).isEnabled());
    // Kept so that the picture shown after the sign-in can be compared with the one from before.
    const auto defaultPicture = t.getAvatarButton().getNormalImage();

    // Starts as a text that is not empty, so the check for an empty error can only pass if the
    // login really ran.
    juce::String error = "not run";
    std::thread login ([this, &error] { error = forumManager->login (nullptr); });
    // The message thread is blocked here, so the login has to complete without it. What the login
    // posts for the column is handled by the pumping below. Joining first also makes it safe to
    // read the error text written by the other thread.
    login.join();
    ASSERT_EQ (error, "");
    ASSERT_TRUE (pumpMessagesUntil ([&t] { return t.getUserNameLink().getButtonText() == FakeForum::userName; }));
    EXPECT_EQ (t.getUserNameLink().getTooltip(), "Your Profile Page");
    // Compared as text: the toolkit's comparison of two addresses compares their empty post data
    // through a null pointer.
    EXPECT_EQ (t.getUserNameLink().getURL().toString (true), juce::URL (forumManager->getProfileUrl()).toString (true));
    // Read without further pumping, so the picture and the profile link must be in place by the
    // time the name appears.
    const auto avatar = t.getAvatarButton().getNormalImage();
    ASSERT_TRUE (avatar.isValid());
    EXPECT_EQ (avatar.getPixelAt (36, 36).getRed(), juce::Colours::orange.getRed());
    // Shows that the default picture was replaced.
    EXPECT_NE (avatar.getPixelAt (36, 36), defaultPicture.getPixelAt (36, 36));
    EXPECT_TRUE (t.getButton (Tool::Like).isEnabled());
}

TEST_F (OnlineToolsTest, WithoutAnAvatarTheDefaultPictureShows)
{
    // A user without an avatar link.
    forum.getServer().setActionReply ("user_info", userInfoReply (""));
    logIn();
    ASSERT_FALSE (forumManager->getAvatar().isValid());
    auto& t = makeTools();
    const auto expected = QorOnlineTools::makeAvatarImage (cmn::loadResourceImage (QorOnlineTools::defaultAvatarResource));
    const auto shown = t.getAvatarButton().getNormalImage();
    // Equal bounds come first, since the centre pixels below are comparable only if both pictures
    // have the same size.
    ASSERT_EQ (shown.getBounds(), expected.getBounds());
    EXPECT_EQ (shown.getPixelAt (shown.getWidth() / 2, shown.getHeight() / 2),
               expected.getPixelAt (expected.getWidth() / 2, expected.getHeight() / 2));

    // An empty profile address: the avatar and the name open nothing.
    t.setSelectedThread (makeToolsThread ({}));
    click (t.getAvatarButton());
    click (t.getUserNameLink());
    EXPECT_TRUE (launched.empty());
}

struct StateCase
{
    // One row of the state table: the sign-in state and post that go in, then the expected
    // buttons. Only Like and Unlike have a separate "shown" value, because the other five stay
    // visible in every case.
    const char* name;
    bool loggedIn, withPost;
    PostShape post;
    bool likeShown, likeEnabled, unlikeShown, unlikeEnabled, comments, video, report, share;
};

// GetParam() works only in parameterised tests, so the parameter is added in a subclass and the
// plain tests keep using the base fixture.
class OnlineToolsStateTest : public OnlineToolsTest, public ::testing::WithParamInterface<StateCase>
{
};

// Returns the default shape after one change, so that a table row can describe its post in a
// single expression.
PostShape shapeWith (std::function<void (PostShape&)> change)
{
    PostShape shape;
    change (shape);
    return shape;
}

TEST_P (OnlineToolsStateTest, TheButtonsFollowTheSelectedPost)
{
    const auto& c = GetParam();
    if (c.loggedIn)
        logIn();
    auto& t = makeTools();
    // Start from the opposite of every expected state, so that each one is set, not left.
    for (auto* button : t.getAllButtons())
    {
        button->setEnabled (true);
        button->setVisible (true);
    }
    // A null thread stands for no selected row.
    t.setSelectedThread (c.withPost ? makeToolsThread (c.post) : nullptr);

    EXPECT_EQ (t.getButton (Tool::Like).isVisible(), c.likeShown);
    EXPECT_EQ (t.getButton (Tool::Like).isEnabled(), c.likeEnabled);
    EXPECT_EQ (t.getButton (Tool::Unlike).isVisible(), c.unlikeShown);
    // The hidden button of the pair is checked as well: both follow the same permission, so in the
    // "Liked" case Like is invisible but still enabled.
    EXPECT_EQ (t.getButton (Tool::Unlike).isEnabled(), c.unlikeEnabled);
    // Comments needs a page address and canView, whereas Share needs only the address. That is why
    // "PageNotViewable" turns Comments off and leaves Share on, and "NoPage" turns both off.
    EXPECT_EQ (t.getButton (Tool::Comments).isEnabled(), c.comments);
    EXPECT_EQ (t.getButton (Tool::Video).isEnabled(), c.video);
    // Needs both canReport and a report address; the cases "CannotReport" and "NoReportLink" take
    // away one each.
    EXPECT_EQ (t.getButton (Tool::Report).isEnabled(), c.report);
    EXPECT_EQ (t.getButton (Tool::Share).isEnabled(), c.share);
    for (auto tool : { Tool::Comments, Tool::Video, Tool::Report, Tool::Share, Tool::LogOut })
        EXPECT_TRUE (t.getButton (tool).isVisible()) << (int) tool;
    EXPECT_TRUE (t.getButton (Tool::LogOut).isEnabled()) << "always";
    // Depends only on the sign-in and the selection. A post that may not be liked or reported
    // still counts as one that can be acted on.
    EXPECT_EQ (t.canActOnSelectedPost(), c.loggedIn && c.withPost);
}

// clang-format off
INSTANTIATE_TEST_SUITE_P (
    Tools, OnlineToolsStateTest,
    ::testing::Values (
        // Like and unlike are enabled exactly when the post can be liked, shown or not.
        //         name               in     post   post shape                                                       like  en     unlike en     comm   video  report share
        StateCase { "SignedOut",       false, true,  {},                                                              true, false, false, false, false, false, false, false },
        StateCase { "NoPost",          true,  false, {},                                                              true, false, false, false, false, false, false, false },
        StateCase { "Everything",      true,  true,  {},                                                              true, true,  false, true,  true,  true,  true,  true },
        StateCase { "Liked",           true,  true,  shapeWith ([] (auto& p) { p.liked = true; p.likeCount = 3; }),  false, true,  true, true,  true,  true,  true,  true },
        StateCase { "CannotLike",      true,  true,  shapeWith ([] (auto& p) { p.canLike = false; }),                 true, false, false, false, true,  true,  true,  true },
        StateCase { "LikedCannotLike", true,  true,  shapeWith ([] (auto& p) { p.liked = true; p.canLike = false; }), false, false, true, false, true,  true,  true,  true },
        StateCase { "NoReportLink",    true,  true,  shapeWith ([] (auto& p) { p.reportUrl = ""; }),                  true, true,  false, true,  true,  true,  false, true },
        StateCase { "CannotReport",    true,  true,  shapeWith ([] (auto& p) { p.canReport = false; }),               true, true,  false, true,  true,  true,  false, true },
        StateCase { "NoPage",          true,  true,  shapeWith ([] (auto& p) { p.permalink = ""; }),                  true, true,  false, true,  false, true,  true,  false },
        StateCase { "PageNotViewable", true,  true,  shapeWith ([] (auto& p) { p.canView = false; }),                 true, true,  false, true,  false, true,  true,  true },
        StateCase { "NoVideo",         true,  true,  shapeWith ([] (auto& p) { p.videoUrl = ""; }),                   true, true,  false, true,  true,  false, true,  true }),
    [] (const auto& info) { return std::string (info.param.name); });
// clang-format on

struct LikeCase
{
    const char* name;
    // The state before the click; clicked names the button that is visible in that state.
    bool liked;
    int count;
    Tool clicked;
    bool likedAfter;
    // The count moves by one and is then kept at zero or above: liking at 5 gives 6, liking at -3
    // gives -2 and so 0, and unliking at 0 gives -1 and so 0.
    int countAfter;
    // The forum's name for the request; an unlike is sent as "dislike".
    const char* action;
};

class OnlineToolsLikeTest : public OnlineToolsTest, public ::testing::WithParamInterface<LikeCase>
{
};

TEST_P (OnlineToolsLikeTest, ALikeOrUnlikeTheForumTakesChangesThePostAndTellsTheBrowser)
{
    const auto& c = GetParam();
    logIn();
    auto& t = makeTools();
    auto thread = makeToolsThread (shapeWith ([&] (PostShape& p) {
        p.liked = c.liked;
        p.likeCount = c.count;
    }));
    t.setSelectedThread (thread);

    click (t.getButton (c.clicked));
    // The change message is the sign that the forum's answer has been processed, so waiting for it
    // keeps the checks below from reading the post too early.
    ASSERT_TRUE (pumpMessagesUntil ([&] { return changes.count == 1; }));
    // The column updates the selected post in place, so the thread held by this test shows the new
    // values.
    const auto& post = *thread->getFirstPost();
    EXPECT_EQ (post.isLiked, c.likedAfter);
    EXPECT_EQ (post.likeCount, c.countAfter);
    // The pair swaps without the thread being selected again.
    EXPECT_EQ (t.getButton (Tool::Like).isVisible(), ! c.likedAfter);
    EXPECT_EQ (t.getButton (Tool::Unlike).isVisible(), c.likedAfter);

    const auto requests = forum.getServer().requestsWithAction (c.action);
    // One click sends one request, for post 50 of thread 5.
    ASSERT_EQ (requests.size(), 1u);
    EXPECT_EQ (requests[0].field ("post_id"), "50");
    EXPECT_TRUE (app->alerts().shown.empty());
}

INSTANTIATE_TEST_SUITE_P (
    Tools, OnlineToolsLikeTest,
    ::testing::Values (LikeCase { "LikeAddsOne", false, 5, Tool::Like, true, 6, "like" },
                       LikeCase { "LikeOnANegativeCountGivesZero", false, -3, Tool::Like, true, 0, "like" },
                       LikeCase { "UnlikeTakesOne", true, 4, Tool::Unlike, false, 3, "dislike" },
                       LikeCase { "UnlikeOnOneGivesZero", true, 1, Tool::Unlike, false, 0, "dislike" },
                       LikeCase { "UnlikeNeverGoesBelowZero", true, 0, Tool::Unlike, false, 0, "dislike" }),
    [] (const auto& info) { return std::string (info.param.name); });

TEST_F (OnlineToolsTest, ALikeTheForumRefusesLeavesThePostAndShowsTheError)
{
    logIn();
    auto& t = makeTools();
    auto thread = makeToolsThread (shapeWith ([] (PostShape& p) { p.likeCount = 7; }));
    t.setSelectedThread (thread);
    // The refusal arrives with status 200, so the column has to learn of it from the errors in the
    // body, not from the HTTP status.
    forum.getServer().setActionReply ("like", LoopbackHttpServer::Reply (200, R"({"errors":["You may not like your own post"]})")
                                                  .withContentType ("application/json"));

    click (t.getButton (Tool::Like));
    ASSERT_TRUE (pumpMessagesUntil ([&] { return ! app->alerts().shown.empty(); }));
    EXPECT_EQ (app->alerts().shown[0].alert.message.trim(), "You may not like your own post");
    const auto& post = *thread->getFirstPost();
    EXPECT_FALSE (post.isLiked);
    EXPECT_EQ (post.likeCount, 7);
    EXPECT_TRUE (t.getButton (Tool::Like).isVisible());
    EXPECT_FALSE (t.getButton (Tool::Unlike).isVisible());
    // A missing message cannot be waited for, so some more pumping gives an unwanted one time to
    // arrive before the count is checked.
    pumpMessagesFor (50);
    EXPECT_EQ (changes.count, 0) << "nothing changed";
    // The refused request is not sent a second time.
    EXPECT_EQ (forum.getServer().requestsWithAction ("like").size(), 1u);
}

TEST_F (OnlineToolsTest, LogOutSignsOutAndLeavesTheBrowserWithNoRowSelected)
{
    logIn();
    auto& t = makeTools();
    ASSERT_TRUE (forumManager->isLoggedIn());
    ASSERT_EQ (t.getSelectedThread(), nullptr);
    EXPECT_TRUE (t.getButton (Tool::LogOut).isEnabled());

    click (t.getButton (Tool::LogOut));
    EXPECT_FALSE (forumManager->isLoggedIn());
    // Logging out also invokes a command, which may arrive later than the click itself.
    ASSERT_TRUE (pumpMessagesUntil ([&] { return ! commandTarget.performed.empty(); }));
    // Editor is the only command the target offers, so 10000 is its number. The literal fixes that
    // value, and the one-element vector shows that it was sent once.
    EXPECT_EQ (commandTarget.performed, std::vector<int> { 10000 });

    // Signed out, a selected post offers nothing but "Log Out".
    t.setSelectedThread (makeToolsThread ({}));
    EXPECT_FALSE (t.getButton (Tool::Like).isEnabled());
    EXPECT_FALSE (t.getButton (Tool::Share).isEnabled());
    EXPECT_TRUE (t.getButton (Tool::LogOut).isEnabled());
}

TEST_F (OnlineToolsTest, DisabledActionsDoNothingEvenWhenCalled)
{
    auto& t = makeTools(); // never signed in
    t.setSelectedThread (makeToolsThread ({}));
    // Calls the handler directly because a disabled button would swallow a real click; this way
    // the handler's own checks are tested. Log Out is left out since it is always enabled.
    for (auto tool : { Tool::Like, Tool::Unlike, Tool::Comments, Tool::Video, Tool::Report, Tool::Share })
        t.buttonClicked (&t.getButton (tool));
    // Without a sign-in there is no profile address for the picture to open.
    t.buttonClicked (&t.getAvatarButton());
    pumpMessagesFor (50);
    EXPECT_TRUE (launched.empty());
    EXPECT_TRUE (reports.empty());
    EXPECT_TRUE (shares.empty());
    EXPECT_TRUE (forum.getServer().requestsWithAction ("like").empty());
    EXPECT_EQ (changes.count, 0);
}

TEST_F (OnlineToolsTest, TheLinksOpenThePagesOfThePostAndTheUser)
{
    logIn();
    auto& t = makeTools();
    t.setSelectedThread (makeToolsThread ({}));

    click (t.getButton (Tool::Comments));
    click (t.getButton (Tool::Video));
    click (t.getAvatarButton());
    click (t.getUserNameLink());
    const auto profile = forum.getBase() + "/forums/members/7/";
    // The order is that of the clicks: the post's page, its video, then the profile twice, once
    // from the picture and once from the name. The name is a link button, yet its address also
    // passes through SystemOpener, where the recorder sees it.
    EXPECT_EQ (launched, (std::vector<juce::String> { "https://forum.test/threads/5/", "https://video.test/watch?v=abc", profile, profile }));
}

struct RefusedCase
{
    // A label for the test name and the text used as an address.
    const char* name;
    const char* address;
};

class OnlineToolsRefusedAddressTest : public OnlineToolsTest, public ::testing::WithParamInterface<RefusedCase>
{
};

TEST_P (OnlineToolsRefusedAddressTest, AnAddressThatIsNoWebPageOpensNothing)
{
    const auto& c = GetParam();
    // The forum's profile link and the post's page and video all carry the address.
    forum.getServer().setActionReply ("user_info", userInfoReply (c.address));
    logIn();
    // The manager hands out the address exactly as the forum sent it, so the refusal being tested
    // happens when something is about to be opened.
    ASSERT_EQ (forumManager->getProfileUrl(), c.address);
    auto& t = makeTools();
    t.setSelectedThread (makeToolsThread (shapeWith ([&] (PostShape& p) {
        p.permalink = c.address;
        p.videoUrl = c.address;
    })));

    // The element type is spelled out because the four pointers are of different button classes.
    for (juce::Button* button : std::vector<juce::Button*> { &t.getButton (Tool::Comments), &t.getButton (Tool::Video),
                                                            &t.getAvatarButton(), &t.getUserNameLink() })
    {
        // A disabled button would ignore the click and the test would pass without trying the
        // address, so each one is enabled by force.
        button->setEnabled (true);
        click (*button);
    }
    EXPECT_TRUE (launched.empty());
}

// Two schemes that are not web addresses, a web address without a host, and text that has no
// scheme.
INSTANTIATE_TEST_SUITE_P (Tools, OnlineToolsRefusedAddressTest,
                          ::testing::Values (RefusedCase { "LocalFile", "file:///etc/passwd" },
                                             RefusedCase { "Mail", "mailto:a@b" },
                                             RefusedCase { "NoHost", "https://" },
                                             RefusedCase { "ShellText", "; rm -rf ~" }),
                          [] (const auto& info) { return std::string (info.param.name); });

TEST_F (OnlineToolsTest, ReportAndShareOpenTheirFormsWithTheTitlesAndTheThread)
{
    logIn();
    auto& t = makeTools();
    // Quotation marks and an ampersand show that the title reaches the forms as it is, without
    // being escaped.
    t.setSelectedThread (makeToolsThread ({}, 5, "Warm \"Lead\" & more"));

    click (t.getButton (Tool::Report));
    ASSERT_EQ (reports.size(), 1u);
    // Thread 5 gives post 50.
    EXPECT_EQ (reports[0].postId, 50);
    EXPECT_EQ (reports[0].title, "Report preset");

    click (t.getButton (Tool::Share));
    ASSERT_EQ (shares.size(), 1u);
    EXPECT_EQ (shares[0].title, "Share the 'Warm \"Lead\" & more' preset page via social networks");
    EXPECT_EQ (shares[0].text, "I thought you might like this: 'Warm \"Lead\" & more' Vantrel-QOR preset");
    EXPECT_EQ (shares[0].url, "https://forum.test/threads/5/");

    // Reporting not allowed: nothing opens, even when asked directly.
    t.setSelectedThread (makeToolsThread (shapeWith ([] (PostShape& p) { p.canReport = false; })));
    // Bypasses the disabled button to reach the handler; the count stays at 1 from the earlier
    // click.
    t.buttonClicked (&t.getButton (Tool::Report));
    EXPECT_EQ (reports.size(), 1u);
}

TEST_F (OnlineToolsTest, TheReportButtonOpensTheRealReportForm)
{
    // Replaces the recording presenter from SetUp, so this click builds a real form. TearDown
    // clears the presenter again.
    cmn::ForumFormPresenter::install();
    logIn();
    auto& t = makeTools();
    t.setSelectedThread (makeToolsThread ({}));
    click (t.getButton (Tool::Report));
    auto* form = dynamic_cast<cmn::ReportPostForm*> (cmn::ForumFormPresenter::getCurrentForm (*forumManager));
    ASSERT_NE (form, nullptr);
    // The form can exist before it is on screen, so wait until it shows before looking for its
    // call-out.
    ASSERT_TRUE (pumpMessagesUntil ([form] { return form->isShowing(); }));
    const auto callOuts = cmn::CallOutDialog::getModalCallOuts();
    ASSERT_EQ (callOuts.size(), 1);
    // The form lives inside the one open call-out, which TearDown dismisses.
    EXPECT_TRUE (callOuts[0]->isParentOf (form));
}

//==============================================================================
TEST (OnlineToolsLayout, WithRoomTheButtonsAreSquaresOf29InThreeEvenlySpacedRowsOfTwo)
{
    // The arguments are width, height and unit height.
    const auto layout = QorOnlineTools::computeLayout (200, 600, 16);
    // g = 5, W = 180.
    EXPECT_EQ (layout.title, juce::Rectangle<int> (10, 5, 180, 27));
    // The parts are stacked without gaps: the title ends at 5 + 27 = 32, the picture at 32 + 60 =
    // 92 and the name at 92 + 27 = 119. The picture is centred, since (200 - 60) / 2 = 70.
    EXPECT_EQ (layout.avatar, juce::Rectangle<int> (70, 32, 60, 60));
    EXPECT_EQ (layout.userName, juce::Rectangle<int> (10, 92, 180, 27));
    for (const auto& r : layout.grid)
    {
        EXPECT_EQ (r.getWidth(), 29);
        EXPECT_EQ (r.getHeight(), 29);
    }
    // Columns: the room left (180 - 58) in three equal gaps.
    EXPECT_EQ (layout.grid[0].getX(), 10 + 40);
    // 122 / 3 is cut down to 40, so the columns start at 50 and 119. The two pixels lost to
    // rounding end up on the right, where 42 remain.
    EXPECT_EQ (layout.grid[1].getX(), 50 + 29 + 40);
    const int gap = layout.grid[0].getY() - layout.userName.getBottom();
    // The rows start at 119 + 14 = 133, then 176 and 219, and the last one ends at 248. The rest
    // of a 600 pixel column stays empty.
    EXPECT_EQ (gap, 14);
    EXPECT_EQ (layout.grid[2].getY() - layout.grid[0].getBottom(), gap);
    EXPECT_EQ (layout.grid[4].getY() - layout.grid[2].getBottom(), gap);
    // The grid is stored row by row, so cells 2 * row and 2 * row + 1 are neighbours.
    for (int row = 0; row < 3; ++row)
        EXPECT_EQ (layout.grid[(size_t) (2 * row)].getY(), layout.grid[(size_t) (2 * row + 1)].getY());
}

TEST (OnlineToolsLayout, ASmallColumnShrinksItsPartsInsideItself)
{
    // Covers an empty column, tiny ones, a narrow tall one and wide short ones, where either side
    // can run out of room first.
    for (auto [w, h] : { std::pair { 0, 0 }, { 10, 10 }, { 60, 800 }, { 200, 130 }, { 200, 200 }, { 40, 40 }, { 1000, 150 } })
    {
        const auto layout = QorOnlineTools::computeLayout (w, h, 16);
        std::vector<juce::Rectangle<int>> parts { layout.title, layout.avatar, layout.userName };
        parts.insert (parts.end(), layout.grid.begin(), layout.grid.end());
        for (const auto& r : parts)
        {
            EXPECT_GE (r.getWidth(), 0) << w << " x " << h;
            EXPECT_GE (r.getHeight(), 0) << w << " x " << h;
            // A part that found no room may be empty, and then its position does not matter.
            if (! r.isEmpty())
            {
                EXPECT_TRUE (juce::Rectangle<int> (0, 0, w, h).contains (r)) << w << " x " << h << ": " << r.toString();
            }
        }
        EXPECT_EQ (layout.grid[0].getWidth(), layout.grid[0].getHeight()) << "square: " << w << " x " << h;
    }
    // A short column: smaller squares, still three rows with room between them.
    const auto small = QorOnlineTools::computeLayout (200, 200, 16);
    EXPECT_LT (small.grid[0].getWidth(), 29);
    EXPECT_GT (small.grid[0].getWidth(), 0);
    // Cell 4 is the first of the last row, so its bottom edge is the lowest of the grid.
    EXPECT_LE (small.grid[4].getBottom(), 200);
}

TEST_F (OnlineToolsTest, ResizedPlacesThePartsAndTheUnlikeButtonTakesTheLikePlace)
{
    logIn();
    auto& t = makeTools (200, 600);
    // Uses the same size as the column and the unit height that SetUp has checked, so the
    // rectangles must match exactly.
    const auto layout = QorOnlineTools::computeLayout (200, 600, 16);
    EXPECT_EQ (t.getTitleArea(), layout.title);
    EXPECT_EQ (t.getAvatarButton().getBounds(), layout.avatar);
    EXPECT_EQ (t.getUserNameLink().getBounds(), layout.userName);
    for (size_t i = 0; i < 6; ++i)
        EXPECT_EQ (t.getGridButtons()[i]->getBounds(), layout.grid[i]) << i;
    // Only one of the pair is visible at a time, so they can share cell 0.
    EXPECT_EQ (t.getButton (Tool::Unlike).getBounds(), layout.grid[0]);

    // The caption and the panel are painted.
    const auto image = t.createComponentSnapshot (t.getLocalBounds());
    // The last row ends at 248, so y = 590 shows nothing but the panel.
    EXPECT_EQ (image.getPixelAt (100, 590), lookAndFeel->panelColour);
    // Looks for a pixel that differs from the panel in the first 40 columns of the title area.
    // This shows that text was drawn without depending on how the font is rendered.
    bool captionDrawn = false;
    for (int x = layout.title.getX(); x < layout.title.getX() + 40 && ! captionDrawn; ++x)
        for (int y = layout.title.getY(); y < layout.title.getBottom(); ++y)
            captionDrawn = captionDrawn || image.getPixelAt (x, y) != lookAndFeel->panelColour;
    EXPECT_TRUE (captionDrawn);
}

//==============================================================================
/** The factory container of a cell as a one-record container of the current version. */
std::string toolsFactoryContainer (int cell)
{
    juce::MemoryBlock stored;
    // A fatal assertion cannot be used in a function that returns a value, so failures here are
    // recorded and the function goes on.
    EXPECT_TRUE (cmn::loadResource (QorPresetManager::firstFactoryResource + cell, stored));
    // The stream reads straight from the block without copying it, so the block has to outlive the
    // stream.
    juce::MemoryInputStream in (stored, false);
    QorPresetInfoList records;
    QorPresetContainer::ReadResult header;
    EXPECT_TRUE (QorPresetContainer::read (in, records, header, nullptr).wasOk());
    // Keeps just the first record, so the attachment holds one preset.
    records.resize (1);
    const auto bytes = QorPresetContainer::compose (records, QorFileManager::getCurrentVersionNumber(), false, {});
    // The size is passed explicitly because binary data can contain zero bytes, which would
    // otherwise end the string early.
    return std::string (static_cast<const char*> (bytes.getData()), bytes.getSize());
}

TEST_F (OnlineToolsTest, TheToolsFollowTheTablesSelection)
{
    deviceManager->openDeviceNow();
    ASSERT_TRUE (deviceManager->isDeviceOpen());
    std::vector<juce::var> threads;
    for (int id : { 31, 32 })
    {
        // Threads 31 and 32 get attachments 1031 and 1032, holding the factory cells 1 and 2.
        forum.setAttachment (1000 + id, toolsFactoryContainer (id - 30));
        auto thread = FakeForum::makeThread (id, 1000 + id);
        // Copies of a juce::var share the same object, so the changes made through this pointer
        // show up in the thread that is stored below.
        auto* attachment = thread["first_post"]["attachments"][0].getDynamicObject();
        attachment->setProperty ("filename", "Preset " + juce::String (id) + ".vndvo");
        auto* links = new juce::DynamicObject();
        links->setProperty ("data", forum.getBase() + "/forums/attachments/" + juce::String (1000 + id) + "/data");
        attachment->setProperty ("links", juce::var (links));
        auto* permissions = new juce::DynamicObject();
        // The permission that lets Like become enabled once the row is selected.
        permissions->setProperty ("like", true);
        thread["first_post"].getDynamicObject()->setProperty ("permissions", juce::var (permissions));
        threads.push_back (thread);
    }
    forum.setThreads (threads);

    // The test never asks for a load, so the forum's threads have to be in place before the table
    // is made.
    auto table = std::make_unique<QorOnlinePresetTable> (*deviceManager, forumManager.get());
    table->setSize (800, 400);
    auto& t = makeTools();
    table->addChangeListener (&t);
    // Waits for the rows and for the end of validation, with a long limit because the attachments
    // are fetched and checked first.
    ASSERT_TRUE (pumpMessagesUntil ([&] { return table->getVisibleRows().size() == 2 && ! table->isValidating(); }, 20000));
    // This test does not call logIn() itself.
    EXPECT_TRUE (forumManager->isLoggedIn()) << "the page load signed in";

    // The selection reaches the column as a change message, so it has to be waited for.
    table->getTable().selectRow (1);
    ASSERT_TRUE (pumpMessagesUntil ([&] { return t.getSelectedThread() != nullptr; }));
    // A visible row holds an index into the node's threads, so the row number has to be translated
    // before the ids can be compared.
    EXPECT_EQ (t.getSelectedThread()->threadId, table->getCurrentNode()->threads[(size_t) table->getVisibleRows()[1]]->threadId);
    EXPECT_TRUE (t.getButton (Tool::Like).isEnabled());

    // Another broadcaster is not heeded.
    juce::ChangeBroadcaster other;
    // A message from a broadcaster other than the table must leave the selection as it is. The row
    // is still selected, so a wrongly cleared thread would be noticed.
    t.changeListenerCallback (&other);
    EXPECT_NE (t.getSelectedThread(), nullptr);

    table->getTable().deselectAllRows();
    ASSERT_TRUE (pumpMessagesUntil ([&] { return t.getSelectedThread() == nullptr; }));
    EXPECT_FALSE (t.getButton (Tool::Like).isEnabled());
    EXPECT_TRUE (t.getButton (Tool::LogOut).isEnabled());

    // The column lives until TearDown, so it is unhooked before the table is destroyed.
    table->removeChangeListener (&t);
    table.reset();
}
} // namespace qor::test::onlinetools
