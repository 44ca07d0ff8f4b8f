#pragma once

#include "common/app/ClientWndBase.h"
#include "engine/device/QorDeviceManagerListener.h"

#include <functional>
#include <memory>

namespace qor
{
class QorDevice;
class QorDeviceManager;

/**
    The content of the main window: shows the welcome page while no effects device is open and
    the editor page while one is, and handles the start-up command 10100, which opens the device
    (with the "Loading..." window up while it is being built). Files named on the command line are
    handed to openCommandLine once the editor page first shows. Message thread only.

    This is the first window of the application; the command table, the lobby and file opening
    come with the editor screen.
*/
class QorClientWnd : public cmn::ClientWndBase,
                     public QorDeviceManagerListener,
                     private juce::Timer
{
public:
    static constexpr int initOnStartupCommand = 10100;
    static constexpr int iconResource = 1539;
    static constexpr const char* updateDocumentPath = "/vantrel_dvo.json";

    explicit QorClientWnd (std::shared_ptr<QorDeviceManager> manager);
    ~QorClientWnd() override;

    bool initialise() override;
    bool openCommandLine (const juce::String& commandLine) override;
    juce::String getUpdateCheckUrl() override;
    std::shared_ptr<cmn::ViewBase> createLobbyView() override;
    std::shared_ptr<cmn::ViewBase> createWelcomeView() override;
    std::shared_ptr<cmn::ViewBase> createEditorView (std::shared_ptr<cmn::DocBase> document) override;
    void setDocument (std::shared_ptr<cmn::DocBase> document) override;
    void currentViewChanged (std::shared_ptr<cmn::ViewBase> page) override;
    void resized() override;

    void getAllCommands (juce::Array<juce::CommandID>& commands) override;
    void getCommandInfo (juce::CommandID commandID, juce::ApplicationCommandInfo& result) override;
    bool perform (const InvocationInfo& info) override;

    void deviceOpened() override;
    void deviceClosed() override;
    /** Reports a change of the current cell as a test event line ("cell N name"). */
    void deviceChanged (QorDeviceManager*, QorChangeFlags flags) override;

    /** The trimmed command line of the start, opened when the editor page first shows. */
    void setPendingCommandLine (const juce::String& text) { pendingCommandLine = text; }
    const juce::String& getPendingCommandLine() const noexcept { return pendingCommandLine; }

    /** Shows the editor page for the device, or the welcome page for none. */
    void showDocument (std::shared_ptr<QorDevice> device);

    const std::shared_ptr<QorDeviceManager>& getDeviceManager() const noexcept { return deviceManager; }
    /** What the update check on start-up runs (tests count it). */
    std::function<void()> runUpdateCheck;
    /** Command lines that reached openCommandLine, oldest first. */
    const juce::StringArray& getOpenedCommandLines() const noexcept { return openedCommandLines; }

private:
    void handleInitOnStartup();
    void startVendorSiteProbe();
    void timerCallback() override;
    void reportCurrentCell();

    std::shared_ptr<QorDeviceManager> deviceManager;
    std::shared_ptr<QorDevice> document;
    juce::String pendingCommandLine;
    juce::StringArray openedCommandLines;
    double loadingProgress = -1.0; // the bar of the "Loading..." window runs without an end
    std::unique_ptr<juce::AlertWindow> loadingWindow;
    int reportedCell = -1;

    JUCE_DECLARE_WEAK_REFERENCEABLE (QorClientWnd)
};
} // namespace qor
