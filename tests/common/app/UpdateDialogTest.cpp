// The main client's update check end to end against a loopback server, and the update dialog:
// real components under the virtual display.
#include "common/app/LatestVersionChecker.h"
#include "common/app/LatestVersionUserDialog.h"
#include "common/app/ScopedWaitCursor.h"
#include "common/app/SystemOpener.h"
#include "common/core/Version.h"
#include "common/ui/lookandfeel/BaseLookAndFeel.h"
#include "common/ui/lookandfeel/SvgResources.h"
#include "tests/common/app/ClientWindowFixtures.h"
#include "tests/support/LoopbackHttpServer.h"
#include "tests/support/Timeouts.h"

#include <gtest/gtest.h>

namespace qor::test
{
namespace
{
using cmn::LatestVersionChecker;
using cmn::LatestVersionUserDialog;

constexpr const char* documentPath = "/vantrel_dvo.json";
constexpr const char* offeredUrl = "https://example.org/download/vantrel-dravo";

// Gives the smallest step that counts as newer: 1.4.1 becomes 1.4.2.
juce::String nextPatchVersion()
{
    int major = 0, minor = 0, patch = 0;
    cmn::getRunningVersionNumbers (major, minor, patch);
    return juce::String (major) + "." + juce::String (minor) + "." + juce::String (patch + 1);
}

juce::String runningVersion()
{
    int major = 0, minor = 0, patch = 0;
    cmn::getRunningVersionNumbers (major, minor, patch);
    return juce::String (major) + "." + juce::String (minor) + "." + juce::String (patch);
}

// The document goes through the JSON writer, so quotes and line breaks in the url and the notes
// are escaped. The button case with quotes in its address and the two-line notes depend on that.
// An empty url leaves the member out.
std::string updateDocument (const juce::String& version, const juce::String& url, const juce::String& notes = "Fixes.")
{
    auto member = std::make_unique<juce::DynamicObject>();
    member->setProperty ("version", version);
    member->setProperty ("notes", notes);
    if (url.isNotEmpty())
        member->setProperty ("url", url);
    auto root = std::make_unique<juce::DynamicObject>();
    // The var takes over the object through its reference count, which is why the unique_ptr has
    // to let go of it here.
    root->setProperty (LatestVersionChecker::getOperatingSystemMemberName(), juce::var (member.release()));
    return juce::JSON::toString (juce::var (root.release())).toStdString();
}

/** Records what the system opener would start. */
struct RecordedLaunches
{
    RecordedLaunches()
    {
        // Nothing is started; true reports a successful launch to the caller. The arguments are
        // joined with a bar so that a test can see where one ends and the next begins.
        cmn::SystemOpener::setLauncher ([this] (const juce::StringArray& args) {
            launches.add (args.joinIntoString ("|"));
            return true;
        });
    }
    // The launcher refers to this object, so it must not stay installed after the object is gone.
    ~RecordedLaunches() { cmn::SystemOpener::setLauncher (nullptr); }
    juce::StringArray launches;
};

/** Told when the checker has evaluated (a background check's result is known). */
struct EvaluationProbe : LatestVersionChecker::Listener
{
    void latestVersionCheckFinished (LatestVersionChecker&) override { ++evaluations; }
    int evaluations = 0;
};
} // namespace

//==============================================================================
class UpdateCheckClient : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The application has to exist before the client, and TearDown takes them down in the
        // opposite order.
        app = TestApp::create();
        app->initialise();
        client = std::make_unique<FakeClient>();
        ASSERT_TRUE (client->initialise());
        client->setUpdateAddress (server.getBase() + documentPath);
        cmn::ScopedWaitCursor::setCursorSwitch ([this] (bool show) { cursorSwitches.push_back (show); });
    }

    void TearDown() override
    {
        cmn::ScopedWaitCursor::setCursorSwitch (nullptr);
        // A dialog that is still open is ended while its client exists. The messages this leaves
        // behind are handled after the client is gone but before the application is, as they may
        // still need it.
        if (auto* window = client->getUpdateDialogWindow())
            window->exitModalState (0);
        client.reset();
        flushMessages();
        app.reset();
    }

    // Gives null both when no window is open and when the window holds something else, so the
    // tests can use it to ask whether an update is being offered.
    LatestVersionUserDialog* shownDialog() const
    {
        auto* window = client->getUpdateDialogWindow();
        return window != nullptr ? dynamic_cast<LatestVersionUserDialog*> (window->getContentComponent()) : nullptr;
    }

    /** Runs a background check and returns once its evaluation has run. */
    void runBackgroundCheck()
    {
        client->checkForUpdatesNow (false);
        EvaluationProbe probe;
        // Adding the listener after the start misses nothing: the evaluation runs on the message
        // thread, which is this one, and can't happen before the messages are pumped below.
        client->getUpdateChecker()->addListener (&probe);
        ASSERT_TRUE (pumpMessagesUntil ([&] { return probe.evaluations > 0; }, 20000));
        // The evaluation may leave further messages, such as those that bring up the dialog; they
        // are handled before a test looks at the result.
        flushMessages();
    }

    LoopbackHttpServer server;
    // Built from the server's address, so the server has to be declared first: members are
    // initialised in the order of their declaration. It makes /online the only public site.
    ScopedLoopbackNetwork network { juce::StringArray (server.getBase() + "/online") };
    std::unique_ptr<TestApp> app;
    std::unique_ptr<FakeClient> client;
    std::vector<bool> cursorSwitches;
};

