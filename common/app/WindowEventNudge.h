#pragma once

namespace juce
{
class ComponentPeer;
}

namespace cmn
{
/** Makes the message loop read the window's display connection again.

    The message loop reads the display's events when its connection has data to read. A request
    that waits for the display's answer (where the keyboard focus is, where the pointer is) reads
    the events that came before the answer into the connection's queue, where the loop does not
    see them until more data arrives: a focus change the program asked for can then wait until the
    player next moves the pointer. A harmless message sent to the window through a connection of
    our own is that data. [message] */
void nudgeWindowEvents (juce::ComponentPeer& peer);
} // namespace cmn
