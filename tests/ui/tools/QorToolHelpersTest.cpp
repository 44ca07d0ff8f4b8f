/*
 * Runs the helper functions for the rhythm and audio players against a real transport. A test
 * changes something through a helper and reads the player or the transport's position back
 * directly. Reports to listeners come through the message loop, so deliverPostedHelperSteps has to
 * run before the shared counter is checked. Null players and out-of-range values are passed in as
 * well, and the last tests cover the file chooser and the stored level.
 */
#include "ui/tools/QorToolHelpers.h"

#include "common/audio/DeviceCallbackChain.h"
#include "common/core/DialogFolder.h"
#include "common/core/FileURL.h"
#include "tests/support/MessagePump.h"
#include "tests/support/TestApp.h"
#include "tests/engine/RecordingServices.h"
#include "tests/transport/player/PlayerTestSupport.h"
#include "transport/QorRhythmPatterns.h"
#include "transport/QorTransport.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <memory>

namespace qor
{
namespace
{
// Messages are delivered in the order they were posted, so once the marker has run, whatever a
// helper posted before this call has run too.
void deliverPostedHelperSteps()
{
    bool seen = false;
    juce::MessageManager::callAsync ([&seen] { seen = true; });
    ASSERT_TRUE (test::pumpMessagesUntil ([&] { return seen; }));
}

/** Counts the data-changed reports a player posts. */
struct DataChangeCounter : QorBasePlayer::Listener
{
    void playerStarted (QorBasePlayer*) override { ++starts; }
    void playerStopped (QorBasePlayer*) override { ++stops; }
    void playerHasDataChanges (QorBasePlayer*) override { ++changes; }
    void playerLoopRestarted (QorBasePlayer*) override {}
    void playerTimePosChanged (QorBasePlayer*, int) override {}
    int starts = 0, stops = 0, changes = 0;
};

class ToolHelpers : public testing::Test
{
protected:
    std::unique_ptr<test::TestApp> app = test::TestApp::create();
    // The chain is built on the lock and the transport on the chain, so this order keeps each one
    // alive until its user is gone.
    juce::CriticalSection lock;
    cmn::DeviceCallbackChain chain { lock };
    std::unique_ptr<QorTransport> transport = std::make_unique<QorTransport> (chain);
    DataChangeCounter counter;

    void SetUp() override
    {
        transport->getRhythmPlayer()->addListener (&counter);
        transport->getAudioPlayer()->addListener (&counter);
    }
    void TearDown() override
    {
        // The counter is declared after the transport and therefore destroyed first, so it must
        // leave both players before that.
        transport->getRhythmPlayer()->removeListener (&counter);
        transport->getAudioPlayer()->removeListener (&counter);
    }
    QorRhythmPlayer* rhythm() const { return transport->getRhythmPlayer().get(); }
    QorAudioPlayer* audio() const { return transport->getAudioPlayer().get(); }

