#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

// Mouse events delivered straight to a component's handlers, for components without a window.
// Positions are in the component's own coordinates.
namespace qor::test
{
juce::MouseEvent makeMouseEvent (juce::Component& component, juce::Point<float> position,
                                 juce::ModifierKeys modifiers = {}, juce::Point<float> downPosition = {},
                                 int numberOfClicks = 1, bool wasDragged = false);

void sendMouseEnter (juce::Component& component, juce::Point<float> position);
void sendMouseExit (juce::Component& component, juce::Point<float> position);
/** A press of the left button, or of the given buttons. */
void sendMouseDown (juce::Component& component, juce::Point<float> position,
                    juce::ModifierKeys buttons = juce::ModifierKeys::leftButtonModifier);
/** A drag with the left button held from where it went down to `position`. */
void sendMouseDrag (juce::Component& component, juce::Point<float> downPosition, juce::Point<float> position);
/** The second press of a double click with the left button, or with the given buttons. */
void sendMouseDoubleClick (juce::Component& component, juce::Point<float> position,
                           juce::ModifierKeys buttons = juce::ModifierKeys::leftButtonModifier);
void sendMouseUp (juce::Component& component, juce::Point<float> downPosition, juce::Point<float> position);
void sendMouseWheel (juce::Component& component, juce::Point<float> position, float deltaY);
} // namespace qor::test
