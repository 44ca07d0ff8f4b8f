#include "common/app/FrameWndBase.h"

#include "common/app/AppBase.h"
#include "common/app/ClientWndBase.h"

namespace cmn
{
namespace
{
juce::Colour defaultWindowBackground()
{
    return juce::LookAndFeel::getDefaultLookAndFeel().findColour (juce::ResizableWindow::backgroundColourId);
}

// The saved state as the window may use it: without a frame suffix, and the default placement
// in place of a state no display can hold (huge numbers would overflow the placement arithmetic
// here and in JUCE's restore).
juce::String placeableWindowState (const juce::String& stored, const WindowState::Displays& displays)
{
    const auto text = WindowState::atFrameOrigin (stored);
    const auto state = WindowState::parse (text);
    if (! state.refused && (! state.valid || WindowState::isWithinReach (state.bounds, displays)))
        return text;
    return AppBase::defaultWindowPositionOnMainDisplay();
}
} // namespace

FrameWndBase::FrameWndBase (const juce::String& title, std::shared_ptr<ClientWndBase> clientToShow)
    : juce::DocumentWindow (title, defaultWindowBackground(), juce::DocumentWindow::allButtons, false),
      client (std::move (clientToShow))
{
    if (client != nullptr)
        setContentNonOwned (client.get(), true);
    setResizable (true, false);

    auto* app = AppBase::getInstance();
    const auto displays = WindowState::currentDisplays();
    const auto stateText = app != nullptr ? placeableWindowState (app->getWindowPosition(), displays) : juce::String();
    const auto saved = WindowState::parse (stateText);
    juce::Rectangle<int> fullScreenBounds;
    if (saved.valid)
    {
        setBounds (saved.placeOn (displays));
        if (saved.fullScreen)
            fullScreenBounds = WindowState::fitToDisplays (saved.bounds, displays);
    }

    setVisible (true);
    addToDesktop (getDesktopWindowStyleFlags());
    setUsingNativeTitleBar (true);

    if (client != nullptr && app != nullptr)
    {
        app->setRenderingEngine (2);
        if (client->isMainClient() && client->getWindowIcon().isValid())
        {
            setIcon (client->getWindowIcon());
            if (auto* peer = getPeer())
                peer->setIcon (client->getWindowIcon());
        }
    }

    setDropShadowEnabled (true);

    juce::Rectangle<int> mainArea (0, 0, 1024, 640);
    if (auto* display = juce::Desktop::getInstance().getDisplays().getPrimaryDisplay())
        mainArea = display->userArea;
    const auto minimum = WindowState::minimumSize (mainArea);
    setResizeLimits (minimum.x, minimum.y, WindowState::maximumSize, WindowState::maximumSize);

    // JUCE's restore adds the native frame when it knows it and takes it off again, so the
    // content comes back to the saved bounds. Only a state that passed the checks reaches it.
    // The saved corner is the frame's: before the window manager frames the window, the frame
    // goes where the window asks to be; once it has framed it (it may come first), the content
    // goes inside the frame's insets, so that the frame lands on the saved corner either way.
    if (saved.valid)
    {
        restoreWindowStateFromString (stateText);
        if (const auto border = getNativeFrameBorder(); ! saved.fullScreen && ! border.isEmpty())
            setBounds (getBounds().translated (border.getLeft(), border.getTop()));
    }

    // The window manager frames the window a moment after it shows: then the frame must fit the
    // display's work area too.
    frameFit.startTimer (frameFitPollMs);

    if (saved.valid && saved.fullScreen)
    {
        juce::WeakReference<FrameWndBase> weakThis (this);
        juce::MessageManager::callAsync ([weakThis, fullScreenBounds] {
            if (auto* self = weakThis.get())
                self->restoreNonFullScreenBounds (fullScreenBounds);
        });
    }
}

FrameWndBase::~FrameWndBase()
{
    if (auto* app = AppBase::getInstance())
    {
        app->saveWindowPosition (WindowState::atFrameOrigin (getWindowStateAsString()));
        app->saveSettings();
    }
    clearContentComponent();
    client.reset();
    masterReference.clear();
}

juce::BorderSize<int> FrameWndBase::getNativeFrameBorder() const
{
    if (auto* peer = getPeer())
        if (const auto frame = peer->getFrameSizeIfPresent())
            return *frame;
    return {};
}

void FrameWndBase::fitFrameToWorkArea()
{
    if (isFullScreen() || isMinimised() || ! isOnDesktop())
        return;
    const auto border = getNativeFrameBorder();
    const auto outer = border.addedTo (getBounds());
    const auto* display = juce::Desktop::getInstance().getDisplays().getDisplayForRect (outer);
    if (display == nullptr || display->userArea.contains (outer))
        return;
    setBounds (border.subtractedFrom (outer.constrainedWithin (display->userArea)));
}

void FrameWndBase::FrameFit::timerCallback()
{
    // Until the frame is known, or for a few seconds where no window manager frames the window.
    if (owner.getNativeFrameBorder().isEmpty() && ++ticks < frameFitMaxTicks)
        return;
    stopTimer();
    owner.fitFrameToWorkArea();
}

void FrameWndBase::restoreNonFullScreenBounds (juce::Rectangle<int> saved)
{
    auto* peer = isOnDesktop() ? getPeer() : nullptr;
    if (peer == nullptr || saved.getWidth() < 1 || saved.getHeight() < 1)
        return;

    // Leaving full screen returns the window to its saved place, less the native frame.
    const auto border = getNativeFrameBorder();
    peer->setNonFullScreenBounds ({ saved.getX() + border.getLeft(), saved.getY() + border.getTop(),
                                    saved.getWidth() - border.getLeftAndRight(),
                                    saved.getHeight() - border.getTopAndBottom() });
}

void FrameWndBase::closeButtonPressed()
{
    if (auto* app = juce::JUCEApplicationBase::getInstance())
        app->systemRequestedQuit();
}

void FrameWndBase::paint (juce::Graphics& g)
{
    g.fillAll (juce::LookAndFeel::getDefaultLookAndFeel().findColour (juce::ResizableWindow::backgroundColourId));
}

void FrameWndBase::activeWindowStatusChanged()
{
    juce::DocumentWindow::activeWindowStatusChanged();
}
} // namespace cmn
