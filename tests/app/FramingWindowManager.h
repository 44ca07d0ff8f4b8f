#pragma once

#include <juce_core/juce_core.h>

#include <atomic>
#include <mutex>
#include <thread>

namespace qor::test
{
/**
    The least of a reparenting window manager, for the life of the object, on an X display ($DISPLAY
    unless another is named): it takes the substructure redirection of the root window and puts a
    frame of the given insets around each top-level window that asks to be shown (the window
    placed in the frame at (left, top), the frame where the window asked to be, as window managers
    place a window with north-west gravity), sets the window's _NET_FRAME_EXTENTS, moves and sizes
    frames as their windows ask, and sends each window the synthetic ConfigureNotify with its
    position on the screen that a window manager sends. Windows that bypass the window manager
    (menus, tooltips) are left alone. Runs on a thread of its own with its own connection; the
    frames go when it does and their windows return to the root window.
*/
class FramingWindowManager
{
public:
    struct Insets
    {
        int left = 0, right = 0, top = 0, bottom = 0;
    };

    FramingWindowManager (Insets frameInsets, const juce::String& displayName = {});
    ~FramingWindowManager();

    /** True once it manages the display (no other window manager was running). */
    bool isRunning() const noexcept { return running; }
    /** How many windows it has framed so far. [any] */
    int getFramedCount() const noexcept { return framed.load(); }
    /** Where it last placed a framed window's content on the screen, as "x y w h"; empty before
        the first. [any] */
    juce::String getLastPlacement() const;

private:
    void run();

    Insets insets;
    void* display = nullptr;
    int wakePipe[2] = { -1, -1 };
    bool running = false;
    std::atomic<int> framed { 0 };
    mutable std::mutex placementLock;
    juce::String lastPlacement;
    std::thread thread;

    JUCE_DECLARE_NON_COPYABLE (FramingWindowManager)
};
} // namespace qor::test
