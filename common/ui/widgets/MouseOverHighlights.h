#pragma once

#include "common/ui/DelayedCall.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <memory>

namespace cmn
{
/** Hover state for a control: `highlighted` is true while the mouse is over the owner component
    or one of its children, and stays true while a mouse button is held or a popup menu or other
    modal component is open. The target is repainted whenever the state changes. Without an
    owner the control is always highlighted. [message] */
class MouseOverHighlights
{
public:
    /** How long after construction an owner that holds the keyboard focus with the mouse over it
        lights up, and how often the watcher checks the mouse while it may be over the owner. */
    static constexpr int focusCheckDelayMs = 100;
    static constexpr int watchIntervalMs = 250;

    MouseOverHighlights (juce::Component& target, juce::Component* owner);
    virtual ~MouseOverHighlights();

    bool isHighlighted() const noexcept { return highlighted; }

    /** Starts the watcher on the owner's events of all its children. */
    class OwnerMouseListener : public juce::MouseListener
    {
    public:
        explicit OwnerMouseListener (MouseOverHighlights& h) : highlights (h) {}
        void mouseEnter (const juce::MouseEvent& event) override;

    private:
        MouseOverHighlights& highlights;
    };

    /** Polls the mouse: lights up inside the owner, and goes dark once the mouse is outside with
        no button held and no modal component open. */
    class MouseOverWatcher : public juce::Timer
    {
    public:
        explicit MouseOverWatcher (MouseOverHighlights& h) : highlights (h) {}
        void timerCallback() override;

    private:
        MouseOverHighlights& highlights;
    };

protected:
    juce::Component* target;
    juce::WeakReference<juce::Component> owner;
    bool highlighted = false;
    std::function<bool()> focusTest;
    std::unique_ptr<OwnerMouseListener> ownerListener;
    std::unique_ptr<MouseOverWatcher> watcher;
    /** The check of the focus after construction: it goes with the highlights, pending or not
        (nothing of it is left to run, or to free, at quit). */
    DelayedCall focusCheck;

private:
    void startWatching();
    void setHighlighted (bool shouldBeHighlighted);

    JUCE_DECLARE_WEAK_REFERENCEABLE (MouseOverHighlights)
    JUCE_DECLARE_NON_COPYABLE (MouseOverHighlights)
};
} // namespace cmn
