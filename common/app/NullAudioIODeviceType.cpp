#include "common/app/NullAudioIODeviceType.h"

namespace cmn
{
namespace
{
constexpr int numChannels = 2;

class NullAudioIODevice final : public juce::AudioIODevice, private juce::Thread
{
public:
    NullAudioIODevice()
        : juce::AudioIODevice (NullAudioIODeviceType::deviceName, NullAudioIODeviceType::typeName),
          juce::Thread ("null audio device")
    {
    }

    ~NullAudioIODevice() override { close(); }

    juce::StringArray getOutputChannelNames() override { return { "Output 1", "Output 2" }; }
    juce::StringArray getInputChannelNames() override { return { "Input 1", "Input 2" }; }
    juce::Array<double> getAvailableSampleRates() override { return { 44100.0, 48000.0, 88200.0, 96000.0 }; }
    juce::Array<int> getAvailableBufferSizes() override { return { 32, 64, 128, 256, 512, 1024, 2048 }; }
    int getDefaultBufferSize() override { return 512; }

    juce::String open (const juce::BigInteger& inputChannels, const juce::BigInteger& outputChannels,
                       double newSampleRate, int bufferSizeSamples) override
    {
        close();
        sampleRate = newSampleRate > 0.0 ? newSampleRate : 44100.0;
        blockSize = bufferSizeSamples > 0 ? bufferSizeSamples : getDefaultBufferSize();
        activeInputs = inputChannels;
        activeInputs.setRange (numChannels, activeInputs.getHighestBit() + 1, false);
        activeOutputs = outputChannels;
        activeOutputs.setRange (numChannels, activeOutputs.getHighestBit() + 1, false);
        inputs.setSize (numChannels, blockSize);
        outputs.setSize (numChannels, blockSize);
        inputs.clear();
        isDeviceOpen = true;
        startThread (juce::Thread::Priority::high);
        return {};
    }

    void close() override
    {
        stop();
        stopThread (2000);
        isDeviceOpen = false;
    }

    bool isOpen() override { return isDeviceOpen; }

    void start (juce::AudioIODeviceCallback* newCallback) override
    {
        if (newCallback == nullptr || ! isDeviceOpen)
            return;
        newCallback->audioDeviceAboutToStart (this);
        const juce::ScopedLock sl (callbackLock);
        callback = newCallback;
    }

    void stop() override
    {
        juce::AudioIODeviceCallback* old = nullptr;
        {
            const juce::ScopedLock sl (callbackLock);
            std::swap (old, callback);
        }
        if (old != nullptr)
            old->audioDeviceStopped();
    }

    bool isPlaying() override
    {
        const juce::ScopedLock sl (callbackLock);
        return callback != nullptr;
    }

    juce::String getLastError() override { return {}; }
    int getCurrentBufferSizeSamples() override { return blockSize; }
    double getCurrentSampleRate() override { return sampleRate; }
    int getCurrentBitDepth() override { return 32; }
    juce::BigInteger getActiveOutputChannels() const override { return activeOutputs; }
    juce::BigInteger getActiveInputChannels() const override { return activeInputs; }
    int getOutputLatencyInSamples() override { return 0; }
    int getInputLatencyInSamples() override { return 0; }

private:
    // [audio] Calls the callback once per block period, keeping the long-run rate exact; after a stall
    // it restarts the schedule instead of racing to catch up.
    void run() override
    {
        const double periodMs = 1000.0 * blockSize / sampleRate;
        auto next = juce::Time::getMillisecondCounterHiRes();

        while (! threadShouldExit())
        {
            {
                const juce::ScopedLock sl (callbackLock);
                if (callback != nullptr)
                {
                    inputs.clear();
                    outputs.clear();
                    const juce::AudioIODeviceCallbackContext context;
                    callback->audioDeviceIOCallbackWithContext (inputs.getArrayOfReadPointers(), numChannels,
                                                                outputs.getArrayOfWritePointers(), numChannels,
                                                                blockSize, context);
                }
            }

            next += periodMs;
            const auto now = juce::Time::getMillisecondCounterHiRes();
            if (next < now - 10.0 * periodMs)
                next = now;
            const auto waitMs = (int) (next - now);
            if (waitMs > 0)
                wait (waitMs);
        }
    }

    juce::CriticalSection callbackLock;
    juce::AudioIODeviceCallback* callback = nullptr;
    juce::AudioBuffer<float> inputs, outputs;
    juce::BigInteger activeInputs, activeOutputs;
    double sampleRate = 44100.0;
    int blockSize = 512;
    bool isDeviceOpen = false;
};
} // namespace

NullAudioIODeviceType::NullAudioIODeviceType()
    : juce::AudioIODeviceType (typeName)
{
}

juce::StringArray NullAudioIODeviceType::getDeviceNames (bool) const
{
    return { deviceName };
}

int NullAudioIODeviceType::getDefaultDeviceIndex (bool) const
{
    return 0;
}

int NullAudioIODeviceType::getIndexOfDevice (juce::AudioIODevice* device, bool) const
{
    return device != nullptr && device->getName() == deviceName ? 0 : -1;
}

juce::AudioIODevice* NullAudioIODeviceType::createDevice (const juce::String& outputDeviceName,
                                                          const juce::String& inputDeviceName)
{
    const bool wanted = outputDeviceName == deviceName || inputDeviceName == deviceName
                        || (outputDeviceName.isEmpty() && inputDeviceName.isEmpty());
    return wanted ? new NullAudioIODevice() : nullptr;
}
} // namespace cmn
