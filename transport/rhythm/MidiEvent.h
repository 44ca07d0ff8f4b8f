#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace qor
{
/** What a sequencer event does when it falls due; the values order events of the same tick and
    channel, so a note-off goes out before a note-on. */
enum class MidiEventType : std::int32_t
{
    Meta = 1,          // marks the end of a track; sends nothing
    ProgramChange = 2, // data: program
    ControlChange = 3, // data: number, value
    PitchWheel = 4,    // data: value (most significant 7 bits), extra, flag
    NoteOff = 5,       // data: note, velocity, extra, flag
    NoteOn = 6         // data: note, velocity, extra, flag
};

/**
    One timed event of the sequencer's list, in ticks of 960 per quarter note.

    A plain record: the sequencer numbers it when it is added and sorts the list by tick, channel,
    type and that number before playing.
*/
class MidiEvent
{
public:
    /** The channel of an event that belongs to no track; such events pass every filter. */
    static constexpr std::uint16_t noChannel = 0xFFFF;

    MidiEvent() = default;
    MidiEvent (std::int64_t tick, std::uint16_t channel, MidiEventType type, std::vector<std::uint8_t> data);
    virtual ~MidiEvent() = default;

    /** A note event as the track builder makes them: note, velocity, extra 255, flag 0. */
    static MidiEvent note (std::int64_t tick, std::uint16_t channel, bool on, int note, int velocity);
    /** The end-of-track marker (0xFF 0x2F 0x00). */
    static MidiEvent endOfTrack (std::int64_t tick, std::uint16_t channel);

    /** The playing order: tick, then channel, then type, then insertion number. */
    static bool comesBefore (const MidiEvent& a, const MidiEvent& b) noexcept;

    /** The data byte at index, or 0 where the event carries fewer bytes. */
    int dataAt (size_t index) const noexcept { return index < data.size() ? data[index] : 0; }

    std::int32_t sequenceNumber = 0;
    std::uint16_t channelNumber = noChannel;
    std::int64_t tick = 0;
    MidiEventType eventType = MidiEventType::Meta;
    std::vector<std::uint8_t> data;
};
} // namespace qor
