#include "ui/main/QorWindowKeyboard.h"

#include "common/app/WindowEventPump.h"

namespace qor
{
namespace
{
/** Whether the application has taken note of holding the display's keyboard and the window has
    given it to one of its components. Read from what the application has processed, never by
    asking the display: an answer from the display reads the events that came before it off the
    connection, where the message loop no longer sees them until more arrive. */
bool windowHasKeyboard (juce::Component& window)
{
    auto* focused = juce::Component::getCurrentlyFocusedComponent();
    return juce::Process::isForegroundProcess() && focused != nullptr && focused->getTopLevelComponent() == &window;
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
        {
            cmn::pumpWindowEvents();
            return;
        }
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
