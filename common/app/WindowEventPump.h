#pragma once

#include "common/core/SharedTimer.h"

#include <juce_events/juce_events.h>

namespace cmn
{
/** Hands the message loop the display events it holds but has not seen.

    The message loop reads the display's events when its connection has data to read. A request
    that waits for the display's answer (where the pointer is, which keys are down: the menus,
    the tooltips and the pointer watch ask this many times a second) reads the events that came
    before the answer into the connection's queue, where the loop does not see them until more
    data arrives: a key press or a click can then wait until the player next moves the pointer.
    This runs the loop's own reader of the display connection, which takes every queued event and
    returns at once when there is none. Without a display it does nothing. [message] */
void pumpWindowEvents();

/** Ends the message loop, as juce::JUCEApplicationBase::quit does, and makes sure the loop sees
    the end.

    The loop looks for its end only after a pass that it believes did something, and a pass
    believes so only when the last poll it made (possibly in a nested loop, such as a modal
    question answered inside a message) found something to do. A quit asked for inside a message
    that ran a nested loop can therefore be handled in a pass that reports nothing; the loop
    then sleeps, and since the toolkit takes no new message once the end is asked for, nothing
    ever wakes it. This also raises a signal the loop watches and never clears, so every pass from
    here on counts and the loop stops right after it handles the end. [message] */
void quitMessageLoop();

/** Pumps the display events at a steady pace for its life, so that no key press or click waits
    longer than one period for the loop to see it. [message] */
class WindowEventPump final : private SharedTimer
{
public:
    static constexpr int periodMs = SharedTimer::tickMs;

    WindowEventPump();
    ~WindowEventPump() override;

private:
    void timerCallback() override;
};
} // namespace cmn
