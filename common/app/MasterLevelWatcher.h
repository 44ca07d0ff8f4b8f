#pragma once

#include "common/audio/DeviceLevelMeter.h"
#include "common/level/LevelWatcher.h"

#include <juce_audio_devices/juce_audio_devices.h>

namespace cmn
{
/**
    The level source of the master output meters: it answers from the audio device's output level
    meter (which the device callback chain updates after every cycle) instead of measuring pushed
    samples, so it never joins the shared measuring thread. Holding the meter is what makes the
    meter measure at all.
*/
class MasterLevelWatcher : public LevelWatcher
{
public:
    static constexpr const char* watcherName = "Master output level";

    /** manager: the audio device manager it reads (not owned, may be null); meter: its output
        level meter (null reads silence). */
    MasterLevelWatcher (juce::AudioDeviceManager* manager, DeviceLevelMeter::Ptr meter);
    ~MasterLevelWatcher() override;

    /** [message] Channel 0 left, 1 right, any other the louder side, clipped when either is. */
    double getLevel (int channel, bool& clipped) const override;
    void start() override {}
    void stop() override {}
    /** It measures nothing itself (the audio thread updates the device meter), so its meters poll. */
    bool canWakeFromSilence() const noexcept override { return false; }

    juce::AudioDeviceManager* getAudioDeviceManager() const noexcept { return audioDeviceManager; }
    const DeviceLevelMeter* getMeter() const noexcept { return meter.get(); }

private:
    juce::AudioDeviceManager* audioDeviceManager;
    DeviceLevelMeter::Ptr meter;
};
} // namespace cmn
