#include "ui/tools/QorToolHelpers.h"

#include "common/audio/DeviceCallbackChain.h"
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

QorRhythmPattern metronome44()
{
    auto p = QorRhythmPatterns::getDefaultPattern(); // "Sound 1", 120 bpm, 4/4
    p.typeId = QorRhythmPattern::metronomeType;
    p.numerator = 4;
    p.denominator = 4;
    return p;
}

QorRhythmPattern drums44()
{
    auto p = *QorRhythmPatterns::getDefaultDrumsPattern();
    p.numerator = 4;
    p.denominator = 4;
    return p;
}

struct PatternCase
{
    const char* what;
    std::function<QorRhythmPattern()> current;
    std::function<void (QorRhythmPattern&)> edit;
    bool started;
    bool applies, notify, rebuild, tempo, metre, gain, equaliser;
};

class PatternChanges : public testing::TestWithParam<PatternCase>
{
};

TEST_P (PatternChanges, DecideWhatThePlayerChanges)
{
    const auto& c = GetParam();
    QorRhythmPlayerState state;
    state.pattern = c.current();
    state.pan = state.pattern.pan;
    state.bassLevelDb = state.pattern.bassDb;
    state.trebleLevelDb = state.pattern.trebleDb;
    state.started = c.started;
    auto requested = state.pattern;
    c.edit (requested);

    const auto change = QorPatternChange::plan (state, requested);
    EXPECT_EQ (change.applies, c.applies);
    EXPECT_EQ (change.notify, c.notify);
    EXPECT_EQ (change.rebuildTrack, c.rebuild);
    EXPECT_EQ (change.tempo, c.tempo);
    EXPECT_EQ (change.metre, c.metre);
    EXPECT_EQ (change.gain, c.gain);
    EXPECT_EQ (change.equaliser, c.equaliser);
    EXPECT_EQ (change.pattern, QorPatternChange::clamp (requested)) << "the clamped request is what gets stored";
}

// clang-format off
INSTANTIATE_TEST_SUITE_P (Table, PatternChanges, testing::Values (
    //            what                  current      edit                                                   started applies notify rebuild tempo  metre  gain   eq
    PatternCase { "same pattern",       metronome44, [] (auto&) {},                                         true,  false, false, false, false, false, false, false },
    PatternCase { "name only",          metronome44, [] (auto& p) { p.name = "renamed"; },                  true,  true,  false, false, false, false, false, false },
    PatternCase { "bars only",          drums44,     [] (auto& p) { p.bars = 7; },                          false, true,  false, false, false, false, false, false },
    PatternCase { "gain in hundredths", metronome44, [] (auto& p) { p.gainDb = 0.004; },                    true,  true,  false, false, false, false, false, false },
    PatternCase { "gain moved",         metronome44, [] (auto& p) { p.gainDb = -6.0; },                     true,  true,  true,  false, false, false, true,  false },
    PatternCase { "tempo",              metronome44, [] (auto& p) { p.bpm = 90; },                          true,  true,  true,  false, true,  false, false, false },
    PatternCase { "metronome 3/4",      metronome44, [] (auto& p) { p.numerator = 3; },                     false, true,  true,  true,  false, true,  false, false },
    PatternCase { "drums 3/4",          drums44,     [] (auto& p) { p.numerator = 3; },                     false, true,  true,  false, false, true,  false, false },
    PatternCase { "drums new groove",   drums44,     [] (auto& p) { p.id += 1; p.numerator = 3; },          false, true,  true,  true,  false, true,  false, false },
    PatternCase { "drums bass",         drums44,     [] (auto& p) { p.bassDb = 3.0; },                      true,  true,  true,  false, false, false, false, true  },
    PatternCase { "drums treble 0.05",  drums44,     [] (auto& p) { p.trebleDb = 0.05; },                   true,  true,  false, false, false, false, false, false },
    PatternCase { "metronome bass",     metronome44, [] (auto& p) { p.bassDb = 3.0; },                      true,  true,  false, false, false, false, false, false },
    PatternCase { "accent",             metronome44, [] (auto& p) { p.accent = ! p.accent; },               false, true,  true,  false, false, false, false, false },
    PatternCase { "clamped to current", metronome44, [] (auto& p) { p.numerator = 4; p.denominator = 5; },  true,  false, false, false, false, false, false, false }));
// clang-format on

