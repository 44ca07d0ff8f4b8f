/*
 * Tests the docked tools panel from the outside: input goes in as MIDI commands, key presses,
 * dropped files or direct player starts, and the results are read from the transport, the pages,
 * the settings and rendered pixels. One fixture builds a transport on a fake audio device and a
 * panel on top of it, with two listeners that log transport events and tab changes. Much of the
 * path between players, transport and pages runs through posted messages, so a test has to pump
 * the message queue before it reads such a result. The logs are emptied after setup, so what a
 * test finds in them comes from its own steps.
 */
#include "ui/tools/QorToolsManager.h"

#include "common/audio/DeviceCallbackChain.h"
#include "common/meters/GainLevelMeter.h"
#include "common/ui/lookandfeel/BaseLookAndFeel.h"
#include "common/ui/panels/TabbedPagesBar.h"
#include "tests/common/ui/LookAndFeelFixture.h"
#include "tests/support/FakeAudioIODevice.h"
#include "tests/support/MessagePump.h"
#include "tests/support/TestApp.h"
#include "tests/transport/player/PlayerTestSupport.h"
#include "transport/QorTransport.h"
#include "transport/QorPatternChange.h"
#include "ui/tools/QorRhythmEditor.h"
#include "ui/tools/QorPlaybackTimeline.h"
#include "ui/tools/QorPlayerEditor.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace qor
{
namespace
{
using test::LookAndFeelKind;

/** Delivers what is posted so far, twice: a player's report and the transport's notification
    it turns into. */
void deliverToolsPanelPosts()
{
    for (int round = 0; round < 2; ++round)
    {
        bool seen = false;
        // Posted messages run in order, so once this marker has run, whatever was queued before it
        // has run too. Messages posted while the queue is being worked off land behind the marker,
        // which is why one round would miss the notification.
        juce::MessageManager::callAsync ([&seen] { seen = true; });
        ASSERT_TRUE (test::pumpMessagesUntil ([&] { return seen; }));
    }
}

/** What the transport tells the pages, as text. */
struct TransportEvents : QorTransport::Listener
{
    void outputMuteChanged (bool m) override { events.push_back (m ? "muted" : "unmuted"); }
    void rhythmPlaybackStarted() override { events.push_back ("rhythm started"); }
    void rhythmPlaybackStopped() override { events.push_back ("rhythm stopped"); }
    void rhythmPlayerDataChanged() override { events.push_back ("rhythm data"); }
    void audioPlaybackStarted() override { events.push_back ("audio started"); }
    void audioPlaybackStopped() override { events.push_back ("audio stopped"); }
    void recordingStarted() override { events.push_back ("recording started"); }
    void recordingStopped() override { events.push_back ("recording stopped"); }
    void looperStarted() override { events.push_back ("looper started"); }
    void looperStopped() override { events.push_back ("looper stopped"); }
    std::vector<std::string> events;
};

// Records the tab indices reported by the panel; bounds changes are ignored because the tests here
// don't look at them.
struct TabEvents : cmn::BaseDockingPanel::Listener
{
    void panelBoundsChanging (cmn::BaseDockingPanel*, const juce::Rectangle<int>&, bool) override {}
    void panelTabChanged (cmn::BaseDockingPanel*, int tab) override { tabs.push_back (tab); }
    std::vector<int> tabs;
};

// Fixture with a docked, expanded panel and a running fake device. Member order matters, since
// members are destroyed in reverse: the app comes first and so outlives the rest, the lock
// precedes the chain that is built on it, and the chain precedes the transport that takes it.
class ToolsPanel : public test::LookAndFeelTest
{
public:
    void SetUp() override
    {
        lf = &makeDefault (LookAndFeelKind::Base);
        // A fatal failure here skips the test body, but TearDown still runs, so TearDown has to
        // cope with a panel that was not created.
        ASSERT_EQ (lf->unitHeight, 16);
        screen.setBounds (0, 0, 1000, 700);
        // A running device: the recorder starts only with one.
        device.openWith (2, 2);
        device.start (&chain);
        transport->addListener (&log);
        panel = std::make_unique<QorToolsManager> (&screen, QorToolsEditor::Services { transport, nullptr, nullptr }, &midi);
        panel->addListener (&tabEvents);
        panel->dock (cmn::BaseDockingPanel::bottom);
        // Building and docking the panel may leave messages in the queue. They are delivered
        // before the logs are cleared, otherwise they would turn up among the events of the test
        // itself.
        deliverToolsPanelPosts();
        log.events.clear();
        tabEvents.tabs.clear();
    }

    void TearDown() override
    {
        // The panel goes first, while the transport, the device and the screen it was given still
        // exist. Messages still queued are then delivered with the panel gone but the transport
        // and its listener alive.
        panel.reset();
        deliverToolsPanelPosts();
        device.stop();
        // The log is declared after the transport and so is destroyed before it; it has to be
        // unregistered while both exist.
        transport->removeListener (&log);
        LookAndFeelTest::TearDown();
    }

    /** An existing audio file's stand-in in the test's data folder. */
    juce::File makeTrack (const char* name)
    {
        // 4410 samples at 44100 Hz make a tenth of a second, enough for tests that care about
        // which file was loaded and not about positions in it.
        return test::writeWav (app->getRoot().getChildFile (name), test::sineTrack (2, 4410, 44100.0, 440.0), 44100.0);
    }

    std::unique_ptr<test::TestApp> app = test::TestApp::create();
    cmn::BaseLookAndFeel* lf = nullptr;
    juce::CriticalSection lock;
    cmn::DeviceCallbackChain chain { lock };
    std::shared_ptr<QorTransport> transport = std::make_shared<QorTransport> (chain);
    test::FakeAudioIODevice device;
    QorMidiCtrlManager midi;
    juce::Component screen;
    TransportEvents log;
    TabEvents tabEvents;
    std::unique_ptr<QorToolsManager> panel;
};

TEST (ToolNames, NameTheFourToolsAndNothingElse)
{
    struct Row { int type; const char* name; };
    // Types 0 to 3 are the tools; 4 and -1 are the nearest values outside that range and must give
    // an empty name.
    for (auto r : { Row { 0, "Rhythm player" }, Row { 1, "Backing track" }, Row { 2, "Ideas recorder" }, Row { 3, "Loop station" },
                    Row { 4, "" }, Row { -1, "" } })
        EXPECT_EQ (QorToolsManager::getToolName (r.type), juce::String (r.name)) << r.type;
}

TEST (MidiLevels, SpanMinus100ToPlus6Decibels)
{
    // The scale is linear in decibels: value / 127 * 106 - 100. Value 64 gives about 53.4 - 100 =
    // -46.6 dB, and one step is about 0.83 dB. The bottom end is compared exactly, the others with
    // a tolerance for float rounding.
    EXPECT_EQ (QorToolsManager::midiValueToLevelDb (0), -100.0f);
    EXPECT_NEAR (QorToolsManager::midiValueToLevelDb (127), 6.0f, 1.0e-4f);
    EXPECT_NEAR (QorToolsManager::midiValueToLevelDb (64), 64.0f / 127.0f * 106.0f - 100.0f, 1.0e-3f);
    // Compares neighbours over the whole range, so a flat spot or a reversal between the points
    // checked above would show up as well.
    for (int v = 1; v <= 127; ++v)
        EXPECT_GT (QorToolsManager::midiValueToLevelDb (v), QorToolsManager::midiValueToLevelDb (v - 1)) << v;
}

TEST_F (ToolsPanel, HoldsTheFourPagesInToolOrderWithAFixedThickness)
{
    auto& pages = panel->getPages();
    ASSERT_EQ (pages.getNumTabs(), 4);
    for (int type = 0; type < 4; ++type)
    {
        // Tab index and tool type are the same number: the page, the button text and the button
        // class are looked up with one index.
        EXPECT_EQ (pages.getTabContentComponent (type), panel->getPage (type));
        EXPECT_EQ (pages.getTabbedButtonBar().getTabButton (type)->getButtonText(), QorToolsManager::getToolName (type));
        auto* button = dynamic_cast<QorToolsManager::ToolsPagesButton*> (pages.getTabbedButtonBar().getTabButton (type));
        ASSERT_NE (button, nullptr) << type;
        EXPECT_FALSE (button->getWantsKeyboardFocus());
    }
    EXPECT_EQ (QorToolsManager::computeThickness(), 240);
    EXPECT_EQ (panel->thickness, 240);
    EXPECT_EQ (panel->getPanelState(), (int) cmn::BaseDockingPanel::expanded);
    EXPECT_EQ (panel->getSide(), (int) cmn::BaseDockingPanel::bottom);

    // Switching the tab also stores its index in the settings. The fallback of -1 is no valid tab,
    // so a value that was not written can't pass for a stored one.
    pages.setCurrentTabIndex (2, true);
    deliverToolsPanelPosts();
    EXPECT_EQ (app->getSettings()->getIntValue ("tools.sidebar.tab", -1), 2);
}

// One row of the command table: the command, the state to build before it, and what must be seen
// afterwards. An empty setup leaves the panel as the fixture made it, and an empty event list
// means that the transport must report nothing.
struct MidiCase
{
    int id, value;
    std::function<void (QorToolsManager&, QorTransport&)> setup;
    std::vector<std::string> transportEvents;
    std::string backingTrack; // the backing-track page's timeline afterwards, when not empty
    size_t tapIntervals; // the rhythm page's tap counter's recorded intervals
};

/** The backing-track page's playhead, loop and loop button, as text. */
std::string describeBackingTrack (QorToolsManager& panel)
{
    // The timeline exists only while the page has a track, so its absence is a result of its own
    // and must be tested before the pointer is used.
    auto* page = panel.getPlayerEditor();
    auto* timeline = page->getTimeline();
    if (timeline == nullptr)
        return "no track";
    char text[120];
    // The playhead is printed with one decimal, so a playhead on a loop edge looks rounded: 0.25
    // appears as 0.2 and 0.75 as 0.8, because both are exact ties that go to the even digit. The
    // loop edges have two decimals and show the true values.
    std::snprintf (text, sizeof (text), "at %.1f loop %s %.2f-%.2f button %s", timeline->getPlayheadPos(),
                   timeline->isLooping() ? "on" : "off", timeline->getLoopStart(), timeline->getLoopEnd(),
                   page->getLoopButton().getToggleState() ? "on" : "off");
    return text;
}

class MidiCommands : public ToolsPanel, public testing::WithParamInterface<MidiCase>
{
public:
    // A member and not a local of the test, because the rhythm page keeps a function that reads it
    // until the panel is destroyed in TearDown.
    double tapNow = 1000.0; // the rhythm page's tap clock, ms
};

// Runs one table row: build the state, drop the events this caused, send the command, deliver the
// posts, compare. In the table the switching commands act on value 127 and ignore the other values
// tried, such as 126, 100, 64, 1 and 0. Ids 99 and 118 must have no effect.
TEST_P (MidiCommands, ReachThePlayersAndPages)
{
    const auto& c = GetParam();
    if (c.setup)
    {
        // The setup starts players or loads tracks and so causes events of its own. They are
        // delivered and cleared here, leaving just those of the command for the comparison.
        c.setup (*panel, *transport);
        deliverToolsPanelPosts();
        log.events.clear();
    }
    // Half a second since the counter's last tap: a tap now records one interval.
    panel->getRhythmEditor()->setTapClock ([this] { return tapNow; });
    // The clock moves on after it was installed, so the tap command reads 1500 ms against the 1000
    // ms at installation. That is the single interval expected for command 105 with value 127;
    // rows with other commands expect none.
    tapNow += 500.0;
    panel->midiCtrlCommand (c.id, c.value);
    deliverToolsPanelPosts();
    EXPECT_EQ (log.events, c.transportEvents);
    if (! c.backingTrack.empty())
    {
        EXPECT_EQ (describeBackingTrack (*panel), c.backingTrack);
    }
    EXPECT_EQ (panel->getRhythmEditor()->getTapCounter().getIntervals().size(), c.tapIntervals);
}

// These start the players directly and not through a command, so a row that expects a stop doesn't
// depend on the start command working.
const auto startRhythm = [] (QorToolsManager&, QorTransport& t) { t.getRhythmPlayer()->start(); };
const auto startLooper = [] (QorToolsManager&, QorTransport& t) { t.getLooper()->start(); };
const auto startRecorder = [] (QorToolsManager&, QorTransport& t) { t.getRecorder()->start(); };
/** Loads a second of a generated track into the backing-track player (its file is gone
    afterwards: the player plays its copy in memory). */
void loadGeneratedTrack (QorTransport& t)
{
    // An unused name in the temp folder keeps test processes that run side by side from
    // overwriting each other's file.
    const auto file = juce::File::getSpecialLocation (juce::File::tempDirectory).getNonexistentChildFile ("qor_tools_track", ".wav");
    test::writeWav (file, test::sineTrack (2, 44100, 44100.0, 440.0), 44100.0);
    // A non-fatal check on purpose of order: the function goes on after a failed load and still
    // deletes the temporary file.
    EXPECT_TRUE (test::loadTrack (*t.getAudioPlayer(), file));
    file.deleteFile();
}
const auto playTrack = [] (QorToolsManager&, QorTransport& t)
{
    loadGeneratedTrack (t);
    t.getAudioPlayer()->start();
};
const auto loadTrack = [] (QorToolsManager&, QorTransport& t) { loadGeneratedTrack (t); };
/** A loaded, stopped track with the page's playhead half-way; optionally looping over its middle. */
void trackAtHalf (QorToolsManager& m, QorTransport& t, bool looping)
{
    loadGeneratedTrack (t);
    auto* page = m.getPlayerEditor();
    // The page builds its timeline from a posted message after the load, so it has to be waited
    // for. A failed wait returns from this helper alone; the calling test goes on.
    ASSERT_TRUE (test::pumpMessagesUntil ([&] { return page->getTimeline() != nullptr; }));
    auto* timeline = page->getTimeline();
    timeline->movePlayhead (0.5);
    if (looping)
    {
        // From the full range 0 to 1, moving the start to 0.25 leaves a loop of 0.75, and moving
        // the end to 0.75 leaves 0.5. That is exactly the shortest loop, so neither step pushes
        // the other edge. In the table, command 110 then moves the start to 0.5, only 0.25 before
        // the end, and the end is pushed to 1.00; command 111 mirrors this and pushes the start to
        // 0.00.
        timeline->setLoopStart (0.25);
        timeline->setLoopEnd (0.75);
        // Looping is off after a load, so one toggle turns it on, together with the page's button.
        // Command 109 on this state turns it off again but keeps the range 0.25 to 0.75.
        page->cmdAudioToggleLoop();
    }
}
const auto stoppedAtHalf = [] (QorToolsManager& m, QorTransport& t) { trackAtHalf (m, t, false); };
const auto loopingAtHalf = [] (QorToolsManager& m, QorTransport& t) { trackAtHalf (m, t, true); };
// Changes just the page's selection and starts nothing, so the row using it must still see the
// rhythm player start.
const auto showDrums = [] (QorToolsManager& m, QorTransport&) { m.getRhythmEditor()->currentTypeId = QorRhythmEditor::drumsSelected; };

using Events = std::vector<std::string>;

// The backing-track rows play a 1-second track, whose shortest loop is half a second: an end
// moved nearer than that pushes the other away.
// clang-format off
INSTANTIATE_TEST_SUITE_P (Table, MidiCommands, testing::Values (
    MidiCase { 99,  127, {},            {},                       {}, 0 },
    MidiCase { 118, 127, {},            {},                       {}, 0 },
    MidiCase { 100, 127, {},            Events { "unmuted" },     {}, 0 },
    MidiCase { 100, 126, {},            {},                       {}, 0 },
    MidiCase { 101, 126, {},            {},                       {}, 0 },
    MidiCase { 101, 127, {},            Events { "rhythm started" }, {}, 0 },
    MidiCase { 101, 127, startRhythm,   Events { "rhythm stopped" }, {}, 0 },
    MidiCase { 103, 127, {},            Events { "rhythm started" }, {}, 0 },
    MidiCase { 103, 127, startRhythm,   Events { "rhythm stopped" }, {}, 0 },
    MidiCase { 103, 127, showDrums,     Events { "rhythm started" }, {}, 0 },
    MidiCase { 104, 127, {},            Events { "rhythm data", "rhythm started" }, {}, 0 },
    MidiCase { 104, 0,   {},            {},                       {}, 0 },
    MidiCase { 105, 127, {},            {},                       {}, 1 },
    MidiCase { 105, 100, {},            {},                       {}, 0 },
    MidiCase { 106, 127, {},            {},                       {}, 0 },
    MidiCase { 106, 127, loadTrack,     Events { "audio started" }, {}, 0 },
    MidiCase { 106, 127, playTrack,     Events { "audio stopped" }, {}, 0 },
    MidiCase { 108, 127, {},            {},                       "no track", 0 },
    MidiCase { 108, 127, stoppedAtHalf, Events { "audio started" }, "at 0.0 loop off 0.00-1.00 button off", 0 },
    MidiCase { 108, 127, loopingAtHalf, Events { "audio started" }, "at 0.2 loop on 0.25-0.75 button on", 0 },
    MidiCase { 109, 127, stoppedAtHalf, {},                       "at 0.5 loop on 0.00-1.00 button on", 0 },
    MidiCase { 109, 127, loopingAtHalf, {},                       "at 0.5 loop off 0.25-0.75 button off", 0 },
    MidiCase { 109, 126, stoppedAtHalf, {},                       "at 0.5 loop off 0.00-1.00 button off", 0 },
    MidiCase { 110, 127, stoppedAtHalf, {},                       "at 0.5 loop on 0.50-1.00 button on", 0 },
    MidiCase { 110, 127, loopingAtHalf, {},                       "at 0.5 loop on 0.50-1.00 button on", 0 },
    MidiCase { 111, 127, stoppedAtHalf, {},                       "at 0.5 loop on 0.00-0.50 button on", 0 },
    MidiCase { 111, 127, loopingAtHalf, {},                       "at 0.5 loop on 0.00-0.50 button on", 0 },
    MidiCase { 112, 127, stoppedAtHalf, {},                       "at 0.5 loop off 0.00-1.00 button off", 0 },
    MidiCase { 112, 127, loopingAtHalf, {},                       "at 0.5 loop off 0.00-1.00 button off", 0 },
    MidiCase { 113, 127, stoppedAtHalf, {},                       "at 0.0 loop off 0.00-1.00 button off", 0 },
    MidiCase { 113, 127, loopingAtHalf, {},                       "at 0.2 loop on 0.25-0.75 button on", 0 },
    MidiCase { 114, 127, stoppedAtHalf, {},                       "at 1.0 loop off 0.00-1.00 button off", 0 },
    MidiCase { 114, 127, loopingAtHalf, {},                       "at 0.8 loop on 0.25-0.75 button on", 0 },
    MidiCase { 114, 1,   stoppedAtHalf, {},                       "at 0.5 loop off 0.00-1.00 button off", 0 },
    MidiCase { 114, 127, {},            {},                       "no track", 0 },
    MidiCase { 115, 127, {},            Events { "recording started" }, {}, 0 },
    MidiCase { 115, 127, startRecorder, Events { "recording stopped" }, {}, 0 },
    MidiCase { 116, 127, {},            Events { "looper started" }, {}, 0 },
    MidiCase { 116, 64,  {},            {},                       {}, 0 },
    MidiCase { 117, 127, startLooper,   Events { "looper stopped" }, {}, 0 }));
// clang-format on

TEST_F (ToolsPanel, RhythmLevelCommandSetsBothPatternsAndAppliesTheCurrentOne)
{
    struct Row { int value; double dB; };
    // Both ends of the range and one value between: 50 gives 50 / 127 * 106 - 100, about -58.3 dB.
    for (auto r : { Row { 0, -100.0 }, Row { 127, 6.0 }, Row { 50, 50.0 / 127.0 * 106.0 - 100.0 } })
    {
        panel->midiCtrlCommand (QorToolsManager::rhythmPlaybackLevel, r.value);
        auto* page = panel->getRhythmEditor();
        // Both patterns take the level, whichever is selected, so switching between them keeps the
        // volume. The player gets the selected one in its clamped form, which is why the
        // comparison clamps too.
        EXPECT_NEAR (page->metronomePattern.gainDb, r.dB, 1.0e-4) << r.value;
        EXPECT_NEAR (page->drumsPattern.gainDb, r.dB, 1.0e-4) << r.value;
        EXPECT_EQ (transport->getRhythmPlayer()->getPattern(), QorPatternChange::clamp (page->metronomePattern)) << r.value;
    }
    // The page's level meter shows what the player took once its report arrives.
    auto* meter = panel->getRhythmEditor()->getLevelMeter();
    ASSERT_NE (meter, nullptr);
    // 50 was the last value sent in the loop, so this is where the meter has to settle. The wait
    // has a tolerance because the slider need not hold exactly the computed number.
    const auto expected = QorToolsManager::midiValueToLevelDb (50);
    ASSERT_TRUE (test::pumpMessagesUntil ([&] { return std::abs (meter->getGainSliderValueDB() - expected) < 0.05f; }));

    // With the drums selected, the same command must hand the player the other pattern; comparing
    // ids is enough to tell the two apart.
    panel->getRhythmEditor()->currentTypeId = QorRhythmEditor::drumsSelected;
    panel->midiCtrlCommand (QorToolsManager::rhythmPlaybackLevel, 90);
    EXPECT_EQ (transport->getRhythmPlayer()->getPattern().id, panel->getRhythmEditor()->drumsPattern.id);
}

TEST_F (ToolsPanel, BackingTrackLevelCommandDoesNothingWithoutATrack)
{
    auto* page = panel->getPlayerEditor();
    ASSERT_EQ (page->getGainLevelMeter(), nullptr);
    panel->midiCtrlCommand (QorToolsManager::backingTrackLevel, 100);
    // Value 100 would mean about -16.5 dB, a gain near 0.15, so an unchanged 1.0 shows that the
    // command was dropped.
    EXPECT_EQ (transport->getAudioPlayer()->gain.load(), 1.0f);
}

TEST_F (ToolsPanel, BackingTrackLevelCommandSetsTheMeterQuietlyThenThePlayersGain)
{
    ASSERT_TRUE (test::loadTrack (*transport->getAudioPlayer(), makeTrack ("level.wav")));
    auto* page = panel->getPlayerEditor();
    ASSERT_TRUE (test::pumpMessagesUntil ([&] { return page->getGainLevelMeter() != nullptr; }));
    // A marker value that none of the commands below would produce, so the last check can tell
    // whether a command overwrote the stored default.
    app->getSettings()->setValue ("qor.btrack.level", 3.0);
    int meterReports = 0;
    // Counts the meter's change reports. The command must set the slider without sending one, so
    // the count has to stay at zero.
    struct Counter : cmn::LevelWatcher::MeterCompBase::Listener
    {
        int& n;
        explicit Counter (int& count) : n (count) {}
        void meterGainChanged (cmn::LevelWatcher::MeterCompBase*, float) override { ++n; }
    } counter { meterReports };
    page->getGainLevelMeter()->addListener (&counter);

    auto* player = transport->getAudioPlayer().get();
    panel->midiCtrlCommand (QorToolsManager::backingTrackLevel, 0);
    // The lowest level is true silence: -100 dB as a plain power of ten would be 0.00001, yet the
    // gain must be exactly 0. No messages are pumped between command and check, so the gain has to
    // be set before the command returns.
    EXPECT_EQ (player->gain.load(), 0.0f);
    panel->midiCtrlCommand (QorToolsManager::backingTrackLevel, 127);
    // 6 dB is a factor of 10^(6/20), about 1.995.
    EXPECT_NEAR (player->gain.load(), std::pow (10.0f, 6.0f / 20.0f), 1.0e-4f);
    EXPECT_NEAR (page->getGainLevelMeter()->getGainSliderValueDB(), 6.0f, 0.01f);
    panel->midiCtrlCommand (QorToolsManager::backingTrackLevel, 100);
    // The counter lives on this function's stack while the meter lives on with the panel until
    // TearDown, so it must be unregistered before the test ends.
    page->getGainLevelMeter()->removeListener (&counter);

    const auto expected = QorToolsManager::midiValueToLevelDb (100);
    EXPECT_NEAR (player->gain.load(), std::pow (10.0f, expected / 20.0f), 1.0e-5f);
    EXPECT_NEAR (page->getGainLevelMeter()->getGainSliderValueDB(), expected, 0.01f);
    EXPECT_EQ (meterReports, 0);
    // Only a finished drag of the slider becomes the default level.
    EXPECT_EQ (app->getSettings()->getDoubleValue ("qor.btrack.level"), 3.0);
}

TEST_F (ToolsPanel, EscapeCollapsesOnlyAFloatingPanel)
{
    const juce::KeyPress escape (juce::KeyPress::escapeKey);
    // A docked panel reports the key as unused, which lets it travel on to other components, and
    // stays expanded.
    EXPECT_FALSE (panel->keyPressed (escape));
    EXPECT_EQ (panel->getPanelState(), (int) cmn::BaseDockingPanel::expanded);

    panel->setOverlapMode (true);
    EXPECT_TRUE (panel->keyPressed (escape));
    deliverToolsPanelPosts();
    // Collapsing may be animated, so the state is read once the animation has ended.
    EXPECT_TRUE (test::pumpMessagesUntil ([this] { return ! panel->isAnimating(); }));
    EXPECT_EQ (panel->getPanelState(), (int) cmn::BaseDockingPanel::collapsed);
}

TEST_F (ToolsPanel, KeysReachThePageInFrontUnlessCollapsed)
{
    const juce::KeyPress space (juce::KeyPress::spaceKey);
    EXPECT_TRUE (panel->keyPressed (space)); // rhythm page in front: starts its player
    deliverToolsPanelPosts();
    EXPECT_EQ (log.events, (Events { "rhythm started" }));

    panel->setPanelState (cmn::BaseDockingPanel::collapsed, false, true);
    EXPECT_FALSE (panel->keyPressed (space));
    deliverToolsPanelPosts();
    // The log was not cleared after the first press, so the unchanged single entry shows that the
    // second press had no effect on the transport.
    EXPECT_EQ (log.events, (Events { "rhythm started" }));
}

TEST_F (ToolsPanel, ADroppedFileClosesDialogsBringsTheTrackTabAndLoadsLater)
{
    juce::Component dialog;
    dialog.setBounds (0, 0, 50, 50);
    dialog.addToDesktop (0);
    dialog.enterModalState (false);
    ASSERT_EQ (juce::ModalComponentManager::getInstance()->getNumModalComponents(), 1);

    const auto track = makeTrack ("track.wav");
    // The modal dialog is closed during the call itself, before messages are pumped, while the tab
    // change and the load follow as later steps.
    panel->handleDroppedAudioFile (track);
    EXPECT_EQ (juce::ModalComponentManager::getInstance()->getNumModalComponents(), 0);
    EXPECT_EQ (transport->getAudioPlayer()->getAudioFile(), nullptr) << "loading waits for the posted steps";

    auto* player = transport->getAudioPlayer().get();
    ASSERT_TRUE (test::pumpMessagesUntil ([player] { return player->getAudioFile() != nullptr; }, 20000));
    EXPECT_EQ (player->getAudioFile()->url.getLocalFile(), track);
    EXPECT_EQ (panel->getPages().getCurrentTabIndex(), 1);
    // Exactly one tab change is expected, from the rhythm page at index 0 to the backing track at
    // index 1.
    EXPECT_EQ (tabEvents.tabs, (std::vector<int> { 1 }));

    // Already in front: no tab change, the new file loads.
    const auto second = makeTrack ("second.wav");
    panel->handleDroppedAudioFile (second);
    ASSERT_TRUE (test::pumpMessagesUntil ([player, second]
    {
        // The first file is still loaded at this point, so waiting for a non-null file would end
        // at once; the path has to match the second one.
        return player->getAudioFile() != nullptr && player->getAudioFile()->url.getLocalFile() == second;
    }, 20000));
    EXPECT_EQ (tabEvents.tabs, (std::vector<int> { 1 }));
}

TEST_F (ToolsPanel, AFileGoneBeforeTheStepRunsLoadsNothing)
{
    const auto track = makeTrack ("gone.wav");
    panel->handleDroppedAudioFile (track);
    // The file is deleted after the drop was accepted but before the load step runs, so that step
    // has to cope with a path that no longer exists.
    ASSERT_TRUE (track.deleteFile());
    ASSERT_TRUE (test::pumpMessagesUntil ([this] { return panel->getPages().getCurrentTabIndex() == 1; }));
    // The load step comes 500 ms after the tab step; one more later step marks that it has run.
    bool later = false;
    // This timer starts after the tab change was seen and runs 50 ms longer than the load delay,
    // so it fires after the load step has had its turn.
    juce::Timer::callAfterDelay (QorToolsManager::droppedFileDelayMs + 50, [&later] { later = true; });
    ASSERT_TRUE (test::pumpMessagesUntil ([&later] { return later; }));
    EXPECT_EQ (transport->getAudioPlayer()->getAudioFile(), nullptr);
}

TEST_F (ToolsPanel, StepsForADestroyedPanelDoNothing)
{
    const auto track = makeTrack ("late.wav");
    panel->handleDroppedAudioFile (track);
    // Destroys the panel while its steps are still pending; they must notice this and not touch
    // it. The wait below covers the full delay, so a step that still ran would have loaded the
    // file by then.
    panel.reset();
    bool later = false;
    juce::Timer::callAfterDelay (QorToolsManager::droppedFileDelayMs + 50, [&later] { later = true; });
    ASSERT_TRUE (test::pumpMessagesUntil ([&later] { return later; }));
    EXPECT_EQ (transport->getAudioPlayer()->getAudioFile(), nullptr);
}

TEST_F (ToolsPanel, TabButtonsFollowTheirPagesAndDrawTheirIcon)
{
    auto& bar = panel->getPages().getTabbedButtonBar();
    auto* button = dynamic_cast<QorToolsManager::ToolsPagesButton*> (bar.getTabButton (0));
    ASSERT_NE (button, nullptr);
    ASSERT_GT (button->getDepth(), 0);
    // Must be false before the first picture is taken, otherwise both pictures would show the
    // started state.
    EXPECT_FALSE (button->isPageStarted());

    const auto render = [button]
    {
        juce::Image image (juce::Image::ARGB, button->getWidth(), button->getHeight(), true);
        juce::Graphics g (image);
        button->paintEntireComponent (g, true);
        return image;
    };
    const auto stopped = render();

    transport->getRhythmPlayer()->start();
    // The button learns of the start through posted messages, so the second picture has to wait
    // for it.
    ASSERT_TRUE (test::pumpMessagesUntil ([button] { return button->isPageStarted(); }));
    const auto started = render();

    // Only the icon area differs, and its centre is white while started.
    const auto icon = button->getIconArea();
    ASSERT_FALSE (icon.isEmpty());
    int changedInside = 0;
    for (int y = 0; y < stopped.getHeight(); ++y)
        for (int x = 0; x < stopped.getWidth(); ++x)
        {
            const bool differs = stopped.getPixelAt (x, y) != started.getPixelAt (x, y);
            // Differences inside the icon are counted, since just some of its pixels need to
            // change, while a single differing pixel outside it is a failure.
            if (icon.contains (x, y))
                changedInside += differs ? 1 : 0;
            else
                EXPECT_FALSE (differs) << x << "," << y;
        }
    EXPECT_GT (changedInside, 0);

    // Geometry against the formulas at the remembered depth.
    const int d = button->getDepth();
    // The margins derive from the depth, rounded at each step. For a depth of 40, a = 10, b = 11
    // and c = 9: with an active area at least that wide, the icon is 40 - 20 = 20 wide, starts 11
    // below the top and ends 9 above the bottom. The std::min calls keep the size from going
    // negative in a small area.
    const int a = (int) std::nearbyintf (0.26f * d);
    const int b = (int) std::nearbyintf (1.1f * a);
    const int c = (int) std::nearbyintf (0.9f * a);
    const auto area = button->getActiveArea();
    const int top = std::min (area.getHeight(), b);
    EXPECT_EQ (icon, juce::Rectangle<int> (area.getX(), area.getY() + top, std::min (area.getWidth(), d) - std::min (2 * a, std::min (area.getWidth(), d)),
                                           (area.getHeight() - top) - std::min (c, area.getHeight() - top)));
}

TEST_F (ToolsPanel, TabButtonsAreLongerAndTheirTextMovesRight)
{
    auto& bar = panel->getPages().getTabbedButtonBar();
    auto* button = bar.getTabButton (1);
    // A plain button with the same text, bar and bounds serves as the reference, so a difference
    // between the two comes from the tools button's own additions.
    cmn::TabbedPagesButton plain (button->getButtonText(), bar);
    plain.setBounds (button->getBounds());
    for (int depth : { 16, 24, 25, 40 })
    {
        // This call also hands the button the depth that getTextArea works with below, so it has
        // to come first. Depth 25 adds 15 to the length and shifts the text by 7.5 rounded to 8;
        // depth 24 gives 14 and 7.
        EXPECT_EQ (button->getBestTabLength (depth), plain.getBestTabLength (depth) + (int) std::nearbyintf (0.6f * depth)) << depth;
        const auto shifted = button->getTextArea();
        const auto base = plain.getTextArea();
        EXPECT_EQ (shifted, base.translated ((int) std::nearbyintf (0.3f * depth), 0)) << depth;
    }
}
} // namespace
} // namespace qor
