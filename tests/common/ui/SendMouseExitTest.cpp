// The helper that drops a control's hover look before it opens a menu.
#include "common/ui/widgets/SendMouseExit.h"

#include <gtest/gtest.h>

namespace
{
// Keeps what the last exit event carried, copied out during the callback, because the event object
// is only valid while it runs.
struct ExitRecorder : juce::Component
{
    void mouseExit (const juce::MouseEvent& e) override
    {
        ++exits;
        eventComponent = e.eventComponent;
        fromMainSource = e.source == juce::Desktop::getInstance().getMainMouseSource();
    }
    int exits = 0;
    juce::Component* eventComponent = nullptr;
    bool fromMainSource = false;
};

TEST (SendMouseExit, TheComponentHearsOneExitFromTheMainMouse)
{
    ExitRecorder recorder;
    recorder.setSize (40, 20);
    // The exit arrives before the call returns; no message loop runs before the checks.
    cmn::sendMouseExit (&recorder);
    EXPECT_EQ (recorder.exits, 1);
    EXPECT_EQ (recorder.eventComponent, &recorder);
    EXPECT_TRUE (recorder.fromMainSource);
    cmn::sendMouseExit (nullptr); // nothing to tell
}

TEST (SendMouseExit, AHighlightedButtonGoesBackToNormal)
{
    juce::TextButton button ("Menu");
    button.setSize (60, 24);
    // Forces the hover state without a real pointer. The assertion below makes sure that the later
    // change to normal comes from the helper.
    button.setState (juce::Button::buttonOver);
    ASSERT_EQ (button.getState(), juce::Button::buttonOver);
    cmn::sendMouseExit (&button);
    EXPECT_EQ (button.getState(), juce::Button::buttonNormal);
}
} // namespace
