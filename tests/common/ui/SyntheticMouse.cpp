/*
 * Builds JUCE mouse events by hand and passes each one to the matching handler of a component.
 * Every sender goes through makeMouseEvent and then calls the virtual method directly, so hit
 * testing and registered mouse listeners take no part. Nothing is remembered between calls: for a
 * whole gesture the caller sends the steps in order and repeats the down position.
 */
#include "tests/common/ui/SyntheticMouse.h"

namespace qor::test
{
juce::MouseEvent makeMouseEvent (juce::Component& component, juce::Point<float> position, juce::ModifierKeys modifiers,
                                 juce::Point<float> downPosition, int numberOfClicks, bool wasDragged)
{
    // One time serves as both event time and press time, so a press has no measurable duration.
    const auto now = juce::Time::getCurrentTime();
    return juce::MouseEvent (juce::Desktop::getInstance().getMainMouseSource(), position, modifiers,
                             juce::MouseInputSource::defaultPressure, juce::MouseInputSource::defaultOrientation,
                             juce::MouseInputSource::defaultRotation, juce::MouseInputSource::defaultTiltX,
                             juce::MouseInputSource::defaultTiltY, &component, &component, now, downPosition, now,
                             numberOfClicks, wasDragged);
}

void sendMouseEnter (juce::Component& component, juce::Point<float> position)
{
    component.mouseEnter (makeMouseEvent (component, position, {}, position));
}

void sendMouseExit (juce::Component& component, juce::Point<float> position)
{
    component.mouseExit (makeMouseEvent (component, position, {}, position));
}

void sendMouseDown (juce::Component& component, juce::Point<float> position, juce::ModifierKeys buttons)
{
    component.mouseDown (makeMouseEvent (component, position, buttons, position));
}

void sendMouseDrag (juce::Component& component, juce::Point<float> downPosition, juce::Point<float> position)
{
    // The drag flag comes from the two points: 10,20 to 40,25 counts as dragged, a move to the
    // same point does not.
    component.mouseDrag (makeMouseEvent (component, position, juce::ModifierKeys::leftButtonModifier, downPosition, 1,
                                         position != downPosition));
}

void sendMouseDoubleClick (juce::Component& component, juce::Point<float> position, juce::ModifierKeys buttons)
{
    // The click count of 2 marks the event; the presses and releases around it are not sent.
    component.mouseDoubleClick (makeMouseEvent (component, position, buttons, position, 2));
}

void sendMouseUp (juce::Component& component, juce::Point<float> downPosition, juce::Point<float> position)
{
    // On release the button is no longer held.
    component.mouseUp (makeMouseEvent (component, position, {}, downPosition, 1, position != downPosition));
}

void sendMouseWheel (juce::Component& component, juce::Point<float> position, float deltaY)
{
    // All fields are set so that no handler reads an indeterminate value.
    juce::MouseWheelDetails wheel;
    wheel.deltaX = 0.0f;
    wheel.deltaY = deltaY;
    wheel.isReversed = false;
    wheel.isSmooth = false;
    wheel.isInertial = false;
    component.mouseWheelMove (makeMouseEvent (component, position, {}, position), wheel);
}
} // namespace qor::test
