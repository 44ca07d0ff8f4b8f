#include "common/app/WindowEventPump.h"
#include "tests/app/XTestKeyboard.h"
#include "tests/support/MessagePump.h"
#include "tests/support/Timeouts.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <string>
#include <thread>

namespace
{
using qor::test::pumpMessagesFor;
using qor::test::pumpMessagesUntil;
using qor::test::XTestKeyboard;

struct ClickCounter : juce::Component
{
    void mouseDown (const juce::MouseEvent&) override { ++downs; }
    int downs = 0;
};

/** A window on the desktop with the real pointer resting over its centre, no click yet. */
struct WindowEventPump : ::testing::Test
{
    void SetUp() override
    {
        ASSERT_TRUE (pointer.isUsable()) << "no X display with the XTEST extension";
        window.setBounds (100, 100, 200, 150);
        window.addToDesktop (juce::ComponentPeer::windowHasDropShadow);
        window.setVisible (true);
        ASSERT_TRUE (pumpMessagesUntil ([&] { return window.isShowing() && window.getPeer() != nullptr; }));
        pumpMessagesFor (200);
        centre = window.getScreenBounds().getCentre();
        ASSERT_TRUE (pointer.move (centre.x, centre.y));
        ASSERT_TRUE (pumpMessagesUntil ([&] { return juce::Desktop::getInstance().getMainMouseSource().getScreenPosition().toInt() == centre; }));
        pumpMessagesFor (100);
        ASSERT_EQ (window.downs, 0);
    }

    void TearDown() override
    {
        pointer.release();
        pumpMessagesFor (100);
        window.removeFromDesktop();
    }

    /** Presses the button (the tool waits until the display has it), then asks where the pointer
        is: the answer comes after the click on the same connection and reads it into the
        connection's queue, where the message loop does not see it. */
    void clickThenAskForThePointer()
    {
        ASSERT_TRUE (pointer.press (centre.x, centre.y));
        juce::ignoreUnused (juce::Desktop::getMousePosition());
        ASSERT_EQ (window.downs, 0);
    }

    XTestKeyboard pointer;
    ClickCounter window;
    juce::Point<int> centre;
};

TEST_F (WindowEventPump, HandsTheWindowAClickThatADisplayAnswerLeftQueued)
{
    clickThenAskForThePointer();
    cmn::pumpWindowEvents();
    EXPECT_EQ (window.downs, 1);
}

// The pump the application runs does the same on its own, within a few of its periods.
TEST_F (WindowEventPump, RunningPumpDeliversAQueuedClickWithoutOtherEvents)
{
    cmn::WindowEventPump pump;
    clickThenAskForThePointer();
    EXPECT_TRUE (pumpMessagesUntil ([&] { return window.downs == 1; }, 20 * cmn::WindowEventPump::periodMs));
}

// A quit asked for inside a message that first ran a nested loop (as a modal question answered
// in it does) ends the program's loop; run in a child process, since an ended loop takes no
// message again, with a watchdog that ends the child with code 3 should the loop sleep on (it ends within
// milliseconds when it ends at all).
using NestedQuitStep = void (*)();

struct NestedQuitCase
{
    const char* what;
    NestedQuitStep quit;
    int exitCode;
};

class QuitAfterANestedLoop : public ::testing::TestWithParam<NestedQuitCase>
{
};

TEST_P (QuitAfterANestedLoop, EndsTheLoopOrSleepsOn)
{
    GTEST_FLAG_SET (death_test_style, "threadsafe");
    const auto quit = GetParam().quit;
    EXPECT_EXIT (
        {
            std::thread ([] {
                std::this_thread::sleep_for (std::chrono::milliseconds (qor::test::scaledTimeoutMs (4000)));
                std::_Exit (3);
            }).detach();
            juce::MessageManager::callAsync ([quit] {
                juce::MessageManager::getInstance()->runDispatchLoopUntil (50);
                quit();
            });
            juce::MessageManager::getInstance()->runDispatchLoop();
            std::_Exit (0);
        },
        ::testing::ExitedWithCode (GetParam().exitCode), "");
}

// The second row shows the fault the first mends: the toolkit's own quit alone leaves the loop
// asleep.
INSTANTIATE_TEST_SUITE_P (Table, QuitAfterANestedLoop,
                          ::testing::Values (NestedQuitCase { "quitMessageLoop", [] { cmn::quitMessageLoop(); }, 0 },
                                             NestedQuitCase { "toolkit quit", [] { juce::JUCEApplicationBase::quit(); }, 3 }),
                          [] (const auto& info) { return info.index == 0 ? std::string ("Mended") : std::string ("ToolkitAlone"); });
} // namespace
