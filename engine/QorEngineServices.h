#pragma once

#include "common/core/FileURL.h"

#include <juce_audio_devices/juce_audio_devices.h>
#include <juce_audio_formats/juce_audio_formats.h>
#include <juce_data_structures/juce_data_structures.h>

#include <functional>
#include <memory>

namespace cmn
{
class DeviceCallbackChain;
}

namespace qor
{
/**
    What the engine and the transport ask of the program around them: telling the user something
    or asking, the data folder, the product name, the settings and recent folders, the audio
    formats and the audio device with its callback chain, and the program's commands. The engine
    includes no window code; the application installs the real services at start-up, tests
    install a double. Without installed services the engine shows and asks nothing, keeps its
    files only where it is told to, and reads no settings.
*/
class QorEngineServices
{
public:
    virtual ~QorEngineServices() = default;

    //==============================================================================
    // Telling and asking the user.

    /** A warning box with the result's error text; nothing for an empty text. [any] */
    virtual void showErrorMessage (const juce::Result& result) = 0;
    /** An information box; nothing for an empty text. [any] */
    virtual void showMessage (const juce::String& text) = 0;
    /** An OK/Cancel question shown without waiting for it; onAnswer runs once on the message
        thread with true for OK (okText) and false for Cancel or a dismissed box. [any] */
    virtual void askUser (const juce::String& text, const juce::String& okText, std::function<void (bool ok)> onAnswer) = 0;
    /** A question answered before this returns: true for okText, false for cancelText or a
        dismissed box. [message] */
    virtual bool askUserNow (const juce::String& text, const juce::String& okText, const juce::String& cancelText) = 0;
    /** Puts the text on the system clipboard as plain text; nothing where there is none. [message] */
    virtual void copyTextToClipboard (const juce::String& /*text*/) {}
    /** Shows the file in the desktop's file browser; opens it with its default program. Nothing
        where there is no desktop. [message] */
    virtual void revealFile (const juce::File& /*file*/) {}
    virtual void openFile (const juce::File& /*file*/) {}

    //==============================================================================
    // Names, folders and settings.

    virtual juce::String getProductName() const = 0;
    /** The per-user folder the devices keep their cells, impulses and lists in. */
    virtual juce::File getDataFolder() const = 0;
    /** A data file's path in the per-user data folder, named name + "." + suffix (no dot added
        when the suffix starts with one), in the folder shared by all of the user's programs when
        shared is true; nothing is created. Without an application, no file. [any] */
    virtual juce::File getAppDataFile (const juce::String& /*name*/, const juce::String& /*suffix*/, bool /*shared*/) const { return {}; }
    /** The application's background job pool; null without one. [any] */
    virtual juce::ThreadPool* getJobPool() { return nullptr; }
    /** The application settings; null when there are none. [message] */
    virtual juce::PropertiesFile* getSettings() = 0;
    virtual void saveSettings() = 0;
    /** Remembers a file under a recent-list key (the list is created on first use). [message] */
    virtual void addRecentFile (const juce::String& key, const cmn::FileURL& url) = 0;
    /** The folder of the key's most recent file that still exists, else fallback. [message] */
    virtual juce::File getRecentDirectory (const juce::String& key, const juce::File& fallback) = 0;

    //==============================================================================
    // Audio.

    /** The audio file formats the program reads. [message] */
    virtual juce::AudioFormatManager& getAudioFormats() = 0;
    /** The program's audio device manager (MIDI inputs included); null without one. [message] */
    virtual juce::AudioDeviceManager* getAudioDeviceManager() = 0;
    /** The one callback registered with the audio device, which players and the transport join;
        null without an audio device manager. [message] */
    virtual cmn::DeviceCallbackChain* getDeviceCallbackChain() = 0;

    //==============================================================================
    // The program's commands.

    /** The short name of a program command; empty for an unknown one. [message] */
    virtual juce::String getCommandShortName (int commandId) = 0;
    /** Runs a program command later, on the message thread. [any] */
    virtual void invokeCommandAsync (int commandId) = 0;

    //==============================================================================
    /** Replaces the installed services (null removes them); the previous ones are deleted. Called
        at start-up and shut-down, while no engine work runs. [message] */
    static void install (std::unique_ptr<QorEngineServices> services);
    /** The installed services, or null. [any] */
    static QorEngineServices* getInstalled() noexcept;
};
} // namespace qor