    /** Loads a generated track of the given seconds at 44.1 kHz into the backing-track player. */
    void loadTrack (double seconds)
    {
        const auto file = test::writeWav (app->getRoot().getChildFile ("track.wav"),
                                          test::sineTrack (1, (int) (seconds * 44100.0), 44100.0, 440.0), 44100.0);
        ASSERT_TRUE (test::loadTrack (*audio(), file));
    }
};

TEST_F (ToolHelpers, SetPatternStoresTheClampedPatternAndMovesThePlayHead)
{
    auto p = rhythm()->getPattern();
    // Each value is out of range in its own way: 400 is clamped to 320, 0 is raised to 1, and 12
    // is rounded down to the power of two 8.
    p.bpm = 400;
    p.numerator = 0;
    p.denominator = 12;
    QorToolHelpers::setPattern (rhythm(), p);
    deliverPostedHelperSteps();

    EXPECT_EQ (rhythm()->getPattern().bpm, 320);
    EXPECT_EQ (rhythm()->getPattern().numerator, 1);
    EXPECT_EQ (rhythm()->getPattern().denominator, 8);
    const auto position = transport->getPosition();
    ASSERT_TRUE (position.hasValue());
    EXPECT_EQ (position->getBpm(), 320.0);
    EXPECT_EQ (position->getTimeSignature()->numerator, 1);
    EXPECT_EQ (position->getTimeSignature()->denominator, 8);
    // Tempo and both metre values changed, yet the listeners get a single report.
    EXPECT_EQ (counter.changes, 1);

    // Again: nothing posted. Name only: stored, nothing posted.
    QorToolHelpers::setPattern (rhythm(), p);
    p.name = "mine";
    QorToolHelpers::setPattern (rhythm(), p);
    deliverPostedHelperSteps();
    EXPECT_EQ (counter.changes, 1);
    EXPECT_EQ (rhythm()->getPattern().name, "mine");

    // -3.001 then -3.004 dB: one audible change, both stored.
    p.gainDb = -3.001;
    EXPECT_TRUE (QorToolHelpers::setPattern (rhythm(), p).gain);
    p.gainDb = -3.004;
    EXPECT_FALSE (QorToolHelpers::setPattern (rhythm(), p).gain);
    deliverPostedHelperSteps();
    EXPECT_EQ (counter.changes, 2);
    EXPECT_EQ (rhythm()->getPattern().gainDb, -3.004);

    QorToolHelpers::setPattern (nullptr, p); // does nothing
}

TEST_F (ToolHelpers, ATempoChangeAloneKeepsThePlayHeadMetre)
{
    auto p = rhythm()->getPattern();
    p.numerator = 7;
    p.denominator = 8;
    QorToolHelpers::setPattern (rhythm(), p);
    // Just the tempo differs from the stored pattern now. The position is read without running the
    // message loop, so the helper has to update the play head before it returns.
    p.bpm = 77;
    QorToolHelpers::setPattern (rhythm(), p);
    const auto position = transport->getPosition();
    EXPECT_EQ (position->getBpm(), 77.0);
    EXPECT_EQ (position->getTimeSignature()->numerator, 7);
    EXPECT_EQ (position->getTimeSignature()->denominator, 8);
}

TEST_F (ToolHelpers, APanChangeRecomputesTheGainsSmoothlyOnlyWhileRunning)
{
    auto p = rhythm()->getPattern();
    p.pan = 0.5f;
    QorToolHelpers::setPattern (rhythm(), p);
    auto gains = rhythm()->getOutputGains();
    EXPECT_FALSE (gains.smooth);
    // Pan lowers the far side and leaves the near one at full gain: 0.5 gives left 1 - 0.5 = 0.5
    // and right 1, and -0.5 below gives the mirror image.
    EXPECT_FLOAT_EQ (gains.left, 0.5f);
    EXPECT_FLOAT_EQ (gains.right, 1.0f);
    EXPECT_EQ (rhythm()->getState().pan, 0.5f) << "the player's own pan is what the next change starts from";

    // A stopped player takes new gains at once; a running one has to glide to them, since a sudden
    // jump can be heard as a click.
    rhythm()->start();
    p.pan = -0.5f;
    QorToolHelpers::setPattern (rhythm(), p);
    gains = rhythm()->getOutputGains();
    EXPECT_TRUE (gains.smooth);
    EXPECT_FLOAT_EQ (gains.left, 1.0f);
    EXPECT_FLOAT_EQ (gains.right, 0.5f);
    rhythm()->stop();
}

TEST_F (ToolHelpers, BackingTrackToggleNeedsAudioToStart)
{
    // The flag tells whether playback is on, so false asks for a start and true for a stop.
    // Without a track the start request has no effect.
    QorToolHelpers::toggleBackingTrackPlayback (audio(), false);
    EXPECT_FALSE (audio()->isStarted());
    loadTrack (0.5);
    QorToolHelpers::toggleBackingTrackPlayback (audio(), false);
    EXPECT_TRUE (audio()->isStarted());
    QorToolHelpers::toggleBackingTrackPlayback (audio(), true);
    EXPECT_FALSE (audio()->isStarted());
    QorToolHelpers::toggleBackingTrackPlayback (nullptr, false);
}

// A stretcher rate of 0 goes with normal speed, as at 100 percent. Percentages outside the range
// also go back to normal speed instead of the nearest limit: 400 gives 1.0, not 3.0.
struct RateCase
{
    int percent;
    double rate, stretcher;
};

class PlaybackRates : public ToolHelpers, public testing::WithParamInterface<RateCase>
{
};

TEST_P (PlaybackRates, KeepThePlayingSecondUnseen)
{
    const auto c = GetParam();
    loadTrack (4.0);
    audio()->createTimeStretcher (0.5); // an earlier rate
    audio()->start();
    deliverPostedHelperSteps();
    const int startsBefore = counter.starts;
    // This is sample 132307 of 176400. The extra 7 would expose a position rounded to whole
    // seconds.
    audio()->setNextReadPosition (3 * 44100 + 7);

    QorToolHelpers::setPlaybackRatePercent (audio(), c.percent);
    deliverPostedHelperSteps();

    EXPECT_DOUBLE_EQ (audio()->playbackRate.load(), c.rate);
    EXPECT_DOUBLE_EQ (audio()->getTimeStretcherRate(), c.stretcher);
    EXPECT_TRUE (audio()->isStarted());
    EXPECT_EQ (audio()->getNextReadPosition(), 3 * 44100 + 7);
    // Even if the player has to be halted for the change of rate, its listeners must not hear of a
    // stop or a new start.
    EXPECT_EQ (counter.starts, startsBefore);
    EXPECT_EQ (counter.stops, 0);
    EXPECT_FALSE (audio()->quiet.load());
}

INSTANTIATE_TEST_SUITE_P (Table, PlaybackRates,
                          testing::Values (RateCase { 100, 1.0, 0.0 }, RateCase { 150, 1.5, 1.5 }, RateCase { 20, 0.2, 0.2 },
                                           RateCase { 300, 3.0, 3.0 }, RateCase { 400, 1.0, 0.0 }, RateCase { -5, 1.0, 0.0 },
                                           RateCase { 0, 1.0, 0.0 }));

TEST_F (ToolHelpers, RateChangeWithoutAudioStaysAtTheStartAndStopped)
{
    QorToolHelpers::setPlaybackRatePercent (audio(), 150);
    EXPECT_EQ (audio()->getNextReadPosition(), 0);
    EXPECT_FALSE (audio()->isStarted());
    QorToolHelpers::setPlaybackRatePercent (nullptr, 150);
}

TEST_F (ToolHelpers, TheChooserOpensInTheRecentAudioFolderElseTheDocuments)
{
    auto dialogs = std::make_unique<test::FakeDialogService>();
    // install takes ownership, so a raw pointer is kept for reading the requests; it is used until
    // the service is replaced at the end.
    auto* fake = dialogs.get();
    QorFileDialogService::install (std::move (dialogs));
    QorToolHelpers::chooseAudioFile (audio());
    ASSERT_EQ (fake->requests.size(), 1u);
    EXPECT_EQ (fake->requests[0].request.title, "Load audio file");
    EXPECT_EQ (fake->requests[0].request.startFile, cmn::DialogFolder::getDefault());

    const auto folder = app->getRoot().getChildFile ("tracks");
    ASSERT_TRUE (folder.createDirectory());
    const auto file = folder.getChildFile ("song.wav");
    ASSERT_TRUE (file.replaceWithText ("x"));
    app->registerRecentListKey (QorToolHelpers::audioFolderKey); // as the application does at start-up
    // The recent entry is a file, but the chooser must open in the folder that holds it.
    app->addRecentFile (QorToolHelpers::audioFolderKey, cmn::FileURL (file));
    QorToolHelpers::chooseAudioFile (audio());
    ASSERT_EQ (fake->requests.size(), 2u);
    EXPECT_EQ (fake->requests[1].request.startFile, folder);
    // The service is installed globally, so the fake is taken out before other tests run.
    QorFileDialogService::install (nullptr);
}

TEST_F (ToolHelpers, TheLevelIsStoredAsADouble)
{
    QorToolHelpers::storeBackingTrackLevel (-7.25);
    // The fallback of 99 tells a missing entry from the stored -7.25.
    EXPECT_EQ (app->getSettings()->getDoubleValue (QorToolHelpers::backingTrackLevelKey, 99.0), -7.25);
}
} // namespace
} // namespace qor
