#include "ui/main/QorWindowKeyboard.h"

namespace qor
{
namespace
{
/** Waits for the window's focus, runs the action once and deletes itself. */
class KeyboardWait final : private juce::FocusChangeListener,
                           private juce::Timer
{
public:
    KeyboardWait (juce::Component& window, std::function<void()> a) : topLevel (&window), action (std::move (a))
    {
        juce::Desktop::getInstance().addFocusChangeListener (this);
        startTimer (longestWaitMs);
    }

    ~KeyboardWait() override { juce::Desktop::getInstance().removeFocusChangeListener (this); }

private:
    static constexpr int longestWaitMs = 1000;

    void globalFocusChanged (juce::Component* focused) override
    {
        if (focused != nullptr && topLevel != nullptr && focused->getTopLevelComponent() == topLevel.getComponent())
            finish();
    }

    void timerCallback() override { finish(); }

    void finish()
    {
        stopTimer();
        const auto run = std::move (action);
        delete this;
        run();
    }

    juce::Component::SafePointer<juce::Component> topLevel;
    std::function<void()> action;
};
} // namespace

void whenWindowHasKeyboard (juce::Component& inWindow, std::function<void()> action)
{
    auto* window = inWindow.getTopLevelComponent();
    auto* peer = window != nullptr ? window->getPeer() : nullptr;
    if (peer == nullptr || juce::Component::getCurrentlyFocusedComponent() != nullptr)
    {
        action();
        return;
    }
    new KeyboardWait (*window, std::move (action));
    peer->grabFocus();
}
} // namespace qor
