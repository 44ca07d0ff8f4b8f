#include "transport/rhythm/MidiSequencer.h"
#include "transport/rhythm/MidiTickPlayer.h"
#include "transport/rhythm/MidiTrackController.h"
#include "tests/transport/rhythm/SequencerTestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <random>

using namespace qor;
using qor::test::noteOnAt;
using qor::test::RecordingReceiver;
using qor::test::SimulatedClock;
using qor::test::startPlaying;

namespace
{
using Texts = std::vector<std::string>;

// A sequencer on a simulated clock whose updater steps are called by the test.
struct SteppedSequencer
{
    SteppedSequencer()
    {
        sequencer->getTransmitter()->addReceiver (receiver);
    }

    void play()
    {
        startPlaying (*sequencer);
        sequencer->updaterStart();
    }

    // One updater step at the given clock time; false when the updater would end.
    bool stepAt (double ms)
    {
        clock.set (ms);
        return sequencer->updaterStep();
    }

    std::int64_t position() const { return sequencer->getTickPlayer().getPosition(); }

    SimulatedClock clock;
    std::shared_ptr<MidiSequencer> sequencer = std::make_shared<MidiSequencer> (clock.function());
    std::shared_ptr<RecordingReceiver> receiver = std::make_shared<RecordingReceiver> (clock.function());
};

const Texts silencing { "allNotesOff", "resetPitchWheels" };

Texts concat (Texts a, const Texts& b)
{
    a.insert (a.end(), b.begin(), b.end());
    return a;
}
} // namespace

TEST (MidiSequencer, EventsGoOutByTickThenChannelThenTypeThenInsertion)
{
    struct Case
    {
        const char* what;
        std::vector<MidiEvent> added; // in this order
        Texts expected;
    };
    const auto on = [] (std::int64_t tick, std::uint16_t channel, int note) { return MidiEvent::note (tick, channel, true, note, 100); };
    const auto off = [] (std::int64_t tick, std::uint16_t channel, int note) { return MidiEvent::note (tick, channel, false, note, 0); };
    const auto cc = [] (std::int64_t tick, std::uint16_t channel, int number) {
        return MidiEvent (tick, channel, MidiEventType::ControlChange, { (std::uint8_t) number, 7 });
    };
    const auto wheel = [] (std::int64_t tick, std::uint16_t channel) {
        return MidiEvent (tick, channel, MidiEventType::PitchWheel, { 70, 0, 0 });
    };
    const auto program = [] (std::int64_t tick, std::uint16_t channel) {
        return MidiEvent (tick, channel, MidiEventType::ProgramChange, { 5 });
    };

    const std::vector<Case> cases {
        { "tick first", { on (1000, 1, 40), on (990, 2, 41) }, { "on 2 41 100", "on 1 40 100" } },
        { "then channel", { on (1000, 3, 40), on (1000, 2, 41) }, { "on 2 41 100", "on 3 40 100" } },
        { "note-off before note-on", { on (1000, 1, 38), off (1000, 1, 38) }, { "off 1 38", "on 1 38 100" } },
        { "then type", { on (1000, 1, 38), wheel (1000, 1), cc (1000, 1, 7), program (1000, 1) },
          { "program 1 5", "cc 1 7 7", "wheel 1 70", "on 1 38 100" } },
        { "then insertion", { on (1000, 1, 42), on (1000, 1, 36), on (1000, 1, 38) },
          { "on 1 42 100", "on 1 36 100", "on 1 38 100" } },
        { "channel before type", { off (1000, 2, 38), on (1000, 1, 38) }, { "on 1 38 100", "off 2 38" } },
        { "the end marker sends nothing", { MidiEvent::endOfTrack (1000, 1), on (1000, 1, 36) }, { "on 1 36 100" } },
    };

    for (const auto& c : cases)
    {
        SteppedSequencer s;
        for (const auto& e : c.added)
            s.sequencer->addEvent (std::make_shared<MidiEvent> (e));
        s.play();
        // Past every event: the loop end is the last event's tick, and nothing lies before the
        // loop start the wrap returns to.
        s.stepAt (s.clock.get() + 1.0);
        s.stepAt (s.clock.get() + 20.0);
        EXPECT_EQ (s.receiver->texts(), concat (silencing, c.expected)) << c.what;
    }
}

