// The main client window: page switches with and without slides, the lobby, the editor page's
// document, the quit chosen in the lobby, key mappings and the update report. Runs under a
// virtual display.
#include "common/app/LobbyBackButton.h"
#include "common/ui/lookandfeel/BaseLookAndFeel.h"
#include "common/core/Version.h"
#include "tests/common/app/ClientWindowFixtures.h"
#include "tests/support/LoopbackHttpServer.h"

#include <gtest/gtest.h>

namespace
{
using cmn::ClientWndBase;
using namespace qor::test;

// Counts quit requests instead of quitting, so the message loop runs on and a test can look at the
// client afterwards. onQuit runs inside the request and lets a test record the state at that
// moment.
class QuitCountingApp : public TestApp
{
public:
    static std::unique_ptr<QuitCountingApp> create()
    {
        auto* created = cmn::AppBase::getOrCreateInstance ([] { return new QuitCountingApp(); });
        return std::unique_ptr<QuitCountingApp> (static_cast<QuitCountingApp*> (created));
    }

    void systemRequestedQuit() override
    {
        ++quitRequests;
        if (onQuit)
            onQuit();
    }

    int quitRequests = 0;
    std::function<void()> onQuit;
};

// Starts each test with an app and an initialised client that is not on screen. A hidden client
// completes a page switch at once; after putOnScreen a switch between two pages slides, and the
// test has to call settle before it checks the end state.
class ClientWndBaseTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        app = QuitCountingApp::create();
        app->initialise();
        // The client registers itself with the app in initialise, so the app has to exist first.
        client = std::make_unique<FakeClient>();
        ASSERT_TRUE (client->initialise());
    }

    void TearDown() override
    {
        if (client != nullptr && client->isOnDesktop())
            client->removeFromDesktop();
        client.reset();
        // Steps the client posted are run while the app still exists; only then does the app go.
        flushMessages();
        app.reset();
    }

    void putOnScreen()
    {
        client->setBounds (0, 0, 800, 500);
        client->addToDesktop (0);
        client->setVisible (true);
        ASSERT_TRUE (client->isShowing());
    }

    std::unique_ptr<QuitCountingApp> app;
    std::unique_ptr<FakeClient> client;
};

TEST_F (ClientWndBaseTest, InitialiseRegistersAnOpaqueMainClientOfDefaultSize)
{
    EXPECT_TRUE (client->isOpaque());
    EXPECT_EQ (app->getMainClient(), client.get());
    EXPECT_EQ (client->getBounds(), juce::Rectangle<int> (0, 0, 1366, 768));
    EXPECT_NE (client->getUpdateChecker(), nullptr);

    // Built with false, it is not the main client, so its initialise leaves the registration as it
    // was.
    FakeClient secondary (false);
    ASSERT_TRUE (secondary.initialise());
    EXPECT_EQ (app->getMainClient(), client.get());

    client.reset();
    EXPECT_EQ (app->getMainClient(), nullptr);
}

TEST_F (ClientWndBaseTest, HiddenClientCompletesEverySwitchAtOnce)
{
    ASSERT_FALSE (client->isShowing());
    auto document = std::make_shared<cmn::DocBase>();
    struct Step
    {
        int kind;
        std::shared_ptr<cmn::DocBase> document;
        int expectedState;
    };
    // The states are written as numbers, which pins the values: lobby 2, welcome 3, editor 4. The
    // order enters the lobby from both other pages and leaves it for both.
    const Step steps[] = { { ClientWndBase::welcomeKind, {}, 3 },
                           { ClientWndBase::editorKind, document, 4 },
                           { ClientWndBase::lobbyKind, {}, 2 },
                           { ClientWndBase::welcomeKind, {}, 3 },
                           { ClientWndBase::lobbyKind, {}, 2 },
                           { ClientWndBase::editorKind, document, 4 } };
    for (const auto& step : steps)
    {
        client->showView (step.kind, step.document);
        EXPECT_EQ (client->getPageState(), step.expectedState) << step.kind;
        EXPECT_FALSE (client->getPageAnimator().isAnimating()) << step.kind;
        EXPECT_EQ (client->getPendingPage(), nullptr);
        ASSERT_NE (client->getCurrentPage(), nullptr);
        EXPECT_TRUE (client->getCurrentPage()->isVisible());
        EXPECT_EQ (client->getCurrentPage()->getBounds(), client->getLocalBounds());
    }
    EXPECT_EQ (client->getDocument(), document);
}

