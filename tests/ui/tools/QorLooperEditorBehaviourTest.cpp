// The loop station page following its looper and acting on it: the next-action caption and
// buttons through every state, the record lamp and its blinking, the keys, the tooltips with the
// looper commands' keys, the rhythm's bar and beat display, the progress timer and the mix
// export from the button to the written file.
#include "common/core/DialogFolder.h"
#include "engine/QorCommandId.h"
#include "engine/QorFileDialogService.h"
#include "engine/QorProgressTaskRunner.h"
#include "tests/engine/RecordingServices.h"
#include "tests/ui/tools/LooperPageFixture.h"
#include "transport/QorRhythmPatterns.h"
#include "transport/rhythm/QorRhythmPlayer.h"
#include "ui/tools/QorBeatIndicator.h"

#include <functional>
#include <string>

namespace qor
{
namespace
{
// Drives the loop station page with clicks, key presses and direct calls, then checks that page
// and looper agree. A test first stores layers or sets up the looper, then builds the page,
// because the page shows at construction what the looper already holds. Clicks and looper notices
// arrive as posted messages and audio advances in blocks run by hand, so a check follows
// deliverPosts, and runBlocks where the looper needs audio to move on. The file dialog and the
// task runner are process-wide services, which the export test replaces with recording fakes and
// the teardown takes out again.
class LooperPageBehaviourTest : public test::LooperPageTest
{
public:
    void TearDown() override
    {
        // The installed services outlive a single test, so both are reset here even though most
        // tests install none. A fake left behind would catch the next test's dialogs and tasks.
        // The raw pointers a test kept to its fakes must not be used after this.
        QorFileDialogService::install (nullptr);
        QorProgressTaskRunner::install (nullptr);
        LooperPageTest::TearDown();
    }

    /** The looper's two commands as the program's command table has them: names, no
        descriptions. */
    void registerLooperCommands()
    {
        // Must run before keys are added: JUCE's KeyPressMappingSet takes a key for a command only
        // once that command is registered. With the description left empty, the tooltips have just
        // the name to show.
        for (const auto& [id, name] : { std::pair { QorCommandId::ToggleLooperRecPlay, "Toggle looper rec/play" },
                                        std::pair { QorCommandId::StopLooper, "Stop looper" } })
        {
            juce::ApplicationCommandInfo info (toCommandID (id));
            info.setInfo (name, {}, "Tools", 0);
            app->getCommandManager().registerCommand (info);
        }
    }

