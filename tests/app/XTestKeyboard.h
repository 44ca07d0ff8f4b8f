#pragma once

#include <juce_core/juce_core.h>
#include <juce_graphics/juce_graphics.h>

#include <vector>

namespace qor::test
{
/**
    Real key presses (and pointer clicks and drags) for a program under test on an X display ($DISPLAY
    unless another is named), made through the XTEST extension: the X server delivers them as it
    would a keyboard's (or a mouse's), the keys to the window that holds the input focus. Without a window manager nothing gives a window the focus and the server's
    default focus follows the pointer, so a caller first moves the pointer into the window and
    gives it the focus explicitly (focusWindow), then presses keys.
*/
class XTestKeyboard
{
public:
    /** Opens the named display, or $DISPLAY's with an empty name. */
    explicit XTestKeyboard (const juce::String& displayName = {});
    ~XTestKeyboard();

    /** True when the display is open and has the XTEST extension. */
    bool isUsable() const noexcept { return display != nullptr && hasXTest; }

    /** The largest viewable top-level window of process pid (its main window), 0 when none; a
        window that a window manager has framed is found inside its frame. */
    unsigned long findMainWindow (int pid) const;
    /** The other viewable top-level windows of process pid (a message box over its main window),
        from the bottom up; empty when none shows. */
    std::vector<unsigned long> findWindowsOver (int pid, unsigned long mainWindow) const;
    /** The window's title (its WM_NAME); empty when it has none. */
    juce::String getWindowTitle (unsigned long window) const;

    /** Moves the pointer to the window's centre and sets the input focus to it; true once the
        server reports the window holding the focus. */
    bool focusWindow (unsigned long window);

    /** Minimises (iconifies) a top-level window and waits until the server has unmapped it. With
        a window manager running, asks it as a title bar's button would; without one (a bare
        virtual display) does what a window manager does: marks the window iconic (WM_STATE)
        and unmaps it. The program must have started after this object was made (it makes the
        property's name that programs look up at their start). */
    bool minimiseWindow (unsigned long window);

    /** Presses and releases a key (a keysym name such as "Down") with the modifiers (keysym names
        such as "Shift_L" or "Control_L") held, and waits until the server has processed it. */
    bool pressKey (const juce::String& key, const juce::StringArray& modifiers = {});

    /** Moves the pointer to (fromX, fromY) of the screen, presses the left button, moves in small
        steps to (toX, toY) and releases it there, as a hand on a mouse drags; waits until the
        server has processed it. */
    bool drag (int fromX, int fromY, int toX, int toY);

    /** Moves the pointer to (x, y) of the screen and presses and releases the button there (1 the
        left, 3 the right), as a hand clicks; waits until the server has processed it. */
    bool click (int x, int y, int button = 1);
    /** Moves the pointer to (x, y) and clicks the left button twice there; the four button
        events go to the server together, so that they come within a program's double-click time
        however this process is scheduled. Waits until the server has processed them. */
    bool doubleClick (int x, int y);
    /** The two halves of a click, for a test that waits between them for the program to take
        the press: the pointer moves to the point and the button goes down; then it comes up. */
    bool press (int x, int y, int button = 1);
    bool release (int button = 1);

    /** Moves the pointer to (x, y) of the screen with any button still held (a drag's step), and
        waits until the server has processed it. */
    bool move (int x, int y);
    /** Presses (down) or releases a key on its own, such as "Control_L" held across a drag, and
        waits until the server has processed it. */
    bool holdKey (const juce::String& key, bool down);
    /** Where the server has the pointer now, in screen coordinates (read back with XQueryPointer;
        (-1, -1) without a display). */
    juce::Point<int> getPointerPosition() const;

    /** The screen's pixels in the area (screen coordinates), read from the root window as the X
        server holds them now (XGetImage), as an opaque ARGB picture of the area's size; the part
        of the area that lies off the screen is cut away. A null picture without a display or
        when nothing of the area lies on the screen. */
    juce::Image grabScreen (juce::Rectangle<int> area) const;

    /** Asks the window to close as a window manager does when its close button is clicked (the
        WM_DELETE_WINDOW message of the WM_PROTOCOLS client message); the program must have
        started after this object was made, which makes those atoms as a window manager does. */
    bool closeWindow (unsigned long window);

    /** The display's top-level windows from the bottom up (id, process, bounds, mapped, override),
        the window under the pointer and the one with the input focus: what a failed click saw. */
    juce::String describeScreen() const;

private:
    void* display = nullptr;
    bool hasXTest = false;
    // What press() and holdKey() left down: let go when this object goes, so that a check that
    // failed halfway through a drag leaves no button or key held for the next one on the display.
    unsigned int heldButtons = 0;
    std::vector<unsigned int> heldKeys;

    JUCE_DECLARE_NON_COPYABLE (XTestKeyboard)
};
} // namespace qor::test
