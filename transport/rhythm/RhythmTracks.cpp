/*
 * Builds MidiTrack objects from rhythm patterns, then turns a list of tracks into a sequencer's
 * events and into set-up messages for receivers. buildPatternTrack chooses between the click
 * builder and the groove builder; both write messages from startTick on. loadSequence later reads
 * those messages back and keeps only notes and ends of track, under the channel number the track
 * has at that moment. A track's channelNumber must therefore be set before loadSequence and the
 * two send functions run.
 */
#include "transport/rhythm/RhythmTracks.h"

#include "common/core/ResourceStore.h"
#include "transport/rhythm/MidiEvent.h"
#include "transport/rhythm/MidiEventPlayer.h"
#include "transport/rhythm/MidiSequenceHandler.h"
#include "transport/rhythm/MidiSequencer.h"
#include "transport/rhythm/MidiTickPlayer.h"
#include "transport/rhythm/MidiTrackController.h"
#include "transport/rhythm/MidiTransmitter.h"

#include <algorithm>
#include <cmath>

namespace qor::rhythm_tracks
{
namespace
{
// Only the high half of these status bytes reaches the sequencer: loadSequence masks the channel
// half away and uses the track's own channel number.
constexpr int grooveNoteOffStatus = 0x8d;
constexpr int grooveNoteOnStatus = 0x9d;
constexpr int clickNoteOnStatus = 0x9e;
constexpr int clickNoteOffStatus = 0x8e;

// Choke notes of the groove files: a hit of the first note stops the others instead of sounding.
struct ChokeNote
{
    int note;
    std::vector<int> stops;
};

const std::vector<ChokeNote>& chokeNotes()
{
    // Built on the first call and shared by later ones, so building a groove does not make the
    // table again for each note.
    static const std::vector<ChokeNote> table {
        { 63, { 60, 61, 62 } }, { 78, { 77 } }, { 80, { 79 } }, { 82, { 81 } },
        { 87, { 84, 85, 86 } }, { 90, { 89 } }, { 92, { 91 } }, { 94, { 93 } },
    };
    return table;
}

void addMessage (MidiTrack& track, int status, int data1, int data2, std::int64_t tick)
{
    // A note out of range wraps while a velocity is clamped: note 130 becomes 2, velocity 130
    // becomes 127.
    track.messages.add (new juce::MidiMessage (status, data1 & 0x7f, std::clamp (data2, 0, 127), static_cast<double> (tick)));
}

void addEndOfTrack (MidiTrack& track, std::int64_t tick)
{
    // The end-of-track meta event: type 0x2f with a data length of 0. loadSequence recognises it
    // by the first two bytes.
    const juce::uint8 bytes[] { 0xff, 0x2f, 0x00 };
    track.messages.add (new juce::MidiMessage (bytes, 3, static_cast<double> (tick)));
}
} // namespace

std::int64_t ticksPerBeat (int denominator) noexcept
{
    // The division is done in floating point, as 4 / 8 in integers would give 0; an eighth gives
    // 0.5 x 960 = 480. A denominator below 1 counts as 1, which avoids dividing by zero and gives
    // 3840.
    return std::llround (4.0 / std::max (1, denominator) * static_cast<double> (startTick));
}

std::unique_ptr<MidiTrack> buildClickTrack (int numerator, int denominator, int bars)
{
    auto track = std::make_unique<MidiTrack>();
    track->trackType = MidiTrack::Metronome;
    std::int64_t tick = startTick;

    if (bars > 0)
    {
        const auto beat = ticksPerBeat (denominator);
        // For two bars of 3/4 a beat is 960 ticks: the accents fall on 960 and 3840, the last
        // click on 5760 and the end of track on 6720. The accent does not depend on the numerator,
        // so a numerator below 1 still gives one click per bar.
        for (int bar = 0; bar < bars; ++bar)
        {
            track->addAccentClick (tick, beat);
            tick += beat;
            for (int b = 1; b < numerator; ++b)
            {
                addMessage (*track, clickNoteOnStatus, normalClickNote, clickVelocity, tick);
                // This note-off shares its tick with the next click, or with the end of track
                // after the last beat, and is added before it.
                addMessage (*track, clickNoteOffStatus, normalClickNote, clickVelocity, tick + beat);
                tick += beat;
            }
        }
    }
    addEndOfTrack (*track, tick);
    return track;
}

std::unique_ptr<MidiTrack> buildGrooveTrack (const void* data, size_t numBytes)
{
    if (data == nullptr || numBytes == 0)
        return nullptr;

    // The stream reads the caller's bytes in place without copying them, so they must stay valid
    // until the file is parsed, but no longer.
    juce::MemoryInputStream stream (data, numBytes, false);
    juce::MidiFile file;
    // The second argument keeps JUCE from adding matching note-offs. Time stamps stay in the
    // file's own ticks and are not rescaled below, so a groove file needs 960 ticks per quarter
    // note to keep its tempo.
    if (! file.readFrom (stream, false) || file.getNumTracks() < 1)
        return nullptr;
    const auto* events = file.getTrack (0);
    if (events == nullptr || events->getNumEvents() < 1)
        return nullptr;

    auto track = std::make_unique<MidiTrack>();
    track->trackType = MidiTrack::Drums;
    // Stays 0 until the first note-on, so it also tells after the loop whether there was one. The
    // end of track then moves by the same distance as the notes.
    std::int64_t shift = 0;
    // Velocities are at most 127, so the first note-on replaces the 1000.
    int lowest = 1000, highest = 0;

    for (const auto* holder : *events)
    {
        const auto& message = holder->message;
        const auto tick = static_cast<std::int64_t> (std::llround (message.getTimeStamp()));
        // Tested before the filter below, which would drop it as a meta event.
        if (message.isEndOfTrackMetaEvent())
        {
            addEndOfTrack (*track, tick + shift);
            continue;
        }
        if (message.isMetaEvent() || message.getRawDataSize() < 3 || (message.getRawData()[0] & 0xf0) != 0x90)
            continue; // names, tempos and the file's own note-offs play no part

        shift = startTick;
        const int note = message.getRawData()[1];
        const int velocity = message.getRawData()[2];
        lowest = std::min (lowest, velocity);
        highest = std::max (highest, velocity);

        // A choke hit at file tick 480 on note 63 becomes note-offs for 60, 61 and 62 at tick
        // 1440, with no note-on for 63. Its velocity has already counted towards the track's
        // minimum and maximum.
        const auto& table = chokeNotes();
        const auto choke = std::find_if (table.begin(), table.end(), [note] (const ChokeNote& c) { return c.note == note; });
        if (choke != table.end())
            for (const auto stopped : choke->stops)
                addMessage (*track, grooveNoteOffStatus, stopped, velocity, tick + startTick);
        else
            addMessage (*track, grooveNoteOnStatus, note, velocity, tick + startTick);
    }

    if (shift == 0)
        return nullptr; // no note-on: names and an end of track alone (the pack's placeholders) play nothing

    track->velocityMin = lowest;
    track->velocityMax = std::max (highest, lowest);
    return track;
}

std::unique_ptr<MidiTrack> buildPatternTrack (const QorRhythmPattern& pattern)
{
    // Every type other than drums becomes a click track, and its MIDI resource is not looked at.
    if (pattern.typeId != QorRhythmPattern::drumsType)
        return buildClickTrack (pattern.numerator, pattern.denominator, pattern.bars);

    juce::MemoryBlock bytes;
    if (! cmn::loadResource (pattern.midiResource, bytes))
        return nullptr;
    // The bytes go away on return; the track holds its own messages made from them.
    return buildGrooveTrack (bytes.getData(), bytes.getSize());
}

bool loadSequence (MidiSequencer& sequencer, const std::vector<int>& channels,
                   const std::vector<std::shared_ptr<MidiTrack>>& tracks)
{
    // Holding this pointer also keeps the sequencer alive until the function returns.
    const auto owner = sequencer.weak_from_this().lock();
    if (owner == nullptr)
        return false;
    const MidiSequenceHandler handler (owner);

    // Channel 0 stays in front because the sort starts after it: channels 3, 1 give 0, 1, 3.
    // Duplicates are not removed, so a 0 in channels would be listed twice.
    std::vector<int> channelList { 0 };
    channelList.insert (channelList.end(), channels.begin(), channels.end());
    std::sort (channelList.begin() + 1, channelList.end());

    {
        // The lock covers the reset, is released while the events are added, and is taken again
        // for the sort, so the refill is not one locked step.
        const juce::ScopedLock sl (sequencer.getLock());
        sequencer.getEventPlayer().clearEvents();
        sequencer.getTickPlayer().setEndTick (0);
        sequencer.getTrackController().setChannels (channelList);
    }

    for (const auto& track : tracks)
    {
        if (track == nullptr)
            continue;
        const auto channel = static_cast<std::uint16_t> (track->channelNumber);
        for (const auto* message : track->messages)
        {
            const auto tick = static_cast<std::int64_t> (std::llround (message->getTimeStamp()));
            const auto* raw = message->getRawData();
            const auto size = message->getRawDataSize();
            // Must come before the note test: 0xff masks to 0xf0, which that test throws away.
            if (size >= 2 && raw[0] == 0xff && raw[1] == 0x2f)
            {
                handler.getSequencer()->addEvent (std::make_shared<MidiEvent> (MidiEvent::endOfTrack (tick, channel)));
                continue;
            }
            // Drops the channel half: 0x9d and 0x9e both give 0x90, a note-on; 0x8d and 0x8e give
            // 0x80, a note-off.
            const auto kind = raw[0] & 0xf0;
            if (size < 2 || (kind != 0x90 && kind != 0x80))
                continue;
            const int note = std::min (127, static_cast<int> (raw[1]));
            const int velocity = size >= 3 ? std::min (127, static_cast<int> (raw[2])) : 0;
            handler.getSequencer()->addEvent (std::make_shared<MidiEvent> (MidiEvent::note (tick, channel, kind == 0x90, note, velocity)));
        }
    }

    // Events were added track by track, so the first event of a second track stands behind the
    // last of the first until this sort.
    const juce::ScopedLock sl (sequencer.getLock());
    sequencer.getEventPlayer().sortEvents();
    return true;
}

namespace
{
struct ControllerValue
{
    int number;
    int value;
};

// Each receiver gets the whole list for one track, in the order given, before the next receiver or
// track has its turn. sendPitchBendRange depends on that order.
void sendControllers (const MidiTransmitter& transmitter, const std::vector<std::shared_ptr<MidiTrack>>& tracks,
                      std::initializer_list<ControllerValue> controllers)
{
    for (const auto& track : tracks)
        if (track != nullptr)
            for (const auto& receiver : transmitter.getReceivers())
                for (const auto& c : controllers)
                    receiver->controlChange (track->channelNumber, c.number, c.value);
}
} // namespace

void sendChannelSetUp (const MidiTransmitter& transmitter, const std::vector<std::shared_ptr<MidiTrack>>& tracks)
{
    for (const auto& track : tracks)
        if (track != nullptr)
            for (const auto& receiver : transmitter.getReceivers())
            {
                // Control change 0 selects the bank, which by the MIDI standard takes effect with
                // the program change that follows it.
                receiver->controlChange (track->channelNumber, 0, 0);
                receiver->programChange (track->channelNumber, 0);
            }

    sendControllers (transmitter, tracks, { { 7, 64 }, { 10, 64 }, { 93, 0 }, { 91, 0 }, { 95, 0 }, { 92, 0 }, { 11, 127 } });
}

void sendPitchBendRange (const MidiTransmitter& transmitter, const std::vector<std::shared_ptr<MidiTrack>>& tracks)
{
    // 101 and 100 select the parameter that 6 and 38 then write to, so they have to be sent first.
    sendControllers (transmitter, tracks, { { 101, 0 }, { 100, 0 }, { 6, 12 }, { 38, 0 } });
}
} // namespace qor::rhythm_tracks