struct ServerAnswer
{
    const char* name;
    int status;
    std::function<std::string()> body;
    bool offersUpdate;
};

class UpdateCheckAnswers : public UpdateCheckClient, public ::testing::WithParamInterface<ServerAnswer>
{
protected:
    void SetUp() override
    {
        UpdateCheckClient::SetUp();
        server.setReply ("/online", { 200, "ok", false });
        server.setReply (documentPath, { GetParam().status, GetParam().body(), false });
        // Every answer arrives: the user's check waits for it as long as a slower build needs
        // (the product's wait itself is tested with a held answer below).
        client->userCheckWait = scaledTimeoutMs (cmn::ClientWndBase::userCheckWaitMs);
    }
};

TEST_P (UpdateCheckAnswers, TheUsersCheckOffersTheUpdateOrSaysUpToDate)
{
    client->checkForUpdatesNow (true);
    // The request has been made by the time the call returns, because the user's check waits for
    // its answer. The wait cursor is therefore already switched on and off again as well.
    EXPECT_EQ (server.requestsFor (documentPath), 1);
    EXPECT_EQ (cursorSwitches, (std::vector<bool> { true, false }));
    flushMessages();

    if (GetParam().offersUpdate)
    {
        auto* dialog = shownDialog();
        ASSERT_NE (dialog, nullptr);
        EXPECT_EQ (dialog->getDownloadAddress(), offeredUrl);
        EXPECT_EQ (dialog->getNotesBox().getText(), "Fixes.");
        EXPECT_TRUE (app->alerts().shown.empty());
    }
    else
    {
        EXPECT_EQ (shownDialog(), nullptr);
        // An ASSERT, because the next line reads the first element and must not do so on an empty
        // list.
        ASSERT_EQ (app->alerts().shown.size(), 1u);
        EXPECT_EQ (app->alerts().shown[0].alert.message,
                   "The current version of \"" + cmn::Version().productName + "\" is up to date.");
    }
}

TEST_P (UpdateCheckAnswers, TheBackgroundCheckOnlyEverOffersTheUpdate)
{
    runBackgroundCheck();
    EXPECT_EQ (server.requestsFor (documentPath), 1);
    EXPECT_TRUE (cursorSwitches.empty()); // nothing waited on the message thread
    EXPECT_TRUE (app->alerts().shown.empty());
    // The same table serves both kinds of check. Where the user would be told that the program is
    // up to date, the background check has to stay silent.
    EXPECT_EQ (shownDialog() != nullptr, GetParam().offersUpdate);
}