TEST_F (ClientWndBaseTest, FirstWelcomePageShowsWithoutSlideAndRepeatingItCallsNoHook)
{
    putOnScreen();
    // There is no page to slide over, so even on screen the first switch is complete when showView
    // returns.
    client->showView (ClientWndBase::welcomeKind);
    ASSERT_NE (client->welcome(), nullptr);
    EXPECT_EQ (client->getPageState(), ClientWndBase::welcomeKind);
    EXPECT_FALSE (client->getPageAnimator().isAnimating());
    EXPECT_EQ (client->welcome()->hooks, (HookCounts { 1, 0, 1 }));
    EXPECT_EQ (client->views, std::vector<cmn::ViewBase*> { client->welcome() });

    client->showView (ClientWndBase::welcomeKind);
    EXPECT_EQ (client->welcome()->hooks, (HookCounts { 1, 0, 1 }));
    EXPECT_EQ (client->views.size(), 1u);
    EXPECT_FALSE (client->getPageAnimator().isAnimating());
}

TEST_F (ClientWndBaseTest, EditorSlidesInFromTheRightAndTheSameDocumentCallsOnlyItsSwitchHook)
{
    putOnScreen();
    client->showView (ClientWndBase::welcomeKind);
    auto document = std::make_shared<cmn::DocBase>();
    client->showView (ClientWndBase::editorKind, document);

    EXPECT_EQ (client->getPageState(), ClientWndBase::slidingState);
    ASSERT_NE (client->getPendingPage(), nullptr);
    EXPECT_TRUE (client->getPageAnimator().isAnimating (client->getPendingPage().get()));
    // The page starts one pixel past the right edge, at x 801 for a width of 800. No message has
    // been pumped yet, so the slide has not moved it.
    EXPECT_EQ (client->getPendingPage()->getX(), client->getWidth() + 1);

    ASSERT_TRUE (client->settle());
    EXPECT_EQ (client->getPageState(), ClientWndBase::editorKind);
    auto* editor = client->editor();
    ASSERT_NE (editor, nullptr);
    EXPECT_EQ (editor->getBounds(), client->getLocalBounds());
    EXPECT_EQ (client->getDocument(), document);
    EXPECT_EQ (client->documents.back(), document.get());

    const auto editorHooks = editor->hooks;
    const auto welcomeHooks = client->welcome()->hooks;
    const auto documentsTold = client->documents.size();
    client->showView (ClientWndBase::editorKind, document);
    EXPECT_FALSE (client->getPageAnimator().isAnimating());
    EXPECT_EQ (client->editor(), editor);
    // Asking again for the open document adds one starting call and nothing else; the page is
    // reused and setDocument is not called again.
    EXPECT_EQ (editor->hooks, (HookCounts { editorHooks.shown, editorHooks.starting + 1, editorHooks.finished }));
    EXPECT_EQ (client->welcome()->hooks, welcomeHooks);
    EXPECT_EQ (client->documents.size(), documentsTold);
}

