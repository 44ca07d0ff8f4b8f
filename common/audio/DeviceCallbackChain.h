#pragma once

#include "common/audio/DeviceLevelMeter.h"
#include "common/core/Ramp.h"

#include <juce_audio_devices/juce_audio_devices.h>

#include <memory>
#include <vector>

namespace cmn
{
/**
    The one callback the application registers with its juce::AudioDeviceManager; the players and
    the transport register here instead, so that the order they run in and the way their outputs
    meet are ours, not the framework's.

    Each device cycle:
    1. the input meter sees the raw input;
    2. the callbacks run in registration order, all with the same input: the first writes into
       the device outputs, each later one into a cleared scratch buffer that is then added to
       the outputs (with no callback the outputs are cleared);
    3. the master output gain scales the summed output, which the master meter then sees.

    The master output gain is a linear ramp of 2205 samples whose target another thread may set
    at any time (the master level); the audio thread takes the target over at the start of the
    next cycle.

    Start, stop and error hooks also run in registration order. A callback added while a device
    runs gets audioDeviceAboutToStart before it joins, and one removed while a device runs gets
    audioDeviceStopped after it has left.

    The callback list is replaced whole, by swapping a pointer under the device manager's audio
    callback lock (the lock the manager holds around every cycle and every start and stop), so a
    cycle always walks one complete list and the audio thread never allocates.

    The scratch buffer is sized at device start for the device's active outputs and buffer size;
    a longer block is handed to the later callbacks in pieces of that size.
*/
class DeviceCallbackChain final : public juce::AudioIODeviceCallback
{
public:
    /** callbackLock is the audio callback lock of the device manager that this chain is
        registered with; it must outlive the chain. */
    explicit DeviceCallbackChain (juce::CriticalSection& callbackLock, DeviceLevelMeter::Clock clock = nullptr);
    /** Uses the manager's audio callback lock; the manager is reachable through getDeviceManager(). */
    explicit DeviceCallbackChain (juce::AudioDeviceManager& manager, DeviceLevelMeter::Clock clock = nullptr);
    ~DeviceCallbackChain() override;

    /** Appends a callback (nothing when it is already there). [message] */
    void addCallback (juce::AudioIODeviceCallback* callback);
    /** Removes a callback (nothing when it is not there). [message] */
    void removeCallback (juce::AudioIODeviceCallback* callback);
    bool contains (juce::AudioIODeviceCallback* callback) const;
    int getNumCallbacks() const;
    /** The callbacks in registration order. [message] */
    std::vector<juce::AudioIODeviceCallback*> getCallbacks() const;

    static constexpr int masterGainRampLength = 2205;

    /** [any] The master output gain (linear, 0 silences) that later cycles ramp to. */
    void setMasterGainTarget (float gain) noexcept { masterGain.setTarget (gain); }
    /** [any] The most recently requested master output gain. */
    float getMasterGainTarget() const noexcept { return masterGain.getRequestedTarget(); }

    /** The meters: counted references, so a level watcher can keep one while it reads it. */
    DeviceLevelMeter::Ptr getInputMeter() const noexcept { return inputMeter; }
    DeviceLevelMeter::Ptr getOutputMeter() const noexcept { return outputMeter; }
    /** The master output meter without taking a reference (the transport asks whether it is
        watched, which taking a reference would change). */
    DeviceLevelMeter& getOutputMeterRef() const noexcept { return *outputMeter; }

    /** The device manager the chain was made for, or null. */
    juce::AudioDeviceManager* getDeviceManager() const noexcept { return deviceManager; }
    /** The running device, or null while none runs. [any, under the callback lock] */
    juce::AudioIODevice* getCurrentDevice() const;

    // ---- juce::AudioIODeviceCallback ----
    void audioDeviceIOCallbackWithContext (const float* const* inputs, int numInputs, float* const* outputs,
                                           int numOutputs, int numSamples,
                                           const juce::AudioIODeviceCallbackContext& context) override; // [audio]
    void audioDeviceAboutToStart (juce::AudioIODevice* device) override;
    void audioDeviceStopped() override;
    void audioDeviceError (const juce::String& errorMessage) override;

private:
    using List = std::vector<juce::AudioIODeviceCallback*>;
    void runLaterCallbacks (const List& list, const float* const* inputs, int numInputs, float* const* outputs,
                            int numOutputs, int numSamples, const juce::AudioIODeviceCallbackContext& context) noexcept;
    void applyMasterGain (float* const* outputs, int numOutputs, int numSamples) noexcept; // [audio]

    juce::CriticalSection& lock;
    juce::AudioDeviceManager* deviceManager = nullptr;
    std::unique_ptr<List> callbacks;          // guarded by lock; replaced whole
    juce::AudioIODevice* currentDevice = nullptr; // guarded by lock
    juce::AudioBuffer<float> scratch;             // [audio] sized at device start
    int scratchCapacity = 0;                      // [audio] samples per scratch channel
    std::vector<const float*> inputPieces;        // [audio] input pointers offset for a piece
    DeviceLevelMeter::Ptr inputMeter, outputMeter;
    AtomicTargetRamp masterGain { 1.0f };         // ramp [audio], target [any]

    JUCE_DECLARE_WEAK_REFERENCEABLE (DeviceCallbackChain)
    JUCE_DECLARE_NON_COPYABLE (DeviceCallbackChain)
};
} // namespace cmn
