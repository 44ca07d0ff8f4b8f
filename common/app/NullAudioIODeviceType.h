#pragma once

#include <juce_audio_devices/juce_audio_devices.h>

namespace cmn
{
/** A device type with one device that needs no sound card: a thread calls the audio callback at
    the configured sample rate and block size, with silent inputs, and discards the outputs. It
    lets the engine run in CI and in headless smoke tests. */
class NullAudioIODeviceType : public juce::AudioIODeviceType
{
public:
    static constexpr const char* typeName = "Null";
    static constexpr const char* deviceName = "Null Audio Device";

    NullAudioIODeviceType();

    void scanForDevices() override {}
    juce::StringArray getDeviceNames (bool wantInputNames) const override;
    int getDefaultDeviceIndex (bool forInput) const override;
    int getIndexOfDevice (juce::AudioIODevice* device, bool asInput) const override;
    bool hasSeparateInputsAndOutputs() const override { return true; }
    juce::AudioIODevice* createDevice (const juce::String& outputDeviceName,
                                       const juce::String& inputDeviceName) override;
};
} // namespace cmn