TEST (MidiSequencer, ResetSilencesEveryReceiverBeforeAnyEventAndCatchesUpFromTickZero)
{
    SteppedSequencer s;
    auto second = std::make_shared<RecordingReceiver> (s.clock.function(), "2:", s.receiver->getJournal());
    s.sequencer->getTransmitter()->addReceiver (second);
    for (const auto tick : { 960, 1200, 2000, 4000 })
        s.sequencer->addEvent (noteOnAt (tick, tick / 10));
    s.sequencer->addEvent (std::make_shared<MidiEvent> (MidiEvent::endOfTrack (8000, 1)));
    s.play();
    s.stepAt (s.clock.get() + 200.0); // to tick 1344
    ASSERT_EQ (s.receiver->texts(), (Texts { "allNotesOff", "2:allNotesOff", "resetPitchWheels", "2:resetPitchWheels",
                                            "on 1 96 100", "2:on 1 96 100", "on 1 120 100", "2:on 1 120 100" }));
    s.receiver->clear();

    // The jump the player makes: reset request and new position under the sequencer's lock.
    {
        const juce::ScopedLock sl (s.sequencer->getLock());
        s.sequencer->requestReset();
        s.sequencer->getTickPlayer().setPosition (3000);
    }
    // Nothing is sent while the reset is pending.
    s.sequencer->getEventPlayer().playDueEvents();
    EXPECT_TRUE (s.receiver->texts().empty());

    s.stepAt (s.clock.get());
    // Every receiver is silenced before either gets an event, then the scan sends every event
    // from tick 0 up to the new position.
    EXPECT_EQ (s.receiver->texts(), (Texts { "allNotesOff", "2:allNotesOff", "resetPitchWheels", "2:resetPitchWheels",
                                            "on 1 96 100", "2:on 1 96 100", "on 1 120 100", "2:on 1 120 100",
                                            "on 1 200 100", "2:on 1 200 100" }));
}

TEST (MidiSequencer, TheLoopStartEventGoesOutInTheStepThatWraps)
{
    SteppedSequencer s;
    s.sequencer->addEvent (noteOnAt (960, 36));
    s.sequencer->addEvent (noteOnAt (2880, 38));
    s.sequencer->addEvent (std::make_shared<MidiEvent> (MidiEvent::endOfTrack (4800, 1)));
    s.play();
    const double start = s.clock.get();
    s.stepAt (start + 1999.5);
    ASSERT_EQ (s.receiver->texts(), concat (silencing, { "on 1 36 100", "on 1 38 100" }));
    s.receiver->clear();

    s.stepAt (start + 2000.2);
    EXPECT_EQ (s.receiver->texts(), (Texts { "on 1 36 100" }));
    EXPECT_EQ (s.position(), 960);
    // The overshoot of 0.2 ms shortens the next loop: it ends 4000 ms after the start, not 4000.2.
    s.receiver->clear();
    s.stepAt (start + 3999.99);
    EXPECT_EQ (s.receiver->texts(), (Texts { "on 1 38 100" }));
    s.stepAt (start + 4000.001);
    EXPECT_EQ (s.receiver->texts(), (Texts { "on 1 38 100", "on 1 36 100" }));
}

TEST (MidiSequencer, UnevenStepsOverThirtyLoopsDoNotDrift)
{
    // A click every beat of a 2000 ms bar at 120 bpm; the clock moves in uneven steps of 0.3 to
    // 1.7 ms, as a loaded thread's 1 ms waits do.
    SteppedSequencer s;
    for (int beat = 0; beat < 4; ++beat)
        s.sequencer->addEvent (noteOnAt (960 + beat * 960, beat == 0 ? 37 : 36));
    s.sequencer->addEvent (std::make_shared<MidiEvent> (MidiEvent::endOfTrack (4800, 1)));
    s.play();
    const double start = s.clock.get();
    std::mt19937 random (7);
    std::uniform_real_distribution<double> stepMs (0.3, 1.7);
    while (s.clock.get() < start + 60000.0 + 1.7)
        s.stepAt (s.clock.get() + stepMs (random));

    std::vector<double> clicks;
    for (const auto& e : s.receiver->entries())
        if (e.text.rfind ("on ", 0) == 0)
            clicks.push_back (e.ms - start);

    // 30 loops of four clicks and the first click of the 31st.
    ASSERT_EQ (clicks.size(), 121u);
    for (size_t i = 0; i < clicks.size(); ++i)
    {
        // Never early, and late by less than the loop start's overshoot plus one step, however
        // many loops came before.
        EXPECT_GE (clicks[i], (double) i * 500.0 - 1e-6) << i;
        EXPECT_LT (clicks[i], (double) i * 500.0 + 2.0 * 1.7) << i;
    }
    EXPECT_NEAR (clicks.back(), 60000.0, 2.0);
}