TEST (PatternClamp, OutOfRangeValuesBecomeTheNearestPlayableOnes)
{
    auto p = metronome44();
    p.bpm = 400;
    p.numerator = 0;
    p.denominator = 12;
    const auto c = QorPatternChange::clamp (p);
    EXPECT_EQ (c.bpm, 320);
    EXPECT_EQ (c.numerator, 1);
    EXPECT_EQ (c.denominator, 8);

    struct Row { int in, out; };
    for (auto r : { Row { -3, 1 }, Row { 1, 1 }, Row { 2, 2 }, Row { 3, 2 }, Row { 4, 4 }, Row { 7, 4 }, Row { 16, 16 }, Row { 31, 16 }, Row { 64, 32 } })
    {
        p.denominator = r.in;
        EXPECT_EQ (QorPatternChange::clamp (p).denominator, r.out) << r.in;
    }
    p.bpm = 10;
    p.numerator = 40;
    EXPECT_EQ (QorPatternChange::clamp (p).bpm, 32);
    EXPECT_EQ (QorPatternChange::clamp (p).numerator, 32);
}

TEST (PatternPlan, MixValuesFollowTheirFormulas)
{
    QorRhythmPlayerState state;
    state.pattern = drums44();
    state.pan = 0.5f; // the player's pan, used for the gains
    state.started = true;
    auto p = state.pattern;
    p.bpm = 150;
    p.gainDb = -6.0;
    p.reverb = 0.8f;
    p.pan = -2.0f;
    const auto c = QorPatternChange::plan (state, p);

    EXPECT_DOUBLE_EQ (c.tempoFactor, 1.25); // round(150 * 100 / 120) / 100
    const auto g = (float) std::pow (10.0, -6.0 / 20.0);
    EXPECT_FLOAT_EQ (c.linearGain, g);
    EXPECT_FLOAT_EQ (c.leftGain, g * 0.5f);
    EXPECT_FLOAT_EQ (c.rightGain, g);
    EXPECT_TRUE (c.pan);
    EXPECT_FLOAT_EQ (c.newPan, -1.0f);
    EXPECT_TRUE (c.smoothPan);
    EXPECT_FLOAT_EQ (c.reverbParameters.roomSize, 0.5f);
    EXPECT_FLOAT_EQ (c.reverbParameters.damping, 1.0f);
    EXPECT_FLOAT_EQ (c.reverbParameters.wetLevel, 0.24f);
    EXPECT_FLOAT_EQ (c.reverbParameters.dryLevel, 0.43f);
    EXPECT_FLOAT_EQ (c.reverbParameters.width, 0.7f);
    EXPECT_FLOAT_EQ (c.reverbParameters.freezeMode, 0.0f);
    EXPECT_TRUE (c.reverbOn);
    EXPECT_TRUE (c.drumsChannelsReverb);

    p.gainDb = -100.0;
    EXPECT_EQ (QorPatternChange::plan (state, p).linearGain, 0.0f);
    p.reverb = 0.0f;
    state.pattern.reverb = 0.5f;
    EXPECT_FALSE (QorPatternChange::plan (state, p).reverbOn);

    // Stopped, not quiet, no sequencer: the pan applies at once.
    state.started = false;
    p.pan = 0.25f;
    EXPECT_FALSE (QorPatternChange::plan (state, p).smoothPan);
    state.quiet = true;
    EXPECT_TRUE (QorPatternChange::plan (state, p).smoothPan);
}

TEST (PatternPlan, MetronomeSoundsAndAccentReachRunningChannelsOnly)
{
    QorRhythmPlayerState state;
    state.pattern = metronome44();
    state.started = true;
    struct Row { int category, index; };
    for (auto r : { Row { 100, 0 }, Row { 200, 1 }, Row { 300, 2 }, Row { 400, 3 }, Row { 500, 4 }, Row { 600, 5 }, Row { 700, 0 }, Row { 250, 0 } })
    {
        auto p = state.pattern;
        p.categoryId = r.category;
        const auto c = QorPatternChange::plan (state, p);
        EXPECT_EQ (c.soundIndex, r.category == state.pattern.categoryId ? 0 : r.index) << r.category;
        EXPECT_EQ (QorPatternChange::soundIndexForCategory (r.category), r.index);
    }
    auto p = state.pattern;
    p.accent = ! p.accent;
    EXPECT_TRUE (QorPatternChange::plan (state, p).channelsAccent);
    state.started = false;
    EXPECT_FALSE (QorPatternChange::plan (state, p).channelsAccent);
}

