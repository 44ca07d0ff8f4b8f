/*
 * Checks the building of click and groove tracks, their loading into a sequencer and the set-up
 * messages sent to receivers. Built tracks hold raw MIDI messages stamped in ticks, 960 to a
 * quarter note, and their music starts at tick 960, the loop start. loadSequence turns them into
 * events on the channel set on each track, whatever channel the raw status byte names. midiFileOf
 * writes a file in memory for the groove builder to read, and messagesOf flattens a track into
 * values that can be compared and printed.
 */
#include "transport/QorRhythmPatterns.h"
#include "transport/rhythm/MidiEventPlayer.h"
#include "transport/rhythm/MidiSequencer.h"
#include "transport/rhythm/MidiTickPlayer.h"
#include "transport/rhythm/MidiTrackController.h"
#include "tests/transport/rhythm/SequencerTestSupport.h"
#include "transport/rhythm/MidiTransmitter.h"
#include "transport/rhythm/RhythmTracks.h"

#include <gtest/gtest.h>

namespace qor::test
{
namespace
{
struct TrackMessage
{
    std::int64_t tick;
    int status, data1, data2;
    bool operator== (const TrackMessage&) const = default;
};

std::ostream& operator<< (std::ostream& os, const TrackMessage& m)
{
    // std::hex sticks to the stream, so std::dec has to follow the status or the data bytes would
    // print in hex too.
    return os << "{" << m.tick << ", 0x" << std::hex << m.status << std::dec << ", " << m.data1 << ", " << m.data2 << "}";
}

std::vector<TrackMessage> messagesOf (const MidiTrack& track)
{
    std::vector<TrackMessage> result;
    for (const auto* m : track.messages)
    {
        const auto* raw = m->getRawData();
        // A missing byte becomes -1, which no data byte can be, so a short message never equals
        // one that ends in zeros.
        result.push_back ({ std::llround (m->getTimeStamp()), raw[0], m->getRawDataSize() > 1 ? raw[1] : -1,
                            m->getRawDataSize() > 2 ? raw[2] : -1 });
    }
    return result;
}

// A format-0 file at 960 ticks per quarter note holding the events given (with a name first).
juce::MemoryBlock midiFileOf (const std::vector<juce::MidiMessage>& events)
{
    juce::MidiMessageSequence sequence;
    sequence.addEvent (juce::MidiMessage::textMetaEvent (3, "Groove"));
    sequence.addEvent (juce::MidiMessage::tempoMetaEvent (500000));
    for (const auto& e : events)
        sequence.addEvent (e);
    sequence.sort();
    juce::MidiFile file;
    file.setTicksPerQuarterNote (960);
    file.addTrack (sequence);
    juce::MemoryBlock bytes;
    juce::MemoryOutputStream out (bytes, false);
    file.writeTo (out, 0);
    // MemoryOutputStream keeps spare room at the end of its block. flush trims the block to the
    // bytes written, which has to happen before it is returned, while the stream still exists.
    out.flush();
    return bytes;
}

juce::MidiMessage tickedAt (juce::MidiMessage m, double tick)
{
    m.setTimeStamp (tick);
    return m;
}

juce::MidiMessage grooveHit (int note, int velocity, double tick)
{
    return tickedAt (juce::MidiMessage::noteOn (10, note, static_cast<juce::uint8> (velocity)), tick);
}
} // namespace

// beat is the length of a click in ticks, 4 * 960 / denominator, so 480 for eighths. endTick is
// 960 + clicks * beat: eight bars of 3/4 give 960 + 24 * 960 = 24000.
struct ClickTrackCase
{
    const char* name;
    int numerator, denominator, bars;
    int clicks;
    std::int64_t beat, endTick;
};

class RhythmClickTracks : public ::testing::TestWithParam<ClickTrackCase> {};

TEST_P (RhythmClickTracks, OneClickPerBeatAccentedOnEachBarsFirst)
{
    const auto& c = GetParam();
    const auto track = rhythm_tracks::buildClickTrack (c.numerator, c.denominator, c.bars);
    ASSERT_NE (track, nullptr);
    EXPECT_EQ (track->trackType, MidiTrack::Metronome);
    EXPECT_EQ (track->channelNumber, 0);

    const auto messages = messagesOf (*track);
    // Each click is a note-on and a note-off, and the end of track closes the list, so 24 clicks
    // make 49 messages.
    ASSERT_EQ (messages.size(), static_cast<size_t> (2 * c.clicks + 1));
    for (int k = 0; k < c.clicks; ++k)
    {
        const auto tick = 960 + k * c.beat;
        // The first beat of a bar gets note 33, the others 32. Testing for numerator <= 1 first
        // also keeps a zero out of the modulo.
        const auto note = (c.numerator <= 1 || k % c.numerator == 0) ? 33 : 32;
        EXPECT_EQ (messages[static_cast<size_t> (2 * k)], (TrackMessage { tick, 0x9e, note, 116 })) << k;
        // The note-off falls on the tick of the next click and stands before its note-on, so one
        // click ends before the next begins.
        EXPECT_EQ (messages[static_cast<size_t> (2 * k + 1)], (TrackMessage { tick + c.beat, 0x8e, note, 116 })) << k;
    }
    EXPECT_EQ (messages.back(), (TrackMessage { c.endTick, 0xff, 0x2f, 0 }));
}

// NoBars still gives a track, holding just the end of track at tick 960.
INSTANTIATE_TEST_SUITE_P (
    Table, RhythmClickTracks,
    ::testing::Values (ClickTrackCase { "ThreeFourEightBars", 3, 4, 8, 24, 960, 24000 },
                       ClickTrackCase { "SixEight", 6, 8, 2, 12, 480, 960 + 12 * 480 },
                       ClickTrackCase { "TwelveEightEightBars", 12, 8, 8, 96, 480, 47040 },
                       ClickTrackCase { "NumeratorOneAccentsEveryClick", 1, 4, 4, 4, 960, 960 + 4 * 960 },
                       ClickTrackCase { "TwoTwo", 2, 2, 1, 2, 1920, 960 + 2 * 1920 },
                       ClickTrackCase { "FourSixteen", 4, 16, 1, 4, 240, 960 + 4 * 240 },
                       ClickTrackCase { "NoBars", 4, 4, 0, 0, 960, 960 }),
    [] (const auto& info) { return std::string (info.param.name); });

TEST (RhythmGrooveTrack, NotesMoveBy960ChokesStopAndTheFilesNoteOffsGo)
{
    // The file mixes hits to keep, a note-off and a controller to drop, and notes 63 and 78, which
    // come out as note-offs for other notes. The name and tempo events that midiFileOf adds have
    // to vanish as well.
    const auto bytes = midiFileOf ({
        grooveHit (36, 100, 0),
        tickedAt (juce::MidiMessage::noteOff (10, 36), 240),
        grooveHit (63, 90, 480),
        grooveHit (31, 127, 720),
        grooveHit (42, 40, 960),
        grooveHit (78, 200 & 0x7f, 1200),
        tickedAt (juce::MidiMessage::controllerEvent (10, 7, 100), 1300),
        tickedAt (juce::MidiMessage::endOfTrack(), 15360),
    });
    const auto track = rhythm_tracks::buildGrooveTrack (bytes.getData(), bytes.getSize());
    ASSERT_NE (track, nullptr);
    EXPECT_EQ (track->trackType, MidiTrack::Drums);

    // Ticks are the file's plus 960, so 480 becomes 1440 and the end at 15360 becomes 16320. Note
    // 63 turns into note-offs for 60, 61 and 62, and note 78 into one for 77, each with the
    // velocity of the hit; neither sounds itself. Status 0x9d is a note-on on channel 14, although
    // the file uses channel 10.
    const std::vector<TrackMessage> expected {
        { 960, 0x9d, 36, 100 },
        { 1440, 0x8d, 60, 90 }, { 1440, 0x8d, 61, 90 }, { 1440, 0x8d, 62, 90 },
        { 1680, 0x9d, 31, 127 },
        { 1920, 0x9d, 42, 40 },
        { 2160, 0x8d, 77, 200 & 0x7f },
        { 16320, 0xff, 0x2f, 0 },
    };
    EXPECT_EQ (messagesOf (*track), expected);
    EXPECT_EQ (track->velocityMin, 40);
    EXPECT_EQ (track->velocityMax, 127);
}

TEST (RhythmGrooveTrack, UnreadableOrSilentFilesGiveNoTrack)
{
    const char notMidi[] = "RIFF....WAVEfmt ";
    EXPECT_EQ (rhythm_tracks::buildGrooveTrack (notMidi, sizeof (notMidi)), nullptr);
    EXPECT_EQ (rhythm_tracks::buildGrooveTrack (nullptr, 0), nullptr);

    // This file is readable and has a track, but the track holds no hit.
    const auto onlyEnd = midiFileOf ({ tickedAt (juce::MidiMessage::endOfTrack(), 3840) });
    EXPECT_EQ (rhythm_tracks::buildGrooveTrack (onlyEnd.getData(), onlyEnd.getSize()), nullptr);

    juce::MidiFile noTracks;
    juce::MemoryBlock empty;
    {
        // The inner scope destroys the stream before the block is read, which trims the block as
        // flush does.
        juce::MemoryOutputStream out (empty, false);
        noTracks.writeTo (out, 0);
    }
    EXPECT_EQ (rhythm_tracks::buildGrooveTrack (empty.getData(), empty.getSize()), nullptr);
}

TEST (RhythmGrooveTrack, EveryGrooveOfTheLibraryBuildsAPlayableTrack)
{
    int grooves = 0;
    for (const auto& type : QorRhythmPatterns::getInstance().getTypes())
        for (const auto& category : type->categories)
            for (const auto& pattern : category->patterns)
            {
                const auto track = rhythm_tracks::buildPatternTrack (*pattern);
                ASSERT_NE (track, nullptr) << pattern->id;
                if (pattern->typeId != QorRhythmPattern::drumsType)
                    continue;
                ++grooves;
                const auto messages = messagesOf (*track);
                ASSERT_FALSE (messages.empty());
                EXPECT_EQ (messages.front().tick, 960) << pattern->id << ": a groove starts on the loop start";
                EXPECT_EQ (messages.back().status, 0xff) << pattern->id;
                EXPECT_GT (messages.back().tick, 960) << pattern->id;
                EXPECT_LE (track->velocityMin, track->velocityMax) << pattern->id;
            }
    // Without the count, an empty library would pass, as the loops would check nothing.
    EXPECT_EQ (grooves, 99);
}

TEST (RhythmTracks, LoadSequencePutsEveryTrackOnItsChannelInPlayingOrder)
{
    // The sequencer has to be owned by a shared_ptr: loadSequence refuses the one on the stack at
    // the end of this test and leaves it empty.
    auto sequencer = std::make_shared<MidiSequencer> ([] { return 0.0; });
    std::vector<std::shared_ptr<MidiTrack>> tracks;
    tracks.push_back (rhythm_tracks::buildClickTrack (2, 4, 1));
    // The raw click messages name channel 15, yet their events have to come out on channel 3.
    tracks.back()->channelNumber = 3;
    auto groove = std::make_unique<MidiTrack>();
    groove->channelNumber = 1;
    groove->messages.add (new juce::MidiMessage (0x9d, 36, 100, 960.0));
    // Added after the note-on of the same tick, but expected before it in the sequence.
    groove->messages.add (new juce::MidiMessage (0x8d, 60, 90, 960.0));
    groove->messages.add (new juce::MidiMessage (0xb0, 7, 100, 960.0)); // dropped
    // The fractional tick becomes 1440, and a note-on with velocity 0 stays a note-on instead of
    // turning into a note-off.
    groove->messages.add (new juce::MidiMessage (0x9d, 38, 0, 1440.4));
    tracks.push_back (std::move (groove));

    // Events of an earlier load go.
    sequencer->addEvent (std::make_shared<MidiEvent> (MidiEvent::endOfTrack (99999, 5)));

    // The earlier event at 99999 must neither remain nor stretch the end tick, which is 960 + 2 *
    // 960 = 2880 for two clicks.
    ASSERT_TRUE (rhythm_tracks::loadSequence (*sequencer, { 3, 1 }, tracks));

    struct Seen
    {
        std::int64_t tick;
        int channel;
        MidiEventType type;
        std::vector<std::uint8_t> data;
        bool operator== (const Seen&) const = default;
    };
    std::vector<Seen> seen;
    for (const auto& e : sequencer->getEventPlayer().getEvents())
        seen.push_back ({ e->tick, e->channelNumber, e->eventType, e->data });

    using T = MidiEventType;
    // Events are ordered by tick. On the same tick a note-off comes before a note-on, as at 1920
    // where click 33 ends and 32 starts, and at 2880 the end of track comes before the last
    // note-off. Note data begins with the note and its velocity.
    const std::vector<Seen> expected {
        { 960, 1, T::NoteOff, { 60, 90, 255, 0 } },
        { 960, 1, T::NoteOn, { 36, 100, 255, 0 } },
        { 960, 3, T::NoteOn, { 33, 116, 255, 0 } },
        { 1440, 1, T::NoteOn, { 38, 0, 255, 0 } },
        { 1920, 3, T::NoteOff, { 33, 116, 255, 0 } },
        { 1920, 3, T::NoteOn, { 32, 116, 255, 0 } },
        { 2880, 3, T::Meta, { 0xff, 0x2f, 0x00 } },
        { 2880, 3, T::NoteOff, { 32, 116, 255, 0 } },
    };
    ASSERT_EQ (seen.size(), expected.size());
    for (size_t i = 0; i < seen.size(); ++i)
    {
        EXPECT_EQ (seen[i].tick, expected[i].tick) << i;
        EXPECT_EQ (seen[i].channel, expected[i].channel) << i;
        EXPECT_EQ (seen[i].type, expected[i].type) << i;
        EXPECT_EQ (seen[i].data, expected[i].data) << i;
    }
    EXPECT_EQ (sequencer->getTickPlayer().getEndTick(), 2880);

    const auto& controller = sequencer->getTrackController();
    EXPECT_EQ (controller.getTracks().size(), 3u);
    EXPECT_TRUE (sequencer->getTrackController().passes (3));

    MidiSequencer unowned ([] { return 0.0; });
    EXPECT_FALSE (rhythm_tracks::loadSequence (unowned, {}, tracks));
    EXPECT_TRUE (unowned.getEventPlayer().getEvents().empty());
}

TEST (RhythmTracks, StartSetUpReachesEveryReceiverInOrder)
{
    std::vector<std::shared_ptr<MidiTrack>> tracks { rhythm_tracks::buildClickTrack (4, 4, 1), std::make_shared<MidiTrack>() };
    tracks[0]->channelNumber = 1;
    tracks[1]->channelNumber = 2;
    MidiTransmitter transmitter;
    SimulatedClock clock;
    auto first = std::make_shared<RecordingReceiver> (clock.function(), "a ");
    // Both receivers write into one journal, so first->texts() holds the lines of both in order of
    // arrival.
    auto second = std::make_shared<RecordingReceiver> (clock.function(), "b ", first->getJournal());
    transmitter.addReceiver (first);
    transmitter.addReceiver (second);

    rhythm_tracks::sendChannelSetUp (transmitter, tracks);
    rhythm_tracks::sendPitchBendRange (transmitter, tracks);

    std::vector<std::string> expected;
    // Receiver a gets both messages of a channel before b does, and channel 2 starts when both are
    // served.
    for (int channel : { 1, 2 })
        for (const std::string receiver : { "a ", "b " })
        {
            expected.push_back (receiver + "cc " + std::to_string (channel) + " 0 0");
            expected.push_back (receiver + "program " + std::to_string (channel) + " 0");
        }
    auto controllers = [&] (std::initializer_list<std::pair<int, int>> values)
    {
        for (int channel : { 1, 2 })
            for (const std::string receiver : { "a ", "b " })
                for (const auto& [number, value] : values)
                    expected.push_back (receiver + "cc " + std::to_string (channel) + " " + std::to_string (number) + " "
                                        + std::to_string (value));
    };
    // Controllers follow once both channels have their program, not channel by channel. In the
    // second group 101 and 100 select registered parameter 0, the pitch bend range, and 6 and 38
    // then set it to 12 semitones and 0 cents, so the selecting pair has to come first.
    controllers ({ { 7, 64 }, { 10, 64 }, { 93, 0 }, { 91, 0 }, { 95, 0 }, { 92, 0 }, { 11, 127 } });
    controllers ({ { 101, 0 }, { 100, 0 }, { 6, 12 }, { 38, 0 } });
    EXPECT_EQ (first->texts(), expected);
}
} // namespace qor::test
