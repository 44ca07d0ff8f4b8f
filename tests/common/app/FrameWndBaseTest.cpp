// The frame window: its saved place and full-screen state, the close button, the saved state on
// destruction, its background, the main menu bar, the rendering switch and the close query of a
// quit request. Runs under a virtual display (1280 x 1024, no window manager).
#include "common/app/FrameWndBase.h"
#include "tests/common/app/ClientWindowFixtures.h"
#include "tests/common/app/SimulatedFrameInsets.h"

#include <gtest/gtest.h>

#include <cstdlib>

namespace
{
using cmn::ClientWndBase;
using cmn::FrameWndBase;
using namespace qor::test;
using R = juce::Rectangle<int>;

// Service object whose main window is a real frame and whose quit is only counted, so a test can
// go through the whole quit request and carry on.
class FrameApp : public TestApp
{
public:
    static std::unique_ptr<FrameApp> create()
    {
        // The cast is unchecked and holds only while the object returned is a FrameApp. The
        // unique_ptr takes over its lifetime, which TearDown ends.
        auto* created = cmn::AppBase::getOrCreateInstance ([] { return new FrameApp(); });
        return std::unique_ptr<FrameApp> (static_cast<FrameApp*> (created));
    }

    std::unique_ptr<juce::Component> createMainWindow (const juce::String&) override
    {
        return std::make_unique<FrameWndBase> ("Frame", clientForWindow);
    }
    void quitApplication() override { ++quits; }

    // Must be set before start() in tests that let the application create its own window, because
    // createMainWindow passes it on as it is then.
    std::shared_ptr<ClientWndBase> clientForWindow;
    int quits = 0;
};

// Owns the application, the client and, for tests that call openFrame, the frame. Tests that call
// app->start() leave the frame member empty and use the application's main window instead.
class FrameWndBaseTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // Set before the application exists, so no test here starts with OpenGL. The last argument
        // replaces a value already in the environment.
        setenv ("QOR_SOFTWARE_RENDERING", "1", 1);
        app = FrameApp::create();
        app->initialise();
        client = std::make_shared<FakeClient>();
        ASSERT_TRUE (client->initialise());
    }

    void TearDown() override
    {
        // The order matters: the frame writes its state into the application's settings when
        // destroyed, so it goes first. Windows owned by the application follow, then the client
        // they showed. Messages still queued run while the application is alive, and it goes last.
        frame.reset();
        app->closeAllWindows();
        client.reset();
        flushMessages();
        app.reset();
    }

    void openFrame (const juce::String& state)
    {
        // The state is stored first because the frame takes its place from the settings when
        // constructed. The flush then lets posted window messages run before a test looks at the
        // bounds.
        app->saveWindowPosition (state);
        frame = std::make_unique<FrameWndBase> ("Frame", client);
        flushMessages();
    }

    std::unique_ptr<FrameApp> app;
    std::shared_ptr<FakeClient> client;
    std::unique_ptr<FrameWndBase> frame;
};

TEST_F (FrameWndBaseTest, SavedRectanglePlacesTheWindow)
{
    // From x = 100 a width of 1366 reaches 1466, past the 1280 pixel display. A window that is
    // partly visible is expected to keep its saved place and size.
    openFrame ("100 100 1366 768");
    EXPECT_EQ (frame->getBounds(), R (100, 100, 1366, 768));
    EXPECT_TRUE (frame->isOnDesktop());
    EXPECT_TRUE (frame->isVisible());
    EXPECT_TRUE (frame->isUsingNativeTitleBar());
    EXPECT_EQ (frame->getContentComponent(), client.get());
    // Nothing frames the window here, so the content fills it from its own origin.
    EXPECT_EQ (client->getBounds(), R (0, 0, 1366, 768));
    EXPECT_FALSE (frame->isFullScreen());
}

TEST_F (FrameWndBaseTest, FullScreenStateOpensFullScreenAndLeavesToTheSavedPlace)
{
    openFrame ("fs 0 0 1280 800");
    EXPECT_TRUE (frame->isFullScreen());

    // Leaving full screen should give the saved rectangle less the native border. With an empty
    // border that is exactly 0 0 1280 800.
    const auto border = frame->getNativeFrameBorder();
    frame->setFullScreen (false);
    flushMessages();
    EXPECT_FALSE (frame->isFullScreen());
    EXPECT_EQ (frame->getBounds(), border.subtractedFrom (R (0, 0, 1280, 800)));
}