// Several rows hold a newer version with a valid address and fail for one reason only: "99.0" has
// two parts, TwoMiB has notes of 2,097,152 characters, and NotFound comes with a 404. InvalidJson
// breaks off after its first key.
INSTANTIATE_TEST_SUITE_P (
    Cases, UpdateCheckAnswers,
    ::testing::Values (
        ServerAnswer { "Newer", 200, [] { return updateDocument (nextPatchVersion(), offeredUrl); }, true },
        ServerAnswer { "Same", 200, [] { return updateDocument (runningVersion(), offeredUrl); }, false },
        ServerAnswer { "TwoParts", 200, [] { return updateDocument ("99.0", offeredUrl); }, false },
        ServerAnswer { "NoUrl", 200, [] { return updateDocument (nextPatchVersion(), {}); }, false },
        ServerAnswer { "NoMemberForThisSystem", 200, [] { return std::string ("{ \"Other\": { \"version\": \"99.0.0\", \"url\": \"https://example.org/x\" } }"); }, false },
        ServerAnswer { "InvalidJson", 200, [] { return std::string ("{ \"Linux\": "); }, false },
        ServerAnswer { "TwoMiB", 200, [] { return updateDocument (nextPatchVersion(), offeredUrl, juce::String::repeatedString ("n", 2 << 20)); }, false },
        ServerAnswer { "NotFound", 404, [] { return updateDocument (nextPatchVersion(), offeredUrl); }, false }),
    [] (const auto& info) { return std::string (info.param.name); });

TEST_F (UpdateCheckClient, WithoutInternetOnlyTheUsersCheckSaysSoAndNothingIsFetched)
{
    // No reply for "/online" is set up, but any answer opens a stream: use a closed port instead.
    cmn::NetworkProbes::setPublicSites ({ ScopedLoopbackNetwork::closedPort });

    // The thread's evaluation also runs when the probe found no internet, so the wait in this
    // helper ends although nothing was fetched.
    runBackgroundCheck();
    EXPECT_TRUE (app->alerts().shown.empty());

    client->checkForUpdatesNow (true);
    flushMessages();
    ASSERT_EQ (app->alerts().shown.size(), 1u);
    EXPECT_EQ (app->alerts().shown[0].alert.message, cmn::ClientWndBase::getNoInternetText());
    // The user's check stops at the failed probe, before the part that waits under a wait cursor.
    // The update address isn't asked for either, which the count at the end confirms.
    EXPECT_TRUE (cursorSwitches.empty());
    EXPECT_EQ (server.requestsFor (documentPath), 0);
    EXPECT_EQ (client->addressRequests.load(), 0);
}

TEST_F (UpdateCheckClient, ALateAnswerShowsNothingAndIsNotAskedForTwice)
{
    server.setReply ("/online", { 200, "ok", false });
    server.setReply (documentPath, { 200, updateDocument (nextPatchVersion(), offeredUrl), true }); // held

    client->checkForUpdatesNow (true); // gives up after its wait
    EXPECT_EQ (server.requestsFor (documentPath), 1);
    EXPECT_EQ (cursorSwitches, (std::vector<bool> { true, false }));
    // Giving up ends only the user's wait. The thread and its request go on, and that is why the
    // background check that follows must not start another.
    EXPECT_TRUE (client->getUpdateChecker()->isThreadRunning());

    client->checkForUpdatesNow (false); // the request still runs: no second one
    EXPECT_EQ (server.requestsFor (documentPath), 1);

    // The answer arrives late: the thread's own evaluation finds the newer version but tells no one.
    EvaluationProbe probe;
    client->getUpdateChecker()->addListener (&probe);
    server.release();
    ASSERT_TRUE (pumpMessagesUntil ([&] { return probe.evaluations > 0; }, 20000));
    flushMessages();
    EXPECT_TRUE (client->getUpdateChecker()->isNewerVersionAvailable());
    EXPECT_EQ (shownDialog(), nullptr);
    EXPECT_TRUE (app->alerts().shown.empty());
    EXPECT_EQ (server.requestsFor (documentPath), 1);
}

