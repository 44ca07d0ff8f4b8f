/*
 * Tests how the transport works with its rhythm player, backing track, recorder and looper on a
 * callback chain that has no audio device behind it. Reports go from a player to the transport,
 * which passes them on to its listeners, and a log keeps what arrives as text so that content and
 * order can be compared. Notifications are mostly posted, so a test has to call deliverPosted
 * before it reads the log, and a report that a player posts itself may need a second round. Mute
 * travels the other way, from the transport to the players.
 */
#include "tests/support/MessagePump.h"
#include "tests/transport/TransportTestSupport.h"
#include "transport/QorRhythmPatterns.h"
#include "tests/support/PostedMessages.h"
#include "tests/transport/player/PlayerTestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <string>
#include <vector>

using namespace qor;

namespace
{
using qor::test::deliverPosted;

/** Every notification, as text, in the order it arrived, and whether it came at once. */
struct NotificationLog : public QorTransport::Listener
{
    void deviceAboutToStart() override { add ("deviceAboutToStart"); }
    void outputMuteChanged (bool m) override { add (std::string ("outputMuteChanged ") + (m ? "true" : "false")); }
    // The value is dropped, so changes to different levels look the same in the log.
    void masterLevelChanged (float) override { add ("masterLevelChanged"); }
    void rhythmPlaybackStarted() override { add ("rhythmPlaybackStarted"); }
    void rhythmPlaybackStopped() override { add ("rhythmPlaybackStopped"); }
    void rhythmPlayerDataChanged() override { add ("rhythmPlayerDataChanged"); }
    void audioPlayerDataChanged() override { add ("audioPlayerDataChanged"); }
    void audioPlaybackStarted() override { add ("audioPlaybackStarted"); }
    void audioPlaybackStopped() override { add ("audioPlaybackStopped"); }
    void recordingStarted() override { add ("recordingStarted"); }
    void recordingStopped() override { add ("recordingStopped"); }
    void recordingTimeChanged (int s) override { add ("recordingTimeChanged " + std::to_string (s)); }
    void looperStarted() override { add ("looperStarted"); }
    void looperStopped() override { add ("looperStopped"); }
    void looperDataChanged() override { add ("looperDataChanged"); }
    void looperTimePosChanged (int p) override { add ("looperTimePosChanged " + std::to_string (p)); }

    void add (std::string s) { events.push_back (std::move (s)); }
    std::vector<std::string> events;
};

/** A temporary folder of generated tracks. */
struct TrackFolder
{
    TrackFolder() { folder.createDirectory(); }
    ~TrackFolder() { folder.deleteRecursively(); }
    // The file lives only as long as this TrackFolder, so the folder must outlive whatever still
    // reads the track.
    juce::File write (const juce::String& name) const
    {
        return qor::test::writeWav (folder.getChildFile (name), qor::test::sineTrack (2, 22050, 44100.0, 440.0), 44100.0);
    }
    // A name not yet in use matters because the destructor deletes the folder with all its
    // contents. The member is initialised before the constructor body creates the folder on disk.
    juce::File folder = juce::File::getSpecialLocation (juce::File::tempDirectory).getNonexistentChildFile ("qor_tracks", "");
};

// The chain is given a plain lock where the device tests give it a manager, so nothing starts or
// pumps it and the tests call the transport and players directly. Members are built in order,
// since the chain needs the lock and the transport needs the chain.
struct Players : public testing::Test
{
    juce::CriticalSection lock;
    cmn::DeviceCallbackChain chain { lock };
    std::unique_ptr<QorTransport> transport = std::make_unique<QorTransport> (chain);
    NotificationLog log;

    void SetUp() override { transport->addListener (&log); }
    void TearDown() override
    {
        // The log is declared last and so destroyed first, which is why it has to leave the
        // listeners here. A test may already have destroyed the transport, and then there is
        // nothing to leave.
        if (transport != nullptr)
            transport->removeListener (&log);
    }

    // The indexes match the rows of the table in ReportsBecomeTheTransportsNotifications, and any
    // index other than 0, 1 or 2 gives the looper. The pointer carries no ownership, so it must
    // not be used after the player is gone.
    QorBasePlayer* player (int index) const
    {
        switch (index)
        {
            case 0: return transport->getRhythmPlayer().get();
            case 1: return transport->getAudioPlayer().get();
            case 2: return transport->getRecorder().get();
            default: return transport->getLooper().get();
        }
    }
};
} // namespace