TEST_F (FrameWndBaseTest, ZeroWidthStateLeavesTheWindowAtTheSizeOfItsContent)
{
    // The same window without a saved state, as a reference.
    juce::Component content;
    content.setSize (ClientWndBase::defaultWidth, ClientWndBase::defaultHeight);
    juce::DocumentWindow reference ("Frame", juce::Colours::black, juce::DocumentWindow::allButtons, false);
    // The second argument sizes the window from its content, which gives the expected size without
    // assuming how much the window adds around it.
    reference.setContentNonOwned (&content, true);
    reference.setResizable (true, false);

    // A width of zero makes the whole state unusable, its valid height included. Only the size is
    // compared, not the position.
    openFrame ("100 100 0 768");
    EXPECT_EQ (frame->getWidth(), reference.getWidth());
    EXPECT_EQ (frame->getHeight(), reference.getHeight());
    EXPECT_FALSE (frame->isFullScreen());
    reference.clearContentComponent();
}

TEST_F (FrameWndBaseTest, OffScreenStateIsMovedOntoTheDisplay)
{
    // The size fits the display, so the window is only moved and not shrunk. Compare the state at
    // 50000 50000 below, which is dropped for the default placement.
    openFrame ("5000 4000 1100 700");
    const auto display = juce::Desktop::getInstance().getDisplays().getPrimaryDisplay()->userArea;
    EXPECT_TRUE (display.contains (frame->getBounds())) << frame->getBounds().toString();
    EXPECT_EQ (frame->getBounds().getWidth(), 1100);
    EXPECT_EQ (frame->getBounds().getHeight(), 700);
}

// A state no display can hold (numbers whose sums overflow, sizes beyond the window's maximum,
// places far beyond every display) gives the default placement, and that is what is saved.
struct HostileStateCase
{
    // Shown in failure messages only. The test names use the index instead, since these texts
    // contain blanks.
    const char* what;
    const char* text;
};

class FrameHostileState : public FrameWndBaseTest, public ::testing::WithParamInterface<HostileStateCase>
{
};

TEST_P (FrameHostileState, OpensAtTheDefaultPlacement)
{
    const auto display = juce::Desktop::getInstance().getDisplays().getPrimaryDisplay()->userArea;
    // Worked out from the same display area the frame sees, so the expectation holds for other
    // display sizes too.
    const auto defaultText = cmn::AppBase::defaultWindowPosition (display);
    openFrame (GetParam().text);
    EXPECT_EQ (frame->getBounds(), cmn::WindowState::parse (defaultText).bounds) << GetParam().what;
    EXPECT_FALSE (frame->isFullScreen());
    // Destroying the frame saves its state, which replaces the unusable text, so the next start
    // reads a usable one.
    frame.reset();
    EXPECT_EQ (app->getSettings()->getValue ("wnd.pos"), defaultText) << GetParam().what;
}

// In the first case position plus size no longer fits in 32 bits. 10001 is the smallest width
// above the limit of 10000 that SizeLimitsFollowTheMainDisplay checks.
INSTANTIATE_TEST_SUITE_P (
    Cases, FrameHostileState,
    ::testing::Values (HostileStateCase { "largest numbers", "2147483647 2147483647 2147483647 2147483647" },
                       HostileStateCase { "huge size", "0 0 2000000000 2000000000" },
                       HostileStateCase { "smallest numbers", "-2147483648 -2147483648 800 600" },
                       HostileStateCase { "full screen far out", "fs 2147483647 0 800 600" },
                       HostileStateCase { "beyond every display", "50000 50000 800 600" },
                       HostileStateCase { "one above the maximum size", "0 0 10001 700" },
                       HostileStateCase { "with a frame suffix", "0 0 2147483647 2147483647 frame 1 1 1 1" }),
    [] (const auto& info) { return std::to_string (info.index); });