TEST_F (ClientWndBaseTest, LeavingTheEditorForTheWelcomePageReleasesPageAndDocument)
{
    putOnScreen();
    client->showView (ClientWndBase::welcomeKind);
    std::weak_ptr<cmn::DocBase> document;
    std::weak_ptr<cmn::ViewBase> editorPage;
    {
        // The strong pointer ends with this block, so from then on only the client's side keeps
        // the document alive and the weak pointers can tell when it is released.
        auto doc = std::make_shared<cmn::DocBase>();
        document = doc;
        client->showView (ClientWndBase::editorKind, doc);
    }
    ASSERT_TRUE (client->settle());
    editorPage = client->getEditorPage();
    ASSERT_FALSE (editorPage.expired());

    client->showView (ClientWndBase::welcomeKind);
    EXPECT_EQ (client->getPageState(), ClientWndBase::slidingState);
    // On the way back it is the leaving editor that is animated.
    EXPECT_TRUE (client->getPageAnimator().isAnimating (editorPage.lock().get()));
    ASSERT_TRUE (client->settle());

    EXPECT_EQ (client->getPageState(), ClientWndBase::welcomeKind);
    EXPECT_EQ (client->getEditorPage(), nullptr);
    EXPECT_TRUE (editorPage.expired());
    EXPECT_TRUE (document.expired());
    EXPECT_EQ (client->documents.back(), nullptr);
    EXPECT_EQ (client->getDocument(), nullptr);
}

TEST_F (ClientWndBaseTest, SetDocumentFollowsEveryChangeOfTheEditorDocument)
{
    putOnScreen();
    client->showView (ClientWndBase::welcomeKind);
    auto first = std::make_shared<cmn::DocBase>();
    auto second = std::make_shared<cmn::DocBase>();
    // The second document comes twice on purpose: the repeat must add no entry, so three switches
    // and the return give first, second, null.
    for (auto& doc : { first, second, second })
    {
        client->showView (ClientWndBase::editorKind, doc);
        ASSERT_TRUE (client->settle());
    }
    client->showView (ClientWndBase::welcomeKind);
    ASSERT_TRUE (client->settle());
    EXPECT_EQ (client->documents, (std::vector<cmn::DocBase*> { first.get(), second.get(), nullptr }));
}

TEST_F (ClientWndBaseTest, ANewSwitchFirstCompletesTheRunningSlide)
{
    putOnScreen();
    client->showView (ClientWndBase::welcomeKind);
    auto document = std::make_shared<cmn::DocBase>();
    client->showView (ClientWndBase::editorKind, document);
    ASSERT_EQ (client->getPageState(), ClientWndBase::slidingState);
    auto* incoming = client->getPendingPage().get();

    // Called without settling, so the editor is still moving. Completing that switch instead of
    // dropping it is what puts the editor into views, which in the end read welcome, editor,
    // welcome.
    client->showView (ClientWndBase::welcomeKind);
    // The first slide ended with the editor current, then the editor started to slide out.
    ASSERT_GE (client->views.size(), 2u);
    EXPECT_EQ (client->views[1], incoming);
    EXPECT_EQ (client->documents.front(), document.get());
    EXPECT_TRUE (client->getPageAnimator().isAnimating (incoming));

    ASSERT_TRUE (client->settle());
    EXPECT_EQ (client->views, (std::vector<cmn::ViewBase*> { client->welcome(), incoming, client->welcome() }));
}

TEST_F (ClientWndBaseTest, FirstEditorHookRunsOncePerClientAfterTheEditorBecameCurrent)
{
    putOnScreen();
    client->showView (ClientWndBase::welcomeKind);
    client->showView (ClientWndBase::editorKind, std::make_shared<cmn::DocBase>());
    // The hook waits for the end of the slide and is then posted, so it has not run yet.
    EXPECT_EQ (client->firstEditorCalls, 0);
    ASSERT_TRUE (client->settle());
    ASSERT_TRUE (pumpMessagesUntil ([this] { return client->firstEditorCalls > 0; }));

    client->showView (ClientWndBase::welcomeKind);
    ASSERT_TRUE (client->settle());
    // A new page with a new document, yet the count stays at 1: the hook belongs to the client,
    // not to the page.
    client->showView (ClientWndBase::editorKind, std::make_shared<cmn::DocBase>());
    ASSERT_TRUE (client->settle());
    // Gives a second posted call the chance to arrive before the count is read.
    flushMessages();
    EXPECT_EQ (client->firstEditorCalls, 1);
}