TEST (MidiSequencer, StoppingSilencesOnceAndEndsTheUpdater)
{
    SteppedSequencer s;
    s.sequencer->addEvent (noteOnAt (960, 36));
    s.sequencer->addEvent (noteOnAt (1920, 38));
    s.play();
    EXPECT_TRUE (s.stepAt (s.clock.get() + 1.0));
    s.receiver->clear();

    s.sequencer->stop();
    EXPECT_FALSE (s.stepAt (s.clock.get() + 1.0));
    EXPECT_EQ (s.receiver->texts(), silencing);

    // A second stop, and further steps, send nothing.
    s.sequencer->stop();
    EXPECT_FALSE (s.stepAt (s.clock.get() + 1.0));
    EXPECT_FALSE (s.stepAt (s.clock.get() + 1000.0));
    EXPECT_EQ (s.receiver->texts(), silencing);
}

TEST (MidiSequencer, MuteAndSoloFilterEventsByTheirChannelsTrack)
{
    struct Case
    {
        const char* what;
        std::vector<int> muted;
        std::vector<int> soloed;
        Texts expected;
    };
    // Tracks on channels 1, 2 and 3; events on those, on channel 9 (no track) and on no channel.
    const std::vector<Case> cases {
        { "nothing set", {}, {}, { "on 1 36 100", "on 2 36 100", "on 3 36 100", "on 9 36 100", "on 65535 36 100" } },
        { "muted track", { 2 }, {}, { "on 1 36 100", "on 3 36 100", "on 9 36 100", "on 65535 36 100" } },
        { "soloed track", {}, { 3 }, { "on 3 36 100", "on 65535 36 100" } },
        { "two soloed", {}, { 1, 3 }, { "on 1 36 100", "on 3 36 100", "on 65535 36 100" } },
        { "muted beats soloed", { 3 }, { 1, 3 }, { "on 1 36 100", "on 65535 36 100" } },
        { "muted and another soloed", { 1 }, { 2 }, { "on 2 36 100", "on 65535 36 100" } },
    };

    for (const auto& c : cases)
    {
        SteppedSequencer s;
        auto& tracks = s.sequencer->getTrackController();
        tracks.setChannels ({ 1, 2, 3 });
        for (const int channel : c.muted)
            ASSERT_TRUE (tracks.setMute (channel, true));
        for (const int channel : c.soloed)
            ASSERT_TRUE (tracks.setSolo (channel, true));
        for (const int channel : { 1, 2, 3, 9, (int) MidiEvent::noChannel })
            s.sequencer->addEvent (noteOnAt (960, 36, (std::uint16_t) channel));
        s.sequencer->addEvent (std::make_shared<MidiEvent> (MidiEvent::endOfTrack (4800, 1)));
        s.play();
        s.stepAt (s.clock.get() + 1.0);
        EXPECT_EQ (s.receiver->texts(), concat (silencing, c.expected)) << c.what;
    }
}

TEST (MidiSequencer, AddEventRaisesTheEndTickToTheLargestTick)
{
    SteppedSequencer s;
    EXPECT_EQ (s.sequencer->getTickPlayer().getEndTick(), 0);
    for (const auto tick : { 3000, 5000, 4000, 960 })
        s.sequencer->addEvent (noteOnAt (tick, 36));
    EXPECT_EQ (s.sequencer->getTickPlayer().getEndTick(), 5000);
}

TEST (MidiSequencer, WithoutEventsNothingIsSentAndThePositionStaysFinite)
{
    SteppedSequencer s;
    s.play();
    for (int i = 1; i <= 3000; ++i)
        ASSERT_TRUE (s.stepAt (s.clock.get() + 1.0));
    EXPECT_EQ (s.receiver->texts(), silencing); // the start's reset only
    EXPECT_EQ (s.sequencer->getTickPlayer().getEndTick(), 0);
    EXPECT_GE (s.position(), 0);
    EXPECT_LE (s.position(), 960);
}

TEST (MidiSequencer, ATrackEndingAtItsStartKeepsFiniteTiming)
{
    // The whole track lies on the loop start: a span of 0.
    SteppedSequencer s;
    s.sequencer->addEvent (noteOnAt (960, 36));
    s.play();
    for (int i = 1; i <= 5; ++i)
        s.stepAt (s.clock.get() + 1.0);
    EXPECT_TRUE (std::isfinite (s.sequencer->getTickPlayer().getMsPerTick()));
    EXPECT_EQ (s.position(), 960);
}
