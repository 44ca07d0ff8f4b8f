/*
 * Plays the part of a window manager for tests on an X display that has none. Both functions open
 * their own short connection to the display and reach the peer's window by its id, which holds
 * across connections. Placing a frame moves the window first and then announces the insets.
 */
#include "tests/common/app/SimulatedFrameInsets.h"

#include <X11/Xatom.h>
#include <X11/Xlib.h>

namespace qor::test
{
bool announceFrameInsets (juce::ComponentPeer& peer, juce::BorderSize<int> insets)
{
    auto* display = XOpenDisplay (nullptr);
    if (display == nullptr)
        return false;

    // The property's order is left, right, top, bottom.
    const long extents[4] = { insets.getLeft(), insets.getRight(), insets.getTop(), insets.getBottom() };
    const auto window = (Window) (juce::pointer_sized_uint) peer.getNativeHandle();
    // Xlib takes 32-bit property items as an array of long, even where a long has 64 bits.
    XChangeProperty (display, window, XInternAtom (display, "_NET_FRAME_EXTENTS", False), XA_CARDINAL, 32,
                     PropModeReplace, reinterpret_cast<const unsigned char*> (extents), 4);
    XSync (display, False);
    XCloseDisplay (display);
    return true;
}

bool frameAtRequestedPlace (juce::ComponentPeer& peer, juce::BorderSize<int> insets)
{
    auto* display = XOpenDisplay (nullptr);
    if (display == nullptr)
        return false;
    const auto window = (Window) (juce::pointer_sized_uint) peer.getNativeHandle();
    Window child = 0;
    int x = 0, y = 0;
    // Finds the window's origin on the root window: content at (100, 50) with insets left 4 and
    // top 24 moves to (104, 74).
    XTranslateCoordinates (display, window, DefaultRootWindow (display), 0, 0, &x, &y, &child);
    XMoveWindow (display, window, x + insets.getLeft(), y + insets.getTop());
    XSync (display, False);
    XCloseDisplay (display);
    return announceFrameInsets (peer, insets);
}
} // namespace qor::test
