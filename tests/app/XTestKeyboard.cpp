/*
 * Acts on an X display as a user would: it sends keys and mouse events through the XTest
 * extension, finds a process's windows by their process id, focuses, minimises and closes them,
 * and reads back the pointer and the screen. The constructor opens one connection that the methods
 * share; without it they report failure or an empty result. Xlib buffers requests, so the methods
 * that send input call XSync before they return. Buttons and keys left down are recorded in
 * heldButtons and heldKeys, and the destructor lets them go.
 */
#include "tests/app/XTestKeyboard.h"

#include "tests/support/Timeouts.h"

#include <juce_core/juce_core.h>

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XTest.h>

#include <functional>
#include <vector>

namespace qor::test
{
namespace
{
Display* xDisplayOf (void* handle) { return static_cast<Display*> (handle); }

/** Connects to the display. A loaded virtual display refuses new connections for a moment (the
    connect fails with EAGAIN while its queue of clients waiting to be accepted is full, and the
    error the connection library is left with may be that of a transport it tried after), and the
    server gives no event to wait on: a failed connect is made again until the server takes it,
    for up to ten seconds. */
Display* openDisplay (const juce::String& displayName)
{
    // The deadline is checked after an attempt, so at least one connect is made however short the
    // time.
    const auto deadline = juce::Time::getMillisecondCounter() + (juce::uint32) scaledTimeoutMs (10000);
    for (;;)
    {
        // A null name makes Xlib take the display from the DISPLAY variable.
        if (auto* d = XOpenDisplay (displayName.isEmpty() ? nullptr : displayName.toRawUTF8()))
            return d;
        if (juce::Time::getMillisecondCounter() > deadline)
            return nullptr;
        juce::Thread::sleep (20);
    }
}

/** The _NET_WM_PID of a window, or -1. */
long xWindowProcessId (Display* d, Window w)
{
    // Looked up without creating it: if the name does not exist yet, no window can carry the
    // property.
    const Atom pidAtom = XInternAtom (d, "_NET_WM_PID", True);
    if (pidAtom == None)
        return -1;
    Atom type = None;
    int format = 0;
    unsigned long count = 0, remaining = 0;
    unsigned char* data = nullptr;
    long pid = -1;
    // Xlib hands back format 32 items as longs, whatever the size of a long, hence the cast to
    // unsigned long. Type, format and count are checked first, so that a property of another shape
    // gives -1.
    if (XGetWindowProperty (d, w, pidAtom, 0, 1, False, XA_CARDINAL, &type, &format, &count, &remaining, &data) == Success
        && data != nullptr && type == XA_CARDINAL && format == 32 && count == 1)
        pid = (long) *reinterpret_cast<unsigned long*> (data);
    // Data can be returned even when the checks above turn it down, so it is freed apart from
    // them.
    if (data != nullptr)
        XFree (data);
    return pid;
}

/** Whether inner is outer or lies inside it. */
bool xWindowIsInside (Display* d, Window inner, Window outer)
{
    // Climbs from inner through its parents until it meets outer or the root. A window that can no
    // longer be queried counts as outside.
    for (Window w = inner; w != None;)
    {
        if (w == outer)
            return true;
        Window root = None, parent = None;
        Window* children = nullptr;
        unsigned int count = 0;
        if (XQueryTree (d, w, &root, &parent, &children, &count) == 0)
            return false;
        if (children != nullptr)
            XFree (children);
        // Tested after the comparison with outer, so that asking about the root itself still gives
        // true.
        if (w == root)
            return false;
        w = parent;
    }
    return false;
}
} // namespace

XTestKeyboard::XTestKeyboard (const juce::String& displayName)
{
    display = openDisplay (displayName);
    if (display == nullptr)
        return;
    // The window-state property's name exists only once a window manager (or anyone) made it,
    // and a program looks it up once, at its start: make it now, so that a program started later
    // sees the state minimiseWindow sets on a display without a window manager.
    XInternAtom (xDisplayOf (display), "WM_STATE", False);
    XSync (xDisplayOf (display), False);
    int eventBase = 0, errorBase = 0, major = 0, minor = 0;
    hasXTest = XTestQueryExtension (xDisplayOf (display), &eventBase, &errorBase, &major, &minor) != 0;
    // A window manager makes the atoms of its protocols; a program started after this looks them
    // up only when they exist, and without them takes no close request.
    XInternAtom (xDisplayOf (display), "WM_PROTOCOLS", False);
    XInternAtom (xDisplayOf (display), "WM_DELETE_WINDOW", False);
}

XTestKeyboard::~XTestKeyboard()
{
    if (display == nullptr)
        return;
    auto* d = xDisplayOf (display);
    if (hasXTest)
    {
        // Bit n stands for button n, so button 3 is 1u << 3. Releasing what is still held keeps a
        // test that stopped half-way from leaving a button or key down for the next one.
        for (unsigned int button = 1; button < 32; ++button)
            if ((heldButtons & (1u << button)) != 0)
                XTestFakeButtonEvent (d, button, False, CurrentTime);
        for (const auto code : heldKeys)
            XTestFakeKeyEvent (d, code, False, CurrentTime);
        XSync (d, False);
    }
    XCloseDisplay (d);
}

namespace
{
/** Windows come and go while the test looks at them: a request about one that has just gone fails
    with BadWindow, which ends the process under the library's default handler. While this lives
    such errors are ignored, and the request reads as failed. */
class IgnoredXErrors
{
public:
    explicit IgnoredXErrors (Display* d) : display (d)
    {
        // Errors arrive later than the requests that caused them. This round trip brings in those
        // of earlier requests while the old handler is still set, so they are not swallowed.
        XSync (display, False);
        previous = XSetErrorHandler (ignore);
    }
    ~IgnoredXErrors()
    {
        // Collects the errors of the requests made in this scope before the old handler, which may
        // end the process, comes back. The handler is shared by the whole process, not kept per
        // connection.
        XSync (display, False);
        XSetErrorHandler (previous);
    }

private:
    static int ignore (Display*, XErrorEvent*) { return 0; }

