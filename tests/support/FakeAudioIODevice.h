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
    juce::Array<double> sampleRates { 44100.0, 48000.0, 96000.0 };
    juce::Array<int> bufferSizes { 1, 32, 64, 128, 256, 512, 1024, 4096 };
    /** The device reports a current sample rate of 0 (as some drivers do before they run). */
    bool reportsZeroRate = false;
    /** Opening with this buffer size fails with an error (0: every size opens). */
    int refusedBufferSize = 0;
    bool hasControlPanel = false;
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
    juce::Array<double> getAvailableSampleRates() override { return shape.sampleRates; }
    juce::Array<int> getAvailableBufferSizes() override { return shape.bufferSizes; }
    bool hasControlPanel() const override { return shape.hasControlPanel; }
    bool showControlPanel() override { return false; }
    int getDefaultBufferSize() override { return shape.blockSize; }

    juce::String open (const juce::BigInteger& inputChannels, const juce::BigInteger& outputChannels,
                       double newSampleRate, int newBlockSize) override
    {
        close();
        if (shape.refusedBufferSize > 0 && newBlockSize == shape.refusedBufferSize)
            return "The device refuses a buffer of " + juce::String (newBlockSize) + " samples";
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
    double getCurrentSampleRate() override { return shape.reportsZeroRate ? 0.0 : shape.sampleRate; }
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

    /** The output and input device names it was made for (by a type with separate inputs and
        outputs; either may be empty). */
    juce::String outputDeviceName, inputDeviceName;

private:
    FakeDeviceShape shape;
    juce::BigInteger activeInputs, activeOutputs;
    juce::AudioBuffer<float> inputs, outputs;
    juce::AudioIODeviceCallback* callback = nullptr;
    bool isDeviceOpen = false;
};

/** A device type offering fake devices of the given shapes (by name); the one made last is kept
    in lastCreated so that a test can pump it.

    With separate inputs and outputs, a shape with output names is an output device and one with
    input names an input device; a device made for an output and an input takes its outputs from
    the one and its inputs from the other, and either name may be empty (that side then has no
    channels). */
class FakeAudioIODeviceType : public juce::AudioIODeviceType
{
public:
    explicit FakeAudioIODeviceType (juce::Array<FakeDeviceShape> shapesToOffer, bool separateInputsAndOutputs = false,
                                    const juce::String& typeName = "Fake")
        : juce::AudioIODeviceType (typeName), shapes (std::move (shapesToOffer)), separate (separateInputsAndOutputs)
    {
    }

    void scanForDevices() override {}
    juce::StringArray getDeviceNames (bool wantInputNames) const override
    {
        juce::StringArray names;
        for (const auto& s : shapes)
            if (! separate || ! (wantInputNames ? s.inputNames : s.outputNames).isEmpty())
                names.add (s.name);
        return names;
    }
    int getDefaultDeviceIndex (bool) const override { return 0; }
    int getIndexOfDevice (juce::AudioIODevice* device, bool asInput) const override
    {
        if (device == nullptr)
            return -1;
        if (! separate)
            return getDeviceNames (false).indexOf (device->getName());
        auto* fake = dynamic_cast<FakeAudioIODevice*> (device);
        if (fake == nullptr)
            return -1;
        const auto& name = asInput ? fake->inputDeviceName : fake->outputDeviceName;
        return name.isEmpty() ? -1 : getDeviceNames (asInput).indexOf (name);
    }
    bool hasSeparateInputsAndOutputs() const override { return separate; }

    juce::AudioIODevice* createDevice (const juce::String& outputName, const juce::String& inputName) override
    {
        if (! separate)
        {
            for (const auto& s : shapes)
                if (s.name == outputName || s.name == inputName)
                    return lastCreated = new FakeAudioIODevice (s, getTypeName());
            return nullptr;
        }

        const auto* out = findShape (outputName);
        const auto* in = findShape (inputName);
        if (out == nullptr && in == nullptr)
            return nullptr;
        auto shape = out != nullptr ? *out : *in;
        shape.name = out != nullptr ? out->name : in->name;
        shape.outputNames = out != nullptr ? out->outputNames : juce::StringArray();
        shape.inputNames = in != nullptr ? in->inputNames : juce::StringArray();
        lastCreated = new FakeAudioIODevice (shape, getTypeName());
        lastCreated->outputDeviceName = out != nullptr ? out->name : juce::String();
        lastCreated->inputDeviceName = in != nullptr ? in->name : juce::String();
        return lastCreated;
    }

    FakeAudioIODevice* lastCreated = nullptr;

private:
    const FakeDeviceShape* findShape (const juce::String& name) const
    {
        if (name.isEmpty())
            return nullptr;
        for (const auto& s : shapes)
            if (s.name == name)
                return &s;
        return nullptr;
    }

    juce::Array<FakeDeviceShape> shapes;
    const bool separate;
};

/** An audio device manager that offers only fake devices. */
class FakeAudioDeviceManager : public juce::AudioDeviceManager
{
public:
    explicit FakeAudioDeviceManager (juce::Array<FakeDeviceShape> shapesToOffer) : shapes (std::move (shapesToOffer)) {}
    FakeAudioDeviceManager (juce::Array<FakeDeviceShape> shapesToOffer, bool separateInputsAndOutputs)
        : shapes (std::move (shapesToOffer)), separate (separateInputsAndOutputs)
    {
    }

    void createAudioDeviceTypes (juce::OwnedArray<juce::AudioIODeviceType>& types) override
    {
        type = new FakeAudioIODeviceType (shapes, separate);
        types.add (type);
    }

    /** The device open now, or null. */
    FakeAudioIODevice* getFakeDevice() { return dynamic_cast<FakeAudioIODevice*> (getCurrentAudioDevice()); }

private:
    juce::Array<FakeDeviceShape> shapes;
    const bool separate = false;
    FakeAudioIODeviceType* type = nullptr;
};
} // namespace qor::test