// The step posted at the first showing of the editor page gives the page the keyboard. On a slow
// machine the player may have clicked into a field of the page before it runs: the field keeps
// the keyboard (taking it away would close the field under the typing); a page without a focused
// field still gets it. The parameter: whether a field took the keyboard first.
class FirstEditorStepFocus : public ClientWndBaseTest, public ::testing::WithParamInterface<bool>
{
};

TEST_P (FirstEditorStepFocus, LeavesTheKeyboardWithAFieldThatTookItFirst)
{
    const bool fieldFocused = GetParam();
    putOnScreen();
    juce::TextEditor field;
    // Runs when the editor becomes current and before the step posted for it, so the field can
    // take the keyboard first.
    client->onViewChanged = [this, &field, fieldFocused] (cmn::ViewBase* page) {
        if (page == nullptr || page != client->getEditorPage().get())
            return;
        page->setWantsKeyboardFocus (true);
        page->addAndMakeVisible (field);
        field.setBounds (10, 10, 200, 24);
        if (fieldFocused)
            field.grabKeyboardFocus();
    };
    client->showView (ClientWndBase::editorKind, std::make_shared<cmn::DocBase>());
    ASSERT_TRUE (client->settle());
    ASSERT_TRUE (pumpMessagesUntil ([this] { return client->firstEditorCalls > 0; }));
    auto* page = client->getEditorPage().get();
    ASSERT_NE (page, nullptr);
    ASSERT_TRUE (field.isShowing());
    if (fieldFocused)
        EXPECT_TRUE (field.hasKeyboardFocus (false)) << "the first editor step took the keyboard from the field";
    else
        EXPECT_TRUE (page->hasKeyboardFocus (false)) << "the page did not get the keyboard";
    // The callback refers to the field, which lives on this test's stack, while the client lives
    // on until TearDown.
    client->onViewChanged = nullptr;
    page->removeChildComponent (&field);
}

INSTANTIATE_TEST_SUITE_P (FieldFirstOrNot, FirstEditorStepFocus, ::testing::Bool());

TEST_F (ClientWndBaseTest, PostedFirstEditorStepDoesNothingOnceTheClientIsGone)
{
    // Taken as a starting value because the static count adds up over the clients of all tests in
    // the process.
    const int before = FakeClient::firstEditorCallsOfAllClients;
    client->showView (ClientWndBase::editorKind, std::make_shared<cmn::DocBase>());
    // The hidden client has finished the switch, so the step is posted but no message has been
    // pumped to run it.
    ASSERT_EQ (client->getPageState(), ClientWndBase::editorKind);
    client.reset();
    flushMessages();
    EXPECT_EQ (FakeClient::firstEditorCallsOfAllClients, before);
}

TEST_F (ClientWndBaseTest, FactoryWithoutPageLeavesTheCurrentPage)
{
    putOnScreen();
    // createEditorView now returns an empty pointer, so the switch has no page to show.
    client->makeEditors = false;
    client->showView (ClientWndBase::welcomeKind);
    client->showView (ClientWndBase::editorKind, std::make_shared<cmn::DocBase>());
    ASSERT_TRUE (client->settle());
    EXPECT_EQ (client->getPendingPage(), nullptr);
    EXPECT_EQ (client->getPageState(), ClientWndBase::welcomeKind);
    EXPECT_EQ (client->getCurrentPage().get(), client->welcome());
    EXPECT_TRUE (client->welcome()->isVisible());
    EXPECT_EQ (client->getDocument(), nullptr);
}

