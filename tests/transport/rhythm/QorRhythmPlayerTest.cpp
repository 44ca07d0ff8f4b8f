/*
 * Drives a QorRhythmPlayer through patterns, starts and stops, and checks what it plays, reports
 * and leaves behind. The fixture gives the player a tone loader and a clock that stands still, so
 * a test shifts the sequencer with moveTo() rather than by letting time pass. Part of the player's
 * state changes during the call and part follows later through other threads and posted messages,
 * which is why many checks first pump messages until a condition holds. The fixture's helpers
 * reach the tick player under the sequencer's lock. The last two tests go through a QorTransport
 * instead of the fixture.
 */
#include "transport/rhythm/QorRhythmPlayer.h"

#include "common/audio/DeviceCallbackChain.h"
#include "tests/support/LockCounter.h"
#include "tests/support/MessagePump.h"
#include "tests/support/PostedMessages.h"
#include "tests/transport/rhythm/RhythmChannelTestSupport.h"
#include "tests/transport/rhythm/SequencerTestSupport.h"
#include "transport/QorRhythmPatterns.h"
#include "transport/QorTransport.h"
#include "transport/rhythm/MidiTickPlayer.h"

#include <gtest/gtest.h>

#include <atomic>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace qor::test
{
namespace
{
/** A clock the test moves by hand and the updater thread reads. */
struct PlayerClock
{
    // Shared, because function() captures the pointer by value: a callback still held by the
    // sequencer keeps the number alive whatever happens to this struct. Atomic, because it is read
    // from another thread.
    std::shared_ptr<std::atomic<double>> nowMs = std::make_shared<std::atomic<double>> (1000.0);
    std::function<double()> function() const
    {
        return [now = nowMs] { return now->load(); };
    }
};

/** Counts the player's reports (message thread). */
struct ReportCounter : QorBasePlayer::Listener
{
    void playerStarted (QorBasePlayer*) override { ++starts; }
    void playerStopped (QorBasePlayer*) override { ++stops; }
    void playerHasDataChanges (QorBasePlayer*) override { ++changes; }
    void playerLoopRestarted (QorBasePlayer*) override { ++loops; }
    void playerTimePosChanged (QorBasePlayer*, int) override {}
    // Plain ints are enough as long as the reports arrive on the same thread that pumps the
    // messages and reads the counts.
    int starts = 0, stops = 0, changes = 0, loops = 0;
};

// Changes only the metre and the length of the default click pattern. With bars at 0 the track has
// no beats and ends where it begins, at tick 960.
QorRhythmPattern clickPattern (int numerator, int denominator, int bars)
{
    auto p = QorRhythmPatterns::getDefaultPattern();
    p.numerator = numerator;
    p.denominator = denominator;
    p.bars = bars;
    return p;
}

class RhythmPlayer : public testing::Test
{
protected:
    PlayerClock clock;
    std::shared_ptr<QorRhythmPlayer> player;
    ReportCounter reports;

    void SetUp() override
    {
        QorRhythmPlayer::Options options;
        options.sequencerClock = clock.function();
        options.sampleLoader = makeToneLoader();
        player = std::make_shared<QorRhythmPlayer> (nullptr, options);
        player->addListener (&reports);
    }
    void TearDown() override
    {
        // The player holds a raw pointer to reports, and reports is destroyed before player
        // because it is declared after it, so the listener has to go here. The player is null when
        // a test has destroyed it itself; that test must then remove the listener first.
        if (player != nullptr)
            player->removeListener (&reports);
    }

    std::int64_t trackEnd() const
    {
        // The local pointer is declared before the lock so that it is released after it: the
        // sequencer, and the lock inside it, outlive the ScopedLock.
        const auto seq = player->getSequencer();
        const juce::ScopedLock sl (seq->getLock());
        return seq->getTickPlayer().getEndTick();
    }
    /** Puts the sequencer at a tick (as if time had passed) and waits until the pass follows. */
    void moveTo (std::int64_t tick)
    {
        // The inner scope gives the lock back before the wait below; holding it while pumping
        // could keep the pass from reading the new position. A failed ASSERT here leaves only this
        // helper, so the calling test carries on with the failure recorded.
        const auto seq = player->getSequencer();
        {
            const juce::ScopedLock sl (seq->getLock());
            seq->getTickPlayer().setPosition (tick);
        }
        ASSERT_TRUE (pumpMessagesUntil ([&] { return player->getCurrentTick() == tick; }));
    }
    std::int64_t sequencerPosition() const
    {
        const auto seq = player->getSequencer();
        const juce::ScopedLock sl (seq->getLock());
        return seq->getTickPlayer().getPosition();
    }
};

TEST_F (RhythmPlayer, IsBuiltStoppedWithTheDefaultClickTrack)
{
    EXPECT_FALSE (player->isStarted());
    EXPECT_FALSE (player->isPassRunning());
    // 960 is the tick at which the tracks begin, and the player returns to it after a stop. Track
    // ends are therefore 960 plus the length of the beats.
    EXPECT_EQ (player->getCurrentTick(), 960);
    EXPECT_EQ (player->getPattern(), QorRhythmPatterns::getDefaultPattern());
    ASSERT_EQ (player->getTracks().size(), 1u);
    EXPECT_EQ (player->getTracks()[0]->trackType, MidiTrack::Metronome);
    EXPECT_EQ (player->getTracks()[0]->channelNumber, 0) << "the channel is assigned at start";
    EXPECT_TRUE (player->isAttached());
    EXPECT_FALSE (player->getDrumsEq().isActive());
}

TEST_F (RhythmPlayer, StartAndStopEachReportTwiceAndTheTransportOnce)
{
    player->start();
    // One report comes from start() itself and the second when the pass begins, so waiting for two
    // also waits for the pass. Stopping gives two in the same way.
    ASSERT_TRUE (pumpMessagesUntil ([&] { return reports.starts == 2; }));
    EXPECT_TRUE (player->isStarted());
    EXPECT_TRUE (player->isPassRunning());
    EXPECT_TRUE (player->getSequencer()->isPlaying());

    player->stop();
    ASSERT_TRUE (pumpMessagesUntil ([&] { return reports.stops == 2; }));
    ASSERT_TRUE (pumpMessagesUntil ([&] { return ! player->isPassRunning(); }));
    EXPECT_FALSE (player->isStarted());
    EXPECT_EQ (player->getCurrentTick(), 960);
    // Delivers whatever is still waiting, so that a surplus third report would show up in the
    // counts below.
    deliverPosted();
    EXPECT_EQ (reports.starts, 2);
    EXPECT_EQ (reports.stops, 2);
    EXPECT_EQ (reports.loops, 0);
}

// The receiver is added before start() because the set-up messages are sent during that call. The
// order matters at the end of the list: controllers 101 and 100 select a registered parameter,
// here 0, the pitch bend range, and only then do 6 and 38 set it, to 12 semitones and 0 cents.
TEST_F (RhythmPlayer, StartSetsTheChannelUpInOrder)
{
    auto journal = std::make_shared<RecordingReceiver> (clock.function());
    {
        // The player's lock before the sequencer's, in the player's own order.
        const auto output = player->getMidiTransmitter();
        const auto seq = player->getSequencer();
        const juce::ScopedLock sl (seq->getLock());
        output->addReceiver (journal);
    }
    player->start();
    const std::vector<std::string> setUp {
        "cc 1 0 0",   "program 1 0", "cc 1 7 64",  "cc 1 10 64", "cc 1 93 0",  "cc 1 91 0", "cc 1 95 0",
        "cc 1 92 0",  "cc 1 11 127", "cc 1 101 0", "cc 1 100 0", "cc 1 6 12",  "cc 1 38 0"
    };
    const auto seen = journal->texts();
    // Must be an ASSERT: with fewer messages than expected, the iterator range below would run
    // past the end of seen. Messages after these thirteen, such as clicks, are left out of the
    // comparison.
    ASSERT_GE (seen.size(), setUp.size());
    EXPECT_EQ (std::vector<std::string> (seen.begin(), seen.begin() + (long) setUp.size()), setUp);

    EXPECT_EQ (player->getTracks()[0]->channelNumber, 1);
    EXPECT_TRUE (player->hasChannel (player->getMetronomeChannel()));
    EXPECT_EQ (player->getMetronomeChannel()->getChannelNumber(), 1);
    EXPECT_EQ (player->getRouter()->getChannel (1), player->getMetronomeChannel());
    player->stop();
}

TEST_F (RhythmPlayer, TheFirstClickReachesTheRouterAtTick960)
{
    auto journal = std::make_shared<RecordingReceiver> (clock.function());
    {
        // The player's lock before the sequencer's, in the player's own order.
        const auto output = player->getMidiTransmitter();
        const auto seq = player->getSequencer();
        const juce::ScopedLock sl (seq->getLock());
        output->addReceiver (journal);
    }
    player->start();
    // The click is sent some time after start() returns, so the journal is polled. The test rfind
    // ("on ", 0) == 0 is true only for a text that starts with "on ", which skips the set-up
    // messages before it.
    ASSERT_TRUE (pumpMessagesUntil ([&]
    {
        for (const auto& t : journal->texts())
            if (t.rfind ("on ", 0) == 0)
                return true;
        return false;
    }));
    for (const auto& t : journal->texts())
        if (t.rfind ("on ", 0) == 0)
        {
            EXPECT_EQ (t, "on 1 33 116") << "the accented first beat, with the clock not moved";
            break;
        }
    EXPECT_EQ (sequencerPosition(), 960);
    player->stop();
}

struct EndingCase
{
    const char* what;
    // Half a beat, 480 ticks, divides the two outcomes. With the end at 31680, 240 ticks before it
    // is 31440 and loops, while 481 before it is 31199 and ends the pass.
    std::int64_t ticksBeforeEnd;
    bool loopRestart;
};

class PassEndings : public RhythmPlayer, public testing::WithParamInterface<EndingCase>
{
};

TEST_P (PassEndings, SequencerStoppingNearTheEndRestartsElseThePass)
{
    const auto c = GetParam();
    player->start();
    ASSERT_TRUE (pumpMessagesUntil ([&] { return reports.starts == 2; }));
    const auto end = trackEnd();
    // 32 beats of 960 ticks after the start at 960 make 31680. The cases count back from this end,
    // so it is checked before they are used.
    ASSERT_EQ (end, 960 + 32 * 960);
    moveTo (end - c.ticksBeforeEnd);

    // Stops the sequencer behind the player's back. player->stop() would end the pass wherever the
    // position was, and the choice between loop and end would not be reached.
    player->getSequencer()->stop(); // as if it had stopped by itself
    if (c.loopRestart)
    {
        ASSERT_TRUE (pumpMessagesUntil ([&] { return reports.loops == 1; }));
        ASSERT_TRUE (pumpMessagesUntil ([&] { return player->getSequencer()->isPlaying(); }));
        EXPECT_TRUE (player->isStarted());
        EXPECT_TRUE (player->isPassRunning());
        EXPECT_EQ (sequencerPosition(), 960);
        // The loop begins the sequencer a second time within the same pass, so the count goes from
        // 1 to 2 and no stop is reported.
        EXPECT_EQ (player->getStartCount(), 2);
        EXPECT_EQ (reports.stops, 0);
        player->stop();
    }
    else
    {
        // One stop report, not the two that follow player->stop(), since nobody called that here.
        ASSERT_TRUE (pumpMessagesUntil ([&] { return reports.stops == 1; }));
        ASSERT_TRUE (pumpMessagesUntil ([&] { return ! player->isPassRunning(); }));
        EXPECT_FALSE (player->isStarted());
        EXPECT_EQ (player->getCurrentTick(), 960);
        EXPECT_EQ (reports.loops, 0);
    }
}

INSTANTIATE_TEST_SUITE_P (Table, PassEndings,
                          testing::Values (EndingCase { "in the last half beat", 240, true },
                                           EndingCase { "one tick before the end", 1, true },
                                           EndingCase { "just over half a beat before", 481, false },
                                           EndingCase { "mid-track", 15000, false }));

TEST_F (RhythmPlayer, AStartDuringAPassKeepsItPlayingFromTheCurrentTick)
{
    player->start();
    ASSERT_TRUE (pumpMessagesUntil ([&] { return reports.starts == 2; }));
    moveTo (5000);

    player->start();
    EXPECT_TRUE (player->isPassRunning());
    EXPECT_TRUE (player->getSequencer()->isPlaying());
    // Position 5000 shows that the running pass was kept; a new pass would have gone back to 960,
    // as the stop and start below do.
    EXPECT_EQ (sequencerPosition(), 5000);
    deliverPosted();
    EXPECT_EQ (reports.stops, 0);
    EXPECT_EQ (reports.starts, 3) << "one report from the start itself; the pass did not begin again";

    // A start right after a stop, while the old pass may still be ending: a new pass plays.
    player->stop();
    player->start();
    ASSERT_TRUE (pumpMessagesUntil ([&] { return player->getSequencer()->isPlaying(); }));
    EXPECT_TRUE (player->isPassRunning());
    EXPECT_TRUE (player->isStarted());
    EXPECT_EQ (sequencerPosition(), 960);
    player->stop();
}

// The second start arrives while the first pass may still be getting ready. It must not be taken
// for a stop followed by a start, so the stop count stays at 0 and the position at 960.
TEST_F (RhythmPlayer, TwoStartsInARowNeverReportAStop)
{
    player->start();
    player->start(); // before the pass has started the sequencer
    ASSERT_TRUE (pumpMessagesUntil ([&] { return player->getSequencer()->isPlaying(); }));
    deliverPosted();
    EXPECT_EQ (reports.stops, 0);
    EXPECT_TRUE (player->isPassRunning());
    EXPECT_EQ (sequencerPosition(), 960);
    player->stop();
}

// The factor is bpm / 120 kept to two decimals, and played is the factor times 120 rounded to a
// whole number. For 100, 0.8333 becomes 0.83, and 99.6 rounds back to 100. For 99, 0.825 becomes
// 0.82, and 98.4 gives 98.
struct TempoCase
{
    int bpm;
    double factor;
    int played;
};

TEST_F (RhythmPlayer, TempoFactorsKeepTwoDecimals)
{
    for (auto c : { TempoCase { 99, 0.82, 98 }, TempoCase { 33, 0.28, 34 }, TempoCase { 100, 0.83, 100 },
                    TempoCase { 120, 1.0, 120 }, TempoCase { 320, 2.67, 320 } })
    {
        auto p = player->getPattern();
        p.bpm = c.bpm;
        player->setPattern (p);
        EXPECT_DOUBLE_EQ (player->getSequencer()->getTickPlayer().getTempoFactor(), c.factor) << c.bpm;
        EXPECT_EQ (player->getSequencer()->getTickPlayer().getEffectiveTempo(), c.played) << c.bpm;
    }
    int off = 0;
    for (int bpm = 32; bpm <= 320; ++bpm)
    {
        auto p = player->getPattern();
        p.bpm = bpm;
        player->setPattern (p);
        if (player->getSequencer()->getTickPlayer().getEffectiveTempo() != bpm)
            ++off;
    }
    // Only tempos that leave 3 when divided by 6 miss, because bpm / 120 then falls midway between
    // two hundredths and the result is off by 0.6. These are 33, 39 and so on up to 315, which
    // makes 48.
    EXPECT_EQ (off, 48);
}

TEST_F (RhythmPlayer, ATempoChangeWhilePlayingKeepsTheTickAndThePass)
{
    player->start();
    ASSERT_TRUE (pumpMessagesUntil ([&] { return reports.starts == 2; }));
    moveTo (3000);
    // Holding the old track keeps its address in use, so a rebuilt track could not compare equal
    // to it by chance.
    const auto track = player->getTracks()[0];

    auto p = player->getPattern();
    p.bpm = 99;
    player->setPattern (p);
    EXPECT_EQ (sequencerPosition(), 3000);
    EXPECT_EQ (player->getTracks()[0], track) << "no rebuild";
    EXPECT_TRUE (player->getSequencer()->isPlaying());
    EXPECT_EQ (player->getStartCount(), 1);
    EXPECT_EQ (player->getPlayingBpm(), 99);
    deliverPosted();
    EXPECT_EQ (reports.stops, 0);
    EXPECT_EQ (reports.changes, 1);
    player->stop();
}

// A change of notes while playing takes two steps: setPattern() stops and rebuilds before it
// returns, then a posted start begins a new pass at 960. The start count is 1 again because it
// counts within a pass, unlike the loop restart, which takes it to 2.
TEST_F (RhythmPlayer, AnotherPatternWhilePlayingRebuildsAndRestartsFromTheStart)
{
    player->start();
    ASSERT_TRUE (pumpMessagesUntil ([&] { return reports.starts == 2; }));
    moveTo (3000);

    player->setPattern (*QorRhythmPatterns::getDefaultDrumsPattern());
    EXPECT_FALSE (player->isStarted()) << "stopped for the rebuild; the start is posted";
    ASSERT_EQ (player->getTracks().size(), 1u);
    EXPECT_EQ (player->getTracks()[0]->trackType, MidiTrack::Drums);
    EXPECT_TRUE (player->getDrumsEq().isActive());

    ASSERT_TRUE (pumpMessagesUntil ([&] { return player->getSequencer()->isPlaying(); }));
    EXPECT_EQ (sequencerPosition(), 960);
    EXPECT_EQ (player->getStartCount(), 1);
    EXPECT_TRUE (player->hasChannel (player->getDrumsChannel()));
    EXPECT_FALSE (player->hasChannel (player->getMetronomeChannel())) << "switched, not kept beside";
    EXPECT_EQ (player->getRouter()->getChannel (1), player->getDrumsChannel());
    player->stop();
}

struct RebuildCase
{
    const char* what;
    bool drums;
    std::function<void (QorRhythmPattern&)> edit;
    bool rebuilds;
};

// A rebuild shows as different track pointers. Bars, tempo, gain and reverb leave the track alone
// for both kinds of pattern, while the metre matters only to the metronome, whose clicks are
// generated from it; a groove's notes come from its MIDI resource.
TEST_F (RhythmPlayer, OnlyNoteChangesRebuildTheTrack)
{
    const std::vector<RebuildCase> cases {
        { "metronome metre", false, [] (auto& p) { p.numerator = 3; }, true },
        { "metronome denominator", false, [] (auto& p) { p.denominator = 8; }, true },
        { "metronome bars", false, [] (auto& p) { p.bars = 2; }, false },
        { "metronome tempo", false, [] (auto& p) { p.bpm = 140; }, false },
        { "metronome gain", false, [] (auto& p) { p.gainDb = -6.0; }, false },
        { "groove metre", true, [] (auto& p) { p.numerator = 3; }, false },
        { "groove bars", true, [] (auto& p) { p.bars = 3; }, false },
        { "groove reverb", true, [] (auto& p) { p.reverb = 0.5f; }, false },
        { "another groove", true, [] (auto& p) { p.id += 1; p.midiResource += 1; }, true },
    };
    for (const auto& c : cases)
    {
        // Every case begins from an unedited default, so an earlier edit cannot leak into the
        // next. The copy in before is taken after this call, which may itself rebuild.
        player->setPattern (c.drums ? *QorRhythmPatterns::getDefaultDrumsPattern() : QorRhythmPatterns::getDefaultPattern());
        const auto before = player->getTracks();
        auto p = player->getPattern();
        c.edit (p);
        player->setPattern (p);
        EXPECT_EQ (player->getTracks() != before, c.rebuilds) << c.what;
    }
}

// The second kick follows the reverb: it is on while the rounded amount is above 0 and off again
// once the amount rounds to 0. start() comes first because the drums channel must exist to be
// asked.
TEST_F (RhythmPlayer, ReverbAmountsAndTheSecondKick)
{
    player->setPattern (*QorRhythmPatterns::getDefaultDrumsPattern());
    player->start();
    ASSERT_NE (player->getDrumsChannel(), nullptr);
    EXPECT_FALSE (player->getDrumsChannel()->isAlternateKick());

    auto p = player->getPattern();
    p.reverb = 0.5f;
    player->setPattern (p);
    const auto r = player->getReverbParameters();
    EXPECT_FLOAT_EQ (r.roomSize, 0.5f);
    EXPECT_FLOAT_EQ (r.damping, 1.0f);
    EXPECT_FLOAT_EQ (r.wetLevel, 0.15f);
    EXPECT_FLOAT_EQ (r.dryLevel, 0.43f);
    EXPECT_FLOAT_EQ (r.width, 0.7f);
    EXPECT_FLOAT_EQ (r.freezeMode, 0.0f);
    EXPECT_TRUE (player->isReverbOn());
    EXPECT_TRUE (player->getDrumsChannel()->isAlternateKick());

    p.reverb = 0.004f; // 0.4 hundredths round to 0
    player->setPattern (p);
    EXPECT_FALSE (player->isReverbOn());
    EXPECT_FALSE (player->getDrumsChannel()->isAlternateKick());
    player->stop();
}

TEST_F (RhythmPlayer, MetronomeAccentSoundAndGainsFollowThePattern)
{
    player->start();
    auto p = player->getPattern();
    // Flipped rather than set, so the check sees a change whatever the default accent is.
    p.accent = ! p.accent;
    p.categoryId = 400;
    p.gainDb = -6.0;
    player->setPattern (p);
    EXPECT_EQ (player->getMetronomeChannel()->isAccentOn(), p.accent);
    EXPECT_EQ (player->getMetronomeChannel()->getSoundIndex(), 3);
    // Decibels to a linear factor: -6 dB gives 10 to the power of -0.3, about 0.501. With the pan
    // fully right, all of it goes to the right side and none to the left.
    const auto g = (float) std::pow (10.0, -6.0 / 20.0);
    EXPECT_FLOAT_EQ (player->getGain(), g);
    EXPECT_FALSE (player->getOutputGains().smooth) << "a gain change jumps";

    p.pan = 1.0f;
    player->setPattern (p);
    EXPECT_TRUE (player->getOutputGains().smooth) << "a pan change while playing ramps";
    EXPECT_FLOAT_EQ (player->getOutputGains().left, 0.0f);
    EXPECT_FLOAT_EQ (player->getOutputGains().right, g);
    player->stop();
}

TEST_F (RhythmPlayer, TheDrumsEqualiserTakesTheBandLevels)
{
    auto p = *QorRhythmPatterns::getDefaultDrumsPattern();
    p.bassDb = 4.0;
    p.trebleDb = -3.0;
    player->setPattern (p);
    const auto state = player->getState();
    EXPECT_NEAR (state.bassLevelDb, 4.0, 1.0e-4);
    EXPECT_NEAR (state.trebleLevelDb, -3.0, 1.0e-4);
    EXPECT_TRUE (player->getDrumsEq().isActive());
}

TEST_F (RhythmPlayer, UnreadableGrooveDataPlaysSilence)
{
    auto p = *QorRhythmPatterns::getDefaultDrumsPattern();
    p.id = 99999;
    p.midiResource = 1539; // a picture, not a MIDI file
    player->setPattern (p);
    EXPECT_TRUE (player->getTracks().empty()) << "no empty entry";

    player->start();
    // Channels are made for tracks, so with no tracks start() has nothing to assign. The pattern
    // still reads back as it was set.
    std::vector<int> ids;
    player->getRouter()->getChannelIds (ids);
    EXPECT_TRUE (ids.empty()) << "no channel made";
    EXPECT_EQ (player->getPattern(), p);
    player->stop();
}

// A beat lasts 960 * 4 / denominator ticks. 3/4 over 8 bars is 24 beats of 960, so 960 + 23040 =
// 24000; 12/8 over 8 bars is 96 beats of 480, so 960 + 46080 = 47040. Neighbouring rows differ in
// metre, which matters because a change of bars alone does not rebuild the track.
TEST_F (RhythmPlayer, ClickTracksOfThePatternsMetre)
{
    struct Row { int numerator, denominator, bars; std::int64_t end; };
    for (auto r : { Row { 3, 4, 8, 24000 }, Row { 6, 8, 1, 960 + 6 * 480 }, Row { 12, 8, 8, 47040 }, Row { 1, 4, 4, 960 + 4 * 960 },
                    Row { 4, 4, 0, 960 } })
    {
        player->setPattern (clickPattern (r.numerator, r.denominator, r.bars));
        player->start();
        EXPECT_EQ (trackEnd(), r.end) << r.numerator << "/" << r.denominator << " x " << r.bars;
        player->stop();
    }
}

TEST_F (RhythmPlayer, DestructionWhilePlayingEndsTheThreadsAndLeavesTheSynthesizer)
{
    // The player keeps only a pointer to this object and calls it while being destroyed, so watch
    // has to outlive the player. Keeping made lets removeChannel() tell the channel it handed out
    // from any other.
    struct Watch : MidiSynthesizer
    {
        void attach() override { calls.push_back ("attach"); }
        void detach() override { calls.push_back ("detach"); }
        bool isReady() override { return true; }
        std::shared_ptr<MidiChannel> createChannel (std::shared_ptr<MidiTrack>) override
        {
            calls.push_back ("create");
            return made = std::make_shared<MidiChannelMetronome> (makeToneLoader());
        }
        void removeChannel (std::shared_ptr<MidiChannel> c) override { calls.push_back (c == made ? "remove" : "remove other"); }
        bool hasChannel (std::shared_ptr<MidiChannel> c) override { return c == made; }
        std::vector<std::string> calls;
        std::shared_ptr<MidiChannel> made;
    } watch;

    player->setSynthesizer (&watch);
    EXPECT_FALSE (player->isAttached());
    player->start();
    ASSERT_TRUE (pumpMessagesUntil ([&] { return reports.starts == 2; }));
    // Weak, so the test does not keep the sequencer alive itself. If it has expired after the
    // reset, no thread or pending message still owns it.
    const std::weak_ptr<MidiSequencer> sequencer = player->getSequencer();

    const auto before = juce::Time::getMillisecondCounterHiRes();
    player->removeListener (&reports);
    player.reset();
    // Measured in real time, not on the fixture's clock, which stands still. The limit of a second
    // catches a thread that does not end when asked.
    EXPECT_LT (juce::Time::getMillisecondCounterHiRes() - before, 1000.0);
    EXPECT_TRUE (sequencer.expired());
    EXPECT_EQ (watch.calls, (std::vector<std::string> { "attach", "create", "remove", "detach" }));
}

TEST (RhythmPlayerTransport, BeatRoundingReadsThePublishedTempoWithoutALock)
{
    juce::CriticalSection chainLock;
    cmn::DeviceCallbackChain chain { chainLock };
    QorTransport transport (chain);
    auto p = transport.getRhythmPlayer()->getPattern();
    p.bpm = 90;
    p.denominator = 8;
    transport.getRhythmPlayer()->setPattern (p);

    std::pair<std::int64_t, double> rounded;
    {
        // Counts only around the one call, since building the transport and setting the pattern
        // may lock. Where counting is not available, just the returned beat length is checked.
        LockCounter locks;
        rounded = transport.roundUpToRhythmBeat (48000, 48000.0);
        if (lockCountingAvailable())
        {
            EXPECT_EQ (locks.count(), 0);
        }
    }
    // A whole note lasts 240 / bpm seconds, and the denominator divides it: 240 / (90 * 8) is a
    // third of a second for an eighth at 90.
    EXPECT_DOUBLE_EQ (rounded.second, 240.0 / (90.0 * 8.0));
}

// The player reports each start and each stop twice; the transport has to pass on one event for
// each pair.
TEST (RhythmPlayerTransport, PlayerReportsBecomeOneStartAndOneStop)
{
    juce::CriticalSection chainLock;
    cmn::DeviceCallbackChain chain { chainLock };
    QorTransport transport (chain);
    struct Log : QorTransport::Listener
    {
        void rhythmPlaybackStarted() override { events.push_back ("started"); }
        void rhythmPlaybackStopped() override { events.push_back ("stopped"); }
        std::vector<std::string> events;
    } log;
    transport.addListener (&log);
    auto player = transport.getRhythmPlayer();

    player->start();
    ASSERT_TRUE (pumpMessagesUntil ([&] { return player->getSequencer()->isPlaying(); }));
    deliverPosted();
    player->stop();
    ASSERT_TRUE (pumpMessagesUntil ([&] { return ! player->isPassRunning(); }));
    deliverPosted();
    deliverPosted();
    EXPECT_EQ (log.events, (std::vector<std::string> { "started", "stopped" }));
    // log is declared after transport and so is destroyed first; the transport must not be left
    // with a pointer to it.
    transport.removeListener (&log);
}
} // namespace
} // namespace qor::test
