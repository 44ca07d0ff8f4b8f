// Window-side services: real alert windows, dialogs, the window position from the display and
// the rendering-engine switch. Runs under a virtual display.
#include "common/app/AlertPresenter.h"
#include "common/app/OpenGLRendererProbe.h"
#include "tests/support/MessagePump.h"
#include "tests/support/TestApp.h"
#include "tests/common/app/AlertTestHelpers.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

namespace
{
using qor::test::TestApp;

// Collects modal results into a vector that belongs to the test. The tests hand the object over
// with a plain new and do not delete it themselves, so it holds a reference only, and the vector
// has to outlive the alert.
struct ResultCallback : juce::ModalComponentManager::Callback
{
    explicit ResultCallback (std::vector<int>& r) : results (r) {}
    void modalStateFinished (int result) override { results.push_back (result); }
    std::vector<int>& results;
};

using qor::test::currentAlert;
using qor::test::findButton;

// One click on the question box: the text of the button to press and the modal result it has to
// produce.
struct QuestionCase
{
    const char* button;
    int result;
};

class AlertWindowPresenterAnswers : public ::testing::TestWithParam<QuestionCase>
{
};

// Runs one question through its whole life: present it, wait for the window, press a button, wait
// for the result. A fresh presenter and result vector per case keep the two answers apart.
TEST_P (AlertWindowPresenterAnswers, QuestionButtonsGiveOneForOkAndZeroForCancel)
{
    std::vector<int> results;
    cmn::AlertWindowPresenter presenter;
    presenter.present ({ cmn::AlertPresenter::Kind::question, "Vantrel Dravo", "Replace the preset?", { "Replace", "Cancel" } },
                       new ResultCallback (results));

    ASSERT_TRUE (qor::test::pumpMessagesUntil ([] { return currentAlert() != nullptr; }));
    auto* alert = currentAlert();
    EXPECT_EQ (alert->getName(), "Vantrel Dravo");
    auto* button = findButton (*alert, GetParam().button);
    // Stops here when the button is missing, because the next line dereferences the pointer.
    ASSERT_NE (button, nullptr);
    // triggerClick only posts a message, so no result exists when it returns. The callback arrives
    // while the loop below pumps messages.
    button->triggerClick();

    ASSERT_TRUE (qor::test::pumpMessagesUntil ([&] { return ! results.empty(); }));
    // Comparing the whole vector also catches a callback that fires twice. The braces make a
    // one-element list, so for Cancel the expected value is a vector holding a single 0, not an
    // empty one.
    EXPECT_EQ (results, std::vector<int> { GetParam().result });
}

INSTANTIATE_TEST_SUITE_P (Buttons, AlertWindowPresenterAnswers,
                          ::testing::Values (QuestionCase { "Replace", 1 }, QuestionCase { "Cancel", 0 }));

// An error box takes its buttons from the same list as a question, so one entry has to give
// exactly one button. The result value is left open; what counts is that pressing OK ends the
// modal state and reaches the callback.
TEST (AlertWindowPresenter, ErrorBoxHasOneButton)
{
    std::vector<int> results;
    cmn::AlertWindowPresenter presenter;
    presenter.present ({ cmn::AlertPresenter::Kind::error, "Error", "Disk full", { "OK" } }, new ResultCallback (results));
    ASSERT_TRUE (qor::test::pumpMessagesUntil ([] { return currentAlert() != nullptr; }));
    auto* alert = currentAlert();
    EXPECT_EQ (alert->getNumButtons(), 1);
    ASSERT_NE (findButton (*alert, "OK"), nullptr);
    findButton (*alert, "OK")->triggerClick();
    ASSERT_TRUE (qor::test::pumpMessagesUntil ([&] { return ! results.empty(); }));
}

// The position is a text of four numbers separated by spaces, of which the third and fourth are
// width and height. The first check ties the service to defaultWindowPosition, the later ones pin
// the size limits: a 1920 x 1080 area gives 1366 and 800, a 1024 x 768 area keeps 1024 and 768.
TEST (AppBaseWindow, DefaultWindowPositionFollowsTheMainDisplay)
{
    auto app = TestApp::create();
    auto* display = juce::Desktop::getInstance().getDisplays().getPrimaryDisplay();
    ASSERT_NE (display, nullptr);
    const auto area = display->userArea;
    EXPECT_EQ (app->getWindowPosition(), cmn::AppBase::defaultWindowPosition (area));

    juce::StringArray parts;
    parts.addTokens (app->getWindowPosition(), " ", "");
    ASSERT_EQ (parts.size(), 4);
    EXPECT_EQ (parts[2].getIntValue(), std::min (area.getWidth(), 1366));
    EXPECT_EQ (parts[3].getIntValue(), std::min (area.getHeight(), 800));
}

// Sets or clears the software-rendering switch for one test and restores it afterwards.
class ScopedSoftwareRendering
{
public:
    // A null value means the variable is removed, which is a different case from setting it to
    // "0".
    explicit ScopedSoftwareRendering (const char* value)
    {
        // The old value is copied into a string because the pointer from getenv may no longer be
        // valid after setenv or unsetenv.
        if (const char* old = std::getenv (name))
            previous = old, hadPrevious = true;
        if (value != nullptr)
            setenv (name, value, 1);
        else
            unsetenv (name);
    }
    ~ScopedSoftwareRendering()
    {
        if (hadPrevious)
            setenv (name, previous.c_str(), 1);
        else
            unsetenv (name);
    }

private:
    static constexpr const char* name = "QOR_SOFTWARE_RENDERING";
    std::string previous;
    // Tells a variable that was set to an empty text from one that was not set; previous is empty
    // in both cases.
    bool hadPrevious = false;
};

// Asks a service object with a main client for OpenGL, which it must refuse: plain drawing.
void expectOpenGLModeDrawsPlain (cmn::AppBase& app)
{
    // The client is set before the engine is requested, because without a main client a request
    // changes nothing and would report 10 as well. The refusal itself would then go untested.
    juce::Component window, client;
    window.addAndMakeVisible (client);
    app.setMainClient (&client);
    app.setRenderingEngine (2);
    EXPECT_EQ (app.getRenderingEngine(), 10);
    EXPECT_FALSE (app.isOpenGLAttached());
    // The app outlives this function but the client does not, so the pointer is cleared before the
    // components go out of scope.
    app.setMainClient (nullptr);
}

TEST (AppBaseWindow, SoftwareRenderingSwitchMakesOpenGLModePlainDrawing)
{
    struct Case
    {
        const char* value;
        bool software;
    };
    // Only the "1" case goes on to request OpenGL. In the other two the outcome would depend on
    // the display's renderer, which has its own test below.
    for (const auto& c : { Case { "1", true }, Case { "0", false }, Case { nullptr, false } })
    {
        // Declared before the app, so the variable is in place when the service is created and is
        // restored only after the service has been destroyed.
        const ScopedSoftwareRendering scoped (c.value);
        auto app = TestApp::create();
        EXPECT_EQ (app->useSoftwareRenderingOnly(), c.software) << (c.value != nullptr ? c.value : "unset");
        if (c.software)
            expectOpenGLModeDrawsPlain (*app);
    }
}

// A service object that takes the display's OpenGL for a graphics processor's.
class HardwareOpenGLApp : public TestApp
{
public:
    // Hides TestApp::create so that the factory makes this class and the override below takes
    // effect. The caller owns the returned service.
    static std::unique_ptr<cmn::AppBase> create()
    {
        return std::unique_ptr<cmn::AppBase> (cmn::AppBase::getOrCreateInstance ([] { return new HardwareOpenGLApp(); }));
    }
    bool hasHardwareOpenGL() const override { return true; }
};

// Walks one service through the engines in order, each step starting from the state the previous
// one left: 2 is refused without a client, accepted with one, 10 detaches OpenGL, and 0 is refused
// until the window is on the desktop.
TEST (AppBaseWindow, RenderingEngineAttachesOpenGLOnceAndDetachesForPlainDrawing)
{
    // Removes the switch in case the surrounding environment has it set, since that would turn
    // every OpenGL request into plain drawing.
    const ScopedSoftwareRendering openGLAllowed (nullptr);
    auto app = HardwareOpenGLApp::create();
    app->setRenderingEngine (2);
    EXPECT_EQ (app->getRenderingEngine(), 10) << "nothing happens without a main client";

    juce::Component window, client;
    window.addAndMakeVisible (client);
    app->setMainClient (&client);

    app->setRenderingEngine (2);
    // The repeated request must leave the engine at 2 and the context attached.
    app->setRenderingEngine (2);
    EXPECT_EQ (app->getRenderingEngine(), 2);
    EXPECT_TRUE (app->isOpenGLAttached());

    app->setRenderingEngine (10);
    EXPECT_EQ (app->getRenderingEngine(), 10);
    EXPECT_FALSE (app->isOpenGLAttached());

    app->setRenderingEngine (0);
    EXPECT_EQ (app->getRenderingEngine(), 10) << "a peer engine needs a window on screen";

    window.setBounds (0, 0, 200, 100);
    // Gives the window a native peer, which the client reaches through its parent. The same
    // request for engine 0 that fell back to 10 above now succeeds.
    window.addToDesktop (0);
    app->setRenderingEngine (0);
    EXPECT_EQ (app->getRenderingEngine(), 0);
    app->setMainClient (nullptr);
}

// The virtual display's only OpenGL is a software rasteriser: asked for OpenGL, the main window
// keeps drawing without it, even with the software-rendering switch off.
TEST (AppBaseWindow, OpenGLModeDrawsPlainWhereTheOnlyRendererIsSoftware)
{
    const ScopedSoftwareRendering openGLAllowed (nullptr);
    const auto renderer = cmn::OpenGLRendererProbe::queryRendererName();
    // Precondition for the rest: on a machine with a real graphics processor the refusal below
    // would not be expected, so the test stops and prints the renderer name.
    ASSERT_TRUE (cmn::OpenGLRendererProbe::isSoftwareRenderer (renderer)) << "renderer: " << renderer;

    auto app = TestApp::create();
    EXPECT_FALSE (app->hasHardwareOpenGL());
    expectOpenGLModeDrawsPlain (*app);
}

// The names are chosen so that a simple word search fails. The Radeon name contains "LLVM 15.0.6"
// yet is hardware, while the zink name counts as software because llvmpipe sits inside it. An
// empty or blank name counts as software too, so an unknown renderer leads to plain drawing.
TEST (OpenGLRendererProbe, TellsSoftwareRasterisersFromGraphicsProcessors)
{
    struct Case
    {
        const char* renderer;
        bool software;
    };
    for (const auto& c : { Case { "llvmpipe (LLVM 15.0.6, 256 bits)", true },
                           Case { "softpipe", true },
                           Case { "Software Rasterizer", true },
                           Case { "Mesa X11 swrast", true },
                           Case { "D3D12 (Microsoft Basic Render Driver)", true },
                           Case { "zink (llvmpipe (LLVM 15.0.6, 256 bits))", true },
                           Case { "", true },
                           Case { "  ", true },
                           Case { "Mesa Intel(R) UHD Graphics 620 (KBL GT2)", false },
                           Case { "AMD Radeon RX 6600 (navi23, LLVM 15.0.6, DRM 3.49, 6.1.0-13-amd64)", false },
                           Case { "NVIDIA GeForce GTX 1060 6GB/PCIe/SSE2", false },
                           Case { "virgl (ANGLE (Apple, Apple M1, OpenGL 4.1))", false } })
        EXPECT_EQ (cmn::OpenGLRendererProbe::isSoftwareRenderer (c.renderer), c.software) << c.renderer;
}

TEST (AppBaseWindow, StartShowsTheMainWindowAndCloseAllWindowsDeletesIt)
{
    class WindowApp : public TestApp
    {
    public:
        std::unique_ptr<juce::Component> createMainWindow (const juce::String& commandLine) override
        {
            auto window = std::make_unique<juce::DocumentWindow> ("main", juce::Colours::black, 0);
            // Replaces the name "main" with the command line, which lets the test see that start
            // passed its text through to this method.
            window->setName (commandLine);
            window->setBounds (10, 10, 300, 200);
            return window;
        }
    };
    auto* created = cmn::AppBase::getOrCreateInstance ([] { return new WindowApp(); });
    std::unique_ptr<cmn::AppBase> app (created);
    app->initialise();
    app->start ("song.wav");

    ASSERT_NE (app->getMainWindow(), nullptr);
    EXPECT_TRUE (app->getMainWindow()->isVisible());
    EXPECT_EQ (app->getMainWindow()->getName(), "song.wav");
    EXPECT_EQ (app->getCommandLine(), "song.wav");
    EXPECT_NE (app->getBackgroundJobManager(), nullptr);

    app->closeAllWindows();
    EXPECT_EQ (app->getMainWindow(), nullptr);
}
} // namespace