TEST_F (ClientWndBaseTest, LobbySlidesInFromTheLeftOverTheEditorAndBack)
{
    putOnScreen();
    client->showView (ClientWndBase::welcomeKind);
    client->showView (ClientWndBase::editorKind, std::make_shared<cmn::DocBase>());
    ASSERT_TRUE (client->settle());
    auto* editor = client->editor();

    client->showView (ClientWndBase::lobbyKind, client->getDocument(), FakeLobby::audioPage, 0);
    auto lobby = client->lastLobby.lock();
    ASSERT_NE (lobby, nullptr);
    // Mirrors the editor's start: one pixel past the left edge, at x -801 for a width of 800.
    EXPECT_EQ (lobby->getX(), -(client->getWidth() + 1));
    EXPECT_TRUE (client->getPageAnimator().isAnimating (lobby.get()));
    // The editor hears of the lobby when the slide starts, not when it ends.
    EXPECT_EQ (editor->lobbyVisibility, std::vector<bool> { true });
    EXPECT_EQ (lobby->getPageBuildCount(), 1);
    EXPECT_EQ (lobby->getSelectPageCount(), 1);
    EXPECT_TRUE (lobby->hasAnimationsPause());
    ASSERT_NE (lobby->getCurrentLobbyPage(), nullptr);
    EXPECT_EQ (lobby->getCurrentLobbyPage()->getName(), "Audio");

    ASSERT_TRUE (client->settle());
    EXPECT_EQ (client->getPageState(), ClientWndBase::lobbyKind);
    EXPECT_EQ (lobby->getBounds(), client->getLocalBounds());
    // The covered editor is only hidden; the client keeps it, and the return below finds the same
    // object.
    EXPECT_FALSE (editor->isVisible());

    // An editor page exists, so FakeLobby goes back to it rather than to the welcome page.
    lobby->backButtonPressed();
    EXPECT_TRUE (client->getPageAnimator().isAnimating (lobby.get()));
    ASSERT_TRUE (client->settle());
    EXPECT_EQ (client->getPageState(), ClientWndBase::editorKind);
    EXPECT_EQ (client->editor(), editor);
    EXPECT_EQ (editor->lobbyVisibility, (std::vector<bool> { true, false }));
    EXPECT_EQ (client->getLobbyPage(), nullptr);
    // The test's own strong pointer has to go first, or the weak one could not expire.
    lobby.reset();
    EXPECT_TRUE (client->lastLobby.expired());
}

TEST_F (ClientWndBaseTest, LobbyPaintsItsWholeAreaSoNothingOfThePageBeforeShowsThrough)
{
    // The lobby is opaque: JUCE paints nothing behind it, so its header band must be painted by it.
    putOnScreen();
    client->showView (ClientWndBase::welcomeKind);
    client->showView (ClientWndBase::lobbyKind, nullptr, FakeLobby::generalPage, 0);
    ASSERT_TRUE (client->settle());
    auto lobby = client->lastLobby.lock();
    ASSERT_NE (lobby, nullptr);
    ASSERT_TRUE (lobby->isOpaque());

    juce::Image image (juce::Image::ARGB, lobby->getWidth(), lobby->getHeight(), true, juce::SoftwareImageType());
    {
        juce::Graphics g (image);
        lobby->paintEntireComponent (g, true);
    }
    // The page side: right of the Back button in the header band, and the band's far corner.
    const auto background = juce::LookAndFeel::getDefaultLookAndFeel().findColour (juce::ListBox::backgroundColourId);
    for (auto point : { juce::Point<int> (lobby->getWidth() / 2, 4), juce::Point<int> (lobby->getWidth() - 1, 0) })
        EXPECT_EQ (image.getPixelAt (point.x, point.y).getARGB(), background.getARGB()) << point.toString();
    // The image started transparent: not one pixel of it is left so.
    for (int y = 0; y < image.getHeight(); ++y)
        for (int x = 0; x < image.getWidth(); ++x)
            ASSERT_EQ (image.getPixelAt (x, y).getAlpha(), 0xff) << x << ", " << y;
}

