#include "common/app/WindowEventNudge.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <X11/Xlib.h>

namespace cmn
{
namespace
{
/** The connection of our own, opened once and kept for the program's life; null without a
    display. */
Display* ownDisplay()
{
    static Display* const display = XOpenDisplay (nullptr);
    return display;
}
} // namespace

void nudgeWindowEvents (juce::ComponentPeer& peer)
{
    auto* display = ownDisplay();
    const auto window = (Window) reinterpret_cast<juce::pointer_sized_uint> (peer.getNativeHandle());
    if (display == nullptr || window == 0)
        return;
    // A client message of a type of our own: the window takes no action on it.
    XEvent event {};
    event.xclient.type = ClientMessage;
    event.xclient.window = window;
    event.xclient.message_type = XInternAtom (display, "QOR_WAKE", False);
    event.xclient.format = 32;
    XSendEvent (display, window, False, NoEventMask, &event);
    XFlush (display);
}
} // namespace cmn
