/*
 * Wraps the client in the main window and ties the window's lifetime to engine and screensaver
 * state. The constructor sets up the device manager and remembers the desktop's screensaver state,
 * which the destructor puts back after detaching the transport. Painting and keyboard focus build
 * on the frame base.
 */
#include "app/QorFrameWindow.h"

#include "app/QorClientWnd.h"
#include "common/app/QorTestEvents.h"
#include "common/app/AppBase.h"
#include "common/ui/lookandfeel/BaseLookAndFeel.h"
#include "engine/device/QorDeviceManager.h"
#include "transport/QorTransport.h"

namespace qor
{
QorFrameWindow::QorFrameWindow (const juce::String& title, std::shared_ptr<QorClientWnd> client,
                                std::shared_ptr<QorDeviceManager> manager, std::shared_ptr<QorTransport> t)
    : cmn::FrameWndBase (title, std::move (client)), deviceManager (std::move (manager)), transport (std::move (t))
{
    if (deviceManager != nullptr)
    {
        deviceManager->disableNonMainBuses();
        deviceManager->setRateAndBufferSizeDetails (44100.0, 512);
    }

    auto& desktop = juce::Desktop::getInstance();
    screenSaverWasEnabled = desktop.isScreenSaverEnabled();
    auto* app = cmn::AppBase::getInstance();
    auto* settings = app != nullptr ? app->getSettings() : nullptr;
    const bool prevent = settings != nullptr && settings->getBoolValue ("qor.prevent.screensaver", false);
    // Equality means the state is the opposite of the one wanted: enabled (true) with prevent true
    // switches it off, while enabled with prevent false makes no call.
    if (screenSaverWasEnabled == prevent)
        desktop.setScreenSaverEnabled (! prevent);
}

QorFrameWindow::~QorFrameWindow()
{
    if (transport != nullptr)
    {
        // The processor is detached while this window still holds its reference to the device
        // manager.
        transport->releaseProcessor();
        transport->stopTimer();
    }
    juce::Desktop::getInstance().setScreenSaverEnabled (screenSaverWasEnabled);
    // Explicit resets let the device manager go before the transport; default member destruction
    // would run the other way round.
    deviceManager.reset();
    transport.reset();
}

void QorFrameWindow::paint (juce::Graphics& g)
{
    if (auto* lookAndFeel = dynamic_cast<cmn::BaseLookAndFeel*> (&juce::LookAndFeel::getDefaultLookAndFeel()))
        g.fillAll (lookAndFeel->panelColour);
    else
        cmn::FrameWndBase::paint (g);
}

void QorFrameWindow::paintOverChildren (juce::Graphics& g)
{
    if (QorTestEvents::isEnabled())
        QorTestEvents::reportPaint (*this, g.getClipBounds());
}

void QorFrameWindow::focusGained (FocusChangeType cause)
{
    cmn::FrameWndBase::focusGained (cause);
    auto* content = getContentComponent();
    // Passing false ignores focus held by a child, so focus that the base call has already moved
    // inside is not taken away.
    if (content != nullptr && content->isShowing() && content->getWantsKeyboardFocus() && hasKeyboardFocus (false))
        content->grabKeyboardFocus();
}
} // namespace qor
