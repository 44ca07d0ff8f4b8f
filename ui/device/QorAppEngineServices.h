#pragma once

#include "engine/QorEngineServices.h"

namespace qor
{
/** The engine's services as the application gives them: every call goes to the published
    service object (cmn::AppBase), its message boxes, settings, recent lists, audio device and
    commands. While no service object is published the calls do nothing and give empty values. */
class QorAppEngineServices : public QorEngineServices
{
public:
    void showErrorMessage (const juce::Result& result) override;
    void showMessage (const juce::String& text) override;
    void askUser (const juce::String& text, const juce::String& okText, std::function<void (bool ok)> onAnswer) override;
    bool askUserNow (const juce::String& text, const juce::String& okText, const juce::String& cancelText) override;
    void copyTextToClipboard (const juce::String& text) override;
    void revealFile (const juce::File& file) override;
    void openFile (const juce::File& file) override;

    juce::String getProductName() const override;
    juce::File getDataFolder() const override;
    juce::File getAppDataFile (const juce::String& name, const juce::String& suffix, bool shared) const override;
    juce::ThreadPool* getJobPool() override;
    juce::PropertiesFile* getSettings() override;
    void saveSettings() override;
    void addRecentFile (const juce::String& key, const cmn::FileURL& url) override;
    juce::File getRecentDirectory (const juce::String& key, const juce::File& fallback) override;

    juce::AudioFormatManager& getAudioFormats() override;
    juce::AudioDeviceManager* getAudioDeviceManager() override;
    cmn::DeviceCallbackChain* getDeviceCallbackChain() override;

    juce::String getCommandShortName (int commandId) override;
    void invokeCommandAsync (int commandId) override;

    /** Makes these the services the engine uses (at start-up). [message] */
    static void install();

private:
    juce::AudioFormatManager ownFormats; // without a service object, registered on first use
};
} // namespace qor
