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

// A click that arrives while the program waits for the display's answer to another request (here
// where the pointer is) is read off the connection with that answer. The message loop then has
// nothing to read and leaves the click queued; the pump hands it to the window.
TEST (WindowEventPump, HandsTheWindowAClickThatADisplayAnswerLeftQueued)
{
    XTestKeyboard pointer;
    ASSERT_TRUE (pointer.isUsable()) << "no X display with the XTEST extension";

    ClickCounter window;
    window.setBounds (100, 100, 200, 150);
    window.addToDesktop (juce::ComponentPeer::windowHasDropShadow);
    window.setVisible (true);
    ASSERT_TRUE (pumpMessagesUntil ([&] { return window.isShowing() && window.getPeer() != nullptr; }));
    pumpMessagesFor (200);

    const auto centre = window.getScreenBounds().getCentre();
    ASSERT_TRUE (pointer.move (centre.x, centre.y));
    ASSERT_TRUE (pumpMessagesUntil ([&] { return juce::Desktop::getInstance().getMainMouseSource().getScreenPosition().toInt() == centre; }));
    pumpMessagesFor (100);
    ASSERT_EQ (window.downs, 0);

    // The click reaches the display (the tool waits for that) before the program asks where the
    // pointer is: the answer comes after the click on the same connection.
    ASSERT_TRUE (pointer.press (centre.x, centre.y));
    juce::ignoreUnused (juce::Desktop::getMousePosition());
    ASSERT_EQ (window.downs, 0);

    cmn::pumpWindowEvents();
    EXPECT_EQ (window.downs, 1);

    ASSERT_TRUE (pointer.release());
    pumpMessagesFor (100);
    window.removeFromDesktop();
}

// The pump the application runs does the same on its own, within a few of its periods.
TEST (WindowEventPump, RunningPumpDeliversAQueuedClickWithoutOtherEvents)
{
    XTestKeyboard pointer;
    ASSERT_TRUE (pointer.isUsable()) << "no X display with the XTEST extension";

    ClickCounter window;
    window.setBounds (120, 120, 200, 150);
    window.addToDesktop (juce::ComponentPeer::windowHasDropShadow);
    window.setVisible (true);
    ASSERT_TRUE (pumpMessagesUntil ([&] { return window.isShowing() && window.getPeer() != nullptr; }));
    const auto centre = window.getScreenBounds().getCentre();
    ASSERT_TRUE (pointer.move (centre.x, centre.y));
    ASSERT_TRUE (pumpMessagesUntil ([&] { return juce::Desktop::getInstance().getMainMouseSource().getScreenPosition().toInt() == centre; }));
    pumpMessagesFor (100);

    cmn::WindowEventPump pump;
    ASSERT_TRUE (pointer.press (centre.x, centre.y));
    juce::ignoreUnused (juce::Desktop::getMousePosition());
    EXPECT_TRUE (pumpMessagesUntil ([&] { return window.downs == 1; }, 20 * cmn::WindowEventPump::periodMs));

    ASSERT_TRUE (pointer.release());
    pumpMessagesFor (100);
    window.removeFromDesktop();
}
} // namespace
