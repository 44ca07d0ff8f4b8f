#pragma once

#include <juce_audio_devices/juce_audio_devices.h>

#include <functional>
#include <memory>

namespace qor::test
{
/** What a fake device offers: its names, its channels and the figures it runs at. */
struct FakeDeviceShape
{
    juce::String name = "Fake Device";
    juce::StringArray inputNames { "In 1", "In 2" };
    juce::StringArray outputNames { "Out 1", "Out 2" };
    double sampleRate = 48000.0;
    int blockSize = 256;
};

/**
    A sound-card-free juce::AudioIODevice that runs its callback synchronously, on the calling
    thread, when the test pumps it. Open either through a device manager or directly with
    openWith (active inputs, active outputs); every channel name the shape lists exists, and the
    active ones are those asked for.

        FakeAudioIODevice device ({ .inputNames = { "Mic" } });
        device.openWith (1, 2);
        device.start (&callback);
        device.pump (256);
*/
class FakeAudioIODevice : public juce::AudioIODevice
{
public:
    explicit FakeAudioIODevice (FakeDeviceShape s = {}, const juce::String& typeName = "Fake")
        : juce::AudioIODevice (s.name, typeName), shape (std::move (s))
    {
    }

    ~FakeAudioIODevice() override { close(); }

    /** Opens with the first numInputs inputs and numOutputs outputs active. */
    juce::String openWith (int numInputs, int numOutputs)
    {
        juce::BigInteger ins, outs;
        ins.setRange (0, numInputs, true);
        outs.setRange (0, numOutputs, true);
        return open (ins, outs, shape.sampleRate, shape.blockSize);
    }

    juce::StringArray getOutputChannelNames() override { return shape.outputNames; }
    juce::StringArray getInputChannelNames() override { return shape.inputNames; }
    juce::Array<double> getAvailableSampleRates() override { return { 44100.0, 48000.0, 96000.0 }; }
    juce::Array<int> getAvailableBufferSizes() override { return { 1, 32, 64, 128, 256, 512, 1024, 4096 }; }
    int getDefaultBufferSize() override { return shape.blockSize; }

    juce::String open (const juce::BigInteger& inputChannels, const juce::BigInteger& outputChannels,
                       double newSampleRate, int newBlockSize) override
    {
        close();
        activeInputs = inputChannels;
        activeInputs.setRange (shape.inputNames.size(), juce::jmax (0, activeInputs.getHighestBit() + 1), false);
        activeOutputs = outputChannels;
        activeOutputs.setRange (shape.outputNames.size(), juce::jmax (0, activeOutputs.getHighestBit() + 1), false);
        shape.sampleRate = newSampleRate > 0.0 ? newSampleRate : shape.sampleRate;
        shape.blockSize = newBlockSize > 0 ? newBlockSize : shape.blockSize;
        const int maxBlock = juce::jmax (4096, shape.blockSize) * 2;
        inputs.setSize (juce::jmax (1, activeInputs.countNumberOfSetBits()), maxBlock);
        outputs.setSize (juce::jmax (1, activeOutputs.countNumberOfSetBits()), maxBlock);
        inputs.clear();
        outputs.clear();
        isDeviceOpen = true;
        return {};
    }

    void close() override
    {
        stop();
        isDeviceOpen = false;
    }

    bool isOpen() override { return isDeviceOpen; }

    void start (juce::AudioIODeviceCallback* newCallback) override
    {
        if (newCallback == nullptr || ! isDeviceOpen || callback != nullptr)
            return;
        newCallback->audioDeviceAboutToStart (this);
        callback = newCallback;
    }

    void stop() override
    {
        if (auto* old = std::exchange (callback, nullptr))
            old->audioDeviceStopped();
    }

