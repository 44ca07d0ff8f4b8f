#pragma once

#include "common/app/AlertPresenter.h"
#include "common/app/RecentLists.h"
#include "common/core/FileURL.h"
#include "common/ui/UiServices.h"
#include "common/ui/dialogs/CloseEnclosingDialog.h"

#include <juce_audio_devices/juce_audio_devices.h>
#include <juce_audio_formats/juce_audio_formats.h>
#include <juce_gui_basics/juce_gui_basics.h>
#include <juce_opengl/juce_opengl.h>

#include <functional>
#include <memory>
#include <vector>

namespace cmn
{
class BackgroundJobManager;
class DeviceCallbackChain;
class FullClientDialog;
class Localization;
class SysErrorHandler;
class WindowEventPump;

/** The process-wide service object: one instance reaches settings, data folders, message boxes,
    the audio device manager, the command manager, the main window, recent-file lists and the
    background job pool. The product derives from it and decides what is pure here.

    Lifecycle: construct, initialise(), start(), closeAllWindows(), shutdown(), destroy. Every
    operation runs on the message thread unless it says otherwise. */
class AppBase : public juce::ApplicationCommandTarget,
                public UiServices
{
public:
    AppBase();
    ~AppBase() override;

    //==============================================================================
    // The one instance.

    /** The service object when one is published, without creating it. [any] */
    static AppBase* getInstance() noexcept;

    /** Returns the published service object, creating it with the factory when there is none.
        A call made while the factory runs (from inside the object's own construction) gets
        nullptr. [any] */
    static AppBase* getOrCreateInstance (const std::function<AppBase*()>& factory);

    /** Deletes the published service object, if any. [message] */
    static void deleteInstance();

    //==============================================================================
    // Command target.
    juce::ApplicationCommandTarget* getNextCommandTarget() override;
    void getAllCommands (juce::Array<juce::CommandID>& commands) override;
    void getCommandInfo (juce::CommandID commandID, juce::ApplicationCommandInfo& result) override;
    bool perform (const InvocationInfo& info) override;

    //==============================================================================
    // Lifecycle.
    virtual void initialise();
    virtual void shutdown();
    virtual void foregroundStateChanged (bool isForeground);
    virtual void start (const juce::String& commandLine);
    /** The main client's first editor page has shown: error boxes that arrived during the
        start-up are shown now. Until then (at most startUpHoldMs after start) they are held, as
        the start-up keeps the message thread busy and a box shown then stays half drawn. */
    void startUpFinished();
    static constexpr int startUpHoldMs = 5000;
    virtual void closeAllWindows();
    /** Asks an editor page with a document first (canLeaveDocument (true)); a refusal keeps the
        application running, otherwise the settings are saved (saveSettingsBeforeQuit) and
        quitApplication follows. */
    virtual void systemRequestedQuit();
    /** Stops the message loop of the running JUCE application, if there is one. */
    virtual void quitApplication();
    /** Writes the settings (with the window's position) while a box can still be shown; false
        when that failed and the player is being told, once: the quit then follows the box. */
    bool saveSettingsBeforeQuit();
    /** What the player is told when the settings could not be saved. */
    juce::String settingsSaveFailureMessage() const;
    virtual void anotherInstanceStarted (const juce::String& commandLine);
    virtual void fatalSignalReceived (const juce::String& description, int signal, bool& restart,
                                      juce::String& restartArguments);
    virtual void suspended() {}
    virtual void resumed() {}

    //==============================================================================
    // Look-and-feel and localisation.
    virtual std::unique_ptr<juce::LookAndFeel> createStandardLookAndFeel();
    virtual std::unique_ptr<juce::LookAndFeel> createDarkLookAndFeel();
    /** Makes the dark (2) or the standard (0) look-and-feel the default. */
    virtual int setDarkTheme (bool dark);
    virtual void configureLocalization (Localization&) {}
    Localization& getLocalization();

    //==============================================================================
    // Names.
    virtual juce::String getEditionCode() const = 0;
    virtual juce::String getApplicationName() const;
    virtual juce::String getProductName() const;
    virtual juce::String getVersionText() const;
    virtual juce::String getBuildSuffix() const { return {}; }
    virtual bool moreThanOneInstanceAllowed() const { return false; }

    //==============================================================================
    // Settings and data folders.

    /** The per-user folder below which the data folders lie: $XDG_CONFIG_HOME when set to an
        absolute path, else the user's application-data folder (~/.config). */
    virtual juce::File getDataRoot() const;
    virtual juce::String getVendorFolderName() const { return {}; }
    virtual juce::String getDataFolderName (bool shared) const;
    virtual juce::String getSettingsFileName() const { return getProductName(); }
    virtual juce::String getSettingsFileSuffix() const { return "cfg"; }

    /** A data file's path (nothing is created): an extension suffix (".x") replaces the name's
        own extension; any other suffix is appended after a dot. */
    juce::File getAppDataFile (const juce::String& name, const juce::String& suffix, bool shared) const;

    virtual void registerDefaultSettings (juce::PropertiesFile&) {}
    virtual void settingsLoaded (juce::PropertiesFile&) {}

    /** The settings, created and loaded on the first call; never null afterwards. */
    juce::PropertiesFile* getSettings() override;
    virtual void saveSettings();
    virtual void saveWindowPosition (const juce::String& state);
    virtual juce::String getWindowPosition();

    /** The default "wnd.pos" text for a display whose user area is given. */
    static juce::String defaultWindowPosition (juce::Rectangle<int> userArea);
    /** The same for the main display now (1366 x 800 when there is none). */
    static juce::String defaultWindowPositionOnMainDisplay();

    //==============================================================================
    // Windows and views.
    virtual int getDefaultBarHeight() const;
    void welcomeViewShown() override {}
    void beginBusy() override {}
    void endBusy() override {}
    virtual std::unique_ptr<juce::Component> createMainWindow (const juce::String& commandLine);
    virtual void menuItemsChanged();
    virtual bool hasUnsavedChanges() const { return false; }
    bool canDismissModal (juce::Component*) override { return true; }
    juce::Component* getMainWindow() const override { return mainWindow.get(); }

    /** The main client window registers itself here when it initialises. */
    void setMainClient (juce::Component* client) { mainClient = client; }
    juce::Component* getMainClient() const override { return mainClient.getComponent(); }

    //==============================================================================
    // Commands.

    /** Offers the command to the command manager, then to the main client's target chain and to
        the main window's; each walk stops after 100 targets or when it comes back to its first
        target. Returns whether a target performed it. */
    virtual bool invokeCommand (juce::CommandID commandID, bool asynchronously);
    virtual juce::ApplicationCommandManager& getCommandManager();
    virtual juce::String getCommandShortName (juce::CommandID commandID);
    virtual juce::String getCommandDescription (juce::CommandID commandID);
    juce::String getCommandKeysText (juce::CommandID commandID);
    void setCommandTooltip (juce::SettableTooltipClient* client, juce::CommandID commandID);

    //==============================================================================
    // Audio.

    /** The single audio device manager, created and initialised from the stored device state
        on first use. */
    static juce::AudioDeviceManager* getAudioDeviceManager();
    /** True once the audio device manager exists (asking for it makes it). */
    static bool hasAudioDeviceManager();
    /** The device callback chain made and deleted with the audio device manager: the one callback
        registered with it, carrying the input and master output meters. Players and the
        transport register with the chain, never with the manager. */
    static DeviceCallbackChain* getDeviceCallbackChain();
    virtual void saveAudioDeviceState();
    /** Deletes the audio device manager and its callback chain (shutdown does this); the next
        request makes new ones. */
    static void deleteAudioDeviceManager();
    void askUserForAudioDeviceSelect (std::function<void()> onAccept) const;

    /** True when only the null audio device may be opened (the environment variable
        QOR_NULL_AUDIO is set): for machines without a sound card. */
    virtual bool useNullAudioDeviceOnly() const;
    /** True when real devices may be opened but none is playing: the null device stands in, or
        no device opened at all. */
    bool isNullDeviceFallback() const;

    juce::AudioFormatManager& getAudioFormats() noexcept { return audioFormats; }

    //==============================================================================
    // Messages and recent lists.

    /** Warning box with the result's error text; nothing for an empty text. [any] */
    void showErrorMessage (const juce::Result& result, juce::ModalComponentManager::Callback* callback = nullptr) const;
    /** OK/Cancel question (results 1 and 0); an empty okText shows "OK". [any] */
    void showAskUser (const juce::String& text, juce::ModalComponentManager::Callback* callback,
                      const juce::String& okText = {}) const override;
    /** The same question box under the caller's title instead of the product name. [any] */
    void showAskUserTitled (const juce::String& title, const juce::String& text,
                            juce::ModalComponentManager::Callback* callback, const juce::String& okText = {}) const;
    /** A question answered before this returns (a modal loop), titled with the product name:
        1 for okText, 0 for cancelText or a dismissed box. [message] */
    int askUserNow (const juce::String& text, const juce::String& okText, const juce::String& cancelText);
    /** Information box; nothing for an empty text. [any] */
    void showMessage (const juce::String& text) const;

    /** Shows the content (which the dialog takes over) in a modal dialog covering the main
        client; nothing without content or main client. */
    void showFullClientDialog (const juce::String& title, juce::Component* content, bool showDismissButton,
                               bool dismissOnOutsideClick);
    /** The full-client dialog shown last, while it exists. */
    FullClientDialog* getOpenFullClientDialog() const;

    /** Replaces how boxes are shown (tests record them instead). */
    void setAlertPresenter (std::unique_ptr<AlertPresenter> presenter);

    void registerRecentListKey (const juce::String& key) { recentLists.registerKey (key); }
    void addRecentFile (const juce::String& key, const FileURL& url);
    juce::File getRecentDirectory (const juce::String& key, const juce::File& fallback);
    juce::RecentlyOpenedFilesList& getRecentFiles (const juce::String& key) { return recentLists.getFiles (key); }
    /** The key's folders list (full paths, most recent first); null for an unregistered key. */
    juce::RecentlyOpenedFilesList* getRecentFolders (const juce::String& key) { return recentLists.findFolders (key); }

    /** Chooses how the main window draws: 2 attaches an OpenGL context to the main client's
        top-level window (the client renders when it is a juce::OpenGLRenderer), 10 means plain
        drawing, any other value is a window-peer engine index. Nothing without a main client.
        Mode 2 behaves as 10 unless OpenGL draws on a graphics processor here. */
    void setRenderingEngine (int mode);

    /** True when the environment variable QOR_SOFTWARE_RENDERING is "1": mode 2 then keeps the
        software renderer and behaves as 10 (virtual displays, where OpenGL is slow or missing). */
    virtual bool useSoftwareRenderingOnly() const;
    /** Whether the display's OpenGL renderer is a graphics processor (OpenGLRendererProbe); a
        software rasteriser would redraw the whole window on every core at each repaint, so mode
        2 then behaves as 10. */
    virtual bool hasHardwareOpenGL() const;
    int getRenderingEngine() const noexcept { return renderingEngine; }
    bool isOpenGLAttached() const noexcept { return openGLAttached; }

    //==============================================================================
    BackgroundJobManager* getBackgroundJobManager() const noexcept { return backgroundJobs.get(); }
    const juce::String& getCommandLine() const noexcept { return commandLine; }
    bool isTornDown() const noexcept { return tornDown; }

protected:
    /** The work of shutdown: saves and deletes the settings, the audio device manager, the
        command manager and the localisation. */
    void releaseServices();
    /** Deletes every modal component still open (call-outs, alerts) with what it owns, while
        the services its content uses still exist; the toolkit would otherwise delete them at the
        process's exit, after those services. Shutdown does this first. [message] */
    static void closeModalComponents();

private:
    void post (AlertPresenter::Alert alert, juce::ModalComponentManager::Callback* callback) const;
    juce::File checkedSettingsFile();
    void chooseLookAndFeel();

    std::unique_ptr<Localization> localization;
    juce::AudioFormatManager audioFormats;
    juce::String commandLine;
    std::unique_ptr<SysErrorHandler> errorHandler;
    bool tornDown = true;
    bool settingsSaveFailureTold = false; // a failed save at quit was reported
    std::unique_ptr<juce::LookAndFeel> standardLookAndFeel;
    std::unique_ptr<juce::LookAndFeel> darkLookAndFeel;
    std::unique_ptr<BackgroundJobManager> backgroundJobs;
    std::unique_ptr<juce::ApplicationCommandManager> commandManager;
    std::unique_ptr<juce::PropertiesFile> settings;
    std::unique_ptr<juce::TooltipWindow> tooltipWindow;
    juce::Component::SafePointer<juce::Component> mainClient;
    std::unique_ptr<juce::Component> mainWindow;
    int renderingEngine = 10;
    juce::Component::SafePointer<juce::Component> openDialog;
    RecentLists recentLists;
    std::unique_ptr<AlertPresenter> alertPresenter;
    struct HeldAlert
    {
        AlertPresenter::Alert alert;
        std::unique_ptr<juce::ModalComponentManager::Callback> callback;
    };
    bool startingUp = false;                   // from start() to startUpFinished()
    std::vector<HeldAlert> heldAlerts;         // error boxes that arrived meanwhile
    std::unique_ptr<juce::Timer> startUpDeadline;
    juce::OpenGLContext openGLContext;
    bool openGLAttached = false;
    std::unique_ptr<WindowEventPump> windowEventPump; // from initialise() to shutdown()

    JUCE_DECLARE_WEAK_REFERENCEABLE (AppBase)
    JUCE_DECLARE_NON_COPYABLE (AppBase)
};

/** Posts a call that invokes the command asynchronously on the service object, if one exists
    when it runs; never creates the service object. [any] */
void postAppCommand (int commandID, bool unused = true);

} // namespace cmn