// Under a window manager the native frame surrounds the content; the saved state is the
// content's place, so restarting puts the window back where it was, every time.
TEST_F (FrameWndBaseTest, TenRestartsUnderANativeFrameKeepTheSameBounds)
{
    // The saved place is the frame's corner: the window asks for it before it is framed, and the
    // window manager puts the frame there, the content inside it.
    const juce::BorderSize<int> insets (25, 1, 0, 1);
    // Stored once, outside the loop: each later start reads what the previous frame saved. An
    // error of one border per start would therefore add up, with y going from 120 to 145 after the
    // first round.
    app->saveWindowPosition ("100 120 1100 700");
    for (int start = 0; start < 10; ++start)
    {
        frame = std::make_unique<FrameWndBase> ("Frame", client);
        flushMessages();
        ASSERT_NE (frame->getPeer(), nullptr);
        // Before framing, the window itself stands at the saved place.
        EXPECT_EQ (frame->getBounds(), R (100, 120, 1100, 700)) << "start " << start;
        ASSERT_TRUE (qor::test::frameAtRequestedPlace (*frame->getPeer(), insets));
        // The frame arrives through window system events, so the test has to wait for it. The
        // content moves in by the left and top insets: 100 + 1 = 101 and 120 + 25 = 145.
        ASSERT_TRUE (pumpMessagesUntil ([this, insets] {
            return frame->getNativeFrameBorder() == insets && frame->getBounds() == R (101, 145, 1100, 700);
        })) << frame->getBounds().toString();
        frame.reset();
        // Saving takes the insets off again, 101 - 1 and 145 - 25, and so gives back the text the
        // loop began with.
        EXPECT_EQ (app->getSettings()->getValue ("wnd.pos"), "100 120 1100 700") << "start " << start;
    }
}

TEST_F (FrameWndBaseTest, AWindowAsLargeAsTheWorkAreaShrinksOnceFramedSoItsFrameFitsToo)
{
    // A first start takes the whole work area for the content; the title bar the window manager
    // then adds would push the bottom off the screen.
    const auto area = juce::Desktop::getInstance().getDisplays().getPrimaryDisplay()->userArea;
    app->saveWindowPosition (juce::String (area.getX()) + " " + juce::String (area.getY()) + " "
                             + juce::String (area.getWidth()) + " " + juce::String (area.getHeight()));
    frame = std::make_unique<FrameWndBase> ("Frame", client);
    flushMessages();
    ASSERT_NE (frame->getPeer(), nullptr);
    const juce::BorderSize<int> insets (25, 1, 0, 1);
    ASSERT_TRUE (qor::test::frameAtRequestedPlace (*frame->getPeer(), insets));
    // The content area left once the frame is inside the work area. For an area of 1280 x 1024 at
    // 0 0 this is 1 25 1278 999.
    const auto fitted = insets.subtractedFrom (area);
    // The shrunk window asks for its frame's corner: a window manager puts the frame there and
    // the content inside it. Without one the window itself first lands on that corner, then the
    // simulated framing moves it in, as the first time.
    const auto atFrameCorner = fitted.translated (-insets.getLeft(), -insets.getTop());
    ASSERT_TRUE (pumpMessagesUntil ([this, atFrameCorner] { return frame->getBounds() == atFrameCorner; })) << frame->getBounds().toString();
    ASSERT_TRUE (qor::test::frameAtRequestedPlace (*frame->getPeer(), insets));
    EXPECT_TRUE (pumpMessagesUntil ([this, fitted] { return frame->getBounds() == fitted; })) << frame->getBounds().toString();
    // Adding the insets back must stay within the work area, so the title bar and the borders are
    // visible too.
    EXPECT_TRUE (area.contains (insets.addedTo (frame->getBounds())));
}

TEST_F (FrameWndBaseTest, SizeLimitsFollowTheMainDisplay)
{
    openFrame ("100 100 1100 700");
    const auto display = juce::Desktop::getInstance().getDisplays().getPrimaryDisplay()->userArea;
    auto* limits = frame->getConstrainer();
    ASSERT_NE (limits, nullptr);
    // The display caps the minimum, so a screen smaller than 1024 x 640 is never asked to hold a
    // larger window. At 1280 x 1024 the limits are 1024 and 640.
    EXPECT_EQ (limits->getMinimumWidth(), juce::jmin (1024, display.getWidth()));
    EXPECT_EQ (limits->getMinimumHeight(), juce::jmin (640, display.getHeight()));
    EXPECT_EQ (limits->getMaximumWidth(), 10000);
    EXPECT_EQ (limits->getMaximumHeight(), 10000);
}