TEST_F (Players, ConstructionRegistersThePlayersInOrderAndEndsMutedSilently)
{
    // The constructor alone adds these four. The recorder and the backing track join through an
    // object they hold, the other two as themselves.
    const std::vector<juce::AudioIODeviceCallback*> expected {
        &transport->getRecorder()->getDeviceCallback(), transport->getRhythmPlayer().get(),
        &transport->getAudioPlayer()->getSourcePlayer(), transport->getLooper().get()
    };
    EXPECT_EQ (chain.getCallbacks(), expected);
    transport->registerDeviceCallbacks();
    EXPECT_EQ (chain.getCallbacks().back(), transport.get()) << "the transport joins last";

    EXPECT_TRUE (transport->isOutputMuted());
    EXPECT_TRUE (transport->getRhythmPlayer()->muted.load());
    EXPECT_TRUE (transport->getAudioPlayer()->muted.load());
    EXPECT_TRUE (transport->getLooper()->muted.load());
    EXPECT_FALSE (transport->isRhythmPlaybackStarted() || transport->isAudioPlaybackStarted()
                  || transport->isRecordingStarted() || transport->isLooperStarted());
    EXPECT_EQ (transport->getRhythmPlayer()->getPattern(), QorRhythmPatterns::getDefaultPattern());
    // Without this delivery an empty log would prove nothing, as a notification could still be
    // waiting in the queue.
    deliverPosted();
    EXPECT_TRUE (log.events.empty()) << "nobody is told";
}

TEST_F (Players, ReportsBecomeTheTransportsNotifications)
{
    // For each player (rhythm, backing track, recorder, looper): what started, stopped, data
    // changed, loop restarted and a time position of 5 become.
    struct Row
    {
        // An empty list means that the report must produce nothing, as with a restarted loop for
        // all four players.
        std::vector<std::string> started, stopped, data, loop, time;
    };
    const Row rows[] = {
        { { "rhythmPlaybackStarted" }, { "rhythmPlaybackStopped" }, { "rhythmPlayerDataChanged" }, {}, {} },
        { { "audioPlaybackStarted" }, { "audioPlaybackStopped" }, { "audioPlayerDataChanged" }, {}, {} },
        { { "recordingStarted" }, { "recordingStopped" }, {}, {}, { "recordingTimeChanged 5" } },
        { { "looperStarted" }, { "looperStopped" }, { "looperDataChanged" }, {}, { "looperTimePosChanged 5" } },
    };
    for (int p = 0; p < 4; ++p)
    {
        SCOPED_TRACE ("player " + std::to_string (p));
        auto* pl = player (p);
        // Clears the log, makes the report and compares the log after delivery. With atOnce true
        // only the check before delivery is skipped, so that case does not prove that the
        // notification came within the call.
        auto check = [&] (auto&& report, const std::vector<std::string>& expected, bool atOnce)
        {
            log.events.clear();
            report();
            if (! atOnce)
            {
                EXPECT_TRUE (log.events.empty()) << "posted, not called at once";
            }
            deliverPosted();
            EXPECT_EQ (log.events, expected);
        };
        // Two starts give one notification, as do two stops.
        check ([&] { transport->playerStarted (pl); transport->playerStarted (pl); }, rows[p].started, false);
        // Has to follow the starts: they leave the player marked as started, which makes the first
        // stop a change and the second one a repeat.
        check ([&] { transport->playerStopped (pl); transport->playerStopped (pl); }, rows[p].stopped, false);
        check ([&] { transport->playerHasDataChanges (pl); }, rows[p].data, p == 0);
        check ([&] { transport->playerLoopRestarted (pl); }, rows[p].loop, false);
        check ([&] { transport->playerTimePosChanged (pl, 5); }, rows[p].time, false);
    }

    // A pointer that is none of the players is ignored.
    struct Stranger : public qor::QorBasePlayer
    {
        Stranger() : QorBasePlayer (nullptr) {}
        void start() override {}
        bool isStarted() override { return false; }
        void stop() override {}
    } stranger;
    log.events.clear();
    transport->playerStarted (&stranger);
    transport->playerHasDataChanges (&stranger);
    transport->playerTimePosChanged (&stranger, 1);
    transport->playerStarted (nullptr);
    deliverPosted();
    EXPECT_TRUE (log.events.empty());
}

