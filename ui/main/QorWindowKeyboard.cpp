#include "ui/main/QorWindowKeyboard.h"

#include "common/app/WindowEventPump.h"

namespace qor
{
namespace
{
/** Whether the display's keyboard is on the window and the window has given it to one of its
    components. What the application has processed can lag the display: the focus change a click
    on a menu made may still be on its way, and a field opened in that gap loses the keyboard
    when it arrives. So the display is asked first; its answer comes after every event it sent
    before, which the answer's round trip leaves in the connection's queue, and the pump then
    hands those to the window, so that its own state is current when it is read. */
bool windowHasKeyboard (juce::Component& window)
{
    auto* peer = window.getPeer();
    const bool displayFocus = peer != nullptr && peer->isFocused();
    cmn::pumpWindowEvents();
    auto* focused = juce::Component::getCurrentlyFocusedComponent();
    return displayFocus && juce::Process::isForegroundProcess() && focused != nullptr
           && focused->getTopLevelComponent() == &window;
}

/** Waits for the window's keyboard, runs the action once and deletes itself. */
class KeyboardWait final : private juce::Timer
{
public:
    KeyboardWait (juce::Component& window, std::function<void()> a) : topLevel (&window), action (std::move (a))
    {
        startTimer (checkIntervalMs);
    }

private:
    static constexpr int checkIntervalMs = 10;
    static constexpr juce::uint32 longestWaitMs = 1000;

    void timerCallback() override
    {
        if (topLevel != nullptr && ! windowHasKeyboard (*topLevel) && juce::Time::getMillisecondCounter() - started < longestWaitMs)
            return;
        stopTimer();
        const auto run = std::move (action);
        delete this;
        run();
    }

    juce::Component::SafePointer<juce::Component> topLevel;
    std::function<void()> action;
    const juce::uint32 started = juce::Time::getMillisecondCounter();
};
} // namespace

void whenWindowHasKeyboard (juce::Component& inWindow, std::function<void()> action)
{
    auto* window = inWindow.getTopLevelComponent();
    auto* peer = window != nullptr ? window->getPeer() : nullptr;
    if (peer == nullptr || windowHasKeyboard (*window))
    {
        action();
        return;
    }
    new KeyboardWait (*window, std::move (action));
    peer->grabFocus();
    cmn::pumpWindowEvents();
}
} // namespace qor
