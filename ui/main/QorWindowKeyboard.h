#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

namespace qor
{
/** Runs an action that gives a text field of the component's window the keyboard, once the
    window holds the keyboard itself.

    A click on a menu item moves the display's focus to the menu's window; the main window learns
    that it lost the focus, and later that it has it back, from its event queue, and on getting it
    back gives its own focus to whatever held it before the menu. A field opened from the menu's
    command in between would lose the keys to that restoring, and the first keys typed into it
    with them. So while the display's keyboard is elsewhere or nothing in the window holds it
    (the display is asked each time, not only what the window has processed), the window asks
    for the display's focus, makes the message loop read its events (see pumpWindowEvents) and
    the action waits until the window has taken the focus back (at most a second; then it runs
    anyway). With the keyboard in the window, the action runs at once. [message] */
void whenWindowHasKeyboard (juce::Component& inWindow, std::function<void()> action);
} // namespace qor