    bool isPlaying() override { return callback != nullptr; }
    juce::String getLastError() override { return {}; }
    int getCurrentBufferSizeSamples() override { return shape.blockSize; }
    double getCurrentSampleRate() override { return shape.sampleRate; }
    int getCurrentBitDepth() override { return 32; }
    juce::BigInteger getActiveOutputChannels() const override { return activeOutputs; }
    juce::BigInteger getActiveInputChannels() const override { return activeInputs; }
    int getOutputLatencyInSamples() override { return 0; }
    int getInputLatencyInSamples() override { return 0; }

    int getNumActiveInputs() const { return activeInputs.countNumberOfSetBits(); }
    int getNumActiveOutputs() const { return activeOutputs.countNumberOfSetBits(); }

    /** One cycle of n samples (n up to twice the larger of 4096 and the block size): fill (when
        given) writes the inputs, the callback runs; the outputs stay in getOutputs(). Nothing
        here allocates. */
    void pump (int n, const std::function<void (float* const*, int, int)>& fill = {})
    {
        const int numIn = getNumActiveInputs();
        const int numOut = getNumActiveOutputs();
        if (fill)
            fill (inputs.getArrayOfWritePointers(), numIn, n);
        if (callback != nullptr)
            callback->audioDeviceIOCallbackWithContext (inputs.getArrayOfReadPointers(), numIn,
                                                        outputs.getArrayOfWritePointers(), numOut, n, {});
    }

    juce::AudioBuffer<float>& getInputs() noexcept { return inputs; }
    juce::AudioBuffer<float>& getOutputs() noexcept { return outputs; }
    juce::AudioIODeviceCallback* getCallback() const noexcept { return callback; }

private:
    FakeDeviceShape shape;
    juce::BigInteger activeInputs, activeOutputs;
    juce::AudioBuffer<float> inputs, outputs;
    juce::AudioIODeviceCallback* callback = nullptr;
    bool isDeviceOpen = false;
};

/** A device type offering fake devices of the given shapes (by name); the one made last is kept
    in lastCreated so that a test can pump it. */
class FakeAudioIODeviceType : public juce::AudioIODeviceType
{
public:
    explicit FakeAudioIODeviceType (juce::Array<FakeDeviceShape> shapesToOffer)
        : juce::AudioIODeviceType ("Fake"), shapes (std::move (shapesToOffer))
    {
    }

    void scanForDevices() override {}
    juce::StringArray getDeviceNames (bool) const override
    {
        juce::StringArray names;
        for (const auto& s : shapes)
            names.add (s.name);
        return names;
    }
    int getDefaultDeviceIndex (bool) const override { return 0; }
    int getIndexOfDevice (juce::AudioIODevice* device, bool) const override
    {
        return device != nullptr ? getDeviceNames (false).indexOf (device->getName()) : -1;
    }
    bool hasSeparateInputsAndOutputs() const override { return false; }

    juce::AudioIODevice* createDevice (const juce::String& outputName, const juce::String& inputName) override
    {
        for (const auto& s : shapes)
            if (s.name == outputName || s.name == inputName)
                return lastCreated = new FakeAudioIODevice (s, getTypeName());
        return nullptr;
    }

    FakeAudioIODevice* lastCreated = nullptr;

private:
    juce::Array<FakeDeviceShape> shapes;
};

/** An audio device manager that offers only fake devices. */
class FakeAudioDeviceManager : public juce::AudioDeviceManager
{
public:
    explicit FakeAudioDeviceManager (juce::Array<FakeDeviceShape> shapesToOffer) : shapes (std::move (shapesToOffer)) {}

    void createAudioDeviceTypes (juce::OwnedArray<juce::AudioIODeviceType>& types) override
    {
        type = new FakeAudioIODeviceType (shapes);
        types.add (type);
    }

    /** The device open now, or null. */
    FakeAudioIODevice* getFakeDevice() { return dynamic_cast<FakeAudioIODevice*> (getCurrentAudioDevice()); }

private:
    juce::Array<FakeDeviceShape> shapes;
    FakeAudioIODeviceType* type = nullptr;
};
} // namespace qor::test