TEST_F (UpdateCheckClient, DestroyingTheClientCancelsARunningCheck)
{
    server.setReply ("/online", { 200, "ok", false });
    server.setReply (documentPath, { 200, updateDocument (nextPatchVersion(), offeredUrl), true }); // never answers
    client->checkForUpdatesNow (false);
    // Makes sure that the request is in flight before the client goes away; otherwise the test
    // might destroy a client whose thread had not connected yet.
    ASSERT_TRUE (server.waitForRequests (documentPath, 1));
    client.reset(); // stops the thread; the held request is cancelled, not waited for
    flushMessages();
    EXPECT_TRUE (app->alerts().shown.empty());
    client = std::make_unique<FakeClient>(); // TearDown expects a client
}

//==============================================================================
class UpdateDialog : public ::testing::Test
{
protected:
    void SetUp() override
    {
        app = TestApp::create();
        app->initialise();
    }

    void TearDown() override
    {
        flushMessages();
        app.reset();
    }

    /** A checker that found a newer version at the address. */
    std::unique_ptr<LatestVersionChecker> checkerOffering (const juce::String& url)
    {
        server.setReply (documentPath, { 200, updateDocument (nextPatchVersion(), url, "Line one\nLine two"), false });
        auto checker = std::make_unique<LatestVersionChecker> (server.getBase() + documentPath);
        // These are EXPECTs because an ASSERT returns without a value, which a function with a
        // result does not allow.
        EXPECT_TRUE (checker->startCheck (LatestVersionChecker::StartMode::resolveNow));
        EXPECT_TRUE (checker->waitForThreadToExit (20000));
        checker->evaluate();
        EXPECT_TRUE (checker->isNewerVersionAvailable());
        return checker;
    }

    /** Shows the dialog in a modal window and returns the result it ends with after the click. */
    int clickAndGetResult (const LatestVersionChecker& checker, bool ok)
    {
        juce::DialogWindow::LaunchOptions options;
        auto* dialog = new LatestVersionUserDialog (checker);
        options.content.setOwned (dialog);
        options.dialogTitle = LatestVersionUserDialog::getTitleText();
        auto* window = options.create();
        // The buttons end the dialog with 1 or 0, so -1 can stand for no result yet.
        int result = -1;
        // The last argument makes the window delete itself, and the dialog it owns, once it is
        // dismissed. Neither pointer may be used after the messages below have been pumped.
        window->enterModalState (true, juce::ModalCallbackFunction::create ([&result] (int r) { result = r; }), true);
        (ok ? dialog->getOkButton() : dialog->getCancelButton()).triggerClick();
        EXPECT_TRUE (pumpMessagesUntil ([&result] { return result != -1; }));
        return result;
    }

    LoopbackHttpServer server;
    ScopedLoopbackNetwork network;
    std::unique_ptr<TestApp> app;
};