    Display* display;
    XErrorHandler previous = nullptr;
};

// The viewable top-level windows of the process, from the bottom up, with their areas; one level
// down for the windows a window manager has framed.
std::vector<std::pair<Window, long>> xProcessWindows (Display* d, int pid)
{
    const IgnoredXErrors windowsMayGo (d);
    std::vector<std::pair<Window, long>> found;
    // A std::function, because the lambda calls itself for the second level. XQueryTree lists
    // children from the bottom up, which gives the result its order.
    const std::function<void (Window, int)> visit = [&] (Window parentWindow, int depth) {
        Window root = None, parent = None;
        Window* children = nullptr;
        unsigned int count = 0;
        if (XQueryTree (d, parentWindow, &root, &parent, &children, &count) == 0)
            return;
        for (unsigned int i = 0; i < count; ++i)
        {
            XWindowAttributes attributes;
            if (XGetWindowAttributes (d, children[i], &attributes) == 0 || attributes.map_state != IsViewable)
                continue;
            // A top-level window of another process may be a window manager's frame, so its
            // children are looked at too. With depth 1 the search stops there. A window that
            // matches is not searched further, so its own child windows are not listed.
            if (xWindowProcessId (d, children[i]) != pid)
            {
                if (depth == 0)
                    visit (children[i], depth + 1);
                continue;
            }
            found.emplace_back (children[i], (long) attributes.width * attributes.height);
        }
        if (children != nullptr)
            XFree (children);
    };
    visit (DefaultRootWindow (d), 0);
    return found;
}
} // namespace

// Takes the viewable window with the largest area as the main one: 800 x 600 (480000) wins over a
// 300 x 200 dialog (60000). On a tie the lower window stays chosen, and 0 means none was found.
unsigned long XTestKeyboard::findMainWindow (int pid) const
{
    if (display == nullptr)
        return 0;
    Window best = None;
    long bestArea = 0;
    for (const auto& [window, area] : xProcessWindows (xDisplayOf (display), pid))
    {
        if (area > bestArea)
        {
            best = window;
            bestArea = area;
        }
    }
    return (unsigned long) best;
}

// Keeps the bottom-up order, so the topmost window comes last. With mainWindow 0 all viewable
// windows found for the process are returned.
std::vector<unsigned long> XTestKeyboard::findWindowsOver (int pid, unsigned long mainWindow) const
{
    std::vector<unsigned long> windows;
    if (display == nullptr)
        return windows;
    for (const auto& entry : xProcessWindows (xDisplayOf (display), pid))
        if ((unsigned long) entry.first != mainWindow)
            windows.push_back ((unsigned long) entry.first);
    return windows;
}

juce::String XTestKeyboard::getWindowTitle (unsigned long window) const
{
    if (display == nullptr || window == 0)
        return {};
    const IgnoredXErrors windowMayGo (xDisplayOf (display));
    XTextProperty property {};
    if (XGetWMName (xDisplayOf (display), (Window) window, &property) == 0 || property.value == nullptr)
        return {};
    // The string copies the bytes, so the property can be freed right after.
    const juce::String title = juce::String::fromUTF8 (reinterpret_cast<const char*> (property.value), (int) property.nitems);
    XFree (property.value);
    return title;
}

bool XTestKeyboard::focusWindow (unsigned long window)
{
    if (! isUsable() || window == 0)
        return false;
    auto* d = xDisplayOf (display);
    XWindowAttributes attributes;
    // The server refuses the focus to a window that is not viewable, with an error that ends the
    // process under the default handler.
    if (XGetWindowAttributes (d, (Window) window, &attributes) == 0 || attributes.map_state != IsViewable)
        return false;

    XRaiseWindow (d, (Window) window);
    // With no source window the pointer goes to the given place wherever it was: the middle, 320,
    // 240 in a window of 640 x 480.
    XWarpPointer (d, None, (Window) window, 0, 0, 0, 0, attributes.width / 2, attributes.height / 2);
    XSetInputFocus (d, (Window) window, RevertToParent, CurrentTime);
    XSync (d, False);

    Window focused = None;
    int revert = 0;
    XGetInputFocus (d, &focused, &revert);
    // The focus is read back rather than assumed. A child window holding it counts as well; None
    // and PointerRoot are not real windows and must not reach the tree query.
    return focused != None && focused != PointerRoot && xWindowIsInside (d, focused, (Window) window);
}

bool XTestKeyboard::minimiseWindow (unsigned long window)
{
    if (display == nullptr || window == 0)
        return false;
    auto* d = xDisplayOf (display);
    const auto w = (Window) window;
    const auto screen = DefaultScreen (d);

    // A window manager following the EWMH convention keeps this property on the root window, so
    // finding it decides which way to minimise.
    const Atom wmCheck = XInternAtom (d, "_NET_SUPPORTING_WM_CHECK", True);
    Atom type = None;
    int format = 0;
    unsigned long count = 0, remaining = 0;
    unsigned char* data = nullptr;
    const bool windowManager = wmCheck != None
                               && XGetWindowProperty (d, RootWindow (d, screen), wmCheck, 0, 1, False, XA_WINDOW, &type, &format,
                                                      &count, &remaining, &data) == Success
                               && count == 1;
    if (data != nullptr)
        XFree (data);

    if (windowManager)
    {
        // This only sends a request to the window manager; the loop below sees whether it was
        // carried out.
        if (XIconifyWindow (d, w, screen) == 0)
            return false;
    }
    else
    {
        const Atom wmState = XInternAtom (d, "WM_STATE", False);
        // With no window manager to do it, the state is written here: iconic, and no icon window.
        // Format 32 data is passed as longs.
        const long state[] = { IconicState, None };
        XChangeProperty (d, w, wmState, wmState, 32, PropModeReplace, reinterpret_cast<const unsigned char*> (state), 2);
        XUnmapWindow (d, w);
    }
    XSync (d, False);

    // A window manager unmaps the window when it handles the request: wait for it.
    for (int i = 0; i < 200; ++i)
    {
        XWindowAttributes attributes;
        if (XGetWindowAttributes (d, w, &attributes) == 0)
            return false;
        if (attributes.map_state == IsUnmapped)
            return true;
        // 200 rounds of 10 ms give the window about two seconds before the method reports failure.
        juce::Thread::sleep (10);
    }
    return false;
}

bool XTestKeyboard::pressKey (const juce::String& key, const juce::StringArray& modifiers)
{
    if (! isUsable())
        return false;
    auto* d = xDisplayOf (display);
    // Goes from a key name to a symbol and then to a key of the current keyboard map; 0 means the
    // name is unknown or no key has it. The code names a key, not a character, so "A" types a
    // small letter unless a shift key is among the modifiers.
    const auto codeOf = [d] (const juce::String& name) -> KeyCode {
        const KeySym sym = XStringToKeysym (name.toRawUTF8());
        return sym != NoSymbol ? XKeysymToKeycode (d, sym) : 0;
    };

    // All names are resolved before the first event is sent, so an unknown one returns false with
    // nothing left pressed.
    std::vector<KeyCode> held;
    for (const auto& modifier : modifiers)
        if (const auto code = codeOf (modifier); code != 0)
            held.push_back (code);
        else
            return false;
    const auto code = codeOf (key);
    if (code == 0 || held.size() != (size_t) modifiers.size())
        return false;

    for (const auto m : held)
        XTestFakeKeyEvent (d, m, True, CurrentTime);
    XTestFakeKeyEvent (d, code, True, CurrentTime);
    XTestFakeKeyEvent (d, code, False, CurrentTime);
    // Modifiers go up in reverse order: Control, Shift, S down, then S, Shift, Control up. Nothing
    // stays held, so heldKeys is not touched.
    for (auto m = held.rbegin(); m != held.rend(); ++m)
        XTestFakeKeyEvent (d, *m, False, CurrentTime);
    XSync (d, False);
    return true;
}

bool XTestKeyboard::drag (int fromX, int fromY, int toX, int toY)
{
    if (! isUsable())
        return false;
    auto* d = xDisplayOf (display);
    constexpr int steps = 20;
    XTestFakeMotionEvent (d, -1, fromX, fromY, CurrentTime);
    XSync (d, False);
    XTestFakeButtonEvent (d, 1, True, CurrentTime);
    // The pointer passes through 20 points, as programs often start a drag only after some
    // movement. Multiplying before dividing makes the last step exact: from 0 to 50 the first
    // point is 2 and the twentieth is 50.
    for (int i = 1; i <= steps; ++i)
        XTestFakeMotionEvent (d, -1, fromX + (toX - fromX) * i / steps, fromY + (toY - fromY) * i / steps, CurrentTime);
    XTestFakeButtonEvent (d, 1, False, CurrentTime);
    XSync (d, False);
    return true;
}

bool XTestKeyboard::click (int x, int y, int button)
{
    return press (x, y, button) && release (button);
}

// Does not use click, whose round trips to the server would come between the two clicks.
bool XTestKeyboard::doubleClick (int x, int y)
{
    if (! isUsable())
        return false;
    auto* d = xDisplayOf (display);
    XTestFakeMotionEvent (d, -1, x, y, CurrentTime);
    XSync (d, False);
    // Sent together: the server stamps them moments apart, however long this process waits.
    for (int i = 0; i < 2; ++i)
    {
        XTestFakeButtonEvent (d, 1, True, CurrentTime);
        XTestFakeButtonEvent (d, 1, False, CurrentTime);
    }
    XSync (d, False);
    return true;
}

bool XTestKeyboard::press (int x, int y, int button)
{
    if (! isUsable())
        return false;
    auto* d = xDisplayOf (display);
    // The pointer arrives first, as a hand's would: what shows on hovering is there to be clicked.
    XTestFakeMotionEvent (d, -1, x, y, CurrentTime);
    XSync (d, False);
    XTestFakeButtonEvent (d, (unsigned int) button, True, CurrentTime);
    XSync (d, False);
    // The range check keeps the shift within the bits of heldButtons and matches the buttons the
    // destructor goes through.
    if (button > 0 && button < 32)
        heldButtons |= 1u << button;
    return true;
}

// Lets the button go wherever the pointer is by then, so press, move and release together make a
// drag with stops chosen by the test.
bool XTestKeyboard::release (int button)
{
    if (! isUsable())
        return false;
    auto* d = xDisplayOf (display);
    XTestFakeButtonEvent (d, (unsigned int) button, False, CurrentTime);
    XSync (d, False);
    if (button > 0 && button < 32)
        heldButtons &= ~(1u << button);
    return true;
}

bool XTestKeyboard::move (int x, int y)
{
    if (! isUsable())
        return false;
    auto* d = xDisplayOf (display);
    XTestFakeMotionEvent (d, -1, x, y, CurrentTime);
    XSync (d, False);
    return true;
}

bool XTestKeyboard::holdKey (const juce::String& key, bool down)
{
    if (! isUsable())
        return false;
    auto* d = xDisplayOf (display);
    const KeySym sym = XStringToKeysym (key.toRawUTF8());
    const KeyCode code = sym != NoSymbol ? XKeysymToKeycode (d, sym) : 0;
    if (code == 0)
        return false;
    XTestFakeKeyEvent (d, code, down ? True : False, CurrentTime);
    XSync (d, False);
    // Removed first in both cases, so pressing a key twice still leaves one entry and letting it
    // go leaves none.
    std::erase (heldKeys, (unsigned int) code);
    if (down)
        heldKeys.push_back ((unsigned int) code);
    return true;
}

juce::Point<int> XTestKeyboard::getPointerPosition() const
{
    if (display == nullptr)
        return { -1, -1 };
    auto* d = xDisplayOf (display);
    Window pointerRoot = None, pointerChild = None;
    int rootX = 0, rootY = 0, x = 0, y = 0;
    unsigned int mask = 0;
    // The query also reports failure when the pointer is on another screen, which gives -1, -1 as
    // well.
    if (XQueryPointer (d, DefaultRootWindow (d), &pointerRoot, &pointerChild, &rootX, &rootY, &x, &y, &mask) == 0)
        return { -1, -1 };
    return { rootX, rootY };
}

juce::Image XTestKeyboard::grabScreen (juce::Rectangle<int> area) const
{
    if (display == nullptr)
        return {};
    auto* d = xDisplayOf (display);
    const Window root = DefaultRootWindow (d);
    XWindowAttributes rootAttributes {};
    if (XGetWindowAttributes (d, root, &rootAttributes) == 0)
        return {};
    // The server refuses to read outside the root window. The picture can therefore be smaller
    // than asked for, and its corner is that of the clipped area: x -10 with width 50 becomes x 0
    // with width 40.
    area = area.getIntersection ({ 0, 0, rootAttributes.width, rootAttributes.height });
    if (area.isEmpty())
        return {};

    // Everything sent before (clicks, a program's drawing) is processed before the read.
    XSync (d, False);
    XImage* pixels = XGetImage (d, root, area.getX(), area.getY(), (unsigned int) area.getWidth(),
                                (unsigned int) area.getHeight(), AllPlanes, ZPixmap);
    if (pixels == nullptr)
        return {};

    // The visual's channel masks say where red, green and blue lie in a pixel.
    const auto shiftOf = [] (unsigned long mask) {
        // Counts the zero bits below the mask: 0xff00 gives 8. The test for 0 keeps an empty mask
        // from looping for ever.
        int shift = 0;
        while (mask != 0 && (mask & 1ul) == 0)
        {
            mask >>= 1;
            ++shift;
        }
        return shift;
    };
    const auto channel = [&] (unsigned long pixel, unsigned long mask) -> juce::uint8 {
        if (mask == 0)
            return 0;
        // Scales a channel of any width to 0..255. For a red mask of 0xf800 the shift is 11 and
        // the maximum 31, so 31 becomes 255 and 16 becomes 131.
        const unsigned long maximum = mask >> shiftOf (mask);
        return (juce::uint8) (((pixel & mask) >> shiftOf (mask)) * 255ul / maximum);
    };

    // The picture is not cleared first, since the loops write every pixel.
    juce::Image picture (juce::Image::ARGB, area.getWidth(), area.getHeight(), false, juce::SoftwareImageType());
    {
        // The inner block ends this access to the pixels before the picture is returned.
        juce::Image::BitmapData out (picture, juce::Image::BitmapData::writeOnly);
        for (int y = 0; y < area.getHeight(); ++y)
            for (int x = 0; x < area.getWidth(); ++x)
            {
                const unsigned long pixel = XGetPixel (pixels, x, y);
                // A colour made from three channels is opaque, so the picture has no transparent
                // parts.
                out.setPixelColour (x, y, juce::Colour (channel (pixel, pixels->red_mask), channel (pixel, pixels->green_mask),
                                                        channel (pixel, pixels->blue_mask)));
            }
    }
    XDestroyImage (pixels);
    return picture;
}

// Asks the program to close the window, as a title bar's close button does. True means that the
// request was sent, not that the window has gone; the program may ignore it or ask the user first.
bool XTestKeyboard::closeWindow (unsigned long window)
{
    if (display == nullptr || window == 0)
        return false;
    auto* d = xDisplayOf (display);
    const Atom protocols = XInternAtom (d, "WM_PROTOCOLS", False);
    const Atom deleteWindow = XInternAtom (d, "WM_DELETE_WINDOW", False);
    XEvent event {};
    event.xclient.type = ClientMessage;
    event.xclient.window = (Window) window;
    event.xclient.message_type = protocols;
    event.xclient.format = 32;
    event.xclient.data.l[0] = (long) deleteWindow;
    event.xclient.data.l[1] = CurrentTime;
    // With an empty event mask the message goes to the client that created the window.
    XSendEvent (d, (Window) window, False, NoEventMask, &event);
    XSync (d, False);
    return true;
}
// Gives a text picture of the display for test messages: a line for each mapped top-level window
// from the bottom up, then the pointer and the focus.
juce::String XTestKeyboard::describeScreen() const
{
    if (display == nullptr)
        return "no display";
    auto* d = xDisplayOf (display);
    juce::StringArray lines;
    Window root = None, parent = None;
    Window* children = nullptr;
    unsigned int count = 0;
    if (XQueryTree (d, DefaultRootWindow (d), &root, &parent, &children, &count) != 0)
        for (unsigned int i = 0; i < count; ++i)
        {
            XWindowAttributes a;
            if (XGetWindowAttributes (d, children[i], &a) == 0 || a.map_state == IsUnmapped)
                continue;
            lines.add (juce::String::formatted ("x-window 0x%lx pid %ld %d %d %d %d%s%s", (unsigned long) children[i],
                                                xWindowProcessId (d, children[i]), a.x, a.y, a.width, a.height,
                                                a.map_state == IsViewable ? " viewable" : " unviewable",
                                                a.override_redirect ? " override" : ""));
        }
    if (children != nullptr)
        XFree (children);

    Window pointerRoot = None, pointerChild = None;
    int rootX = 0, rootY = 0, x = 0, y = 0;
    unsigned int mask = 0;
    XQueryPointer (d, DefaultRootWindow (d), &pointerRoot, &pointerChild, &rootX, &rootY, &x, &y, &mask);
    // The window is 0 when the pointer is over the bare root. The mask holds modifier keys as well
    // as buttons; button 1 shows as 0x100.
    lines.add (juce::String::formatted ("x-pointer %d %d over 0x%lx buttons 0x%x", rootX, rootY, (unsigned long) pointerChild, mask));
    Window focused = None;
    int revert = 0;
    XGetInputFocus (d, &focused, &revert);
    lines.add (juce::String::formatted ("x-focus 0x%lx", (unsigned long) focused));
    return lines.joinIntoString ("\n");
}
} // namespace qor::test