// Constructing a JUCEApplication makes it the current application instance, so a local object is
// enough to receive the quit request. The override counts the request and ends nothing.
class QuitRecorder : public juce::JUCEApplication
{
public:
    const juce::String getApplicationName() override { return "test"; }
    const juce::String getApplicationVersion() override { return "1"; }
    void initialise (const juce::String&) override {}
    void shutdown() override {}
    void systemRequestedQuit() override { ++requests; }
    int requests = 0;
};

TEST_F (FrameWndBaseTest, CloseButtonAsksTheApplicationToQuitAndKeepsTheWindow)
{
    // Must exist before the button is pressed. It is gone again by the time TearDown destroys the
    // frame.
    QuitRecorder application;
    openFrame ("100 100 1100 700");
    frame->closeButtonPressed();
    EXPECT_EQ (application.requests, 1);
    EXPECT_TRUE (frame->isOnDesktop());
    EXPECT_TRUE (frame->isVisible());
}

TEST_F (FrameWndBaseTest, DestructionSavesTheWindowStateToTheSettingsFile)
{
    openFrame ("100 100 1100 700");
    frame->setBounds (50, 60, 1050, 690);
    // Read while the frame still exists, as the destructor's result has to match it. Only the
    // start is checked, because the text may go on after the four numbers.
    const auto expected = frame->getWindowStateAsString();
    ASSERT_TRUE (expected.startsWith ("50 60 1050 690"));

    frame.reset();
    auto* settings = app->getSettings();
    EXPECT_EQ (settings->getValue ("wnd.pos"), expected);
    // The value must have reached the disk and not just the settings object, so both the pending
    // flag and the file's text are checked.
    EXPECT_FALSE (settings->needsToBeSaved());
    EXPECT_TRUE (settings->getFile().loadFileAsString().contains (expected));
    // The client was only shown, never owned.
    EXPECT_EQ (client->getParentComponent(), nullptr);
    // The frame was given a shared pointer. After its destruction the fixture must be the sole
    // holder again.
    EXPECT_EQ (client.use_count(), 1);
}

TEST_F (FrameWndBaseTest, PaintFillsWithTheWindowBackgroundColour)
{
    for (const bool dark : { false, true })
    {
        // Switched before the frame opens and painted in both themes, so a fixed colour could not
        // pass twice unless the themes shared it.
        app->setDarkTheme (dark);
        openFrame ("100 100 1100 700");
        juce::Image image (juce::Image::ARGB, 20, 20, true);
        {
            juce::Graphics g (image);
            frame->paint (g);
        }
        const auto expected = juce::LookAndFeel::getDefaultLookAndFeel().findColour (juce::ResizableWindow::backgroundColourId);
        EXPECT_EQ (image.getPixelAt (10, 10), expected) << dark;
        // Without this, openFrame would construct the second frame while the first still shows the
        // same client, and destroy the first only afterwards.
        frame.reset();
    }
}

TEST_F (FrameWndBaseTest, SoftwareSwitchKeepsOpenGLDetached)
{
    openFrame ("100 100 1100 700");
    EXPECT_EQ (app->getRenderingEngine(), 10);
    EXPECT_FALSE (app->isOpenGLAttached());
}

// The smallest model that can stand behind a menu bar. The tests care which object the bar points
// to, not what its menus hold.
class TestMenu : public juce::MenuBarModel
{
public:
    juce::StringArray getMenuBarNames() override { return { "File" }; }
    juce::PopupMenu getMenuForIndex (int, const juce::String&) override { return {}; }
    void menuItemSelected (int, int) override {}
};