TEST (PatternPlan, EqualiserLevelsConvertBothWays)
{
    EXPECT_EQ (QorPatternChange::levelDbOfGain (0.0), -100.0);
    EXPECT_EQ (QorPatternChange::levelDbOfGain (-1.0), -100.0);
    EXPECT_EQ (QorPatternChange::levelDbOfGain (1.0e-9), -100.0);
    EXPECT_NEAR (QorPatternChange::levelDbOfGain (2.0), 6.0206, 1.0e-4);
    EXPECT_EQ (QorPatternChange::gainOfLevelDb (-100.0), 0.0);
    EXPECT_NEAR (QorPatternChange::levelDbOfGain (QorPatternChange::gainOfLevelDb (-12.5)), -12.5, 1.0e-12);
}

class ToolHelpers : public testing::Test
{
protected:
    std::unique_ptr<test::TestApp> app = test::TestApp::create();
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
    p.bpm = 77;
    QorToolHelpers::setPattern (rhythm(), p);
    const auto position = transport->getPosition();
    EXPECT_EQ (position->getBpm(), 77.0);
    EXPECT_EQ (position->getTimeSignature()->numerator, 7);
    EXPECT_EQ (position->getTimeSignature()->denominator, 8);
}

TEST_F (ToolHelpers, APanChangeRecomputesTheGainsSmoothlyOnlyWhileRunning)
{
    rhythm()->gainUpdates.clear();
    auto p = rhythm()->getPattern();
    p.pan = 0.5f;
    QorToolHelpers::setPattern (rhythm(), p);
    rhythm()->start();
    p.pan = -0.5f;
    QorToolHelpers::setPattern (rhythm(), p);
    EXPECT_EQ (rhythm()->gainUpdates, (std::vector<bool> { false, true }));
}

TEST_F (ToolHelpers, BackingTrackToggleNeedsAudioToStart)
{
    QorToolHelpers::toggleBackingTrackPlayback (audio(), false);
    EXPECT_FALSE (audio()->isStarted());
    loadTrack (0.5);
    QorToolHelpers::toggleBackingTrackPlayback (audio(), false);
    EXPECT_TRUE (audio()->isStarted());
    QorToolHelpers::toggleBackingTrackPlayback (audio(), true);
    EXPECT_FALSE (audio()->isStarted());
    QorToolHelpers::toggleBackingTrackPlayback (nullptr, false);
}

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
    audio()->setNextReadPosition (3 * 44100 + 7);

    QorToolHelpers::setPlaybackRatePercent (audio(), c.percent);
    deliverPostedHelperSteps();

    EXPECT_DOUBLE_EQ (audio()->playbackRate.load(), c.rate);
    EXPECT_DOUBLE_EQ (audio()->getTimeStretcherRate(), c.stretcher);
    EXPECT_TRUE (audio()->isStarted());
    EXPECT_EQ (audio()->getNextReadPosition(), 3 * 44100 + 7);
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
    auto* fake = dialogs.get();
    QorFileDialogService::install (std::move (dialogs));
    QorToolHelpers::chooseAudioFile (audio());
    ASSERT_EQ (fake->requests.size(), 1u);
    EXPECT_EQ (fake->requests[0].request.title, "Load audio file");
    EXPECT_EQ (fake->requests[0].request.startFile, juce::File::getSpecialLocation (juce::File::userDocumentsDirectory));

    const auto folder = app->getRoot().getChildFile ("tracks");
    ASSERT_TRUE (folder.createDirectory());
    const auto file = folder.getChildFile ("song.wav");
    ASSERT_TRUE (file.replaceWithText ("x"));
    app->registerRecentListKey (QorToolHelpers::audioFolderKey); // as the application does at start-up
    app->addRecentFile (QorToolHelpers::audioFolderKey, cmn::FileURL (file));
    QorToolHelpers::chooseAudioFile (audio());
    ASSERT_EQ (fake->requests.size(), 2u);
    EXPECT_EQ (fake->requests[1].request.startFile, folder);
    QorFileDialogService::install (nullptr);
}

TEST_F (ToolHelpers, TheLevelIsStoredAsADouble)
{
    QorToolHelpers::storeBackingTrackLevel (-7.25);
    EXPECT_EQ (app->getSettings()->getDoubleValue (QorToolHelpers::backingTrackLevelKey, 99.0), -7.25);
}
} // namespace
} // namespace qor
