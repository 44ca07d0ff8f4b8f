#pragma once

#include "common/app/ClientWndBase.h"
#include "common/ui/DelayedCall.h"
#include "engine/QorCommandId.h"
#include "engine/device/QorDeviceManagerListener.h"
#include "ui/chain/QorCellSelector.h"

#include <functional>
#include <memory>

namespace qor
{
class QorCommandHandlers;
class QorDevice;
class QorDeviceManager;
class QorEditorManager;

/**
    The content of the main window: shows the welcome page while no effects device is open, the
    editor page while one is and the preferences lobby on request; it is the target of every
    application command (the table of 62 commands, keys written to "sortcuts"), opens preset,
    backup and language files named on the command line or by a second launch, accepts dropped
    language files and hands the centre editor's level changes to the device manager. The
    start-up command "InitOnStartup" opens the device with the "Loading..." window up while it is
    being built; the other commands' handlers live in a QorCommandHandlers the window owns.
    Listeners get a change message at every page change. Message thread only.
*/
class QorClientWnd : public cmn::ClientWndBase,
                     public QorDeviceManagerListener,
                     public juce::ChangeBroadcaster,
                     public juce::FileDragAndDropTarget,
                     public QorCellSelector::Listener,
                     private juce::Timer
{
public:
    static constexpr int iconResource = 1539;
    static constexpr const char* updateDocumentPath = "/vantrel_dvo.json";
    static constexpr int numCommands = 62;

    /** mainWindow: the application's one main window (registers the keys, closes the device and
        writes the keys and controller mappings when it goes). */
    explicit QorClientWnd (std::shared_ptr<QorDeviceManager> manager, bool mainWindow = true);
    ~QorClientWnd() override;

    bool initialise() override;
    /** Opens the files named on a command line (see parseCommandLinePaths) when the editor page
        is current; otherwise the line is dropped. Always false. */
    bool openCommandLine (const juce::String& commandLine) override;
    juce::String getUpdateCheckUrl() override;
    std::shared_ptr<cmn::ViewBase> createLobbyView() override;
    std::shared_ptr<cmn::ViewBase> createWelcomeView() override;
    std::shared_ptr<cmn::ViewBase> createEditorView (std::shared_ptr<cmn::DocBase> document) override;
    void setDocument (std::shared_ptr<cmn::DocBase> document) override;
    void currentViewChanged (std::shared_ptr<cmn::ViewBase> page) override;
    void paint (juce::Graphics&) override {}
    void resized() override;

    void getAllCommands (juce::Array<juce::CommandID>& commands) override;
    void getCommandInfo (juce::CommandID commandID, juce::ApplicationCommandInfo& result) override;
    bool perform (const InvocationInfo& info) override;

    void deviceOpened() override;
    void deviceClosed() override;
    /** Reports a change of the current cell as a test event line ("cell N name"). */
    void deviceChanged (QorDeviceManager*, QorChangeFlags flags) override;

    // Language files dropped on the window
    bool isInterestedInFileDrag (const juce::StringArray& files) override;
    void fileDragEnter (const juce::StringArray&, int, int) override {}
    void fileDragMove (const juce::StringArray&, int, int) override {}
    void fileDragExit (const juce::StringArray&) override {}
    void filesDropped (const juce::StringArray& files, int x, int y) override;

    /** The paths a command line names, in order and each once: empty when the line holds any
        option token. Blanks split, double quotes group, a quote inside an argument becomes a
        blank, "-NSDocumentRevisionsDebugMode YES" is removed in any letter case. */
    static juce::StringArray parseCommandLinePaths (const juce::String& commandLine);
    /** The linear gain of a level in dB: 0 at -100 dB and below. */
    static float gainForDecibels (float decibels) noexcept;
    /** ".dvo_lang" with the product's language-file suffix. */
    static juce::String getLanguageFileExtension();

    /** The trimmed command line of the start, opened when the editor page first shows. */
    void setPendingCommandLine (const juce::String& text) { pendingCommandLine = text; }
    const juce::String& getPendingCommandLine() const noexcept { return pendingCommandLine; }

    /** The first showing of the editor page: the main window mutes an unmuted output while the
        quick start is on screen, then runs handleFirstTimeMainClientShowing; another window only
        shows the quick start. */
    void handleFirstTimeEditorShowing() override;
    /** The quick start (unless switched off or already shown in this run), then, when it has
        closed: the audio-device question until it was answered OK once, the unmute (only of a
        mute this flow made) and, afterQuickStartDelayMs later, the start-up update check when
        enabled. Every step does nothing once the window is gone. */
    void handleFirstTimeMainClientShowing();
    /** Opens the quick-start form of the wizard once per run unless it is switched off; when it
        is not opened, callback (possibly empty) runs at once. */
    void showQuickStartWizard (std::function<void()> callback);
    /** True when the first showing of the editor page muted the output. [message] */
    static bool& mutedAtFirstShowing();

    static constexpr int afterQuickStartDelayMs = 2000;
    /** How a call is delayed (tests run the delayed call themselves). By default the window's
        own timer runs it, so a call still pending when the window goes is cancelled with it. */
    std::function<void (int, std::function<void()>)> callAfterDelay;
    /** True while a call the default callAfterDelay scheduled has not run yet. [message] */
    bool isDelayedCallPending() const noexcept { return delayedCall.isPending(); }

    /** Shows the editor page for the device, or the welcome page for none. */
    void showDocument (std::shared_ptr<QorDevice> device);
    /** Leaves the lobby for the page it was opened over: the kept editor page (the same page,
        not a new one), else the welcome page. */
    void leaveLobby();
    /** The current page when it is the editor screen, else null. */
    QorEditorManager* getEditorScreen() const;

    const std::shared_ptr<QorDeviceManager>& getDeviceManager() const noexcept { return deviceManager; }
    /** What the update check on start-up runs (tests count it). */
    std::function<void()> runUpdateCheck;
    /** Command lines that reached openCommandLine, oldest first. */
    const juce::StringArray& getOpenedCommandLines() const noexcept { return openedCommandLines; }
    /** Whether the "Loading..." window is up. */
    bool isLoadingWindowShown() const noexcept { return loadingWindow != nullptr; }

    // The centre editor's hooks, set by the constructor and never changed.
    std::function<void (int)> onInputModeChanged;
    std::function<void (float)> onInputGainChanged;
    std::function<void (float, float)> onInputGainChangedPair;
    std::function<void (float)> onOutputGainChanged;
    std::function<void (float, float)> onOutputGainChangedPair;

    //==============================================================================
    /** Carries out a command of the table that perform does not handle itself, through the
        window's command handlers. */
    void performCommand (QorCommandId command);
    /** The handlers of the commands (QorCommandHandlers.cpp), owned by the window. */
    QorCommandHandlers& getCommandHandlers() noexcept { return *commandHandlers; }

    // ---- Saving the chain into a chosen cell and the way into the online browser;
    //      QorCellSelectorFlow.cpp ----
    /** Opens the cell selector in a call-out over the editor screen (nothing on another page or
        while one is open). */
    void showCellSelector();
    /** The cell selector that is open, or null. */
    QorCellSelector* getOpenCellSelector() const noexcept { return openCellSelector.get(); }
    void cellSelected (int cell, QorCommandId command) override;
    /** The selector's answer: a cell (0..127) receives the edited preset, -1 does nothing. */
    void cellChosen (int cell);
    /** The size of the selector: 36 x 30 units, within the window less 3 units of height. */
    static juce::Point<int> getCellSelectorSize (juce::Rectangle<int> window);
    /** Enters the online browser from the editor mode, after the save prompt. */
    void handleOnlinePresets();
    // ---- end of the chosen cell and online block ----

private:
    void handleInitOnStartup();
    void runStartupUpdateCheck();
    void afterQuickStart();
    void startVendorSiteProbe();
    void handleNavigation (QorCommandId command);
    void openPath (const juce::File& file);
    void writeShortcutsAndControllers();
    void timerCallback() override;
    void reportCurrentCell();

    std::shared_ptr<QorDeviceManager> deviceManager;
    std::shared_ptr<QorDevice> document;
    juce::String pendingCommandLine;
    juce::StringArray openedCommandLines;
    double loadingProgress = -1.0; // the bar of the "Loading..." window runs without an end
    std::unique_ptr<juce::AlertWindow> loadingWindow;
    int reportedCell = -1;
    juce::String reportedCellName;
    bool keysListening = false;
    juce::WeakReference<QorCellSelector> openCellSelector;
    cmn::DelayedCall delayedCall;
    std::unique_ptr<QorCommandHandlers> commandHandlers;

    JUCE_DECLARE_WEAK_REFERENCEABLE (QorClientWnd)
};
} // namespace qor
