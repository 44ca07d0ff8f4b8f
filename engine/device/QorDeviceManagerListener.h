#pragma once

#include "engine/device/QorChangeFlags.h"

#include <juce_core/juce_core.h>

namespace qor
{
class QorDeviceManager;

/** Told about the device's life, gains and preset changes, always on the message thread. */
class QorDeviceManagerListener
{
public:
    virtual ~QorDeviceManagerListener() = default;
    /** Synchronously, once an opened device is installed. */
    virtual void deviceOpened() {}
    /** Synchronously, by closeDevice. */
    virtual void deviceClosed() {}
    /** Asynchronously, after setInputGain with notification. */
    virtual void inputGainChanged (QorDeviceManager*, float /*gain*/) {}
    /** Asynchronously, after every setOutputGain. */
    virtual void outputGainChanged (QorDeviceManager*, float /*gain*/) {}
    /** Asynchronously, for every change of the device's presets (not to the change's originator). */
    virtual void deviceChanged (QorDeviceManager*, QorChangeFlags) {}
    /** Asynchronously, when the interface's sample rate becomes one the effects cannot run at
        (problem says why; the effects are bypassed) or a servable one again (problem empty). */
    virtual void sampleRateProblemChanged (QorDeviceManager*, const juce::String& /*problem*/) {}
};
} // namespace qor
