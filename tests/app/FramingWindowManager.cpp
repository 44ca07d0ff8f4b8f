/*
 * Frames top-level windows on an X display from a thread of its own. The constructor claims the
 * root's substructure redirection and starts the thread only when the claim was accepted; from
 * then on run() answers map, configure, unmap and destroy events through lambdas that share one
 * map from client to frame. That map belongs to the thread alone, while the last placement is
 * guarded by a mutex and the count is atomic, since other threads read both. The destructor must
 * wake and join the thread before it closes the pipe and the connection.
 */
#include "tests/app/FramingWindowManager.h"

#include <X11/Xatom.h>
#include <X11/Xlib.h>

#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

#include <map>

namespace qor::test
{
namespace
{
// The header holds the connection as void* and so needs no Xlib header; the cast back is made
// here.
Display* wmDisplayOf (void* handle) { return static_cast<Display*> (handle); }

// Set while the root's redirection is being taken: a BadAccess then means another window
// manager runs.
bool redirectRefused = false;

// Xlib's default handler ends the process on a protocol error, so this one has to take its place
// before the first request that may fail. Xlib ignores the returned value.
int ignoreXErrors (Display*, XErrorEvent* error)
{
    // A window can go between an event and the request that answers it: nothing to do then.
    if (error->error_code == BadAccess)
        redirectRefused = true;
    return 0;
}

/** What a window manager tells a window after moving or sizing it: where it lies on the screen. */
void sendSyntheticConfigure (Display* d, Window client, int x, int y, int width, int height)
{
    XEvent event {};
    event.xconfigure.type = ConfigureNotify;
    event.xconfigure.display = d;
    event.xconfigure.event = client;
    event.xconfigure.window = client;
    // Root coordinates: the real ConfigureNotify of a reparented window gives its position inside
    // the frame, which says nothing of the screen.
    event.xconfigure.x = x;
    event.xconfigure.y = y;
    event.xconfigure.width = width;
    event.xconfigure.height = height;
    event.xconfigure.border_width = 0;
    event.xconfigure.above = None;
    event.xconfigure.override_redirect = False;
    XSendEvent (d, client, False, StructureNotifyMask, &event);
}
} // namespace

FramingWindowManager::FramingWindowManager (Insets frameInsets, const juce::String& displayName) : insets (frameInsets)
{
    display = XOpenDisplay (displayName.isEmpty() ? nullptr : displayName.toRawUTF8());
    // On either failure running stays false and no thread starts; the destructor tests each
    // resource, so a half-built object is still released.
    if (display == nullptr || ::pipe2 (wakePipe, O_CLOEXEC) != 0)
        return;
    auto* d = wmDisplayOf (display);
    XSetErrorHandler (ignoreXErrors);
    redirectRefused = false;
    // The server grants this redirection to one client at a time and answers a second one with
    // BadAccess.
    XSelectInput (d, DefaultRootWindow (d), SubstructureRedirectMask | SubstructureNotifyMask);
    // Errors arrive asynchronously: the round trip brings a refusal to the handler before the flag
    // is read.
    XSync (d, False);
    running = ! redirectRefused;
    if (running)
        thread = std::thread ([this] { run(); });
}

FramingWindowManager::~FramingWindowManager()
{
    if (thread.joinable())
    {
        // One byte makes the pipe readable, which ends the endless poll in run().
        const char stop = 1;
        [[maybe_unused]] const auto written = ::write (wakePipe[1], &stop, 1);
        thread.join();
    }
    for (const auto fd : wakePipe)
        if (fd >= 0)
            ::close (fd);
    // Closing the connection destroys the frames; the save set returns their windows to the root.
    if (display != nullptr)
        XCloseDisplay (wmDisplayOf (display));
}

juce::String FramingWindowManager::getLastPlacement() const
{
    const std::lock_guard<std::mutex> lock (placementLock);
    return lastPlacement;
}

void FramingWindowManager::run()
{
    auto* d = wmDisplayOf (display);
    const Window root = DefaultRootWindow (d);
    const Atom frameExtents = XInternAtom (d, "_NET_FRAME_EXTENTS", False);
    std::map<Window, Window> frameOf; // client window -> its frame

    const auto tellPlacement = [&] (Window client, int x, int y, int width, int height) {
        {
            // The lock covers the string only and is released before the X request is made.
            const std::lock_guard<std::mutex> lock (placementLock);
            lastPlacement = juce::String (x) + " " + juce::String (y) + " " + juce::String (width) + " " + juce::String (height);
        }
        sendSyntheticConfigure (d, client, x, y, width, height);
    };

    const auto frameWindow = [&] (Window client) {
        XWindowAttributes attributes;
        // False, for a window already gone or one that bypasses the manager, makes the caller map
        // it as it is.
        if (XGetWindowAttributes (d, client, &attributes) == 0 || attributes.override_redirect)
            return false;
        const int width = attributes.width, height = attributes.height;
        // With insets of 4 left, 4 right, 24 top and 4 bottom, a 400 x 300 window at (100, 50)
        // gets a 408 x 328 frame there, and its content lies at (104, 74).
        const Window frame = XCreateSimpleWindow (d, root, attributes.x, attributes.y,
                                                  (unsigned) (width + insets.left + insets.right),
                                                  (unsigned) (height + insets.top + insets.bottom), 0, 0, 0x404040);
        // Once reparented, the client is the frame's child, so its later requests and unmappings
        // are reported through the frame, not the root.
        XSelectInput (d, frame, SubstructureRedirectMask | SubstructureNotifyMask);
        // Xlib takes 32-bit property data as an array of long, even where long has 64 bits.
        const long extents[] = { insets.left, insets.right, insets.top, insets.bottom };
        XChangeProperty (d, client, frameExtents, XA_CARDINAL, 32, PropModeReplace,
                         reinterpret_cast<const unsigned char*> (extents), 4);
        XAddToSaveSet (d, client);
        XReparentWindow (d, client, frame, insets.left, insets.top);
        XMapWindow (d, frame);
        XMapWindow (d, client);
        frameOf[client] = frame;
        tellPlacement (client, attributes.x + insets.left, attributes.y + insets.top, width, height);
        XSync (d, False);
        // Counted after the sync, so whoever sees the new count finds the window already framed on
        // the server.
        ++framed;
        return true;
    };

    const auto configure = [&] (const XConfigureRequestEvent& request) {
        const auto found = frameOf.find (request.window);
        if (found == frameOf.end())
        {
            // The server does not carry out a redirected request, so an unframed window's is
            // passed on unchanged, with its own mask.
            XWindowChanges changes {};
            changes.x = request.x;
            changes.y = request.y;
            changes.width = request.width;
            changes.height = request.height;
            changes.border_width = request.border_width;
            changes.sibling = request.above;
            changes.stack_mode = request.detail;
            XConfigureWindow (d, request.window, (unsigned) request.value_mask, &changes);
            return;
        }
        // The frame goes where the window asks to be (its outer corner, north-west gravity) and
        // takes its size around the window's.
        Window ignored = None;
        int frameX = 0, frameY = 0;
        unsigned width = 0, height = 0, border = 0, depth = 0;
        // The present geometry fills in what the request leaves out: if only a width of 500 is
        // asked for a 400 x 300 window in a 408 x 328 frame, the frame becomes 508 x 328.
        XGetGeometry (d, found->second, &ignored, &frameX, &frameY, &width, &height, &border, &depth);
        int clientWidth = (int) width - insets.left - insets.right, clientHeight = (int) height - insets.top - insets.bottom;
        if ((request.value_mask & CWX) != 0)
            frameX = request.x;
        if ((request.value_mask & CWY) != 0)
            frameY = request.y;
        if ((request.value_mask & CWWidth) != 0)
            clientWidth = request.width;
        if ((request.value_mask & CWHeight) != 0)
            clientHeight = request.height;
        XMoveResizeWindow (d, found->second, frameX, frameY, (unsigned) (clientWidth + insets.left + insets.right),
                           (unsigned) (clientHeight + insets.top + insets.bottom));
        XMoveResizeWindow (d, request.window, insets.left, insets.top, (unsigned) clientWidth, (unsigned) clientHeight);
        tellPlacement (request.window, frameX + insets.left, frameY + insets.top, clientWidth, clientHeight);
        XSync (d, False);
    };

    const auto forget = [&] (Window client, bool destroyed) {
        const auto found = frameOf.find (client);
        if (found == frameOf.end())
            return;
        if (! destroyed)
        {
            // Destroying a frame destroys its children too, so a living client must be moved out
            // first.
            XReparentWindow (d, client, root, 0, 0);
            XRemoveFromSaveSet (d, client);
        }
        XDestroyWindow (d, found->second);
        frameOf.erase (found);
        XSync (d, False);
    };

    for (;;)
    {
        // Xlib may already have read events into its own queue, where poll on the socket would not
        // see them, so the queue is emptied before each wait.
        while (XPending (d) > 0)
        {
            XEvent event;
            XNextEvent (d, &event);
            switch (event.type)
            {
                case MapRequest:
                    if (frameOf.count (event.xmaprequest.window) != 0 || ! frameWindow (event.xmaprequest.window))
                        XMapWindow (d, event.xmaprequest.window);
                    break;
                case ConfigureRequest: configure (event.xconfigurerequest); break;
                case UnmapNotify:
                    // A window hidden by its program (not the unmapping of a reparent) leaves its frame.
                    if (event.xunmap.event != root)
                        forget (event.xunmap.window, false);
                    break;
                case DestroyNotify: forget (event.xdestroywindow.window, true); break;
                default: break;
            }
        }
        pollfd fds[] = { { ConnectionNumber (d), POLLIN, 0 }, { wakePipe[0], POLLIN, 0 } };
        if (::poll (fds, 2, -1) < 0 || (fds[1].revents & POLLIN) != 0)
            return;
    }
}
} // namespace qor::test