TEST_F (ClientWndBaseTest, ShowLobbyPageTwiceSelectsThePageInTheOpenLobby)
{
    putOnScreen();
    client->showView (ClientWndBase::welcomeKind);
    client->showLobbyPage (FakeLobby::generalPage, 0);
    // showLobbyPage only posts the switch; the lobby is made once the messages run.
    EXPECT_EQ (client->lobbiesMade, 0);
    ASSERT_TRUE (pumpMessagesUntil ([this] { return client->lobbiesMade > 0; }));
    ASSERT_TRUE (client->settle());
    ASSERT_NE (client->lobby(), nullptr);
    EXPECT_EQ (client->lobby()->getCurrentLobbyPage()->getName(), "General");

    client->showLobbyPage (FakeLobby::audioPage, 0);
    // Opening the lobby counted as the first selection, so the second call brings the count to 2
    // without building a new lobby or new pages.
    ASSERT_TRUE (pumpMessagesUntil ([this] { return client->lobby()->getSelectPageCount() == 2; }));
    EXPECT_EQ (client->lobbiesMade, 1);
    EXPECT_EQ (client->lobby()->getPageBuildCount(), 1);
    EXPECT_EQ (client->lobby()->getCurrentLobbyPage()->getName(), "Audio");
    EXPECT_EQ (client->getPageState(), ClientWndBase::lobbyKind);
}

TEST_F (ClientWndBaseTest, QuitChosenInTheLobbyRunsOnlyAfterTheLobbySlidAway)
{
    putOnScreen();
    client->showView (ClientWndBase::welcomeKind);
    client->showView (ClientWndBase::lobbyKind);
    ASSERT_TRUE (client->settle());
    auto* lobby = client->lobby();
    ASSERT_NE (lobby, nullptr);

    int stateAtQuit = -1;
    bool lobbyHeldAtQuit = true;
    // Records what the client looks like inside the quit request; a check made afterwards would
    // not show the order.
    app->onQuit = [&] {
        stateAtQuit = client->getPageState();
        lobbyHeldAtQuit = client->getLobbyPage() != nullptr;
    };

    // createPages adds the exit page last, so the last row is the exit entry: row 2, after General
    // at 0 and Audio at 1.
    lobby->getPageList().selectRow (lobby->getNumPages() - 1);
    ASSERT_TRUE (pumpMessagesUntil ([this] { return client->getPageState() == ClientWndBase::slidingState; }));
    EXPECT_EQ (app->quitRequests, 0);
    ASSERT_TRUE (pumpMessagesUntil ([this] { return app->quitRequests > 0; }));
    EXPECT_EQ (stateAtQuit, ClientWndBase::welcomeKind);
    EXPECT_FALSE (lobbyHeldAtQuit);
    // A second request that was still queued would be counted here.
    flushMessages();
    EXPECT_EQ (app->quitRequests, 1);
}

TEST_F (ClientWndBaseTest, PendingActionRunsOnce)
{
    // Chooses the quit without a lobby being open. Running the pending action uses it up, so a
    // further call finds nothing to do and the count stays at 1.
    client->handleLobbyExitCmd();
    client->runPendingAction();
    client->runPendingAction();
    EXPECT_EQ (app->quitRequests, 1);
}

// A command target with a single command bound to the plain k key; performed shows how many key
// presses got through.
class KeyTarget : public juce::ApplicationCommandTarget
{
public:
    static constexpr juce::CommandID command = 7001;
    juce::ApplicationCommandTarget* getNextCommandTarget() override { return nullptr; }
    void getAllCommands (juce::Array<juce::CommandID>& commands) override { commands.add (command); }
    void getCommandInfo (juce::CommandID id, juce::ApplicationCommandInfo& info) override
    {
        info.setInfo ("Seven", "", "Test", 0);
        info.commandID = id;
        info.addDefaultKeypress ('k', juce::ModifierKeys::noModifiers);
    }
    bool perform (const InvocationInfo&) override
    {
        ++performed;
        return true;
    }
    int performed = 0;
};

