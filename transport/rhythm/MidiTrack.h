#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

#include <cstdint>
#include <memory>
#include <utility>
#include <vector>

namespace qor
{
/**
    One rhythm track: the player's tracks carry timed messages (timestamps in ticks), the track
    controller's entries only the mute and solo flags of a channel.

    Copying a track copies its messages.
*/
class MidiTrack
{
public:
    enum Type : std::int32_t
    {
        Drums = 0,
        Metronome = 1
    };

    using Property = std::pair<juce::String, juce::String>;

    MidiTrack() = default;
    MidiTrack (const MidiTrack& other);
    MidiTrack& operator= (const MidiTrack& other);
    MidiTrack (MidiTrack&&) noexcept = default;
    MidiTrack& operator= (MidiTrack&&) noexcept = default;
    virtual ~MidiTrack() = default;

    /** Appends the accented click: note-on 0x9E, note 33, velocity 116 at tick and, when length
        is above 0, its note-off length ticks later. */
    void addAccentClick (std::int64_t tick, std::int64_t length);

    std::int32_t trackType = Drums;
    /** 0 until the player assigns the track its channel. */
    std::int32_t channelNumber = 0;
    bool solo = false;
    bool mute = false;
    /** Named values sent to the channel with setChannelProperty; no track of this system has any. */
    std::vector<std::shared_ptr<Property>> properties;
    juce::OwnedArray<juce::MidiMessage> messages;
    /** The note-on velocity range of the track. */
    std::int32_t velocityMin = 0;
    std::int32_t velocityMax = 127;
};
} // namespace qor
