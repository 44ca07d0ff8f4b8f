#pragma once

#include <juce_events/juce_events.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <memory>

namespace cmn
{
class MasterLevelWatcher;
}

namespace qor
{
class QorDeviceManager;
class QorMain;
class QorMidiCtrlManager;
class QorTransport;

/**
    The application-wide holder of the audio engine's top objects and the short road from any part
    of the product to the service object. It keeps the busy count and idle flag, two once-per-run
    flags of the main window, and a 3000 ms timer that keeps asking for the audio device to be
    opened ("InitOnStartup") until the device manager has taken the request. Message thread only.
*/
class QorAppAdapter : public juce::Timer
{
public:
    static constexpr int openRetryMs = 3000;

    explicit QorAppAdapter (QorMain* owner);
    /** Releases the registered image holders, then the MIDI controller manager, the device
        manager and the transport. */
    ~QorAppAdapter() override;

    void timerCallback() override;

    juce::ApplicationCommandManager& getCommandManager();
    juce::PropertiesFile* getSettings();
    void setMainClient (juce::Component* client);
    juce::Component* getMainClient() const;
    juce::String getCommandShortName (juce::CommandID commandID);
    juce::String getCommandDescription (juce::CommandID commandID);

    /** Stores the backup name template and writes the settings file at once. */
    void setBackupNameTemplate (const juce::String& text);
    /** True for an existing file (not a folder) that one of the application's audio formats
        claims and opens. */
    bool isAudioFile (const juce::String& path);

    /** Images that panels load on first use and keep for the whole run join here; the adapter's
        destructor calls each release function once and forgets it. [message] */
    static void registerImageHolder (std::function<void()> release);
    static size_t getNumImageHolders();

    // The engine's top objects: set when the main window is built, released at shut-down.
    const std::shared_ptr<QorTransport>& getTransport() const noexcept { return transport; }
    void setTransport (std::shared_ptr<QorTransport> newTransport) { transport = std::move (newTransport); }
    const std::shared_ptr<QorDeviceManager>& getDeviceManager() const noexcept { return deviceManager; }
    void setDeviceManager (std::shared_ptr<QorDeviceManager> manager) { deviceManager = std::move (manager); }
    const std::shared_ptr<cmn::MasterLevelWatcher>& getMasterLevelWatcher() const noexcept { return masterLevelWatcher; }
    void setMasterLevelWatcher (std::shared_ptr<cmn::MasterLevelWatcher> watcher) { masterLevelWatcher = std::move (watcher); }
    const std::shared_ptr<QorMidiCtrlManager>& getMidiCtrlManager() const noexcept { return midiCtrlManager; }
    void setMidiCtrlManager (std::shared_ptr<QorMidiCtrlManager> manager) { midiCtrlManager = std::move (manager); }

    /** The service object that owns the adapter. */
    QorMain* getApplication() const noexcept { return application; }

    /** Busy phases nest: the adapter is idle while none is open. */
    void beginBusy() noexcept;
    void endBusy() noexcept;
    bool isIdle() const noexcept { return idle; }
    int getBusyCount() const noexcept { return busyCount; }

    /** Clears the idle flag of an adapter (which may be null) for its lifetime and then puts back
        what it was, whatever busy phases began or ended meanwhile. */
    class ScopedNotIdle
    {
    public:
        explicit ScopedNotIdle (QorAppAdapter* adapterToUse) noexcept;
        ~ScopedNotIdle();

    private:
        QorAppAdapter* adapter;
        bool wasIdle = false;

        JUCE_DECLARE_NON_COPYABLE (ScopedNotIdle)
    };

    /** Once-per-run flags of the main window: the quick start and the online guide were shown. */
    bool isQuickStartShown() const noexcept { return quickStartShown; }
    void setQuickStartShown (bool shown) noexcept { quickStartShown = shown; }
    bool isOnlineGuideShown() const noexcept { return onlineGuideShown; }
    void setOnlineGuideShown (bool shown) noexcept { onlineGuideShown = shown; }

    /** How "InitOnStartup" is posted (tests count the posts instead); empty posts nothing. */
    void setCommandPoster (std::function<void (juce::CommandID)> poster) { postCommand = std::move (poster); }

private:
    std::shared_ptr<QorTransport> transport;
    std::shared_ptr<QorDeviceManager> deviceManager;
    std::shared_ptr<cmn::MasterLevelWatcher> masterLevelWatcher;
    QorMain* application = nullptr;
    bool idle = true;
    int busyCount = 0;
    bool quickStartShown = false;
    bool onlineGuideShown = false;
    std::shared_ptr<QorMidiCtrlManager> midiCtrlManager;
    std::function<void (juce::CommandID)> postCommand;
};
} // namespace qor