    /** A press of the header's first button as the user makes it, delivered with what the
        looper posts. */
    void pressFirstButton (QorLooperEditor& p)
    {
        // The record and play buttons share one place and swap visibility with the looper's state,
        // so the press goes to whichever is showing now.
        auto& button = p.getPlayButton().isVisible() ? p.getPlayButton() : p.getStartButton();
        ASSERT_TRUE (button.isVisible());
        // triggerClick only posts the click, so nothing has happened until the first delivery. The
        // blocks then let the audio side carry out the change, and the second delivery brings the
        // page what the looper posted meanwhile.
        button.triggerClick();
        deliverPosts();
        runBlocks (4);
        deliverPosts();
    }
};

/** What the page shows in one looper state. */
struct PageShows
{
    // States as the tests below meet them: 0 stopped, 1 waiting for a signal, 2 playing, 3
    // recording, 4 waiting to overdub, 5 overdubbing.
    int state;
    std::size_t layers;
    // The state the next press of the first button leads to, which depends on the auto-start
    // setting as well as on the current state.
    int next;
    const char* caption;
    // Exactly one of record and play is true in the rows below. exportShown covers the delete
    // button and both captions too, and blinking means that a blinker object exists, whatever the
    // lamp shows at that moment.
    bool record, play, stopEnabled, exportShown, lamp, blinking;
};

TEST_F (LooperPageBehaviourTest, TheFirstButtonsCaptionNamesWhatAPressDoesInEveryState)
{
    transport = std::make_shared<QorTransport> (chain);
    prepareDevice();
    auto& p = build();
    deliverPosts();

    // The two state checks are assertions because the remaining comparisons mean nothing in the
    // wrong state. They leave only this lambda, so the calling test goes on with its next step.
    const auto expectShows = [&p, this] (const PageShows& e)
    {
        // One lambda checks all the rows, so the trace is what tells which row a failure belongs
        // to.
        SCOPED_TRACE ("state " + std::to_string (e.state) + ", layers " + std::to_string (e.layers));
        ASSERT_EQ (looper().getState(), e.state);
        ASSERT_EQ (looper().getLayers().size(), e.layers);
        EXPECT_EQ (p.getNextState(), e.next);
        EXPECT_EQ (p.getStateCaption().getText(), juce::String (e.caption));
        EXPECT_TRUE (p.getStateCaption().isVisible());
        EXPECT_EQ (p.getStartButton().isVisible(), e.record);
        EXPECT_EQ (p.getPlayButton().isVisible(), e.play);
        EXPECT_TRUE (p.getStopButton().isVisible());
        EXPECT_EQ (p.getStopButton().isEnabled(), e.stopEnabled);
        EXPECT_EQ (p.getStopLabel().isEnabled(), e.stopEnabled);
        EXPECT_EQ (p.getExportButton().isVisible(), e.exportShown);
        EXPECT_EQ (p.getExportCaption().isVisible(), e.exportShown);
        EXPECT_EQ (p.getDeleteButton().isVisible(), e.exportShown);
        EXPECT_EQ (p.getDeleteCaption().isVisible(), e.exportShown);
        EXPECT_EQ (p.getRecordLed().getToggleState(), e.lamp);
        EXPECT_EQ (p.getBlinker() != nullptr, e.blinking);
        // Compared with the looper's own setting instead of a table column, since the switch must
        // mirror it in all states.
        EXPECT_EQ (p.getAutoStartSwitch().getToggleState(), looper().startOnSignal.load());
    };
    const auto clickAutoStart = [&p]
    {
        p.getAutoStartSwitch().triggerClick();
        deliverPosts();
    };

    // Stopped without layers: the switch changes only where a press leads.
    expectShows ({ 0, 0, 3, "Rec", true, false, false, false, false, false });
    // With auto start off a press would record at once, state 3. With it on the press waits for a
    // signal, state 1. The caption stays "Rec" both times.
    clickAutoStart();
    EXPECT_TRUE (looper().startOnSignal.load());
    expectShows ({ 0, 0, 1, "Rec", true, false, false, false, false, false });

    // Each row is what must show after one more press, so a row's next value is the state of the
    // row below it: 1, 3, 2, 4, 5, 2. A recording and an overdub each add their layer when they
    // end, which takes the count from 0 to 1 and then to 2.
    const PageShows walk[] = {
        { 1, 0, 3, "Rec", true, false, true, false, true, true },           // waiting for the signal
        { 3, 0, 2, "Play", false, true, true, false, true, false },         // recording
        { 2, 1, 4, "O.Dub", true, false, true, true, false, false },        // playing, auto start on
        { 4, 1, 5, "O.Dub", true, false, true, true, true, true },          // waiting to overdub
        { 5, 1, 2, "Play", false, true, true, true, true, false },          // overdubbing
        { 2, 2, 4, "O.Dub", true, false, true, true, false, false },
    };
    for (const auto& step : walk)
    {
        // Read before the press, because the page works out a new next state once the looper has
        // changed.
        const auto expected = p.getNextState();
        if (p.getBlinker() != nullptr)
        {
            // A blink puts the lamp out; the next state's steady lamp comes back all the same.
            p.getBlinker()->timerCallback();
        }
        pressFirstButton (p);
        EXPECT_EQ (looper().getState(), expected) << "the caption named what the press did";
        expectShows (step);
    }

    // Playing with auto start off overdubs at once.
    clickAutoStart();
    // Same state and layers as the last row of the walk, but the next state is now 5 instead of 4,
    // as there is no waiting step.
    expectShows ({ 2, 2, 5, "O.Dub", true, false, true, true, false, false });

    // Stopped with layers: a press plays them.
    p.getStopButton().triggerClick();
    deliverPosts();
    // Stopping keeps both layers, so export and delete stay visible while the stop button goes
    // disabled. The next state is 2 here, where a stopped looper without layers led to 1 or 3.
    expectShows ({ 0, 2, 2, "Play", false, true, false, true, false, false });
    EXPECT_EQ (p.getStatusLineArea().isEmpty(), false);
}

TEST_F (LooperPageBehaviourTest, TheLampBlinksEvery300MsAndTheBlinkersEndLeavesItSteady)
{
    transport = std::make_shared<QorTransport> (chain);
    prepareDevice();
    // Set before the start: with auto start on and no layers, start() leads to the waiting state
    // 1, in which the lamp blinks. With it off the looper would record and the lamp would be
    // steady.
    looper().startOnSignal = true;
    auto& p = build();
    looper().start();
    deliverPosts();
    ASSERT_EQ (looper().getState(), 1);
    auto* blinker = p.getBlinker();
    ASSERT_NE (blinker, nullptr);
    EXPECT_EQ (blinker->getTimerInterval(), 300);
    EXPECT_TRUE (p.getRecordLed().getToggleState());
    // The lamp begins lit, so the first tick puts it out. The odd number of ticks leaves it dark,
    // which makes the lit lamp after the refresh below proof that the refresh set it.
    for (const auto lit : { false, true, false })
    {
        // The timer's callback is called by hand, so the test does not wait for real time to pass.
        blinker->timerCallback();
        EXPECT_EQ (p.getRecordLed().getToggleState(), lit);
    }

    // Another refresh in the same state: a new blinker, the lamp as the state has it.
    p.startedStateChanged();
    EXPECT_NE (p.getBlinker(), nullptr);
    EXPECT_TRUE (p.getRecordLed().getToggleState());
    p.getBlinker()->timerCallback();
    EXPECT_FALSE (p.getRecordLed().getToggleState());

    // Stopped: no blinker, the lamp off.
    p.getStopButton().triggerClick();
    deliverPosts();
    // Both are checked because a blinker that lived on would light the lamp again at its next
    // tick.
    EXPECT_EQ (p.getBlinker(), nullptr);
    EXPECT_FALSE (p.getRecordLed().getToggleState());
}

TEST_F (LooperPageBehaviourTest, TheRefreshShowsTheStoredThresholdWithoutWritingItBack)
{
    transport = std::make_shared<QorTransport> (chain);
    // The knob maps 0 to 100 onto 0.0001 to 0.01. Backwards, (0.0050 - 0.0001) * 100 / 0.0099
    // gives 49.49, which the knob's step turns into 49. Written back, 49 would make the threshold
    // about 0.00495, so merely opening the page would change the setting.
    looper().threshold = 0.0050f;
    auto& p = build();
    EXPECT_DOUBLE_EQ (p.getThresholdKnob().getValue(), 49.0) << "49.49 on the knob's steps of 1";
    EXPECT_FLOAT_EQ (looper().threshold.load(), 0.0050f) << "the rounded value is not written back";
    // A change made by the user does reach the looper: 30 * 0.000099 + 0.0001 = 0.00307. The
    // synchronous notification has the value written before the next line reads it.
    p.getThresholdKnob().setValue (30.0, juce::sendNotificationSync);
    EXPECT_FLOAT_EQ (looper().threshold.load(), (float) (30.0 * 0.0099 / 100.0 + 0.0001));
}

TEST_F (LooperPageBehaviourTest, SpaceAlwaysPressesTheFirstButtonAndTheMediaKeysAreSortedOut)
{
    // One stored layer makes the stopped looper playable, so that Space leads to state 2. On an
    // empty looper it would start a recording.
    storeLayerCount (1);
    transport = std::make_shared<QorTransport> (chain);
    prepareDevice();
    auto& p = build();
    deliverPosts();

    // Returns whether the page consumed the key. A false result lets JUCE offer the key to the
    // page's parents.
    const auto press = [&p] (int keyCode)
    {
        const auto consumed = p.keyPressed (juce::KeyPress (keyCode));
        deliverPosts();
        return consumed;
    };

    // Stopped: the stop key is passed on, Space plays.
    EXPECT_FALSE (press (juce::KeyPress::stopKey));
    EXPECT_EQ (looper().getState(), 0);
    EXPECT_TRUE (press (juce::KeyPress::spaceKey));
    EXPECT_EQ (looper().getState(), 2);
    EXPECT_TRUE (p.isStarted());

    // Started: Space overdubs (it never stops the looper), the play key ends the overdub.
    EXPECT_TRUE (press (juce::KeyPress::spaceKey));
    EXPECT_EQ (looper().getState(), 5);
    // Gives the overdub some audio before it is ended. The blocks after the play key let the
    // looper finish the overdub, and the new layer is counted only after that.
    runBlocks (4);
    EXPECT_TRUE (press (juce::KeyPress::playKey));
    runBlocks (4);
    deliverPosts();
    EXPECT_EQ (looper().getState(), 2);
    EXPECT_EQ (looper().getLayers().size(), 2u);

    // Rewind and fast-forward go on to others.
    EXPECT_FALSE (press (juce::KeyPress::rewindKey));
    EXPECT_FALSE (press (juce::KeyPress::fastForwardKey));
    // An ordinary letter stands for the keys the page has no use for: not consumed, and the looper
    // plays on.
    EXPECT_FALSE (press ('a'));
    EXPECT_EQ (looper().getState(), 2);

    EXPECT_TRUE (press (juce::KeyPress::stopKey));
    EXPECT_EQ (looper().getState(), 0);
    EXPECT_FALSE (p.isStarted());
}

TEST_F (LooperPageBehaviourTest, TooltipsCarryTheLooperCommandsKeysAndFollowRemapping)
{
    registerLooperCommands();
    storeLayerCount (1);
    auto& p = build();
    // Without a key the start and stop buttons show the bare command name, while the play button
    // has a text of its own.
    EXPECT_EQ (p.getStartButton().getTooltip(), "Toggle looper rec/play");
    EXPECT_EQ (p.getPlayButton().getTooltip(), "Start looper playback");
    EXPECT_EQ (p.getStopButton().getTooltip(), "Stop looper");

    auto* mappings = app->getCommandManager().getKeyMappings();
    ASSERT_NE (mappings, nullptr);
    const auto toggle = toCommandID (QorCommandId::ToggleLooperRecPlay);
    const juce::KeyPress first ('t', juce::ModifierKeys::ctrlModifier, 0), second (juce::KeyPress::F5Key), stopKey (juce::KeyPress::F6Key);

    mappings->addKeyPress (toggle, first);
    // The key's text differs between platforms, so the expected tooltip is put together from
    // JUCE's own description of the key.
    const auto withFirst = "Toggle looper rec/play [" + first.getTextDescription() + "] [Space]";
    // Key mappings announce a change by an asynchronous message, so the tooltip is waited for. The
    // play button now shows the same text as the start button, since one command stands behind
    // both.
    ASSERT_TRUE (test::pumpMessagesUntil ([&] { return p.getStartButton().getTooltip() == withFirst; }));
    EXPECT_EQ (p.getPlayButton().getTooltip(), withFirst);
    EXPECT_EQ (p.getStopButton().getTooltip(), "Stop looper");

    // The old key goes before the new one comes. Had the page added to its earlier text instead of
    // building it anew, the first key would still show in the tooltip.
    mappings->removeKeyPress (first);
    mappings->addKeyPress (toggle, second);
    mappings->addKeyPress (toCommandID (QorCommandId::StopLooper), stopKey);
    const auto withSecond = "Toggle looper rec/play [" + second.getTextDescription() + "] [Space]";
    ASSERT_TRUE (test::pumpMessagesUntil ([&] { return p.getPlayButton().getTooltip() == withSecond; }));
    EXPECT_EQ (p.getStartButton().getTooltip(), withSecond) << "only the latest key";
    EXPECT_EQ (p.getStopButton().getTooltip(), "Stop looper [" + stopKey.getTextDescription() + "]");
    // The shortcut text is the bare key, without the brackets and the added Space of the tooltip.
    EXPECT_EQ (p.getShortcutText(), second.getTextDescription());
}

TEST_F (LooperPageBehaviourTest, TheRhythmShowsItsBarAndBeatBesideRhythmWhileItRuns)
{
    transport = std::make_shared<QorTransport> (chain);
    auto player = transport->getRhythmPlayer();
    ASSERT_NE (player, nullptr);
    auto& p = build();
    EXPECT_FALSE (p.getRhythmCaption().isVisible());
    EXPECT_EQ (p.getBeatDisplay(), nullptr);

    // A groove, another of the same metre and length, and one of another length.
    const auto groove = QorRhythmPatterns::getDefaultDrumsPattern();
    ASSERT_NE (groove, nullptr);
    std::shared_ptr<const QorRhythmPattern> sameShape, otherShape;
    // Looks through the ids after the default groove until both shapes are found or 399 ids have
    // been tried. Ids may have gaps, for which findPattern gives null, and other pattern types are
    // skipped.
    for (std::int32_t id = groove->id + 1; id < groove->id + 400 && (sameShape == nullptr || otherShape == nullptr); ++id)
        if (auto candidate = QorRhythmPatterns::getInstance().findPattern (id); candidate != nullptr && candidate->typeId == groove->typeId)
        {
            // All three values must match for the same shape. A difference in just one of them
            // makes the candidate the other shape.
            const bool same = candidate->bars == groove->bars && candidate->numerator == groove->numerator
                              && candidate->denominator == groove->denominator;
            if (same && sameShape == nullptr)
                sameShape = candidate;
            else if (! same && otherShape == nullptr)
                otherShape = candidate;
        }
    ASSERT_NE (sameShape, nullptr);
    ASSERT_NE (otherShape, nullptr);

    // The pattern is set before the page hears of the start, because the display takes its bars
    // and metre from the player's current pattern. The page's callbacks are called directly, so no
    // audio has to run.
    player->setPattern (*groove);
    p.rhythmPlaybackStarted();
    EXPECT_TRUE (p.getRhythmCaption().isVisible());
    auto* display = p.getBeatDisplay();
    ASSERT_NE (display, nullptr);
    EXPECT_TRUE (display->isVisible());
    EXPECT_EQ (display->getParentComponent(), &p);
    EXPECT_EQ (display->getBarsArgument(), groove->bars);
    EXPECT_EQ (display->getNumerator(), groove->numerator);
    EXPECT_EQ (display->getDenominator(), groove->denominator);
    EXPECT_FALSE (display->getBounds().isEmpty());
    EXPECT_TRUE (p.getHeaderPanel().contains (display->getBounds()));

    player->setPattern (*sameShape);
    p.updateRhythmSyncDisplay (true);
    // Compares the object itself, not its numbers: a rebuilt display with equal values would fail
    // here.
    EXPECT_EQ (p.getBeatDisplay(), display) << "the same metre and length keep the display";

    player->setPattern (*otherShape);
    p.updateRhythmSyncDisplay (true);
    // The display may have been replaced, so it is fetched again and the earlier pointer is not
    // used any more.
    ASSERT_NE (p.getBeatDisplay(), nullptr);
    EXPECT_EQ (p.getBeatDisplay()->getBarsArgument(), otherShape->bars);
    EXPECT_EQ (p.getBeatDisplay()->getNumerator(), otherShape->numerator);

    // A metronome shows the beat alone.
    player->setPattern (QorRhythmPatterns::getDefaultPattern());
    p.updateRhythmSyncDisplay (true);
    ASSERT_NE (p.getBeatDisplay(), nullptr);
    // The sign of the bars argument carries the choice: a negative count asks for a display
    // without bar digits, hence the 0 on the next line.
    EXPECT_EQ (p.getBeatDisplay()->getBarsArgument(), -QorRhythmPatterns::getDefaultPattern().bars);
    EXPECT_EQ (p.getBeatDisplay()->getBarDigits(), 0);

    p.rhythmPlaybackStopped();
    EXPECT_EQ (p.getBeatDisplay(), nullptr);
    EXPECT_FALSE (p.getRhythmCaption().isVisible());
    // A null getter alone would not show that the component has left the page, so the children are
    // searched as well.
    for (auto* child : p.getChildren())
        EXPECT_EQ (dynamic_cast<QorBeatIndicator*> (child), nullptr) << "no display left among the children";
}

TEST_F (LooperPageBehaviourTest, WhileTheLooperRunsTheTimerRepaintsTheProgressStrip)
{
    storeLayerCount (1);
    transport = std::make_shared<QorTransport> (chain);
    prepareDevice();
    auto& p = build();
    // Stopped, the page has nothing moving to draw and runs no timer.
    EXPECT_FALSE (p.isPageTimerRunning());
    p.getPlayButton().triggerClick();
    deliverPosts();
    ASSERT_EQ (looper().getState(), 2);
    EXPECT_TRUE (p.isPageTimerRunning());
    // The timer's repaint is limited to the strip, 6 pixels high and directly under the digits,
    // instead of the whole page.
    EXPECT_EQ (p.getTimerRepaintArea(), p.getProgressBarArea());
    EXPECT_EQ (p.getTimerRepaintArea().getHeight(), 6);
    EXPECT_EQ (p.getTimerRepaintArea().getY(), p.getDigitsArea().getBottom());

    // Squeezed to the digits' bottom: the strip stays within the page.
    p.setBounds (0, 0, p.getWidth(), p.getDigitsArea().getBottom() + 2);
    p.looperDataChanged();
    EXPECT_LE (p.getTimerRepaintArea().getBottom(), p.getHeight());

    p.getStopButton().triggerClick();
    deliverPosts();
    EXPECT_FALSE (p.isPageTimerRunning());
}

TEST_F (LooperPageBehaviourTest, ExportMixStopsAsksForAFileAndWritesOneLoopBehindAProgressWindow)
{
    storeLayerCount (2);
    transport = std::make_shared<QorTransport> (chain);
    prepareDevice();
    auto dialogsOwned = std::make_unique<test::FakeDialogService>();
    // The raw pointer is kept because ownership moves into the service on the next line. It stays
    // usable until the teardown.
    auto* dialogs = dialogsOwned.get();
    QorFileDialogService::install (std::move (dialogsOwned));
    auto runnerOwned = std::make_unique<test::RecordingTaskRunner>();
    auto* runner = runnerOwned.get();
    QorProgressTaskRunner::install (std::move (runnerOwned));

    auto& p = build();
    p.getPlayButton().triggerClick();
    deliverPosts();
    ASSERT_EQ (looper().getState(), 2);
    ASSERT_TRUE (p.getExportButton().isVisible());

    p.getExportButton().triggerClick();
    deliverPosts();
    // Checked while the dialog is still unanswered, which shows that the stop does not depend on
    // the user choosing a file.
    EXPECT_EQ (looper().getState(), 0) << "the export stops the looper first";
    ASSERT_EQ (dialogs->requests.size(), 1u);
    // Refers to an element of the recorded requests, so it is not used beyond the next export,
    // which adds another one.
    const auto& request = dialogs->requests[0].request;
    EXPECT_FALSE (request.forOpening);
    EXPECT_EQ (request.title, "Choose a file for export");
    EXPECT_EQ (request.startFile, cmn::DialogFolder::getDefault());
    EXPECT_EQ (request.flags, QorFileDialogService::saveMode | QorFileDialogService::canSelectFiles
                                  | QorFileDialogService::warnAboutOverwriting);
    EXPECT_TRUE (request.wildcard.endsWith (";"));
    for (const auto* pattern : { "*.wav", "*.aiff", "*.flac", "*.ogg" })
        EXPECT_TRUE (request.wildcard.contains (pattern)) << request.wildcard;

    // A dismissed dialog does nothing.
    dialogs->requests[0].answer (std::nullopt);
    deliverPosts();
    EXPECT_TRUE (runner->launched.empty());

    // A name without extension gets ".wav"; one loop of both layers is written.
    const auto folder = configFile().getParentDirectory().getChildFile ("exports");
    ASSERT_TRUE (folder.createDirectory());
    p.getExportButton().triggerClick();
    deliverPosts();
    ASSERT_EQ (dialogs->requests.size(), 2u);
    dialogs->requests[1].answer (cmn::FileURL (folder.getChildFile ("take")));
    // No messages are delivered between the answer and this check, so the task must be launched
    // from within the answer itself.
    ASSERT_EQ (runner->launched.size(), 1u);
    EXPECT_EQ (runner->launched[0].title, "Saving mix...");
    EXPECT_TRUE (runner->launched[0].hasProgressBar);
    EXPECT_TRUE (runner->launched[0].hasCancelButton);
    EXPECT_EQ (runner->launched[0].cancelTimeoutMs, 500);

    const auto written = folder.getChildFile ("take.wav");
    juce::AudioBuffer<float> audio;
    ASSERT_TRUE (test::pumpMessagesUntil ([&]
    {
        // The file is finished once the task has ended on the message thread.
        juce::WavAudioFormat wav;
        // The reader takes over the stream, and the true argument has the stream deleted if the
        // data cannot be opened as WAV.
        std::unique_ptr<juce::AudioFormatReader> reader (wav.createReaderFor (written.createInputStream().release(), true));
        // A file still being written may already have a readable header, so the full loop length
        // is required before the audio is read. Returning false makes the pump try again.
        if (reader == nullptr || reader->lengthInSamples != looper().getLoopLengthSamples())
            return false;
        audio.setSize (2, (int) reader->lengthInSamples);
        reader->read (&audio, 0, audio.getNumSamples(), 0, true, true);
        return true;
    }));
    EXPECT_EQ (audio.getNumSamples(), (int) loopRate) << "the stored loop of 1 s";
    // Two layers of the same 0.3 tone: 0.6 at the peak.
    EXPECT_NEAR (audio.getMagnitude (0, 0, audio.getNumSamples()), 0.6f, 0.01f);

    // An answer after the page is gone does nothing.
    p.getExportButton().triggerClick();
    deliverPosts();
    ASSERT_EQ (dialogs->requests.size(), 3u);
    // Destroys the page while its dialog is open, so the reference p must not be used from here
    // on. The answer still has to be accepted without reaching the page.
    page.reset();
    dialogs->requests[2].answer (cmn::FileURL (folder.getChildFile ("late.wav")));
    deliverPosts();
    // Still the one task of the successful export: the late answer launched nothing.
    EXPECT_EQ (runner->launched.size(), 1u);
    EXPECT_FALSE (folder.getChildFile ("late.wav").exists());
}
} // namespace
} // namespace qor