TEST_F (Players, PlayersReportThroughTheirBase)
{
    // The real path: a player's own start and stop reach the transport's listeners.
    transport->getLooper()->start();
    transport->getRecorder()->notifyAboutTimePosChanged (3, false);
    deliverPosted();
    // The order is not that of the calls: the looper was started first, yet the recorder's time
    // comes ahead of it. One start of the looper also brings a data change.
    EXPECT_EQ (log.events, (std::vector<std::string> { "recordingTimeChanged 3", "looperStarted", "looperDataChanged" }));
    EXPECT_TRUE (transport->isLooperStarted());
}

TEST_F (Players, OutputMuteReachesThePlayersRampedOnlyWhileStarted)
{
    // The backing track plays a loaded track, so that its output shows the mute.
    const TrackFolder folder;
    auto audio = transport->getAudioPlayer();
    ASSERT_TRUE (qor::test::loadTrack (*audio, folder.write ("track.wav")));
    // No device does this here, so the test prepares the player by hand before it pulls any
    // samples.
    audio->prepareToPlay (512, 44100.0);
    audio->start();
    // At 44.1 kHz, 1024 samples hold about ten periods of 440 Hz, so a sounding track cannot slip
    // through between two crests.
    auto heard = [&] { return qor::test::pullSamples (*audio, 1024, 512).getMagnitude (0, 1024) > 0.1f; };
    EXPECT_FALSE (heard()) << "the transport starts muted";

    // The looper's input gains: a level set while the looper is stopped is taken at once by the
    // next mute change; one set while it is started ramps (50 ms at 44.1 kHz).
    auto looper = transport->getLooper();
    looper->getInputStage().prepare (44100.0, 512);
    // Sends a block of ones through the input stage, so each sample that comes back is the gain
    // applied to it.
    const auto throughLooper = [&looper]
    {
        juce::AudioBuffer<float> block (2, 64);
        for (int c = 0; c < 2; ++c)
            juce::FloatVectorOperations::fill (block.getWritePointer (c), 1.0f, 64);
        looper->addRecordInput (block);
        return block;
    };
    // Decibels to gain is 10^(dB / 20), which gives about 0.501 for -6 dB and 0.251 for -12 dB.
    const float minus6 = std::pow (10.0f, -0.3f), minus12 = std::pow (10.0f, -0.6f);
    looper->getInputStage().setLevelDb (-6.0);

    transport->setOutputMute (true, true); // already muted: nothing
    transport->setOutputMute (false, true);
    EXPECT_FALSE (audio->muted.load());
    EXPECT_TRUE (heard());
    const auto jumped = throughLooper();
    for (int c = 0; c < 2; ++c)
    {
        // First and last sample are equal, so the whole block already had the new gain and no ramp
        // was under way.
        EXPECT_FLOAT_EQ (jumped.getSample (c, 0), minus6) << c;
        EXPECT_FLOAT_EQ (jumped.getSample (c, 63), minus6) << c;
    }
    looper->getInputStage().setLevelDb (-12.0);
    looper->start(); // no device: the state changes, nothing records
    ASSERT_TRUE (looper->isStarted());
    transport->setOutputMute (false, true);
    transport->setOutputMute (true, false);
    EXPECT_FALSE (heard());
    const auto ramped = throughLooper();
    for (int c = 0; c < 2; ++c)
    {
        // A ramp of 50 ms is 2205 samples and the block covers 64 of them, about 3 per cent. The
        // gain has therefore just left 0.501, is falling, and is still far above 0.251.
        EXPECT_LT (ramped.getSample (c, 0), minus6) << c;
        EXPECT_GT (ramped.getSample (c, 63), minus12) << c;
        EXPECT_LT (ramped.getSample (c, 63), ramped.getSample (c, 0)) << c;
    }
    deliverPosted();
    // Of the four mute calls only the second both changes the state and asks for a notification.
    // The first and third repeat the current state, and the last passes false.
    EXPECT_EQ (std::count (log.events.begin(), log.events.end(), "outputMuteChanged false"), 1);
    EXPECT_EQ (std::count (log.events.begin(), log.events.end(), "outputMuteChanged true"), 0);
    EXPECT_TRUE (transport->isOutputMuted());

    // The rhythm player is stopped: its gains jump.
    EXPECT_TRUE (transport->getRhythmPlayer()->muted.load());
    EXPECT_FALSE (transport->getRhythmPlayer()->getOutputGains().smooth);
    EXPECT_TRUE (transport->getLooper()->muted.load());
    EXPECT_TRUE (audio->muted.load());
}

