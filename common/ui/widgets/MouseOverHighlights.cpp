/*
 * Keeps a target component highlighted while the mouse is over its owner. Entering the owner
 * starts a watcher that polls the mouse position on a timer and stops itself once the mouse has
 * left. A delayed focus check can start the same watcher without an enter event. Without an owner
 * the highlight is simply on for good.
 */
#include "common/ui/widgets/MouseOverHighlights.h"

namespace cmn
{
MouseOverHighlights::MouseOverHighlights (juce::Component& target_, juce::Component* owner_)
    : target (&target_), owner (owner_)
{
    if (owner == nullptr)
    {
        highlighted = true;
        return;
    }

    ownerListener = std::make_unique<OwnerMouseListener> (*this);
    // The second argument includes the owner's children, so entering one of them starts the
    // watcher as well.
    owner->addMouseListener (ownerListener.get(), true);
    focusTest = [o = owner] { return o != nullptr && o->hasKeyboardFocus (true); };

    // A control that already holds the focus under the mouse (just rebuilt, say) lights up.
    focusCheck.start (focusCheckDelayMs, [this] {
        if (ownerListener == nullptr || ! focusTest || ! focusTest())
            return;
        startWatching();
        target->repaint();
    });
}

MouseOverHighlights::~MouseOverHighlights()
{
    // The listener is unregistered while both it and the owner still exist. The focus check is
    // cancelled as well, because its callback uses this object.
    if (owner != nullptr && ownerListener != nullptr)
        owner->removeMouseListener (ownerListener.get());
    masterReference.clear();
    focusCheck.cancel();
    watcher.reset();
    ownerListener.reset();
    focusTest = nullptr;
    owner = nullptr;
}

void MouseOverHighlights::startWatching()
{
    watcher = std::make_unique<MouseOverWatcher> (*this);
    // Called once directly, so the highlight appears at once and not after the first interval.
    watcher->timerCallback();
    watcher->startTimer (watchIntervalMs);
}

void MouseOverHighlights::setHighlighted (bool shouldBeHighlighted)
{
    if (highlighted == shouldBeHighlighted)
        return;
    highlighted = shouldBeHighlighted;
    target->repaint();
}

void MouseOverHighlights::OwnerMouseListener::mouseEnter (const juce::MouseEvent&)
{
    highlights.startWatching();
}

void MouseOverHighlights::MouseOverWatcher::timerCallback()
{
    auto* ownerComponent = highlights.owner.get();
    if (ownerComponent == nullptr)
    {
        stopTimer();
        return;
    }

    const auto screen = juce::Desktop::getInstance().getMainMouseSource().getScreenPosition();
    const auto local = ownerComponent->getLocalPoint (nullptr, screen).roundToInt();
    // A purely geometric test in the owner's coordinates: moving between its children never counts
    // as leaving. The right and bottom edges are outside.
    if (local.x >= 0 && local.y >= 0 && local.x < ownerComponent->getWidth() && local.y < ownerComponent->getHeight())
    {
        highlights.setHighlighted (true);
        return;
    }

    // A held button (a drag out of the control) or an open menu keeps the look until they end.
    if (juce::ModalComponentManager::getInstance()->getNumModalComponents() > 0
        || juce::ModifierKeys::getCurrentModifiers().isAnyMouseButtonDown())
        return;

    highlights.setHighlighted (false);
    // Polling ends with the highlight; the next mouse enter creates a new watcher.
    stopTimer();
}
} // namespace cmn
