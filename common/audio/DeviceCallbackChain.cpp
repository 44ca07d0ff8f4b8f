/*
 * Fans one audio device callback out to a list of callbacks and mixes their results into the
 * device outputs. A cycle meters the input, runs the list, applies the master gain and meters the
 * sum, using a list and buffers prepared beforehand. Adding and removing build a new list beside
 * the old one and take the lock just long enough to swap it in, so a cycle is barely held up.
 */
#include "common/audio/DeviceCallbackChain.h"

#include <algorithm>

namespace cmn
{
// The list starts empty but not null, because the cycle dereferences it unchecked. Scratch
// capacity stays 0 until a device starts, which keeps the later callbacks off. Each meter starts
// with the one reference held here, so it measures nothing until someone else takes another.
DeviceCallbackChain::DeviceCallbackChain (juce::CriticalSection& callbackLock, DeviceLevelMeter::Clock clock)
    : lock (callbackLock), callbacks (std::make_unique<List>()), scratch (1, 1),
      inputMeter (new DeviceLevelMeter (clock)), outputMeter (new DeviceLevelMeter (clock))
{
    masterGain.setRampLength (masterGainRampLength);
}

DeviceCallbackChain::DeviceCallbackChain (juce::AudioDeviceManager& manager, DeviceLevelMeter::Clock clock)
    : DeviceCallbackChain (manager.getAudioCallbackLock(), clock)
{
    deviceManager = &manager;
}

DeviceCallbackChain::~DeviceCallbackChain() = default;

void DeviceCallbackChain::addCallback (juce::AudioIODeviceCallback* callback)
{
    if (callback == nullptr || callback == this)
        return;

    juce::AudioIODevice* device = nullptr;
    {
        const juce::ScopedLock sl (lock);
        if (std::find (callbacks->begin(), callbacks->end(), callback) != callbacks->end())
            return;
        device = currentDevice;
    }

    // Joins a running device already started, as the framework's own manager does.
    if (device != nullptr)
        callback->audioDeviceAboutToStart (device);

    // Only the message thread replaces the list, so it can be copied outside the lock.
    auto next = std::make_unique<List> (*callbacks);
    next->push_back (callback);
    {
        const juce::ScopedLock sl (lock);
        std::swap (callbacks, next);
    }
    // The old list is freed here, outside the lock.
}

void DeviceCallbackChain::removeCallback (juce::AudioIODeviceCallback* callback)
{
    if (! contains (callback))
        return;

    auto next = std::make_unique<List> (*callbacks);
    next->erase (std::remove (next->begin(), next->end(), callback), next->end());

    juce::AudioIODevice* device = nullptr;
    {
        const juce::ScopedLock sl (lock);
        // The lock is held around every cycle, so after the swap no cycle is still walking the old
        // list and none can reach the callback again. Only then is it told that the device
        // stopped.
        std::swap (callbacks, next);
        device = currentDevice;
    }

    if (device != nullptr)
        callback->audioDeviceStopped();
}

bool DeviceCallbackChain::contains (juce::AudioIODeviceCallback* callback) const
{
    const juce::ScopedLock sl (lock);
    return std::find (callbacks->begin(), callbacks->end(), callback) != callbacks->end();
}

int DeviceCallbackChain::getNumCallbacks() const
{
    const juce::ScopedLock sl (lock);
    return (int) callbacks->size();
}

std::vector<juce::AudioIODeviceCallback*> DeviceCallbackChain::getCallbacks() const
{
    const juce::ScopedLock sl (lock);
    return *callbacks;
}

juce::AudioIODevice* DeviceCallbackChain::getCurrentDevice() const
{
    const juce::ScopedLock sl (lock);
    return currentDevice;
}

// The device manager holds the callback lock around this call, so the list cannot change during
// a cycle and no lock is taken here.
void DeviceCallbackChain::audioDeviceIOCallbackWithContext (const float* const* inputs, int numInputs,
                                                            float* const* outputs, int numOutputs, int numSamples,
                                                            const juce::AudioIODeviceCallbackContext& context)
{
    // The device's thread is not ours: denormals are flushed for every cycle instead.
    const juce::ScopedNoDenormals noDenormals;
    // A null channel array counts as zero channels and a negative count as zero, so the loops
    // below simply do not run.
    numInputs = inputs != nullptr ? juce::jmax (0, numInputs) : 0;
    numOutputs = outputs != nullptr ? juce::jmax (0, numOutputs) : 0;
    numSamples = juce::jmax (0, numSamples);

    inputMeter->update (inputs, numInputs, numSamples);

    const List& list = *callbacks;
    if (list.empty())
    {
        for (int c = 0; c < numOutputs; ++c)
            juce::FloatVectorOperations::clear (outputs[c], numSamples);
    }
    else
    {
        // The outputs are not cleared beforehand, so the first callback must fill every channel
        // itself, with silence if it has nothing to play.
        list.front()->audioDeviceIOCallbackWithContext (inputs, numInputs, outputs, numOutputs, numSamples, context);
        if (list.size() > 1)
            runLaterCallbacks (list, inputs, numInputs, outputs, numOutputs, numSamples, context);
    }

    applyMasterGain (outputs, numOutputs, numSamples);
    outputMeter->update (outputs, numOutputs, numSamples);
}

void DeviceCallbackChain::applyMasterGain (float* const* outputs, int numOutputs, int numSamples) noexcept
{
    masterGain.update();
    if (masterGain.isRamping())
    {
        // One step per sample, the same on every channel.
        for (int i = 0; i < numSamples; ++i)
        {
            const float g = masterGain.getNext();
            for (int c = 0; c < numOutputs; ++c)
                outputs[c][i] *= g;
        }
        return;
    }

    const float g = masterGain.getTarget();
    if (g != 1.0f)
        for (int c = 0; c < numOutputs; ++c)
            juce::FloatVectorOperations::multiply (outputs[c], g, numSamples);
}

void DeviceCallbackChain::runLaterCallbacks (const List& list, const float* const* inputs, int numInputs,
                                             float* const* outputs, int numOutputs, int numSamples,
                                             const juce::AudioIODeviceCallbackContext& context) noexcept
{
    // Before the first device start there is no scratch room: the later callbacks cannot run.
    if (scratchCapacity <= 0)
        return;

    // Outputs beyond the channel count prepared at device start carry the first callback's signal
    // only, as they have no scratch channel to mix from.
    const int outCh = juce::jmin (numOutputs, scratch.getNumChannels());
    auto* const* scratchChannels = scratch.getArrayOfWritePointers();

    for (size_t k = 1; k < list.size(); ++k)
    {
        for (int offset = 0; offset < numSamples;)
        {
            // With a capacity of 512, a block of 1200 samples goes out as pieces of 512, 512 and
            // 176 at offsets 0, 512 and 1024. A callback gets all its pieces before the next
            // callback runs.
            const int len = juce::jmin (scratchCapacity, numSamples - offset);
            const float* const* in = inputs;
            int inCount = numInputs;
            if (offset > 0)
            {
                // The first piece uses the device's own pointers; later ones need shifted copies,
                // limited to the slots reserved at device start so that nothing is allocated here.
                inCount = juce::jmin (numInputs, (int) inputPieces.size());
                for (int c = 0; c < inCount; ++c)
                    inputPieces[(size_t) c] = inputs[c] + offset;
                in = inputPieces.data();
            }

            // Cleared for every piece, or a callback that leaves a channel unwritten would have
            // older scratch audio added to the outputs.
            for (int c = 0; c < outCh; ++c)
                juce::FloatVectorOperations::clear (scratchChannels[c], len);
            list[k]->audioDeviceIOCallbackWithContext (in, inCount, scratchChannels, outCh, len, context);
            for (int c = 0; c < outCh; ++c)
                juce::FloatVectorOperations::add (outputs[c] + offset, scratchChannels[c], len);

            offset += len;
        }
    }
}

void DeviceCallbackChain::audioDeviceAboutToStart (juce::AudioIODevice* device)
{
    const juce::ScopedLock sl (lock);
    currentDevice = device;

    if (device != nullptr)
    {
        const int outs = device->getActiveOutputChannels().countNumberOfSetBits();
        const int ins = device->getActiveInputChannels().countNumberOfSetBits();
        // At least 1 even if the device reports 0, since a capacity of 0 turns the later callbacks
        // off.
        scratchCapacity = juce::jmax (1, device->getCurrentBufferSizeSamples());
        scratch.setSize (juce::jmax (1, outs), scratchCapacity);
        scratch.clear();
        inputPieces.assign ((size_t) juce::jmax (0, ins), nullptr);
    }

    // Runs after the buffers are sized and with the lock held. A hook must not add or remove
    // callbacks: the lock is re-entrant, so the swap would go through and free the list being
    // walked.
    for (auto* callback : *callbacks)
        callback->audioDeviceAboutToStart (device);
}

void DeviceCallbackChain::audioDeviceStopped()
{
    const juce::ScopedLock sl (lock);
    for (auto* callback : *callbacks)
        callback->audioDeviceStopped();
    // Cleared after the hooks, so a callback that asks for the current device while stopping still
    // gets it.
    currentDevice = nullptr;
}

void DeviceCallbackChain::audioDeviceError (const juce::String& errorMessage)
{
    const juce::ScopedLock sl (lock);
    for (auto* callback : *callbacks)
        callback->audioDeviceError (errorMessage);
}
} // namespace cmn