TEST_F (ClientWndBaseTest, KeyMappingsAreNoKeyListenerWhileTheLobbyIsCurrent)
{
    putOnScreen();
    KeyTarget target;
    auto& commands = app->getCommandManager();
    // Registering the target also gives its default key press to the key mappings, which the
    // client then has as a key listener.
    commands.registerAllCommandsForTarget (&target);
    commands.setFirstCommandTarget (&target);
    client->addKeyListener (commands.getKeyMappings());
    client->showView (ClientWndBase::welcomeKind);

    // Goes in at the native window's peer, as a key from the system does, so it passes the
    // client's key listeners. The result tells whether something used the key.
    auto press = [this] { return client->getPeer()->handleKeyPress (juce::KeyPress ('k')); };
    EXPECT_TRUE (press());

    client->showView (ClientWndBase::lobbyKind);
    ASSERT_TRUE (client->settle());
    EXPECT_FALSE (press());

    client->lobby()->backButtonPressed();
    ASSERT_TRUE (client->settle());
    EXPECT_TRUE (press());
    // The first and the third press got through; the one in the lobby did not.
    EXPECT_EQ (target.performed, 2);
    // The command manager holds a raw pointer to the target on this stack, so it is cleared before
    // the test returns.
    commands.setFirstCommandTarget (nullptr);
}

// A lobbyColour with zero alpha means that the lobby names no colour, and the text colour of the
// theme is expected instead.
struct BackColourCase
{
    juce::Colour lobbyColour;
    bool dark;
};

class LobbyBackButtonColour : public ClientWndBaseTest, public ::testing::WithParamInterface<BackColourCase>
{
};

// The icon, drawn large, shows the colour the button was built with.
juce::Colour iconColour (const juce::Drawable& icon)
{
    juce::Image image (juce::Image::ARGB, 64, 64, true);
    {
        juce::Graphics g (image);
        icon.drawWithin (g, { 0.0f, 0.0f, 64.0f, 64.0f }, juce::RectanglePlacement::centred, 1.0f);
    }
    // Edge pixels are blended with the transparent background, so the first fully opaque one is
    // taken as the colour. Without such a pixel the result is transparent black.
    for (int y = 0; y < 64; ++y)
        for (int x = 0; x < 64; ++x)
            if (image.getPixelAt (x, y).getAlpha() == 0xff)
                return image.getPixelAt (x, y);
    return {};
}

TEST_P (LobbyBackButtonColour, BackButtonUsesTheLobbyColourOrTheTextColour)
{
    const auto& c = GetParam();
    // Theme and lobby colour are set before showView, because the lobby and its button are built
    // there.
    app->setDarkTheme (c.dark);
    client->lobbyBackColour = c.lobbyColour;
    client->showView (ClientWndBase::lobbyKind);
    auto* lobby = client->lobby();
    ASSERT_NE (lobby, nullptr);
    auto* button = dynamic_cast<cmn::LobbyBackButton*> (lobby->getBackButton());
    ASSERT_NE (button, nullptr);

    const auto* lf = dynamic_cast<cmn::BaseLookAndFeel*> (&juce::LookAndFeel::getDefaultLookAndFeel());
    ASSERT_NE (lf, nullptr);
    // Colour 0xff2080c0 has alpha 0xff and is expected unchanged; transparentWhite has alpha 0, so
    // the text colour with alpha 0xcc is expected.
    const auto expected = c.lobbyColour.getAlpha() == 0 ? lf->textColour.withAlpha ((juce::uint8) 0xcc) : c.lobbyColour;
    EXPECT_EQ (button->getEffectiveColour(), expected);
    EXPECT_EQ (button->getTooltip(), "Back");
    EXPECT_FALSE (button->isOpaque());
    EXPECT_EQ (button->getParentComponent(), lobby);
    EXPECT_TRUE (button->isVisible());

    ASSERT_NE (button->getIcon(), nullptr);
    const auto drawn = iconColour (*button->getIcon());
    // iconColour looks for opaque pixels while the text colour is expected with alpha 0xcc, so the
    // alpha is set equal on both sides and the other channels decide.
    EXPECT_EQ (drawn.withAlpha ((juce::uint8) 0xff), expected.withAlpha ((juce::uint8) 0xff));

    // The lobby is the button's listener: a click is its back operation. The back operation
    // leaves the lobby, which the window then lets go: the test holds it for the wait.
    const auto heldLobby = client->lastLobby.lock();
    ASSERT_EQ (heldLobby.get(), lobby);
    // triggerClick posts the click, so the press is counted only once messages run.
    button->triggerClick();
    ASSERT_TRUE (pumpMessagesUntil ([heldLobby] { return heldLobby->backPresses > 0; }));
}

