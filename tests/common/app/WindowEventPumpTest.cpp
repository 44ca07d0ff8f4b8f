#include "common/app/WindowEventPump.h"
#include "tests/app/XTestKeyboard.h"
#include "tests/support/MessagePump.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <gtest/gtest.h>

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
} // namespace
