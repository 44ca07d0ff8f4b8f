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
} // namespace

FrameWndBase::FrameWndBase (const juce::String& title, std::shared_ptr<ClientWndBase> clientToShow)
    : juce::DocumentWindow (title, defaultWindowBackground(), juce::DocumentWindow::allButtons, false),
      client (std::move (clientToShow))
{
    if (client != nullptr)
        setContentNonOwned (client.get(), true);
    setResizable (true, false);

    auto* app = AppBase::getInstance();
    const auto saved = app != nullptr ? WindowState::parse (app->getWindowPosition()) : WindowState();
    juce::Rectangle<int> fullScreenBounds;
    if (saved.valid)
    {
        const auto displays = WindowState::currentDisplays();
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

    if (app != nullptr)
        restoreWindowStateFromString (app->getWindowPosition());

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
        app->saveWindowPosition (getWindowStateAsString());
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
