#pragma once

#include "common/app/FrameWndBase.h"

#include <memory>

namespace qor
{
class QorClientWnd;
class QorDeviceManager;
class QorTransport;

/**
    The application's main window around the main client. Besides the frame base it prepares the
    device manager's bus layout (main buses, 44100 Hz, 512 samples), keeps the screensaver off
    when "qor.prevent.screensaver" is on, and on destruction detaches the engine from the
    transport, stops the transport timer and restores the screensaver state it found. Message
    thread only.
*/
class QorFrameWindow : public cmn::FrameWndBase
{
public:
    QorFrameWindow (const juce::String& title, std::shared_ptr<QorClientWnd> client,
                    std::shared_ptr<QorDeviceManager> manager, std::shared_ptr<QorTransport> transport);
    ~QorFrameWindow() override;

    void paint (juce::Graphics& g) override;
    /** Reports every paint of the window under QOR_TEST_EVENTS ("paint x y w h", the painted
        area on the screen): the idle benchmark and the tests count repaints with it. */
    void paintOverChildren (juce::Graphics& g) override;
    /** When the window itself gets the keyboard focus (the system focused it and nothing inside
        had the focus before), its content takes it: the shortcut keys listen there. */
    void focusGained (FocusChangeType cause) override;

    const std::shared_ptr<QorDeviceManager>& getDeviceManager() const noexcept { return deviceManager; }
    bool getScreenSaverStateAtStart() const noexcept { return screenSaverWasEnabled; }

private:
    std::shared_ptr<QorDeviceManager> deviceManager;
    std::shared_ptr<QorTransport> transport;
    bool screenSaverWasEnabled = true;
};
} // namespace qor