INSTANTIATE_TEST_SUITE_P (Cases, LobbyBackButtonColour,
                          ::testing::Values (BackColourCase { juce::Colours::transparentWhite, false },
                                             BackColourCase { juce::Colours::transparentWhite, true },
                                             BackColourCase { juce::Colour (0xff2080c0), false },
                                             BackColourCase { juce::Colour (0xffc04020), true }));

TEST_F (ClientWndBaseTest, UpdateAddressIsResolvedOnlyWhenACheckRuns)
{
    LoopbackHttpServer server;
    const ScopedLoopbackNetwork network (juce::StringArray (server.getBase()));
    client->setUpdateAddress (server.getBase() + "/info.json");

    // Initialising the client did not ask for the address, so one set later is still used.
    EXPECT_EQ (client->addressRequests.load(), 0);
    client->checkForUpdatesNow (true);
    // No messages are pumped here: when the user's check returns, the address has been asked for
    // once and the server has been reached.
    EXPECT_EQ (client->addressRequests.load(), 1);
    EXPECT_EQ (client->getUpdateChecker()->getLastAddress(), server.getBase() + "/info.json");
    EXPECT_EQ (server.requestsFor ("/info.json"), 1);
}

TEST_F (ClientWndBaseTest, UpdateReportSaysTheProductIsUpToDate)
{
    LoopbackHttpServer server; // answers the document with 404
    const ScopedLoopbackNetwork network (juce::StringArray (server.getBase()));
    client->setUpdateAddress (server.getBase() + "/info.json");

    client->checkForUpdatesNow (false);
    // The request, the end of the thread and a flush are awaited in turn, so an alert from this
    // silent check would be there by now if it raised one.
    ASSERT_TRUE (server.waitForRequests ("/info.json", 1));
    ASSERT_TRUE (pumpMessagesUntil ([this] { return ! client->getUpdateChecker()->isThreadRunning(); }));
    flushMessages();
    EXPECT_TRUE (app->alerts().shown.empty());

    // Here true marks a check asked for by the user, which does report its result.
    client->checkForUpdatesNow (true);
    ASSERT_TRUE (pumpMessagesUntil ([this] { return ! app->alerts().shown.empty(); }));
    EXPECT_EQ (app->alerts().shown.back().alert.message,
               "The current version of \"" + cmn::Version().productName + "\" is up to date.");
    EXPECT_EQ (app->alerts().shown.size(), 1u);
}

TEST_F (ClientWndBaseTest, AddsNoCommandsAndTheChainGoesToTheParent)
{
    juce::Array<juce::CommandID> commands;
    client->getAllCommands (commands);
    EXPECT_TRUE (commands.isEmpty());
    EXPECT_EQ (client->getNextCommandTarget(), nullptr);

    // Both a component and a command target, so the client can find it as a parent in the command
    // chain.
    struct ParentTarget : juce::Component, KeyTarget
    {
    } parent;
    parent.addChildComponent (*client);
    EXPECT_EQ (client->getNextCommandTarget(), static_cast<juce::ApplicationCommandTarget*> (&parent));
    // The parent ends with this test while the client lives until TearDown, so they are separated
    // here.
    parent.removeChildComponent (client.get());
}
} // namespace
