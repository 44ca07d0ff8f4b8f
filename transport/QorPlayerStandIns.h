#pragma once

#include "engine/device/QorFeedSeams.h"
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

/** The looper (stand-in): a device callback that plays silence, with the input stage the device
    manager feeds, and the loop files' folder and names (transport/looper/QorLooperFiles.cpp). */
class QorLooper : public QorStandInPlayer, public QorSilentCallback
{
public:
    using QorStandInPlayer::QorStandInPlayer;
    QorLooperInputSeam& getInputSeam() noexcept { return inputSeam; }
    void updateInputGains (bool ramp) { gainUpdates.push_back (ramp); }

    /** A fresh loop file path in the loop folder ("LooperFiles" beside "looper.cfg", made when
        missing); empty, with the error reported, when the folder cannot be made. The file itself
        is not created. [message] */
    juce::String prepareNextLoopFile();
    /** "loop_" + two random numbers in lower-case hexadecimal + ".aiff" in the folder, drawn
        again while a file of that name exists. [message] */
    juce::String makeUniqueLoopFile (const juce::File& folder);
    /** Stops the looper and shows "Looper error: " and the message. [message] */
    void reportError (const juce::String& message);

    /** The folder of the loop files; set when prepareNextLoopFile makes or finds it. [message] */
    juce::String loopsFolder;
    /** The random numbers of the names (the system's generator by default; tests replace it). */
    std::function<int()> randomSource;

private:
    QorLooperInputSeam inputSeam;
};
} // namespace qor
