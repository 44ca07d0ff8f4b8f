#pragma once

#include <juce_audio_devices/juce_audio_devices.h>

namespace cmn
{
/** A device type with one device that needs no sound card: a thread calls the audio callback at
    the configured sample rate and block size. It lets the engine run in CI and in headless smoke
    tests.

    By default the inputs are silent and the outputs are discarded. For headless runs the device
    can instead play an audio file in a loop as its input (decoded and converted to the device
    rate when the device opens, never on the audio thread) and write what it receives at its
    outputs to a WAV file (through a lock-free FIFO and a writer thread; the file is finished when
    the device closes). The application takes both from the environment: QOR_NULL_AUDIO_INPUT and
    QOR_NULL_AUDIO_CAPTURE. */
class NullAudioIODeviceType : public juce::AudioIODeviceType
{
public:
    static constexpr const char* typeName = "Null";
    static constexpr const char* deviceName = "Null Audio Device";

    struct Options
    {
        /** An audio file played in a loop as the input; none: silent input. */
        juce::File inputFile;
        /** A WAV file that receives the outputs; none: the outputs are discarded. */
        juce::File captureFile;

        /** QOR_NULL_AUDIO_INPUT and QOR_NULL_AUDIO_CAPTURE, each an absolute path or unset. */
        static Options fromEnvironment();
    };

    NullAudioIODeviceType();
    explicit NullAudioIODeviceType (Options options);

    /** Where in the capture file the next block of the open device's outputs goes: the samples
        it has handed to the capture so far (the file may not hold them yet, its writer runs
        behind). -1 while no device captures. Read on any thread; a change the audio thread takes
        from the next block on is heard at or before this position plus one block. */
    static juce::int64 getCapturePosition() noexcept;

    void scanForDevices() override {}
    juce::StringArray getDeviceNames (bool wantInputNames) const override;
    int getDefaultDeviceIndex (bool forInput) const override;
    int getIndexOfDevice (juce::AudioIODevice* device, bool asInput) const override;
    bool hasSeparateInputsAndOutputs() const override { return true; }
    juce::AudioIODevice* createDevice (const juce::String& outputDeviceName,
                                       const juce::String& inputDeviceName) override;

private:
    Options options;
};
} // namespace cmn