TEST_F (UpdateDialog, LaysOutItsPartsAndShowsTheOffer)
{
    auto checker = checkerOffering (offeredUrl);
    LatestVersionUserDialog dialog (*checker);
    EXPECT_EQ (dialog.getWidth(), 518);
    EXPECT_EQ (dialog.getHeight(), 269);

    const auto appName = app->getApplicationName();
    EXPECT_EQ (LatestVersionUserDialog::getTitleText(), "A new version of '" + appName + "' is available");
    EXPECT_EQ (dialog.getMessageLabel().getText(),
               "A new version of '" + appName + "' is available - would you like to download it?");
    EXPECT_EQ (dialog.getMessageLabel().getName(), "Content Label");
    EXPECT_EQ (dialog.getNotesTitleLabel().getText(), "Release Notes:");
    EXPECT_EQ (dialog.getNotesTitleLabel().getName(), "Change Log Label");
    EXPECT_EQ (dialog.getMessageLabel().getFont().getHeight(), 15.0f);
    EXPECT_EQ (dialog.getMessageLabel().getJustificationType(), juce::Justification (juce::Justification::topLeft));
    EXPECT_EQ (dialog.getOkButton().getButtonText(), "OK");
    EXPECT_EQ (dialog.getCancelButton().getButtonText(), "Cancel");

    // The buttons are given as distances from the bottom-right corner of the 518 by 269 dialog. OK
    // lands at 340, 232 and Cancel at 424, 232, which leaves 14 pixels between them. At 600 by
    // 300, further down, OK moves to 422, 263.
    const std::vector<std::pair<juce::Component*, juce::Rectangle<int>>> layout {
        { &dialog.getMessageLabel(), { 88, 40, 397, 51 } },
        { &dialog.getNotesTitleLabel(), { 22, 92, 341, 24 } },
        { &dialog.getNotesBox(), { 24, 112, 476, 102 } },
        { &dialog.getOkButton(), { 518 - 178, 269 - 37, 70, 28 } },
        { &dialog.getCancelButton(), { 518 - 94, 269 - 37, 70, 28 } },
    };
    for (const auto& [component, bounds] : layout)
        EXPECT_EQ (component->getBounds(), bounds) << component->getName();

    auto& notes = dialog.getNotesBox();
    EXPECT_EQ (notes.getText(), "Line one\nLine two");
    EXPECT_TRUE (notes.isMultiLine());
    EXPECT_TRUE (notes.isReadOnly());
    EXPECT_TRUE (notes.getReturnKeyStartsNewLine());
    EXPECT_TRUE (notes.areScrollbarsShown());
    EXPECT_FALSE (notes.isCaretVisible());
    EXPECT_FALSE (notes.isPopupMenuEnabled());

    // Buttons keep their offsets from the bottom-right corner when the dialog is resized.
    dialog.setSize (600, 300);
    EXPECT_EQ (dialog.getOkButton().getBounds(), juce::Rectangle<int> (600 - 178, 300 - 37, 70, 28));
    EXPECT_EQ (dialog.getCancelButton().getBounds(), juce::Rectangle<int> (600 - 94, 300 - 37, 70, 28));
}

TEST_F (UpdateDialog, PaintsItsBackgroundAndTheIconUnrecoloured)
{
    auto checker = checkerOffering (offeredUrl);
    for (const bool dark : { false, true })
    {
        // The theme is set before the dialog is built and the background is read, so both belong
        // to the same theme.
        app->setDarkTheme (dark);
        LatestVersionUserDialog dialog (*checker);
        const auto background = LatestVersionUserDialog::getBackgroundColour();
        EXPECT_EQ (background, juce::Colour (dark ? 0xff202020 : 0xffe6e6e6));

        // Only the dialog's own painting: the children stay out of the picture.
        juce::Image drawn (juce::Image::ARGB, 518, 269, true);
        {
            juce::Graphics g (drawn);
            dialog.paint (g);
        }
        // The expected picture is drawn with the same background and the icon just as its resource
        // holds it, in both themes. A dialog that tinted the icon to suit the dark theme would
        // differ in some pixels.
        juce::Image expected (juce::Image::ARGB, 518, 269, true);
        {
            juce::Graphics g (expected);
            g.fillAll (background);
            auto icon = cmn::createSvgDrawable (LatestVersionUserDialog::iconResource);
            ASSERT_NE (icon, nullptr);
            icon->drawWithin (g, { 20.0f, 17.0f, 64.0f, 64.0f }, juce::RectanglePlacement::stretchToFit, 1.0f);
        }
        int differing = 0, iconPixels = 0;
        for (int y = 0; y < 269; ++y)
            for (int x = 0; x < 518; ++x)
            {
                differing += drawn.getPixelAt (x, y) != expected.getPixelAt (x, y) ? 1 : 0;
                iconPixels += expected.getPixelAt (x, y) != background ? 1 : 0;
            }
        EXPECT_EQ (differing, 0) << (dark ? "dark" : "light");
        EXPECT_GT (iconPixels, 200); // the icon really drew something
        // The icon begins at 20, 17, so this point lies outside it and shows the plain fill.
        EXPECT_EQ (drawn.getPixelAt (5, 5), background);
    }
}