TEST_F (FrameWndBaseTest, PageMenuBecomesTheWindowMenuBarAndGoesWithThePage)
{
    // This local dies before TearDown closes the frame, so the test must end with the menu bar
    // removed. Its last view change does that.
    TestMenu menu;
    client->editorMenu = &menu;
    openFrame ("100 100 1100 700");
    client->showView (ClientWndBase::welcomeKind);
    EXPECT_EQ (frame->getMenuBarComponent(), nullptr);

    client->showView (ClientWndBase::editorKind, std::make_shared<cmn::DocBase>());
    // The editor's bar is checked only once the change of view has settled. Its removal by the
    // lobby is checked straight after showView, without waiting.
    ASSERT_TRUE (client->settle());
    auto* bar = dynamic_cast<juce::MenuBarComponent*> (frame->getMenuBarComponent());
    ASSERT_NE (bar, nullptr);
    EXPECT_TRUE (bar->isEnabled());
    EXPECT_EQ (bar->getModel(), &menu);

    // The lobby removes the menu while it covers the editor.
    client->showView (ClientWndBase::lobbyKind);
    EXPECT_EQ (frame->getMenuBarComponent(), nullptr);
    ASSERT_TRUE (client->settle());
    // Leaving the lobby uncovers the editor again, and its menu must come back without a new
    // editor being shown.
    client->lobby()->backButtonPressed();
    ASSERT_TRUE (client->settle());
    EXPECT_NE (frame->getMenuBarComponent(), nullptr);

    client->showView (ClientWndBase::welcomeKind);
    ASSERT_TRUE (client->settle());
    EXPECT_EQ (frame->getMenuBarComponent(), nullptr);
}

TEST_F (FrameWndBaseTest, ClientLosingItsWindowDropsTheMenuAndTheRenderingEngine)
{
    TestMenu menu;
    // Stored by hand because start() creates the window through createMainWindow and openFrame is
    // not used.
    app->saveWindowPosition ("100 100 1100 700");
    app->clientForWindow = client;
    app->start ({});
    auto* mainFrame = dynamic_cast<FrameWndBase*> (app->getMainWindow());
    ASSERT_NE (mainFrame, nullptr);
    client->setMainMenuModel (&menu);
    ASSERT_NE (mainFrame->getMenuBarComponent(), nullptr);
    // Moves the engine away from 10, the value the software switch starts with. Otherwise the last
    // check would pass even if nothing were reset.
    app->setRenderingEngine (0);
    ASSERT_EQ (app->getRenderingEngine(), 0);

    // Taking the content out is what makes the client lose its window. The frame itself stays
    // open.
    mainFrame->clearContentComponent();
    EXPECT_EQ (mainFrame->getMenuBarComponent(), nullptr);
    EXPECT_EQ (app->getRenderingEngine(), 10);
}

struct QuitCase
{
    const char* what;
    bool withEditor;
    // Has no effect on the case without an editor, where nobody is asked.
    bool editorMayLeave;
    int expectedQuits;
};

class FrameQuitQuery : public FrameWndBaseTest, public ::testing::WithParamInterface<QuitCase>
{
};

TEST_P (FrameQuitQuery, EditorPageMayRefuseTheQuit)
{
    const auto& c = GetParam();
    // Set before the editor page is shown, so the page has its answer ready when the quit request
    // arrives.
    client->editorsMayLeave = c.editorMayLeave;
    app->clientForWindow = client;
    app->start ({});
    ASSERT_NE (dynamic_cast<FrameWndBase*> (app->getMainWindow()), nullptr);
    client->showView (ClientWndBase::welcomeKind);
    if (c.withEditor)
    {
        client->showView (ClientWndBase::editorKind, std::make_shared<cmn::DocBase>());
        ASSERT_TRUE (client->settle());
    }

    app->systemRequestedQuit();
    EXPECT_EQ (app->quits, c.expectedQuits) << c.what;
    if (c.withEditor)
    {
        // Exactly one query, with the argument true. Asking the editor twice would fail here even
        // if the number of quits were right.
        EXPECT_EQ (client->editor()->leaveQueries, std::vector<bool> { true }) << c.what;
    }
}

INSTANTIATE_TEST_SUITE_P (Cases, FrameQuitQuery,
                          ::testing::Values (QuitCase { "editor refuses", true, false, 0 },
                                             QuitCase { "editor agrees", true, true, 1 },
                                             QuitCase { "no editor", false, true, 1 }));
} // namespace
