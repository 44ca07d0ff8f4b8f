#pragma once

#include "common/app/WindowState.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>

namespace cmn
{
class ClientWndBase;

/** The application's main window: a document window that shows one main client, restores its
    place and full-screen state from the saved "wnd.pos" when it is built, saves them once when it
    is destroyed, and turns its close button into a quit request. Message thread only. */
class FrameWndBase : public juce::DocumentWindow
{
public:
    /** Builds, places and shows the window around the client (shared, not owned beyond the
        pointer), attaches the rendering engine and sets the size limits. */
    FrameWndBase (const juce::String& title, std::shared_ptr<ClientWndBase> client);

    /** Stores the window state under "wnd.pos" and saves the settings when they changed. */
    ~FrameWndBase() override;

    /** Asks the running application to quit; the window itself stays. */
    void closeButtonPressed() override;

    /** Fills the window with the look-and-feel's window background. */
    void paint (juce::Graphics& g) override;

    void activeWindowStatusChanged() override;

    const std::shared_ptr<ClientWndBase>& getClient() const noexcept { return client; }

    /** The native frame's border around the window's content; zero without a frame. */
    juce::BorderSize<int> getNativeFrameBorder() const;

    /** Moves and if need be shrinks the window so that its content and frame lie in the work area
        of the display it is on; nothing in full screen. */
    void fitFrameToWorkArea();

private:
    void placeFromSavedState();
    void restoreNonFullScreenBounds (juce::Rectangle<int> saved);

    // Waits for the window manager's frame after the window shows, then fits it once.
    struct FrameFit : juce::Timer
    {
        explicit FrameFit (FrameWndBase& w) : owner (w) {}
        void timerCallback() override;
        FrameWndBase& owner;
        int ticks = 0;
    };
    static constexpr int frameFitPollMs = 50;
    static constexpr int frameFitMaxTicks = 60;

    std::shared_ptr<ClientWndBase> client;
    FrameFit frameFit { *this };

    JUCE_DECLARE_WEAK_REFERENCEABLE (FrameWndBase)
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (FrameWndBase)
};
} // namespace cmn
