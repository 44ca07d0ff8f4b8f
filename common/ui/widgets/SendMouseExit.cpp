/*
 * Builds a mouse-exit event at the main mouse source's current position and hands it straight to
 * the component.
 */
#include "common/ui/widgets/SendMouseExit.h"

namespace cmn
{
void sendMouseExit (juce::Component* component)
{
    if (component == nullptr)
        return;

    auto source = juce::Desktop::getInstance().getMainMouseSource();
    // A null source component means the point is in screen coordinates.
    const auto position = component->getLocalPoint (nullptr, source.getScreenPosition());
    const auto now = juce::Time::getCurrentTime();
    const juce::MouseEvent exit (source, position, juce::ModifierKeys::getCurrentModifiers(),
                                 juce::MouseInputSource::defaultPressure, juce::MouseInputSource::defaultOrientation,
                                 juce::MouseInputSource::defaultRotation, juce::MouseInputSource::defaultTiltX,
                                 juce::MouseInputSource::defaultTiltY, component, component, now, position, now, 0,
                                 false);
    // Calling the handler directly runs it before this returns and bypasses mouse listeners
    // attached to the component.
    component->mouseExit (exit);
}
} // namespace cmn