TEST_F (Players, ALoadedTrackPutsTheBackingTrackCallbackLastInTheChainAndTellsTheListeners)
{
    // Puts the transport at the end of the chain first, so the check below shows that loading a
    // track moves the backing track behind it.
    transport->registerDeviceCallbacks();
    const TrackFolder folder;
    auto audio = transport->getAudioPlayer();
    ASSERT_TRUE (qor::test::loadTrack (*audio, folder.write ("track.wav")));
    const auto callbacks = chain.getCallbacks();
    EXPECT_EQ (callbacks.back(), &audio->getSourcePlayer());
    EXPECT_EQ (std::count (callbacks.begin(), callbacks.end(), &audio->getSourcePlayer()), 1);
    // Four players and the transport: the callback was moved, not added a second time.
    EXPECT_EQ (callbacks.size(), 5u);
    deliverPosted();
    deliverPosted(); // the player's report, then the transport's
    EXPECT_EQ (std::count (log.events.begin(), log.events.end(), "audioPlayerDataChanged"), 1);
}

TEST_F (Players, RoundingUpToARhythmBeat)
{
    // The default pattern: 120 bpm, 4/4.
    EXPECT_EQ (transport->roundUpToRhythmBeat (0, 44100.0), std::make_pair (std::int64_t (22050), 0.5));
    EXPECT_EQ (transport->roundUpToRhythmBeat (22050, 44100.0), std::make_pair (std::int64_t (44100), 0.5));
    EXPECT_EQ (transport->roundUpToRhythmBeat (22049, 44100.0), std::make_pair (std::int64_t (22050), 0.5));
    // With no sample rate there is no beat length to work with, so the position comes back
    // unchanged with a beat of zero.
    EXPECT_EQ (transport->roundUpToRhythmBeat (1234, 0.0), std::make_pair (std::int64_t (1234), 0.0));

    auto pattern = transport->getRhythmPlayer()->getPattern();
    pattern.bpm = 90;
    pattern.numerator = 6;
    pattern.denominator = 8;
    transport->getRhythmPlayer()->setPattern (pattern);
    EXPECT_EQ (QorRhythmPattern::fromPlayer (transport->getRhythmPlayer().get()), pattern);
    EXPECT_EQ (QorRhythmPattern::fromPlayer (nullptr), QorRhythmPatterns::getDefaultPattern());
    const auto [position, beat] = transport->roundUpToRhythmBeat (48000, 48000.0);
    // The tempo counts quarter notes and the beat is the denominator's note, here an eighth: 240 /
    // (90 * 8) is a third of a second, or 16000 samples at 48 kHz. Position 48000 lies exactly on
    // a beat, so the result is 64000.
    EXPECT_DOUBLE_EQ (beat, 240.0 / (90.0 * 8.0));
    EXPECT_EQ (position, (std::int64_t) (4 * beat * 48000.0)); // 1 s is 3 beats; the next is the 4th
}

TEST_F (Players, DestructionLeavesEveryListAndSilencesQueuedNotifications)
{
    transport->registerDeviceCallbacks();
    // This shared pointer keeps the looper alive after the transport has gone, which the last part
    // of the test relies on.
    auto looper = transport->getLooper();
    transport->playerStarted (transport->getRhythmPlayer().get()); // posted, not yet delivered
    transport.reset();
    // All five callbacks have left, the transport's own and those of the four players, although
    // the looper itself still exists.
    EXPECT_EQ (chain.getNumCallbacks(), 0);
    deliverPosted();
    // The log was never removed as a listener, so it would have recorded the queued start had that
    // still been delivered.
    EXPECT_TRUE (log.events.empty());

    // The looper still held here no longer reports to the transport.
    looper->start();
    deliverPosted();
    EXPECT_TRUE (log.events.empty());
}
