#pragma once

#include "transport/rhythm/MidiChannel.h"

namespace qor
{
/**
    The metronome channel: six click sounds, each with a normal and an accented sample, on one
    voice (the next click takes it). Note 33 is a bar's first beat and 32 any other; with the
    accent on, the first beat plays the chosen sound's accent sample. Control changes 120 and
    123 release the click.
*/
class MidiChannelMetronome : public MidiChannel
{
public:
    static constexpr int numVoices = 1;
    static constexpr double maxSampleSeconds = 1.0;
    static constexpr int numSounds = 6;

    /** The twelve click samples, in load order: note and resource. */
    static const std::vector<RhythmSampler::Row>& getClicks();

    explicit MidiChannelMetronome (const RhythmSampleLoader& loader = loadRhythmSample);

    /** [message] Click sound 0 to 5. */
    void setSoundIndex (int index) noexcept { soundIndex.store (juce::jlimit (0, numSounds - 1, index)); }
    int getSoundIndex() const noexcept { return soundIndex.load(); }
    /** [message] */
    void setAccentOn (bool on) noexcept { accentOn.store (on); }
    bool isAccentOn() const noexcept { return accentOn.load(); }

    /** The sampler note a click note plays with the current sound and accent. [any] */
    int mapNote (int note) const noexcept;

protected:
    void handleMidiEvent (const juce::MidiMessage& message) noexcept override;

private:
    std::atomic<int> soundIndex { 0 };
    std::atomic<bool> accentOn { false };
};
} // namespace qor
