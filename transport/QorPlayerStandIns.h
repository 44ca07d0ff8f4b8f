#pragma once

#include "transport/QorBasePlayer.h"

#include <juce_audio_devices/juce_audio_devices.h>

#include <atomic>
#include <functional>
#include <vector>

namespace qor
{
/** A device callback that writes silence into its outputs: the audio side of a player whose
    real engine is not built yet. [audio] */
class QorSilentCallback : public juce::AudioIODeviceCallback
{
public:
    void audioDeviceIOCallbackWithContext (const float* const*, int, float* const* outputs, int numOutputs,
                                           int numSamples, const juce::AudioIODeviceCallbackContext&) override
    {
        for (int c = 0; c < numOutputs; ++c)
            juce::FloatVectorOperations::clear (outputs[c], numSamples);
    }
    void audioDeviceAboutToStart (juce::AudioIODevice*) override {}
    void audioDeviceStopped() override {}
};

/** What every player stand-in shares: started state with its reports, the muted flag and a
    record of the gain updates the transport asks for. The players' own issues replace the
    bodies, not these interfaces. */
class QorStandInPlayer : public QorBasePlayer
{
public:
    using QorBasePlayer::QorBasePlayer;

    void start() override
    {
        started = true;
        notifyAboutStarted (true);
    }
    bool isStarted() override { return started.load(); }
    void stop() override
    {
        started = false;
        notifyAboutStopped (true);
    }

    std::atomic<bool> muted { false };
    /** The ramp flag of every gain update so far. [message] */
    std::vector<bool> gainUpdates;

protected:
    std::atomic<bool> started { false };
};

} // namespace qor
