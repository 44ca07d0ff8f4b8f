#pragma once

#include "transport/QorRhythmPattern.h"
#include "transport/rhythm/MidiTrack.h"

#include <cstdint>
#include <memory>
#include <vector>

namespace qor
{
class MidiSequencer;
class MidiTransmitter;

/**
    The rhythm player's track building: a pattern becomes the one track the player plays, and
    the player's tracks become the sequencer's event list before each start.

    Every built track starts at tick 960 (960 ticks per quarter note): a groove's note at time t
    of its file lands on 960 + t, a click track's first click on 960. Built tracks have channel
    number 0 until the player assigns one at start.
*/
namespace rhythm_tracks
{
inline constexpr std::int64_t startTick = 960;
inline constexpr int clickVelocity = 116;
inline constexpr int normalClickNote = 32;

/** Ticks of one beat of the denominator: 4 / denominator x 960, to the nearest integer. */
std::int64_t ticksPerBeat (int denominator) noexcept;

/** The metronome's click track: per bar an accented click (note 33) then numerator - 1 normal
    clicks (note 32), each a beat long, velocity 116; the end of track after the last beat
    (at 960 for no bars). */
std::unique_ptr<MidiTrack> buildClickTrack (int numerator, int denominator, int bars);

/** A drum track from the bytes of a standard MIDI file: the first track's note-ons moved by 960
    ticks, choke notes turned into note-offs on status 0x8D, the file's own note-offs and other
    messages dropped, its end of track kept; velocityMin and velocityMax from its note-ons.
    Null when the bytes are no MIDI file, hold no track or a first track without a note-on. */
std::unique_ptr<MidiTrack> buildGrooveTrack (const void* data, size_t numBytes);

/** The track of a pattern: a groove read from its MIDI resource (null when it cannot be read)
    or a click track. [message] */
std::unique_ptr<MidiTrack> buildPatternTrack (const QorRhythmPattern& pattern);

/** Fills the sequencer from the tracks: the track controller gets a track for channel 0 and for
    each of channels (ascending), the event list is replaced by the tracks' note-ons, note-offs
    and ends of track on their track's channel number, numbered in order and sorted. False,
    changing nothing, when the sequencer is not owned by a shared pointer. */
bool loadSequence (MidiSequencer& sequencer, const std::vector<int>& channels,
                   const std::vector<std::shared_ptr<MidiTrack>>& tracks);

/** The channel set-up a start sends to every receiver: for each track control change 0 = 0 and
    program change 0 on its channel, then for each track volume 7 = 64, pan 10 = 64, effect
    depths 93, 91, 95, 92 = 0 and expression 11 = 127. */
void sendChannelSetUp (const MidiTransmitter& transmitter, const std::vector<std::shared_ptr<MidiTrack>>& tracks);

/** The pitch-bend range set-up on each track's channel: registered parameter 0 (101 = 0,
    100 = 0), range 12 semitones (6 = 12, 38 = 0). */
void sendPitchBendRange (const MidiTransmitter& transmitter, const std::vector<std::shared_ptr<MidiTrack>>& tracks);
} // namespace rhythm_tracks
} // namespace qor