struct ButtonCase
{
    const char* name;
    const char* url;
    bool ok;
    // OK gives 1 even when its address is refused; the result tells which button was pressed, not
    // whether something was opened.
    int result;
    const char* launch; // empty: nothing opened
};

class UpdateDialogButtons : public UpdateDialog, public ::testing::WithParamInterface<ButtonCase>
{
};

TEST_P (UpdateDialogButtons, EndTheDialogAndOpenOnlyASafeAddress)
{
    const auto& c = GetParam();
    auto checker = checkerOffering (c.url);
    RecordedLaunches recorded;
    EXPECT_EQ (clickAndGetResult (*checker, c.ok), c.result);
    // An empty launch text stands for no launch at all, so it is compared with an empty list and
    // not with a list holding one empty string.
    EXPECT_EQ (recorded.launches, juce::String (c.launch).isEmpty() ? juce::StringArray() : juce::StringArray (c.launch))
        << recorded.launches.joinIntoString ("\n");
}

// The row with quotes and semicolons expects a single bar, after the program name, so the whole
// address reaches it as one argument. The last three rows are refused for a mail address, a file
// address and a missing host.
INSTANTIATE_TEST_SUITE_P (
    Cases, UpdateDialogButtons,
    ::testing::Values (ButtonCase { "OkOpensTheDownload", offeredUrl, true, 1, "xdg-open|https://example.org/download/vantrel-dravo" },
                       ButtonCase { "CancelOpensNothing", offeredUrl, false, 0, "" },
                       ButtonCase { "ShellCharactersStayOneArgument", "https://example.org/a\";rm -rf ~;\"", true, 1, "xdg-open|https://example.org/a\";rm -rf ~;\"" },
                       ButtonCase { "OkRefusesAMailAddress", "mailto:someone@example.org", true, 1, "" },
                       ButtonCase { "OkRefusesAFileAddress", "file:///etc/passwd", true, 1, "" },
                       ButtonCase { "OkRefusesAnAddressWithoutHost", "https://", true, 1, "" }),
    [] (const auto& info) { return std::string (info.param.name); });

TEST_F (UpdateDialog, AButtonOutsideADialogWindowDoesNothing)
{
    auto checker = checkerOffering (offeredUrl);
    RecordedLaunches recorded;
    LatestVersionUserDialog dialog (*checker);
    // The handler is called directly on a dialog that sits in no window. There is nothing to end,
    // and the download must not be opened either, although the offer is a valid one.
    dialog.buttonClicked (&dialog.getOkButton());
    EXPECT_TRUE (recorded.launches.isEmpty());
}

TEST_F (UpdateDialog, LaunchShowsANativeModalWindowWithTheTitle)
{
    auto checker = checkerOffering (offeredUrl);
    // The window deletes itself after it is dismissed. The safe pointer turns null at that moment,
    // so the last line can wait for it without touching a deleted window.
    juce::Component::SafePointer<juce::DialogWindow> window (LatestVersionUserDialog::launch (*checker));
    ASSERT_NE (window.getComponent(), nullptr);
    EXPECT_EQ (window->getName(), LatestVersionUserDialog::getTitleText());
    EXPECT_TRUE (window->isUsingNativeTitleBar());
    EXPECT_FALSE (window->isResizable());
    EXPECT_NE (dynamic_cast<LatestVersionUserDialog*> (window->getContentComponent()), nullptr);
    EXPECT_TRUE (window->isCurrentlyModal());
    window->exitModalState (0);
    ASSERT_TRUE (pumpMessagesUntil ([&window] { return window.getComponent() == nullptr; }));
}
} // namespace qor::test
