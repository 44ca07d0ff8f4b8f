// The rhythm page as a player uses it: every edit goes to the rhythm player as one whole pattern,
// and the controls follow only what the player reports back. The page runs on a real transport
// whose rhythm player plays into a fake device; the message loop is pumped until the player's
// report has come back.
#include "ui/tools/QorRhythmEditor.h"

#include "common/audio/DeviceCallbackChain.h"
#include "common/meters/GainLevelMeter.h"
#include "common/ui/lookandfeel/BaseLookAndFeel.h"
#include "tests/common/ui/LookAndFeelFixture.h"
#include "tests/support/FakeAudioIODevice.h"
#include "tests/support/MessagePump.h"
#include "tests/support/TestApp.h"
#include "transport/QorPatternChange.h"
#include "transport/QorRhythmPatterns.h"
#include "transport/QorTransport.h"
#include "transport/rhythm/QorRhythmPlayer.h"
#include "ui/tools/QorBeatIndicator.h"
#include "ui/tools/QorRhythmSettings.h"
#include "ui/tools/QorToolHelpers.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace qor
{
namespace
{
using test::LookAndFeelKind;

/** The text box of an inc/dec slider: typing into it is typing into the control. */
juce::Label& textBoxOf (juce::Slider& slider)
{
    // The slider does not hand out its text box, so it is found as the first Label among the
    // children.
    for (auto* child : slider.getChildren())
        if (auto* label = dynamic_cast<juce::Label*> (child))
            return *label;
    ADD_FAILURE() << "slider without a text box";
    // The function must return a reference even after the failure is recorded, so a label
    // connected to nothing stands in and swallows the text.
    static juce::Label none;
    return none;
}

void typeInto (juce::Slider& slider, const juce::String& text)
{
    // The synchronous notification runs the slider's limiting and the page's handler before this
    // returns, so a test can read the page's pattern right after typing.
    textBoxOf (slider).setText (text, juce::sendNotificationSync);
}

std::shared_ptr<const QorRhythmCategory> styleNamed (const juce::String& name)
{
    // Searches the drum styles only and returns null for an unknown name.
    for (const auto& category : QorRhythmPatterns::getInstance().findType (QorRhythmPattern::drumsType)->categories)
        if (category->name == name)
            return category;
    return nullptr;
}

class RhythmEditing : public test::LookAndFeelTest
{
public:
    void SetUp() override
    {
        makeDefault (LookAndFeelKind::Base);
        device.openWith (2, 2);
        // The started device holds a pointer to the chain, so it has to be stopped before the
        // chain goes.
        device.start (&chain);
    }

    // The page goes first so that it no longer follows the player. Stopping the player may post
    // reports, which are delivered while the transport still exists, and the device is stopped
    // last.
    void TearDown() override
    {
        page.reset();
        if (auto player = transport->getRhythmPlayer())
            player->stop();
        deliver();
        device.stop();
        LookAndFeelTest::TearDown();
    }

    // Passing false gives the page no transport. The returned reference is good until the page is
    // reset or made again.
    QorRhythmEditor& makePage (bool withTransport = true)
    {
        page = std::make_unique<QorRhythmEditor> (QorToolsEditor::Services { withTransport ? transport : nullptr, nullptr, nullptr });
        page->setBounds (0, 0, 1000, 240);
        // The tap tempo reads the test's own clock, so pauses are exact and no real time has to
        // pass.
        page->setTapClock ([this] { return tapNow; });
        // Delivers what construction posted, so that it cannot arrive later and be taken for the
        // effect of an edit.
        deliver();
        return *page;
    }

    QorRhythmPlayer& player() { return *transport->getRhythmPlayer(); }

    /** Delivers what is posted so far and what that posts in turn: the player's report, the
        transport's notice and the tempo box's own notification. */
    static void deliver()
    {
        // A callback passes only what was queued before it, and a post made by a handler lands
        // behind it. One round therefore covers one link of the chain, and a longer chain would
        // need more rounds.
        for (int round = 0; round < 3; ++round)
        {
            bool seen = false;
            juce::MessageManager::callAsync ([&seen] { seen = true; });
            ASSERT_TRUE (test::pumpMessagesUntil ([&] { return seen; }));
        }
    }

    /** Starts or stops the rhythm and waits until the page follows. */
    void setRunning (bool run)
    {
        run ? player().start() : player().stop();
        // The page learns of the start or stop from the player's report, so the wait is on the
        // page's state rather than the player's.
        ASSERT_TRUE (test::pumpMessagesUntil ([&] { return page->isStarted() == run; }));
        deliver();
    }

    // Destroyed in reverse order: the page and the device go before the transport, the transport
    // before the chain and lock it uses, and the application last.
    std::unique_ptr<test::TestApp> app = test::TestApp::create();
    juce::CriticalSection lock;
    cmn::DeviceCallbackChain chain { lock };
    std::shared_ptr<QorTransport> transport = std::make_shared<QorTransport> (chain);
    test::FakeAudioIODevice device;
    // The clock for tap tempo in milliseconds, moved forward by hand.
    double tapNow = 0.0;
    std::unique_ptr<QorRhythmEditor> page;
};

//==============================================================================
TEST_F (RhythmEditing, ANewSoundKeepsTempoMetreAccentAndMix)
{
    auto& p = makePage();
    setRunning (true);
    typeInto (p.getTempoSlider(), "95");
    typeInto (p.getNumeratorSlider(), "7");
    typeInto (p.getDenominatorSlider(), "8");
    p.buttonClicked (&p.getAccentSwitch());
    p.getPanSlider().setValue (-40.0, juce::sendNotificationSync);
    ASSERT_NE (p.getLevelMeter(), nullptr);
    p.getLevelMeter()->setGainSliderValueDB (-9.0f, juce::sendNotificationSync);
    // The gain reaches the player later than the synchronous edits. Choosing the sound before it
    // arrived would test the carry-over with the old gain.
    ASSERT_TRUE (test::pumpMessagesUntil ([&] { return player().getPattern().gainDb < -8.0; }));
    deliver();

    auto& sounds = p.getSoundBox();
    const auto sound3 = sounds.getItemId (2);
    ASSERT_EQ (sounds.getItemText (2), "Sound 3");
    sounds.setSelectedId (sound3, juce::sendNotificationSync);
    deliver();

    const auto played = player().getPattern();
    EXPECT_EQ (played.id, 301);
    EXPECT_EQ (played.bpm, 95);
    EXPECT_EQ (played.numerator, 7);
    EXPECT_EQ (played.denominator, 8);
    EXPECT_FALSE (played.accent);
    EXPECT_NEAR (played.gainDb, -9.0, 0.05);
    EXPECT_FLOAT_EQ (played.pan, -0.4f);
    // Comparing whole patterns also catches a field that the checks above do not name.
    EXPECT_EQ (p.metronomePattern, played);
    EXPECT_EQ (sounds.getSelectedId(), sound3);
    EXPECT_EQ (p.getTempoSlider().getValue(), 95.0);
    EXPECT_TRUE (player().isStarted()) << "choosing a sound keeps it playing";
}

// Unlike a metronome sound, a style brings its own tempo, metre and length; gain, pan, reverb and
// tone are carried over from the pattern before.
TEST_F (RhythmEditing, ANewStyleBringsItsFirstGrooveWithTheCurrentMix)
{
    auto& p = makePage();
    const auto rock = styleNamed ("Rock");
    const auto blues = styleNamed ("Blues");
    ASSERT_NE (rock, nullptr);
    ASSERT_NE (blues, nullptr);

    p.svgButtonClicked (QorRhythmEditor::drumsSelected);
    deliver();
    ASSERT_TRUE (p.getStyleBox().isVisible()) << "the controls switched once the player reported the drums";
    // With Rock selected first, choosing Blues below is certain to change the box; selecting the
    // item already shown would send no notification.
    p.getStyleBox().setSelectedId (rock->id, juce::sendNotificationSync);
    deliver();
    ASSERT_EQ (player().getPattern().categoryId, rock->id);
    setRunning (true);

    p.getBassSlider().setValue (-5.0, juce::sendNotificationSync);
    p.getTrebleSlider().setValue (4.0, juce::sendNotificationSync);
    p.getReverbSlider().setValue (30.0, juce::sendNotificationSync);
    p.getPanSlider().setValue (25.0, juce::sendNotificationSync);
    p.getLevelMeter()->setGainSliderValueDB (-3.0f, juce::sendNotificationSync);
    // The drop below -2 dB shows that the new gain has arrived, so the style change has a mix
    // different from the default to carry over.
    ASSERT_TRUE (test::pumpMessagesUntil ([&] { return player().getPattern().gainDb < -2.0; }));

    p.getStyleBox().setSelectedId (blues->id, juce::sendNotificationSync);
    deliver();
    const auto played = player().getPattern();
    EXPECT_EQ (played.id, 1001);
    EXPECT_EQ (played.bpm, 70);
    EXPECT_EQ (played.numerator, 4);
    EXPECT_EQ (played.denominator, 4);
    EXPECT_EQ (played.bars, 12);
    EXPECT_EQ (played.bassDb, -5.0);
    EXPECT_EQ (played.trebleDb, 4.0);
    // The sliders work in percent and the pattern in fractions: 30 becomes 0.3 and a pan of 25
    // becomes 0.25.
    EXPECT_FLOAT_EQ (played.reverb, 0.3f);
    EXPECT_FLOAT_EQ (played.pan, 0.25f);
    EXPECT_NEAR (played.gainDb, -3.0, 0.05);
    EXPECT_EQ (p.drumsPattern, played);
    // The groove box uses pattern ids as item ids, whereas the style box uses category ids.
    EXPECT_EQ (p.getGrooveBox().getSelectedId(), 1001);
    EXPECT_EQ (p.getGrooveBox().getNumItems(), (int) blues->patterns.size());
    EXPECT_EQ (p.getTempoSlider().getValue(), 70.0);

    // A groove of the style: its own tempo, the same mix.
    const auto second = blues->patterns.at (1);
    p.getGrooveBox().setSelectedId (second->id, juce::sendNotificationSync);
    deliver();
    EXPECT_EQ (player().getPattern().id, second->id);
    EXPECT_EQ (player().getPattern().bpm, second->bpm);
    EXPECT_EQ (player().getPattern().bassDb, -5.0);
    EXPECT_FLOAT_EQ (player().getPattern().reverb, 0.3f);
}

TEST_F (RhythmEditing, MetreBoxesLimitAndSnapWhatIsTyped)
{
    auto& p = makePage();
    // A value above the range is limited, so 40 becomes 32.
    typeInto (p.getNumeratorSlider(), "40");
    EXPECT_EQ (p.getNumeratorSlider().getValue(), 32.0);
    EXPECT_EQ (p.metronomePattern.numerator, 32);

    typeInto (p.getDenominatorSlider(), "8");
    ASSERT_EQ (p.metronomePattern.denominator, 8);
    // The denominator moves between powers of two. 12 lies halfway between 8 and 16 and goes up to
    // 16.
    typeInto (p.getDenominatorSlider(), "12");
    EXPECT_EQ (p.getDenominatorSlider().getValue(), 16.0);
    EXPECT_EQ (p.metronomePattern.denominator, 16);
    deliver();
    EXPECT_EQ (player().getPattern().numerator, 32);
    EXPECT_EQ (player().getPattern().denominator, 16);
    // The text box must show the limited value too, not the 40 that was typed.
    EXPECT_EQ (textBoxOf (p.getNumeratorSlider()).getText(), "32");
}

TEST_F (RhythmEditing, ATempoBelowThePlayersEndsOnWhatItPlays)
{
    // Both numbers are accepted by the box but lie below the 32 that the player goes down to, so
    // the page and the player disagree until the report arrives.
    for (const auto* typed : { "30", "31" })
    {
        auto& p = makePage();
        typeInto (p.getTempoSlider(), typed);
        EXPECT_EQ (p.metronomePattern.bpm, juce::String (typed).getIntValue()) << "the page takes it first";
        deliver();
        EXPECT_EQ (p.getTempoSlider().getValue(), 32.0) << typed;
        EXPECT_EQ (p.metronomePattern.bpm, 32) << typed;
        EXPECT_EQ (player().getPattern().bpm, 32) << typed;

        // Typed again while the player already plays 32: nothing changes for it, and the box
        // still comes back to what it plays.
        typeInto (p.getTempoSlider(), "31");
        deliver();
        EXPECT_EQ (p.getTempoSlider().getValue(), 32.0) << typed;
        EXPECT_EQ (p.metronomePattern.bpm, 32) << typed;

        // The file is read after the page is gone, and it must hold the tempo that was played, not
        // the one that was typed.
        page.reset();
        QorRhythmSettings stored;
        ASSERT_TRUE (stored.load (QorRhythmSettings::getDefaultFile()));
        EXPECT_EQ (stored.metronome.bpm, 32) << typed;
        // The next round starts from the default 120 again.
        ASSERT_TRUE (QorRhythmSettings::getDefaultFile().deleteFile());
    }
}

//==============================================================================
/** Sets one control of the page as a player does. */
/** The names of the mix and metre fields in which two patterns differ. */
std::vector<std::string> differingFields (const QorRhythmPattern& a, const QorRhythmPattern& b)
{
    // Exact comparison suits the floating-point fields because an untouched field is passed on
    // unchanged. Id, type and length are reported together as "pattern", since they change when
    // another pattern is chosen.
    std::vector<std::string> names;
    const auto check = [&names] (bool differs, const char* name) { if (differs) names.push_back (name); };
    check (a.bpm != b.bpm, "bpm");
    check (a.numerator != b.numerator, "numerator");
    check (a.denominator != b.denominator, "denominator");
    check (a.accent != b.accent, "accent");
    check (a.gainDb != b.gainDb, "gain");
    check (a.pan != b.pan, "pan");
    check (a.reverb != b.reverb, "reverb");
    check (a.bassDb != b.bassDb, "bass");
    check (a.trebleDb != b.trebleDb, "treble");
    check (a.id != b.id || a.typeId != b.typeId || a.bars != b.bars, "pattern");
    return names;
}

// One edit of one control. The text in what must be a name that differingFields produces, because
// the test compares the two. A type of 1 is the metronome and 2 the drums.
struct Edit
{
    const char* what; // the field it changes
    int type;
    std::function<void (QorRhythmEditor&)> change;
    // Tells when the player has taken the edit, which is needed for controls whose value arrives
    // later.
    std::function<bool (const QorRhythmPattern&)> played;
};

class RhythmControlEdits : public RhythmEditing, public testing::WithParamInterface<Edit>
{
};

// Sends one edit and requires that exactly one field of the player's pattern differs afterwards,
// so an edit that resets a neighbouring field fails. A new row must use a value other than the
// initial one, or the list of differences stays empty. The tempo 133.4 checks the rounding to 133.
TEST_P (RhythmControlEdits, ReachThePlayerAsAWholePattern)
{
    const auto& edit = GetParam();
    auto& p = makePage();
    if (edit.type == QorRhythmEditor::drumsSelected)
    {
        p.svgButtonClicked (edit.type);
        deliver();
    }
    // Taken after the switch to the drums, so that the switch itself is not counted as a
    // difference.
    const auto before = player().getPattern();
    edit.change (p);
    ASSERT_TRUE (test::pumpMessagesUntil ([&] { return edit.played (player().getPattern()); })) << edit.what;
    deliver();
    EXPECT_EQ (p.getCurrentPattern(), player().getPattern()) << edit.what;
    EXPECT_EQ (differingFields (before, player().getPattern()), std::vector<std::string> { edit.what });
}

// clang-format off
INSTANTIATE_TEST_SUITE_P (Controls, RhythmControlEdits, testing::Values (
    Edit { "bpm", 1, [] (QorRhythmEditor& p) { p.getTempoSlider().setValue (133.4, juce::sendNotificationSync); },
           [] (const QorRhythmPattern& q) { return q.bpm == 133; } },
    Edit { "bpm", 1, [] (QorRhythmEditor& p) { p.getTempoSlider().setValue (121.0, juce::sendNotificationSync); },
           [] (const QorRhythmPattern& q) { return q.bpm == 121; } },
    Edit { "numerator", 1, [] (QorRhythmEditor& p) { typeInto (p.getNumeratorSlider(), "5"); },
           [] (const QorRhythmPattern& q) { return q.numerator == 5; } },
    Edit { "denominator", 1, [] (QorRhythmEditor& p) { typeInto (p.getDenominatorSlider(), "2"); },
           [] (const QorRhythmPattern& q) { return q.denominator == 2; } },
    Edit { "accent", 1, [] (QorRhythmEditor& p) { p.getAccentSwitch().triggerClick(); },
           [] (const QorRhythmPattern& q) { return ! q.accent; } },
    Edit { "pan", 1, [] (QorRhythmEditor& p) { p.getPanSlider().setValue (-100.0, juce::sendNotificationSync); },
           [] (const QorRhythmPattern& q) { return q.pan == -1.0f; } },
    Edit { "gain", 1, [] (QorRhythmEditor& p) { p.getLevelMeter()->setGainSliderValueDB (-20.0f, juce::sendNotificationSync); },
           [] (const QorRhythmPattern& q) { return std::abs (q.gainDb + 20.0) < 0.05; } },
    Edit { "bass", 2, [] (QorRhythmEditor& p) { p.getBassSlider().setValue (-12.0, juce::sendNotificationSync); },
           [] (const QorRhythmPattern& q) { return q.bassDb == -12.0; } },
    Edit { "treble", 2, [] (QorRhythmEditor& p) { p.getTrebleSlider().setValue (7.0, juce::sendNotificationSync); },
           [] (const QorRhythmPattern& q) { return q.trebleDb == 7.0; } },
    Edit { "reverb", 2, [] (QorRhythmEditor& p) { p.getReverbSlider().setValue (100.0, juce::sendNotificationSync); },
           [] (const QorRhythmPattern& q) { return q.reverb == 1.0f; } },
    Edit { "pan", 2, [] (QorRhythmEditor& p) { p.getPanSlider().setValue (60.0, juce::sendNotificationSync); },
           [] (const QorRhythmPattern& q) { return q.pan == 0.6f; } }));
// clang-format on

TEST_F (RhythmEditing, AHiddenControlOrAnotherBoxChangesNothing)
{
    auto& p = makePage();
    const auto before = p.metronomePattern;
    ASSERT_FALSE (p.getBassSlider().isVisible());
    p.getBassSlider().setValue (9.0, juce::sendNotificationSync);
    p.getReverbSlider().setValue (50.0, juce::sendNotificationSync);
    juce::ComboBox stranger;
    // The item uses 301, the id of a real sound, so the page has to tell the boxes apart by the
    // component and not by the id.
    stranger.addItem ("x", 301);
    stranger.setSelectedId (301, juce::dontSendNotification);
    p.comboBoxChanged (&stranger);
    deliver();
    EXPECT_EQ (p.metronomePattern, before);
    EXPECT_EQ (p.drumsPattern, *QorRhythmPatterns::getDefaultDrumsPattern());
    EXPECT_EQ (player().getPattern(), before);
}

// Each fallback starts from a choice other than the default; otherwise falling back would look the
// same as doing nothing.
TEST_F (RhythmEditing, BoxIdsAndPatternIdsThatNameNothingFallBack)
{
    auto& p = makePage();
    typeInto (p.getTempoSlider(), "100");
    deliver();

    // A sound box item naming no category: the default pattern's category, tempo kept.
    p.getSoundBox().setSelectedId (p.getSoundBox().getItemId (2), juce::sendNotificationSync);
    deliver();
    ASSERT_EQ (player().getPattern().id, 301);
    // Adding the item makes it selectable, but no category has the id 77. The sound falls back to
    // the default while the typed tempo of 100 is kept.
    p.getSoundBox().addItem ("stray", 77);
    p.getSoundBox().setSelectedId (77, juce::sendNotificationSync);
    deliver();
    EXPECT_EQ (player().getPattern().id, QorRhythmPatterns::getDefaultPattern().id);
    EXPECT_EQ (player().getPattern().bpm, 100);

    // The same for the drums: the first groove of the default groove's style.
    p.svgButtonClicked (QorRhythmEditor::drumsSelected);
    deliver();
    const auto blues = styleNamed ("Blues");
    ASSERT_NE (blues, nullptr);
    p.getStyleBox().setSelectedId (blues->id, juce::sendNotificationSync);
    deliver();
    ASSERT_EQ (player().getPattern().categoryId, blues->id);
    p.getStyleBox().addItem ("stray", 78);
    p.getStyleBox().setSelectedId (78, juce::sendNotificationSync);
    deliver();
    const auto defaultStyle = QorRhythmPatterns::getInstance().findCategory (QorRhythmPatterns::getDefaultDrumsPattern()->categoryId);
    ASSERT_NE (defaultStyle, nullptr);
    // The result is the first groove of the default style, which need not be the default groove
    // itself.
    EXPECT_EQ (player().getPattern().id, defaultStyle->patterns.front()->id);

    // A pattern id naming no pattern: 101, a metronome again.
    p.selectPattern (999999);
    EXPECT_EQ (p.currentTypeId, QorRhythmEditor::metronomeSelected);
    EXPECT_EQ (p.metronomePattern.id, 101);
}

// The page updates its records by itself, but switches its visible controls and its running state
// only on the player's report. With no player the two drift apart: the type is drums while the
// sound box is still shown.
TEST_F (RhythmEditing, WithoutAPlayerEditsChangeTheRecordsOnly)
{
    auto& p = makePage (false);
    typeInto (p.getTempoSlider(), "140");
    p.svgButtonClicked (QorRhythmEditor::drumsSelected);
    deliver();
    EXPECT_EQ (p.metronomePattern.bpm, 140);
    EXPECT_EQ (p.currentTypeId, QorRhythmEditor::drumsSelected);
    EXPECT_TRUE (p.getSoundBox().isVisible()) << "nothing reports back, so the controls stay";
    // Both commands must cope with the missing player and leave the page stopped, without a beat
    // readout.
    p.toggleDrums();
    p.toggleMetronome();
    deliver();
    EXPECT_FALSE (p.isStarted());
    EXPECT_EQ (p.getBeatIndicator(), nullptr);
}

//==============================================================================
/** A run of taps: the pause before each (ms) and the tempo the record has after it. */
struct TapRun
{
    const char* what;
    int startBpm;
    // The first pause is measured from clock reading 0. A pause of 3000 is long enough to begin a
    // new run, so the tempo comes with the fifth tap; a first pause of 1000 already counts as a
    // beat, and the fourth tap sets 60.
    std::vector<std::pair<double, int>> taps;
};

class RhythmTaps : public RhythmEditing, public testing::WithParamInterface<TapRun>
{
};

// A tempo needs four accepted pauses. The tempos are averaged, not the pauses: four at 400 ms (150
// bpm) and one at 600 ms (100 bpm) give 700 / 5 = 140, where the mean pause of 440 ms would give
// 136. In the bounce row the 30 ms pause is dropped, and 120, 127.7, 120 and 120 average to 122. A
// pause of 2070 ms restarts the run, while 2060 ms completes it but stays out of the mean.
TEST_P (RhythmTaps, SetTheMeasuredTempoFromTheFifthTapOn)
{
    const auto& run = GetParam();
    auto& p = makePage();
    // Typing the tempo already set would be no edit, so it is skipped for the row that starts at
    // 120.
    if (run.startBpm != p.metronomePattern.bpm)
    {
        typeInto (p.getTempoSlider(), juce::String (run.startBpm));
        deliver();
    }
    int n = 0;
    for (const auto& [pause, expected] : run.taps)
    {
        ++n;
        tapNow += pause;
        p.tapTempo();
        // Checked before anything is delivered: the record and the box must follow the tap itself,
        // not the player's report.
        EXPECT_EQ (p.metronomePattern.bpm, expected) << run.what << ", tap " << n;
        EXPECT_EQ ((int) p.getTempoSlider().getValue(), expected) << run.what << ", tap " << n;
    }
    deliver();
    // The player is compared once at the end, when the posts of the whole run have been delivered.
    EXPECT_EQ (player().getPattern().bpm, run.taps.back().second) << run.what;
}

// clang-format off
INSTANTIATE_TEST_SUITE_P (Sequences, RhythmTaps, testing::Values (
    TapRun { "500 ms", 100, { { 3000, 100 }, { 500, 100 }, { 500, 100 }, { 500, 100 }, { 500, 120 }, { 500, 120 } } },
    TapRun { "the measured tempo equals the current", 120, { { 3000, 120 }, { 500, 120 }, { 500, 120 }, { 500, 120 }, { 500, 120 } } },
    TapRun { "each tap from the fifth on", 100, { { 3000, 100 }, { 400, 100 }, { 400, 100 }, { 400, 100 }, { 400, 150 },
                                                  { 600, 140 } } },
    TapRun { "a long pause restarts", 100, { { 3000, 100 }, { 500, 100 }, { 500, 100 }, { 500, 100 }, { 500, 120 },
                                             { 2070, 120 }, { 400, 120 }, { 400, 120 }, { 400, 120 }, { 400, 150 } } },
    TapRun { "a pause just short of a restart is kept out of the mean", 100,
             { { 3000, 100 }, { 500, 100 }, { 500, 100 }, { 500, 100 }, { 2060, 120 } } },
    TapRun { "a bounce is not a beat", 100, { { 3000, 100 }, { 500, 100 }, { 30, 100 }, { 470, 100 }, { 500, 100 },
                                              { 500, 122 } } },
    TapRun { "faster than the fastest accepted beat", 100, { { 3000, 100 }, { 150, 100 }, { 150, 100 }, { 150, 100 },
                                                             { 150, 100 } } },
    TapRun { "the first taps after the page was made", 100, { { 1000, 100 }, { 1000, 100 }, { 1000, 100 }, { 1000, 60 } } }));
// clang-format on

//==============================================================================
/** A rhythm command on the page in a given state: the type selected, whether it runs, and the
    type and running state after it. */
struct Toggle
{
    bool drumsCommand;
    int type;
    bool running;
    int typeAfter;
    bool runningAfter;
};

class RhythmToggles : public RhythmEditing, public testing::WithParamInterface<Toggle>
{
};

// Brings the page into the row's state through its own controls, gives the command, and compares
// the page, the player, the type buttons and the readout with the row.
TEST_P (RhythmToggles, SwitchStartOrStop)
{
    const auto& t = GetParam();
    auto& p = makePage();
    if (t.type != p.currentTypeId)
    {
        p.svgButtonClicked (t.type);
        deliver();
    }
    if (t.running)
        setRunning (true);

    t.drumsCommand ? p.toggleDrums() : p.toggleMetronome();
    // Waits for type and running state together, since either alone may already hold before the
    // command has taken full effect.
    ASSERT_TRUE (test::pumpMessagesUntil ([&] { return p.isStarted() == t.runningAfter && p.currentTypeId == t.typeAfter; }));
    deliver();
    EXPECT_EQ (player().isStarted(), t.runningAfter);
    EXPECT_EQ (player().getPattern().typeId, t.typeAfter);
    // The buttons are counted from 0 and the types from 1.
    EXPECT_EQ (p.getTypeButtons().getButtons()[t.typeAfter - 1]->getToggleState(), true);
    EXPECT_EQ (p.getBeatIndicator() != nullptr, t.runningAfter);
    if (p.getBeatIndicator() != nullptr)
    {
        // The sign tells the readout which type it shows: negative bars for the metronome,
        // positive ones for the drums.
        EXPECT_EQ (p.getBeatIndicator()->getBarsArgument(),
                   t.typeAfter == 1 ? -p.metronomePattern.bars : p.drumsPattern.bars);
    }
}

// clang-format off
INSTANTIATE_TEST_SUITE_P (Table, RhythmToggles, testing::Values (
    Toggle { true,  1, true,  2, true },   // drums while the metronome plays: switch, keep playing
    Toggle { true,  1, false, 2, true },   // ... while stopped: switch and start
    Toggle { true,  2, false, 2, true },   // drums selected: start
    Toggle { true,  2, true,  2, false },  // ... or stop
    Toggle { false, 2, true,  1, true },
    Toggle { false, 2, false, 1, true },
    Toggle { false, 1, false, 1, true },
    Toggle { false, 1, true,  1, false }));
// clang-format on

//==============================================================================
TEST_F (RhythmEditing, TheBeatReadoutFollowsLengthAndMetreNotTempo)
{
    auto& p = makePage();
    p.svgButtonClicked (QorRhythmEditor::drumsSelected);
    deliver();
    setRunning (true);
    // A SafePointer turns null when its component is deleted. Comparing plain addresses would not
    // prove the replacement, because a new readout can be given the address of the old one.
    juce::Component::SafePointer<QorBeatIndicator> first (p.getBeatIndicator());
    ASSERT_NE (first, nullptr);
    const auto current = player().getPattern();

    // Another groove of the style with other bars or metre replaces it.
    const auto style = QorRhythmPatterns::getInstance().findCategory (current.categoryId);
    ASSERT_NE (style, nullptr);
    std::shared_ptr<const QorRhythmPattern> other;
    // Keeps the last groove that differs in length or metre; the assertion after the loop guards
    // against a style that has none.
    for (const auto& groove : style->patterns)
        if (groove->bars != current.bars || groove->numerator != current.numerator || groove->denominator != current.denominator)
            other = groove;
    ASSERT_NE (other, nullptr);
    p.getGrooveBox().setSelectedId (other->id, juce::sendNotificationSync);
    deliver();
    ASSERT_NE (p.getBeatIndicator(), nullptr);
    EXPECT_EQ (first, nullptr) << "the first readout is gone";
    EXPECT_EQ (p.getBeatIndicator()->getBarsArgument(), other->bars);
    EXPECT_EQ (p.getBeatIndicator()->getNumerator(), other->numerator);

    // The tempo alone keeps it.
    auto* kept = p.getBeatIndicator();
    // Seven above the groove's own tempo is certain to be a change, while bars and metre stay as
    // they are.
    p.getTempoSlider().setValue (other->bpm + 7, juce::sendNotificationSync);
    deliver();
    ASSERT_EQ (player().getPattern().bpm, other->bpm + 7);
    EXPECT_EQ (p.getBeatIndicator(), kept);

    setRunning (false);
    EXPECT_EQ (p.getBeatIndicator(), nullptr);
}

TEST_F (RhythmEditing, SwitchingAtOnceKeepsEachTypesTempo)
{
    // The drums chosen before anything posted by the page's construction was delivered: the
    // groove plays at its own tempo, the metronome keeps its.
    page = std::make_unique<QorRhythmEditor> (QorToolsEditor::Services { transport, nullptr, nullptr });
    page->svgButtonClicked (QorRhythmEditor::drumsSelected);
    deliver();
    const auto groove = *QorRhythmPatterns::getDefaultDrumsPattern();
    EXPECT_EQ (player().getPattern().id, groove.id);
    // A late notice about the metronome's tempo must not be written into the groove, nor the
    // groove's tempo into the metronome.
    EXPECT_EQ (player().getPattern().bpm, groove.bpm);
    EXPECT_EQ (page->getTempoSlider().getValue(), (double) groove.bpm);
    EXPECT_EQ (page->metronomePattern.bpm, 120);

    // And back, with the report of the drums not yet delivered.
    page->svgButtonClicked (QorRhythmEditor::metronomeSelected);
    page->svgButtonClicked (QorRhythmEditor::drumsSelected);
    page->svgButtonClicked (QorRhythmEditor::metronomeSelected);
    deliver();
    EXPECT_EQ (player().getPattern().bpm, 120);
    EXPECT_EQ (page->drumsPattern.bpm, groove.bpm);
}

TEST_F (RhythmEditing, AChoiceInABoxGivesTheKeyboardBackToThePage)
{
    auto& p = makePage();
    // JUCE gives the keyboard focus only to a component that is showing, so the page needs a
    // window of its own.
    p.addToDesktop (0);
    p.setVisible (true);
    auto& sounds = p.getSoundBox();
    sounds.grabKeyboardFocus();
    // True includes the children, as the focus may sit on a part inside the box. The check after
    // the choice passes false, so the page itself must hold the focus.
    ASSERT_TRUE (sounds.hasKeyboardFocus (true));
    sounds.setSelectedId (sounds.getItemId (1), juce::sendNotificationSync);
    EXPECT_TRUE (p.hasKeyboardFocus (false)) << "the application's shortcuts reach it again";
    deliver();
    EXPECT_EQ (player().getPattern().id, 201);
}

TEST_F (RhythmEditing, ControlsFollowAPatternTheyDidNotSend)
{
    auto& p = makePage();
    auto pattern = player().getPattern();
    pattern.gainDb = -30.0;
    pattern.bpm = 77;
    // Goes straight to the player, past the page's controls, as another part of the program could
    // do.
    QorToolHelpers::setPattern (&player(), pattern);
    EXPECT_EQ (p.metronomePattern.bpm, 120) << "nothing before the report";
    deliver();
    EXPECT_EQ (p.metronomePattern, player().getPattern());
    EXPECT_EQ (p.getTempoSlider().getValue(), 77.0);
    // The gain is compared with a tolerance because it passes through the meter's slider; the
    // records above are compared exactly.
    EXPECT_NEAR (p.getLevelMeter()->getGainSliderValueDB(), -30.0f, 0.05f);
}
} // namespace
} // namespace qor
