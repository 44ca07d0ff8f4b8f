#include "tests/support/AllocationCounter.h"
#include "tests/support/LockCounter.h"
#include "tests/transport/rhythm/RhythmChannelTestSupport.h"
#include "transport/QorBeatEvent.h"
#include "transport/rhythm/MidiChannelDrums.h"
#include "transport/rhythm/MidiChannelMetronome.h"
#include "transport/rhythm/MidiChannelRouter.h"
#include "transport/rhythm/RhythmMidiCollector.h"

#include <gtest/gtest.h>

#include <atomic>
#include <functional>
#include <thread>

namespace qor::test
{
namespace
{
// At this rate 4800 samples are 0.1 s and 7200 are 0.15 s, which is how the sample counts in the
// tests below are chosen.
constexpr double channelTestRate = 48000.0;

// The cast selects JUCE's byte-velocity overload; the float overload would read the velocity as a
// 0 to 1 level. Velocity 0 is allowed and then counts as a note-off.
juce::MidiMessage noteOnMessage (int note, int velocity) { return juce::MidiMessage::noteOn (1, note, static_cast<juce::uint8> (velocity)); }

// Level of a resource's tone 0.15 to 0.25 s after a hit at sample 0 (past the attack).
double levelAfterHit (const juce::AudioBuffer<float>& out, int resource)
{
    return toneAmplitudeAt (out, 0, 7200, 4800, toneFrequencyFor (resource), channelTestRate);
}

// Joins the bytes of every message taken from the collector into one list, so an unexpected extra
// message makes a comparison fail and no message gives an empty list.
std::vector<juce::uint8> drainBytes (RhythmMidiCollector& collector)
{
    juce::MidiBuffer midi;
    collector.removeNextBlockOfMessages (midi, 256);
    std::vector<juce::uint8> bytes;
    for (const auto meta : midi)
        bytes.insert (bytes.end(), meta.data, meta.data + meta.numBytes);
    return bytes;
}
} // namespace

// ---- Messages --------------------------------------------------------------------------------

struct MessageCase
{
    const char* name;
    // Handed to setChannelNumber as it is, counted from 1; the table also passes 0, -4 and 40 to
    // pin how out-of-range numbers are limited.
    int channelNumber;
    // Takes the base class, so the operation is called through the interface the router also uses.
    std::function<void (MidiChannel&)> call;
    // Raw message with the status byte first. The low four bits of the status are the channel
    // number minus 1, so a note-on for channel 10 starts with 0x99. An empty list means nothing
    // may be queued.
    std::vector<juce::uint8> bytes;
};

class MidiChannelMessages : public ::testing::TestWithParam<MessageCase> {};

TEST_P (MidiChannelMessages, EachOperationQueuesItsMessage)
{
    const auto& c = GetParam();
    // Declared before the channel that receives its address, so it is destroyed after it.
    RhythmMidiCollector collector;
    collector.reset (channelTestRate);
    MidiChannelDrums drums (makeToneLoader (channelTestRate));
    drums.setCollector (&collector);
    drums.setChannelNumber (c.channelNumber);
    c.call (drums);
    EXPECT_EQ (drainBytes (collector), c.bytes);
}

// Notes, controller numbers and controller values are masked to 7 bits, while velocities are
// limited: 36 + 128 becomes 36, but 300 becomes 127 and not 300 & 127 = 44. A wheel value fills
// only the high data byte, so 64 goes out as 0, 64, the centre position. Channel numbers are
// limited to 1 to 16, so 40 ends in status 0x9f.
INSTANTIATE_TEST_SUITE_P (
    Table, MidiChannelMessages,
    ::testing::Values (
        MessageCase { "NoteOn", 10, [] (MidiChannel& m) { m.noteOn (36, 100); }, { 0x99, 36, 100 } },
        MessageCase { "NoteOnMasksNoteAndLimitsVelocity", 10, [] (MidiChannel& m) { m.noteOn (36 + 128, 300); }, { 0x99, 36, 127 } },
        MessageCase { "NoteOff", 3, [] (MidiChannel& m) { m.noteOff (42, 64); }, { 0x82, 42, 64 } },
        MessageCase { "NoteOffLimitsVelocity", 3, [] (MidiChannel& m) { m.noteOff (42, 200); }, { 0x82, 42, 127 } },
        MessageCase { "PitchWheel", 1, [] (MidiChannel& m) { m.pitchWheel (64 + 128); }, { 0xe0, 0, 64 } },
        MessageCase { "ControlChange", 1, [] (MidiChannel& m) { m.controlChange (7 + 128, 100 + 128); }, { 0xb0, 7, 100 } },
        MessageCase { "AllNotesOff", 2, [] (MidiChannel& m) { m.allNotesOff(); }, { 0xb1, 123, 0 } },
        MessageCase { "ProgramChangeSendsNothing", 1, [] (MidiChannel& m) { m.programChange (5); }, {} },
        MessageCase { "ChannelPropertySendsNothing", 1, [] (MidiChannel& m) { m.setChannelProperty ("a", "b"); }, {} },
        MessageCase { "ChannelZeroSendsOnChannelOne", 0, [] (MidiChannel& m) { m.noteOn (1, 1); }, { 0x90, 1, 1 } },
        MessageCase { "NegativeChannelSendsOnChannelOne", -4, [] (MidiChannel& m) { m.noteOn (1, 1); }, { 0x90, 1, 1 } },
        MessageCase { "ChannelSixteenAndAboveSendOnSixteen", 40, [] (MidiChannel& m) { m.noteOn (1, 1); }, { 0x9f, 1, 1 } }),
    [] (const auto& info) { return std::string (info.param.name); });

// ---- Kit -------------------------------------------------------------------------------------

struct KitCase
{
    const char* name;
    int note, velocity;
    // Chooses between the two samples of note 36: 201 when false, 202 when true.
    bool alternateKick;
    // Limits passed to setVelocityRange before rendering; 0 to 127 is the full range.
    int velocityMin, velocityMax;
    int resource;        // the sample expected
    // Multiple of toneAmplitude, not an absolute level; it may be far above 1.
    double gain;         // the voice gain expected
};

class MidiChannelDrumsKit : public ::testing::TestWithParam<KitCase> {};

TEST_P (MidiChannelDrumsKit, NotePlaysItsSampleAtTheTracksGain)
{
    const auto& c = GetParam();
    MidiChannelDrums drums (makeToneLoader (channelTestRate));
    drums.setAlternateKick (c.alternateKick);
    drums.setVelocityRange (c.velocityMin, c.velocityMax);
    // 14400 samples are 0.3 s, enough to contain the measuring window from sample 7200 to 12000.
    const auto out = renderChannel (drums, channelTestRate, 14400, 512, { { 0, noteOnMessage (c.note, c.velocity) } });

    // Compares the tones of all kit resources rather than only the expected one, so a second,
    // louder sample would be noticed.
    EXPECT_EQ (loudestResource (out, 7200, 4800, channelTestRate, resourcesOf (MidiChannelDrums::getKit())), c.resource);
    // The tolerance is 1 % of the expected level plus a small absolute part, so it scales from the
    // quiet fixed-velocity notes (gain about 0.31) to the gain of 400.
    EXPECT_NEAR (levelAfterHit (out, c.resource), c.gain * toneAmplitude, 0.01 * c.gain * toneAmplitude + 1.0e-4);
    // Looks at the whole output in both channels, including the attack that the level window
    // skips.
    EXPECT_TRUE (std::isfinite (out.getMagnitude (0, out.getNumSamples())));
}

// Full velocity gives a gain of 4. Notes 30 and 33 ignore the incoming velocity: 127 and 1 both
// give 10 / 127 * 4, about 0.315. With the range 40 to 120, velocity 120 gives (1 - 40 / 127) * 4,
// about 2.74. With the empty range 0 to 0, velocity 100 must give 100 * 4 = 400 and not an
// infinite value.
INSTANTIATE_TEST_SUITE_P (
    Table, MidiChannelDrumsKit,
    ::testing::Values (
        KitCase { "KickWithoutReverb", 36, 127, false, 0, 127, 201, 4.0 },
        KitCase { "KickWithReverbPlaysTheSecondKick", 36, 127, true, 0, 127, 202, 4.0 },
        KitCase { "Snare", 38, 127, true, 0, 127, 206, 4.0 },
        KitCase { "Note30PlaysNote60AtVelocity10", 30, 127, false, 0, 127, 205, 10.0 / 127.0 * 4.0 },
        KitCase { "Note33PlaysNote60AtVelocity10", 33, 1, false, 0, 127, 205, 10.0 / 127.0 * 4.0 },
        KitCase { "VelocitySpan40To120", 42, 120, false, 40, 120, 213, (1.0 - 40.0 / 127.0) * 4.0 },
        KitCase { "LastRowOfTheKit", 74, 127, false, 0, 127, 188, 4.0 },
        KitCase { "EmptyVelocitySpanStaysFinite", 38, 100, false, 0, 0, 206, 400.0 }),
    [] (const auto& info) { return std::string (info.param.name); });

TEST (MidiChannel, BothChannelsLoadEveryRowFromThePack)
{
    MidiChannelDrums drums;
    MidiChannelMetronome metronome;
    EXPECT_EQ (drums.getSampler().getNumSounds(), 40);
    // Twelve fits six selectable sounds with a normal and an accented sample each.
    EXPECT_EQ (metronome.getSampler().getNumSounds(), 12);
    for (const auto& row : MidiChannelDrums::getKit())
        EXPECT_TRUE (drums.getSampler().hasSoundFor (row.note)) << row.note;

    // The pack's kick is a real hit: it sounds at once and is not the 64-frame placeholder.
    const auto out = renderChannel (drums, channelTestRate, 9600, 256, { { 0, noteOnMessage (36, 127) } });
    // The window starts 0.1 s after the hit, long after 64 frames would have ended.
    EXPECT_GT (out.getMagnitude (0, 4800, 4800), 0.001f);
}

TEST (MidiChannelDrums, MissingSampleLeavesItsNoteSilentAndTheKitLoads)
{
    // The second argument names the resources the loader fails to deliver, here the kick of note
    // 36. One row is lost, so 39 of the 40 sounds remain.
    MidiChannelDrums drums (makeToneLoader (channelTestRate, { 201 }));
    EXPECT_EQ (drums.getSampler().getNumSounds(), 39);
    const auto out = renderChannel (drums, channelTestRate, 4800, 256, { { 0, noteOnMessage (36, 127) } });
    // Exact silence shows that no other sample, such as the second kick, steps in for the missing
    // one.
    EXPECT_EQ (out.getMagnitude (0, out.getNumSamples()), 0.0f);
}

// ---- Control changes 123 and 120 -------------------------------------------------------------

struct StopCase
{
    const char* name;
    bool metronome;
    int controller;
    // True when the sound must go on after the controller, false when it must have faded to exact
    // silence.
    bool keepsRinging;
};

class MidiChannelStopControllers : public ::testing::TestWithParam<StopCase> {};

TEST_P (MidiChannelStopControllers, DrumsRingOnWhileTheClickIsReleased)
{
    const auto& c = GetParam();
    std::unique_ptr<MidiChannel> channel;
    int resource = 0;
    if (c.metronome)
    {
        channel = std::make_unique<MidiChannelMetronome> (makeToneLoader (channelTestRate));
        // The click that note 32 plays with the sound index left at its default.
        resource = 1551;
    }
    else
    {
        channel = std::make_unique<MidiChannelDrums> (makeToneLoader (channelTestRate));
        resource = 201;
    }

    // A multiple of the 480-sample block, so the controller falls on the first sample of the
    // sixteenth block.
    const int stopAt = 7200; // 0.15 s
    const auto out = renderChannel (*channel, channelTestRate, 24000, 480,
                                    { { 0, noteOnMessage (c.metronome ? 32 : 36, 127) },
                                      { stopAt, juce::MidiMessage::controllerEvent (1, c.controller, 0) } });
    // The window opens 4810 samples, just over 0.1 s, after the controller, which leaves a
    // released voice that long to fade out.
    const auto after = toneAmplitudeAt (out, 0, stopAt + 4800 + 10, 4800, toneFrequencyFor (resource), channelTestRate);
    if (c.keepsRinging)
    {
        EXPECT_GT (after, 0.5 * toneAmplitude);
    }
    else
    {
        // Checks all that remains from sample 12010 to the end, 24000 - 12010 = 11990 samples. The
        // value must be exactly 0: a released voice has to end, not just become quiet.
        EXPECT_EQ (out.getMagnitude (0, stopAt + 4800 + 10, out.getNumSamples() - stopAt - 4810), 0.0f);
    }
}

// Controller 123 is all notes off and 120 is all sound off. Both must leave a drum hit ringing,
// while either one releases a click.
INSTANTIATE_TEST_SUITE_P (
    Table, MidiChannelStopControllers,
    ::testing::Values (StopCase { "DrumsIgnoreAllNotesOff", false, 123, true },
                       StopCase { "DrumsIgnoreAllSoundOff", false, 120, true },
                       StopCase { "MetronomeAllNotesOff", true, 123, false },
                       StopCase { "MetronomeAllSoundOff", true, 120, false }),
    [] (const auto& info) { return std::string (info.param.name); });

// ---- Metronome -------------------------------------------------------------------------------

struct ClickCase
{
    const char* name;
    // Counted from 0, so index 2 is the third sound.
    int soundIndex;
    bool accent;
    // 32 is the normal beat and 33 the first beat of the bar; only 33 can be accented.
    int note;
    int resource;
};

class MidiChannelMetronomeClicks : public ::testing::TestWithParam<ClickCase> {};

TEST_P (MidiChannelMetronomeClicks, NotePlaysTheChosenSoundsSample)
{
    const auto& c = GetParam();
    MidiChannelMetronome metronome (makeToneLoader (channelTestRate));
    metronome.setSoundIndex (c.soundIndex);
    metronome.setAccentOn (c.accent);
    const auto out = renderChannel (metronome, channelTestRate, 14400, 1024, { { 0, noteOnMessage (c.note, 116) } });
    EXPECT_EQ (loudestResource (out, 7200, 4800, channelTestRate, resourcesOf (MidiChannelMetronome::getClicks())), c.resource);
    // Clicks play at velocity / 127 without the fourfold gain of the drums: 116 / 127 is about
    // 0.91.
    EXPECT_NEAR (levelAfterHit (out, c.resource), 116.0 / 127.0 * toneAmplitude, 0.01 * toneAmplitude);
}

// The normal sample is 1551 plus the sound index, and the accented one lies 6 higher. Index 2
// gives 1553, or 1559 for note 33 with the accent on. With the accent off, note 33 falls back to
// the normal sample.
INSTANTIATE_TEST_SUITE_P (
    Table, MidiChannelMetronomeClicks,
    ::testing::Values (ClickCase { "Sound3AccentNormalBeat", 2, true, 32, 1553 },
                       ClickCase { "Sound3AccentFirstBeat", 2, true, 33, 1559 },
                       ClickCase { "Sound3NoAccentNormalBeat", 2, false, 32, 1553 },
                       ClickCase { "Sound3NoAccentFirstBeat", 2, false, 33, 1553 },
                       ClickCase { "Sound1AccentFirstBeat", 0, true, 33, 1557 },
                       ClickCase { "Sound6AccentFirstBeat", 5, true, 33, 1562 }),
    [] (const auto& info) { return std::string (info.param.name); });

// The second click arrives at 0.2 s while the first may still sound, so with a single voice it has
// to cut the first one off.
TEST (MidiChannelMetronome, NextClickTakesTheOnlyVoice)
{
    MidiChannelMetronome metronome (makeToneLoader (channelTestRate));
    metronome.setAccentOn (true);
    const auto out = renderChannel (metronome, channelTestRate, 24000, 256,
                                    { { 0, noteOnMessage (33, 116) }, { 9600, noteOnMessage (32, 116) } });
    EXPECT_EQ (metronome.getSampler().getNumVoices(), 1);
    // Ten samples after the second click the first one's tone must already be below 1 %, so the
    // takeover cannot be a long fade.
    EXPECT_LT (toneAmplitudeAt (out, 0, 9600 + 10, 4800, toneFrequencyFor (1557), channelTestRate), 0.01 * toneAmplitude);
    EXPECT_GT (toneAmplitudeAt (out, 0, 9600 + 4800, 4800, toneFrequencyFor (1551), channelTestRate), 0.5 * toneAmplitude);
}

// ---- Rendering -------------------------------------------------------------------------------

TEST (MidiChannel, NoteStartsAtItsOwnSamplePositionInTheBlock)
{
    MidiChannelDrums drums (makeToneLoader (channelTestRate));
    drums.prepareToPlay (channelTestRate, 512);
    juce::AudioBuffer<float> block (2, 512);
    block.clear();
    juce::MidiBuffer midi;
    // Sample 100 lies inside the block, so starting the note at the block's beginning would put
    // sound before it and fail the silence checks.
    midi.addEvent (noteOnMessage (38, 127), 100);
    drums.processBlock (block, midi);

    EXPECT_EQ (block.getMagnitude (0, 0, 101), 0.0f) << "the first sample of a sound is its zero crossing";
    EXPECT_EQ (block.getMagnitude (1, 0, 101), 0.0f);
    // The sound's second sample is the first that is not zero, which pins the start to sample 100
    // exactly.
    EXPECT_GT (std::abs (block.getSample (0, 101)), 0.0f);
    EXPECT_EQ (block.getSample (0, 101), block.getSample (1, 101));
}

TEST (MidiChannel, OutputDoesNotDependOnTheBlockSize)
{
    // The positions are chosen around edges: neighbouring samples 1000 and 1001, and 4095 and
    // 4096, which lie on both sides of the reference's first block boundary. The last message has
    // velocity 0.
    const std::vector<TimedMessage> events {
        { 0, noteOnMessage (36, 127) },        { 37, noteOnMessage (42, 90) },  { 1000, noteOnMessage (42, 60) },
        { 1001, noteOnMessage (38, 127) },      { 4095, juce::MidiMessage::noteOff (1, 42) },
        { 4096, noteOnMessage (30, 20) },       { 9000, noteOnMessage (36, 0) },
    };
    MidiChannelDrums reference (makeToneLoader (channelTestRate));
    const auto expected = renderChannel (reference, channelTestRate, 12000, 4096, events);
    for (const int blockSize : { 1, 7, 64, 333, 1024 })
    {
        // A new channel for each size, so no voice left ringing by the previous run can reach the
        // comparison.
        MidiChannelDrums drums (makeToneLoader (channelTestRate));
        const auto out = renderChannel (drums, channelTestRate, 12000, blockSize, events);
        // Samples must match exactly, without a tolerance. The assertion ends the test at the
        // first difference instead of reporting up to 24000 of them.
        for (int c = 0; c < 2; ++c)
            for (int i = 0; i < out.getNumSamples(); ++i)
                ASSERT_EQ (out.getSample (c, i), expected.getSample (c, i)) << "block " << blockSize << " sample " << i;
    }
}

TEST (MidiChannel, ProcessBlockReplacesWhatTheBufferHeld)
{
    MidiChannelMetronome metronome (makeToneLoader (channelTestRate));
    metronome.prepareToPlay (channelTestRate, 256);
    juce::AudioBuffer<float> block (2, 256);
    // Both channels start at 0.5, so a block that is mixed into and not cleared first would keep
    // that level even without any note.
    for (int c = 0; c < 2; ++c)
        juce::FloatVectorOperations::fill (block.getWritePointer (c), 0.5f, 256);
    juce::MidiBuffer midi;
    metronome.processBlock (block, midi);
    EXPECT_EQ (block.getMagnitude (0, 256), 0.0f);
}

// ---- Router ----------------------------------------------------------------------------------

namespace
{
// Channel that renders nothing and writes each call as one line of text. Several of these share
// one journal, so the order of calls across channels can be checked too.
class RecordingChannel : public MidiChannel
{
public:
    RecordingChannel (std::string tag, std::vector<std::string>& journal)
        : MidiChannel ({}, 1.0, 1, {}), name (std::move (tag)), calls (journal) {}

