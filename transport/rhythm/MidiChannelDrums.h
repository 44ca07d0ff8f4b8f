#pragma once

#include "transport/rhythm/MidiChannel.h"

namespace qor
{
/**
    The drum kit channel: 40 one-shot samples on 64 voices (a hit takes the oldest voice when all
    ring). Notes 30 to 33 always play the sample of note 60 at velocity 10; note 36 plays the
    second kick (note 10) while the player's reverb is on. A voice's gain is
    (1 - velocityMin / 127) / velocityMax x velocity x 4, from the velocity span of the drum track
    playing. Control changes 120 and 123 are ignored, so a stop lets ringing hits fade naturally.
*/
class MidiChannelDrums : public MidiChannel
{
public:
    static constexpr int numVoices = 64;
    static constexpr double maxSampleSeconds = 10.0;

    /** The kit, in load order: note and resource of its sample. */
    static const std::vector<RhythmSampler::Row>& getKit();

    explicit MidiChannelDrums (const RhythmSampleLoader& loader = loadRhythmSample);

    /** [message] Copied from the drum track by the player. */
    void setVelocityRange (int minimum, int maximum) noexcept;
    int getVelocityMin() const noexcept { return velocityMin.load(); }
    int getVelocityMax() const noexcept { return velocityMax.load(); }
    /** [message] 1 while the player's reverb is on. */
    void setAlternateKick (bool on) noexcept { alternateKick.store (on ? 1 : 0); }
    bool isAlternateKick() const noexcept { return alternateKick.load() != 0; }

    /** The voice gain of a hit of the given velocity within the track's velocity span. */
    static float voiceGain (int velocity, int velocityMinimum, int velocityMaximum) noexcept;

protected:
    void handleMidiEvent (const juce::MidiMessage& message) noexcept override;

private:
    std::atomic<int> velocityMin { 0 };
    std::atomic<int> velocityMax { 127 };
    std::atomic<int> alternateKick { 0 };
};
} // namespace qor
