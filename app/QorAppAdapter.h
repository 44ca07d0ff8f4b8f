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
    opened (command 10100) until the device manager has taken the request. Message thread only;
    the fields are public because other parts read them directly.
*/
class QorAppAdapter : public juce::Timer
{
public:
    static constexpr int openRetryMs = 3000;
    static constexpr int initOnStartupCommand = 10100;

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

    std::shared_ptr<QorTransport> transport;
    std::shared_ptr<QorDeviceManager> deviceManager;
    std::shared_ptr<cmn::MasterLevelWatcher> masterLevelWatcher;
    QorMain* application = nullptr;
    bool idle = true;
    int busyCount = 0;
    bool quickStartShown = false;
    bool onlineGuideShown = false;
    std::shared_ptr<QorMidiCtrlManager> midiCtrlManager;

    /** How command 10100 is posted (tests count the posts instead). */
    std::function<void (int)> postCommand;
};
} // namespace qor