    void noteOn (int note, int velocity) override { log ("noteOn", note, velocity); }
    void noteOff (int note, int velocity) override { log ("noteOff", note, velocity); }
    void pitchWheel (int value) override { log ("pitchWheel", value); }
    void programChange (int program) override { log ("programChange", program); }
    void controlChange (int number, int value) override { log ("controlChange", number, value); }
    // Builds its line by hand because log turns its values into text with std::to_string, which
    // takes numbers only.
    void setChannelProperty (const juce::String& key, const juce::String& value) override
    {
        calls.push_back (name + " setChannelProperty " + key.toStdString() + "=" + value.toStdString());
    }
    void allNotesOff() override { log ("allNotesOff"); }

protected:
    void handleMidiEvent (const juce::MidiMessage&) noexcept override {}

private:
    // The fold appends the values from left to right, each after a space: noteOn with 36 and 100
    // on "drums" becomes "drums noteOn 36 100". Without values only the name and the call remain.
    template <typename... Values>
    void log (const char* what, Values... values)
    {
        std::string line = name + " " + what;
        ((line.append (1, ' ').append (std::to_string (values))), ...);
        calls.push_back (line);
    }

    std::string name;
    // Held by reference, so the journal must outlive the channel; the router test declares it
    // before the router.
    std::vector<std::string>& calls;
};
} // namespace

TEST (MidiChannelRouter, CallsReachTheChannelOfTheirNumberOnly)
{
    std::vector<std::string> journal;
    MidiChannelRouter router;
    router.setChannel (10, std::make_shared<RecordingChannel> ("drums", journal));
    router.setChannel (2, std::make_shared<RecordingChannel> ("old", journal));
    // Setting a number again replaces its channel, so "old" must not appear in the journal.
    router.setChannel (2, std::make_shared<RecordingChannel> ("click", journal));
    // Stores an entry without a channel: calls to 5 do nothing, yet 5 is still listed among the
    // ids.
    router.setChannel (5, nullptr);

    router.noteOn (10, 36, 100, 0, false);
    router.noteOff (2, 33, 0, 0, false);
    router.programChange (10, 3);
    router.controlChange (2, 7, 90);
    router.pitchWheel (10, 70, 0, false);
    router.setChannelProperty (2, "k", "v");
    router.noteOn (3, 36, 100, 0, false); // nobody there
    router.noteOn (5, 36, 100, 0, false); // an empty entry
    router.allNotesOff();
    router.resetPitchWheels();

    // Calls to a single number appear in the order they were made. The two broadcasts go by
    // ascending channel number, so "click" on 2 comes before "drums" on 10 although it was added
    // later. The pitch wheel reset sends the centre value 64.
    const std::vector<std::string> expected {
        "drums noteOn 36 100", "click noteOff 33 0", "drums programChange 3", "click controlChange 7 90",
        "drums pitchWheel 70", "click setChannelProperty k=v", "click allNotesOff", "drums allNotesOff",
        "click pitchWheel 64", "drums pitchWheel 64",
    };
    EXPECT_EQ (journal, expected);

    // The -1 already in the list shows that getChannelIds appends and does not clear.
    std::vector<int> ids { -1 };
    router.getChannelIds (ids);
    EXPECT_EQ (ids, (std::vector<int> { -1, 2, 5, 10 }));
    router.removeChannel (10);
    router.noteOn (10, 36, 100, 0, false);
    // An unchanged size means that the call to the removed channel was dropped.
    EXPECT_EQ (journal.size(), expected.size());
}

// The sequencer's updater calls the router on its own thread while the player sets and removes
// channels on another (a start that switches between the click and the drums while the last pass
// still silences its channels). Many rounds of both at once: no call may see a map being changed
// (ThreadSanitizer runs this with QOR_STRESS_SCALE raising the count), every call reaches a
// channel that was held, and the router ends with what the last change left.
TEST (MidiChannelRouter, CallsOnTheUpdaterWhileAnotherThreadChangesTheChannels)
{
    // Counts the calls the updater sends to it. The counter is atomic because it is raised on the
    // updater's thread and read on the test's.
    struct CountingChannel : MidiChannel
    {
        CountingChannel() : MidiChannel ({}, 1.0, 1, {}) {}
        void noteOn (int, int) override { ++calls; }
        void pitchWheel (int) override { ++calls; }
        void allNotesOff() override { ++calls; }
        std::atomic<int> calls { 0 };

    protected:
        void handleMidiEvent (const juce::MidiMessage&) noexcept override {}
    };

    // A value that is not a number reads as 0, and jmax raises that to 1, so the test cannot end
    // up with no rounds.
    const int scale = juce::jmax (1, juce::SystemStats::getEnvironmentVariable ("QOR_STRESS_SCALE", "1").getIntValue());
    // Even for every scale, which the check of the final channels relies on.
    const int rounds = 2000 * scale;
    MidiChannelRouter router;
    const auto click = std::make_shared<CountingChannel>();
    const auto drums = std::make_shared<CountingChannel>();
    router.setChannel (1, click);

    std::atomic<bool> changing { true };
    std::atomic<int> updaterRounds { 0 };
    // Mixes calls to one number with calls to all channels, so both ways through the router run
    // against the changes.
    std::thread updater ([&] {
        while (changing.load())
        {
            router.allNotesOff();
            router.noteOn (1, 36, 100, 0, false);
            router.noteOn (2, 36, 100, 0, false);
            router.resetPitchWheels();
            ++updaterRounds;
        }
    });
    for (int k = 0; k < rounds; ++k)
    {
        // The changes start once the updater calls, and go on only while it keeps calling.
        while (updaterRounds.load() < k / 100 + 1)
            std::this_thread::yield();
        // Even rounds switch to the drums on 2, odd rounds back to the click on 1. The old channel
        // is removed first, so for a moment the router is empty and calls in that gap reach
        // nobody.
        if (k % 2 == 0)
        {
            router.removeChannel (1);
            router.setChannel (2, drums);
        }
        else
        {
            router.removeChannel (2);
            router.setChannel (1, click);
        }
    }
    // Must come before the join, since the updater's loop ends only on this flag.
    changing.store (false);
    updater.join();

    EXPECT_GT (click->calls.load() + drums->calls.load(), 0);
    std::vector<int> ids;
    router.getChannelIds (ids);
    EXPECT_EQ (ids, std::vector<int> { 1 }); // an even count of rounds ends on the click
    EXPECT_EQ (router.getChannel (1), click);
}

// ---- Beat event ------------------------------------------------------------------------------

TEST (MidiChannel, EveryRenderedNoteOnSignalsTheBeat)
{
    QorBeatEvent beat;
    MidiChannelDrums drums (makeToneLoader (channelTestRate));
    drums.setBeatEvent (&beat);
    // Three messages count: the notes at 0, 10 and 40. Velocity 0 at 20 means note-off in MIDI,
    // just like the real note-off at 30.
    renderChannel (drums, channelTestRate, 4800, 128,
                   { { 0, noteOnMessage (36, 100) }, { 10, noteOnMessage (31, 100) }, { 20, noteOnMessage (36, 0) },
                     { 30, juce::MidiMessage::noteOff (1, 36) }, { 40, noteOnMessage (99, 100) } });
    EXPECT_EQ (beat.getSignalCount(), 3) << "velocity 0 and note-offs are no beats; a note without a sample is";

    MidiChannelMetronome metronome (makeToneLoader (channelTestRate));
    metronome.setBeatEvent (&beat);
    renderChannel (metronome, channelTestRate, 4800, 128,
                   { { 0, noteOnMessage (33, 116) }, { 100, noteOnMessage (32, 116) }, { 200, juce::MidiMessage::noteOff (1, 32) } });
    // The same event goes on counting, so the two clicks raise 3 to 5.
    EXPECT_EQ (beat.getSignalCount(), 5);
}

TEST (MidiChannel, WaiterWakesAtTheFirstRenderedNoteOn)
{
    QorBeatEvent beat;
    MidiChannelMetronome metronome (makeToneLoader (channelTestRate));
    metronome.setBeatEvent (&beat);
    metronome.prepareToPlay (channelTestRate, 256);
    // Done before the thread starts, so it cannot erase the signal the waiter needs.
    beat.reset();

    // Starts at -1 to tell a thread that never stored a result from a wait that returned false (0)
    // or true (1).
    std::atomic<int> woke { -1 };
    // The thread may reach wait only after the click is rendered, so the test also needs the
    // signal to stay set until a wait sees it.
    std::thread waiter ([&] { woke = beat.wait (-1.0) ? 1 : 0; });
    juce::AudioBuffer<float> block (2, 256);
    juce::MidiBuffer silence, click;
    click.addEvent (noteOnMessage (32, 116), 5);
    metronome.processBlock (block, silence);
    metronome.processBlock (block, click);
    waiter.join(); // hangs (and the test times out) if the note-on does not wake it
    EXPECT_EQ (woke.load(), 1);
}

// ---- Real time -------------------------------------------------------------------------------

TEST (MidiChannel, RenderingAllocatesNothingAndTakesNoLockUnderLoad)
{
    RhythmMidiCollector collector (256);
    QorBeatEvent beat;
    MidiChannelDrums drums (makeToneLoader (channelTestRate));
    drums.setCollector (&collector);
    drums.setBeatEvent (&beat);
    drums.setChannelNumber (10);
    drums.prepareToPlay (channelTestRate, 1024);
    collector.reset (channelTestRate);
    juce::MidiBuffer midi;
    // Done ahead of the counted part, together with preparing for the largest block.
    collector.reserveBlockBuffer (midi);
    juce::AudioBuffer<float> block (2, 1024);

    // Every voice rings before the counted part starts.
    const auto& kit = MidiChannelDrums::getKit();
    // One note per sample, going back to the first row of the kit when there are more voices than
    // rows.
    for (int i = 0; i < MidiChannelDrums::numVoices; ++i)
        midi.addEvent (noteOnMessage (kit[static_cast<size_t> (i) % kit.size()].note, 100), i);
    drums.processBlock (block, midi);
    ASSERT_EQ (drums.getSampler().getNumActiveVoices(), MidiChannelDrums::numVoices);

    std::atomic<bool> done { false };
    // Keeps queueing notes while blocks are rendered. The velocity runs from 1 to 127 and is never
    // 0, so each message is a real note-on.
    std::thread flooder ([&] {
        for (int i = 0; ! done.load(); ++i)
            drums.noteOn (kit[static_cast<size_t> (i) % kit.size()].note, 1 + i % 127);
    });
    // Keeps a thread waiting on the event, so the rendered notes signal it while it is in use.
    std::thread waiter ([&] {
        while (! done.load())
            beat.wait (5.0);
    });

    // Declared outside the block so the results outlive the counters; the expectations run only
    // after counting has ended.
    long long allocations = 0, locks = 0;
    {
        AllocationCounter allocationCounter;
        LockCounter lockCounter;
        // Gives the sizes 1, 3, 7, 15 and so on up to 1023, with eight blocks each: 80 blocks of
        // mostly odd lengths in all.
        for (int size = 1; size <= 1024; size = size * 2 + 1)
            for (int repeat = 0; repeat < 8; ++repeat)
            {
                // The last argument keeps the memory allocated for 1024 samples; without it a
                // change of size could allocate and be counted.
                block.setSize (2, std::min (size, 1024), false, false, true);
                collector.removeNextBlockOfMessages (midi, block.getNumSamples());
                drums.processBlock (block, midi);
            }
        allocations = allocationCounter.count();
        locks = lockCounter.count();
    }
    done = true;
    // Wakes the waiter after the flag is set, so it sees the flag without waiting out its timeout.
    beat.signal();
    flooder.join();
    waiter.join();

    EXPECT_EQ (allocations, 0);
    // Where locks cannot be counted, a count of 0 would prove nothing, so the check is left out.
    if (lockCountingAvailable())
    {
        EXPECT_EQ (locks, 0);
    }
    EXPECT_GT (beat.getSignalCount(), 0);
    EXPECT_TRUE (std::isfinite (block.getMagnitude (0, block.getNumSamples())));
}
} // namespace qor::test
