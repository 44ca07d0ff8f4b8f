/*
 * Exercises the recorder's history window: how it groups recordings by date, deletes them, answers
 * keys and drops, and plays a preview. Tests of the window add entries with fixed times to the
 * fixture's history, then open the window, which builds its tree from them, and act on the tree,
 * toolbar or keys. Questions arrive through posted calls, so messages have to be pumped before an
 * answer is given. Results are read from the files, the stored history and the recorder's count of
 * changes. The last test pumps a fake audio device block by block to follow a preview to its end.
 */
#include "tests/ui/main/RecorderHistoryFixture.h"

#include "common/audio/DeviceCallbackChain.h"
#include "tests/support/AllocationCounter.h"
#include "tests/support/FakeAudioIODevice.h"

namespace qor::test
{
namespace
{
using HistoryWindowTest = RecorderHistoryFixture;

struct LabelCase
{
    const char* what;
    // Built with at (day, hour, month, year), where the month counts from 0 and August 2025 is the
    // default: at (31, 23, 6) is 31 July.
    juce::int64 time;
    const char* label;
};

bool isHidden (cmn::BaseRecorderHistoryComp& window, juce::Button& button)
{
    // Play and stop trade places by hiding toolbar items, so the toolbar is asked and not the
    // button's own visibility.
    return window.getToolbar().isItemHidden (&button);
}

/** Questions reach the presenter through a posted call. */
bool questionsShown (TestApp& app, size_t count)
{
    // The wait ends as soon as the count is reached; the exact comparison then rejects a surplus
    // question that came with it.
    return pumpMessagesUntil ([&] { return app.alerts().shown.size() >= count; }) && app.alerts().shown.size() == count;
}

juce::TreeViewItem* selected (cmn::BaseRecorderHistoryComp& window)
{
    return window.getTree().getSelectedItem (0);
}
} // namespace

// The groups follow calendar weeks and months, not just spans of days: Saturday the 23rd is only
// four days back but last week, and 31 July, 27 days back, gets its month where 4 August, 23 days
// back, gets "3 Weeks Ago". One hour after now is already the future, although it is the same day.
TEST_F (HistoryWindowTest, DateLabelsFollowTheCalendar)
{
    // Now is Wednesday 27 August 2025 at noon.
    const LabelCase cases[] = {
        { "20 days ago in the same month", at (7, 12), "2 Weeks Ago" },
        { "23 days ago", at (4, 11), "3 Weeks Ago" },
        { "10 days ago, before this week", at (17, 12), "Last Week" },
        { "last day of the previous month", at (31, 23, 6), "July" },
        { "31 December of the previous year", at (31, 12, 11, 2024), "2024 Year" },
        { "later than now", at (27, 13), "Back to the Future" },
        { "this morning", at (27, 8), "Today" },
        { "Monday of this week", at (25, 9), "Monday" },
        { "Saturday of last week", at (23, 18), "Last Week" },
    };
    for (const auto& c : cases)
        EXPECT_EQ (cmn::BaseRecorderHistoryComp::labelFor (c.time, now), c.label) << c.what;
}

TEST_F (HistoryWindowTest, TheTreeGroupsByDateAndDropsMissingEntries)
{
    addRecording ("early today.wav", at (27, 7)); // oldest place in the list: joins the later Today group
    addEntry (folder.getChildFile ("gone.wav").getFullPathName(), at (20, 9));
    addEntry (folder.getFullPathName(), at (20, 10));
    addEntry ({}, at (20, 11));
    addRecording ("july.wav", at (31, 9, 6));
    addRecording ("monday morning.wav", at (25, 9));
    addRecording ("monday evening.wav", at (25, 18));
    addRecording ("today.wav", at (27, 10));

    auto window = openWindow();
    EXPECT_EQ (groupLabels (*window), juce::StringArray ({ "Today", "Monday", "July" }));
    auto* root = window->getTree().getRootItem();
    ASSERT_NE (root, nullptr);
    EXPECT_FALSE (window->getTree().isRootItemVisible());
    EXPECT_EQ (window->getTree().getIndentSize(), 12);
    EXPECT_TRUE (window->getTree().isVisible());

    auto* today = root->getSubItem (0);
    EXPECT_TRUE (today->isOpen());
    // The newest comes first within a group, whatever the order of adding: "early today.wav" was
    // added first and stands last.
    EXPECT_EQ (fileNames (*today), juce::StringArray ({ "today.wav", "early today.wav" }));
    EXPECT_EQ (selected (*window), today->getSubItem (0));
    EXPECT_EQ (today->getItemHeight(), juce::roundToInt (1.7 * cmn::getLookAndFeelUnitHeight()));

    auto* monday = root->getSubItem (1);
    EXPECT_FALSE (monday->isOpen());
    // A group that has not been opened has no sub-items yet; opening it creates them. A test
    // therefore has to open a group before it can reach its recordings.
    EXPECT_EQ (monday->getNumSubItems(), 0);
    monday->setOpen (true);
    EXPECT_EQ (fileNames (*monday), juce::StringArray ({ "monday evening.wav", "monday morning.wav" }));

    // The gone file, the folder and the empty path left the stored history at once.
    EXPECT_EQ (history->getItems().size(), 5u);
    EXPECT_FALSE (history->isModified());
    QorRecordingHistory stored (properties.get());
    ASSERT_TRUE (stored.load());
    EXPECT_EQ (stored.getItems().size(), 5u);
}

TEST_F (HistoryWindowTest, AnEmptyHistoryShowsNoTreeAndDisablesEveryAction)
{
    addEntry (folder.getChildFile ("gone.wav").getFullPathName(), at (20, 9));
    auto window = openWindow();
    EXPECT_FALSE (window->getTree().isVisible());
    EXPECT_TRUE (groupLabels (*window).isEmpty());
    for (auto* button : { &window->getPlayButton(), &window->getOpenLocationButton(), &window->getDeleteButton() })
        EXPECT_FALSE (button->isEnabled());
    EXPECT_TRUE (isHidden (*window, window->getStopButton()));
}

TEST_F (HistoryWindowTest, TheInformationGivesSizeAndLength)
{
    addRecording ("other.wav", at (27, 8)); // older, and older in the list: second in its group
    const auto thirty = addRecording ("thirty.wav", at (27, 9), 30.0);
    const auto blip = folder.getChildFile ("blip.wav");
    // At 0.4 s the recording is shorter than a whole second, and its text leaves the length out,
    // as it does for a file that cannot be read as audio. The blank at the end stays in each case.
    writeWav (blip, 0.4);
    const auto text = folder.getChildFile (".wav");
    ASSERT_TRUE (text.replaceWithText ("not a recording"));

    juce::AudioFormatManager formats;
    formats.registerBasicFormats();
    const auto size = [] (const juce::File& f) { return juce::File::descriptionOfSizeInBytes (f.getSize()); };
    EXPECT_EQ (cmn::BaseRecorderHistoryComp::describeFile (formats, thirty), "Size: " + size (thirty) + ", length: 00:00:30 ");
    EXPECT_EQ (cmn::BaseRecorderHistoryComp::describeFile (formats, blip), "Size: " + size (blip) + " ");
    EXPECT_EQ (cmn::BaseRecorderHistoryComp::describeFile (formats, text), "Size: " + size (text) + " ");

    // The selected recording shows it as its tooltip; another shows nothing.
    auto window = openWindow();
    auto* group = window->getTree().getRootItem()->getSubItem (0);
    EXPECT_EQ (group->getSubItem (0)->getTooltip(), "Size: " + size (thirty) + ", length: 00:00:30 ");
    EXPECT_EQ (group->getSubItem (1)->getTooltip(), "");
}

TEST_F (HistoryWindowTest, DeletingAsksOncePerKindAndKeepsTheSelectionInPlace)
{
    const auto mondayA = addRecording ("monday a.wav", at (25, 9));
    const auto mondayB = addRecording ("monday b.wav", at (25, 10));
    const auto a = addRecording ("a.wav", at (27, 8));
    const auto b = addRecording ("b.wav", at (27, 9));
    const auto c = addRecording ("c.wav", at (27, 10));
    auto window = openWindow();
    auto& alerts = app->alerts();
    auto* today = window->getTree().getRootItem()->getSubItem (0);

    // The group lists c, b, a, newest first, so index 1 is b. The second argument clears the
    // selection made when the window opened.
    today->getSubItem (1)->setSelected (true, true); // b, in the middle
    window->deleteSelection();
    ASSERT_TRUE (questionsShown (*app, 1));
    EXPECT_EQ (alerts.shown[0].alert.message, "Do you want to delete selected recording from disk?");
    // The first number picks the question in order of appearance; 1 accepts it and 0, used further
    // down, declines it.
    alerts.answer (0, 1);
    EXPECT_FALSE (b.exists());
    EXPECT_EQ (fileNames (*today), juce::StringArray ({ "c.wav", "a.wav" }));
    // When b goes, a moves up from index 2 to 1 and the selection stays with the index. Once the
    // last item goes there is nothing at its index, so the one above is selected, as checked
    // below.
    EXPECT_EQ (selected (*window), today->getSubItem (1)); // a took its place

    // Closed and opened again, the group does not bring it back.
    today->setOpen (false);
    today->setOpen (true);
    EXPECT_EQ (fileNames (*today), juce::StringArray ({ "c.wav", "a.wav" }));

    today->getSubItem (1)->setSelected (true, true); // a, the last
    window->deleteSelection();
    pumpMessagesFor (50);
    EXPECT_EQ (alerts.shown.size(), 1u) << "a recording's deletion is asked once per window";
    EXPECT_FALSE (a.exists());
    EXPECT_EQ (selected (*window), today->getSubItem (0)); // c, the new last

    window->deleteSelection();
    EXPECT_FALSE (c.exists());
    // The emptied group leaves the tree as well and nothing stays selected, so today must not be
    // used from here on.
    EXPECT_EQ (groupLabels (*window), juce::StringArray ({ "Monday" }));
    EXPECT_FALSE (window->getDeleteButton().isEnabled());

    // The collapsed group: still asked once; declined, nothing goes.
    auto* monday = window->getTree().getRootItem()->getSubItem (0);
    EXPECT_FALSE (monday->isOpen());
    monday->setSelected (true, true);
    EXPECT_TRUE (window->getDeleteButton().isEnabled());
    EXPECT_FALSE (window->getPlayButton().isEnabled());
    window->deleteSelection();
    ASSERT_TRUE (questionsShown (*app, 2));
    EXPECT_EQ (alerts.shown[1].alert.message, "Do you want to delete selected recordings from disk?");
    alerts.answer (1, 0);
    EXPECT_TRUE (mondayA.exists() && mondayB.exists());
    // A refusal is not remembered: the same deletion asks again, and only the yes to it removes
    // the files.
    window->deleteSelection();
    ASSERT_TRUE (questionsShown (*app, 3));
    alerts.answer (2, 1);
    EXPECT_FALSE (mondayA.exists() || mondayB.exists());
    EXPECT_TRUE (groupLabels (*window).isEmpty());

    // Deletions are collected while the window is open; the recorder hears of them once, when the
    // window is destroyed, not once for each of the five files.
    EXPECT_EQ (recorder->historyChanges, 0);
    window.reset();
    EXPECT_EQ (recorder->historyChanges, 1);
    QorRecordingHistory stored (properties.get());
    stored.load();
    EXPECT_TRUE (stored.getItems().empty());
}

TEST_F (HistoryWindowTest, AnAnswerAfterTheWindowClosedDoesNothing)
{
    const auto file = addRecording ("kept.wav", at (27, 8));
    auto window = openWindow();
    window->deleteSelection();
    ASSERT_TRUE (questionsShown (*app, 1));
    // The question outlives the window that asked it, so the code behind the answer has to find
    // out that the window is gone instead of using it.
    window.reset();
    app->alerts().answer (0, 1);
    EXPECT_TRUE (file.exists());
}

TEST_F (HistoryWindowTest, DetachingSavesAtOnceAndLetsGoOfTheRecorder)
{
    const auto file = addRecording ("detach.wav", at (27, 8));
    addRecording ("stays.wav", at (27, 9));
    auto window = openWindow();
    window->getTree().getRootItem()->getSubItem (0)->getSubItem (1)->setSelected (true, true);
    window->deleteSelection();
    ASSERT_TRUE (questionsShown (*app, 1));
    app->alerts().answer (0, 1);
    ASSERT_FALSE (file.exists());

    // A weak pointer watches the recorder without keeping it alive. After detaching, the fixture's
    // own reference has to be the last one, so that dropping it ends the recorder.
    const std::weak_ptr<HistoryTestRecorder> weak = recorder;
    window->detachRecorder();
    EXPECT_EQ (recorder->historyChanges, 1);
    QorRecordingHistory stored (properties.get());
    stored.load();
    EXPECT_EQ (stored.getItems().size(), 1u);
    recorder.reset();
    EXPECT_TRUE (weak.expired()) << "the window no longer holds the recorder";
    window->getTree().getRootItem()->getSubItem (0)->getSubItem (0)->setSelected (true, true);
    window->deleteSelection(); // inert but safe: the file goes, there is no history to tell
    window.reset();
}

TEST_F (HistoryWindowTest, KeysRevealDeleteAndToggleThePreview)
{
    const auto file = addRecording ("key.wav", at (27, 8));
    auto window = openWindow();

    EXPECT_FALSE (window->keyPressed (juce::KeyPress (juce::KeyPress::returnKey, juce::ModifierKeys::shiftModifier, 0)));
    EXPECT_TRUE (window->revealed.isEmpty());
    EXPECT_TRUE (window->keyPressed (juce::KeyPress (juce::KeyPress::returnKey)));
    EXPECT_EQ (window->revealed, juce::StringArray (file.getFullPathName()));

    EXPECT_TRUE (window->keyPressed (juce::KeyPress (juce::KeyPress::spaceKey)));
    EXPECT_TRUE (window->isPlaying());
    EXPECT_TRUE (isHidden (*window, window->getPlayButton()));
    EXPECT_FALSE (isHidden (*window, window->getStopButton()));
    EXPECT_TRUE (window->keyPressed (juce::KeyPress (juce::KeyPress::spaceKey)));
    EXPECT_FALSE (window->isPlaying());
    EXPECT_FALSE (isHidden (*window, window->getPlayButton()));
    EXPECT_TRUE (isHidden (*window, window->getStopButton()));

    EXPECT_TRUE (window->keyPressed (juce::KeyPress (juce::KeyPress::deleteKey)));
    EXPECT_TRUE (app->alerts().shown.empty()) << "the deletion is posted";
    ASSERT_TRUE (pumpMessagesUntil ([this] { return ! app->alerts().shown.empty(); }));
}

TEST_F (HistoryWindowTest, OnlyDragsFromTheHistoryTreeInterestTheToolbar)
{
    addRecording ("drag.wav", at (27, 8));
    auto window = openWindow();
    juce::Component other;
    using Details = juce::DragAndDropTarget::SourceDetails;
    // The source component decides: the description "x" is the same in both calls.
    EXPECT_TRUE (window->getToolbar().isInterestedInDragSource (Details ("x", &window->getTree(), {})));
    EXPECT_FALSE (window->getToolbar().isInterestedInDragSource (Details ("x", &other, {})));
    EXPECT_EQ (cmn::BaseRecorderHistoryComp::RecHistoryToolbar::dropMarkColour(), juce::Colour ((juce::uint8) 182, (juce::uint8) 0, (juce::uint8) 0, (juce::uint8) 255));
    auto* item = window->getTree().getRootItem()->getSubItem (0)->getSubItem (0);
    EXPECT_EQ (item->getDragSourceDescription().toString(), folder.getChildFile ("drag.wav").getFullPathName());
}

TEST_F (HistoryWindowTest, ARecordingDroppedOnDeleteAsksAsTheButtonDoes)
{
    const auto file = addRecording ("dropped.wav", at (27, 8));
    auto window = openWindow();
    window->addToDesktop (0);
    window->setVisible (true);
    auto& toolbar = window->getToolbar();
    auto& deleteButton = window->getDeleteButton();
    const juce::DragAndDropTarget::SourceDetails details (file.getFullPathName(), &window->getTree(), {});

    // The drag is over the button where the pointer is.
    juce::Desktop::setMousePosition (deleteButton.getScreenBounds().getCentre());
    // The window system moves the pointer in its own time, so the position is awaited before the
    // drag is simulated.
    ASSERT_TRUE (pumpMessagesUntil ([&] { return juce::Desktop::getMousePosition() == deleteButton.getScreenBounds().getCentre(); }));
    toolbar.itemDragEnter (details);
    EXPECT_EQ (toolbar.getDropTargetButton(), &deleteButton);
    // As large as the toolbar, so a button's bounds in the toolbar are pixel positions in the
    // image too.
    juce::Image image (juce::Image::ARGB, toolbar.getWidth(), toolbar.getHeight(), true);
    {
        juce::Graphics g (image);
        toolbar.paintOverChildren (g);
    }
    EXPECT_EQ (image.getPixelAt (deleteButton.getBounds().getCentreX(), deleteButton.getBounds().getCentreY()),
               cmn::BaseRecorderHistoryComp::RecHistoryToolbar::dropMarkColour());

    toolbar.itemDropped (details);
    EXPECT_EQ (toolbar.getDropTargetButton(), nullptr);
    ASSERT_TRUE (questionsShown (*app, 1));
    EXPECT_EQ (app->alerts().shown[0].alert.message, "Do you want to delete selected recording from disk?");
    app->alerts().answer (0, 1);
    EXPECT_FALSE (file.exists());
}

//==============================================================================
class HistoryPreviewTest : public RecorderHistoryFixture, public ::testing::WithParamInterface<std::pair<double, int>>
{
};

TEST_P (HistoryPreviewTest, ThePreviewPlaysBesideTheLiveSignalSeeksAndStopsAtTheEnd)
{
    const auto [rate, blockSize] = GetParam();
    addRecording ("preview.wav", at (27, 8), 1.0, 0.5f);
    juce::CriticalSection callbackLock;
    cmn::DeviceCallbackChain chain (callbackLock);
    FakeAudioIODevice device (FakeDeviceShape { "Fake", {}, { "Out 1", "Out 2" }, rate, blockSize });
    device.openWith (0, 2);
    device.start (&chain);

    auto window = openWindow (&chain);
    EXPECT_EQ (chain.getNumCallbacks(), 1);
    window->playSelected();
    ASSERT_TRUE (window->isPlaying());
    EXPECT_EQ (window->getProgress().percent, 0);

    // The audio thread's part allocates nothing, from the hand-over to the seek and the end.
    long long allocations = 0;
    // The counter exists only around the device's callback, so what the test allocates between
    // blocks is not counted. The block size is copied under a new name because a lambda may not
    // capture a structured binding before C++20.
    const auto pump = [&, block = blockSize] {
        AllocationCounter counter;
        device.pump (block);
        allocations += counter.count();
    };
    bool heard = false;
    // The preview reads ahead on its own thread, so the first blocks may be silent; 2000 tries
    // with a 1 ms pause bound the wait. The second output is compared, since a mono recording
    // could otherwise reach the first one only.
    for (int i = 0; i < 2000 && ! heard; ++i)
    {
        pump();
        heard = std::abs (device.getOutputs().getSample (1, blockSize - 1) - 0.5f) < 0.01f;
        if (! heard)
            juce::Thread::sleep (1); // the preview's own thread reads ahead meanwhile
    }
    ASSERT_TRUE (heard) << "both outputs carry the mono recording";

    const auto& progress = window->getProgress();
    juce::MouseEvent press (juce::Desktop::getInstance().getMainMouseSource(), { (float) progress.getWidth() / 2.0f, 1.0f },
                            {}, juce::MouseInputSource::defaultPressure, 0.0f, 0.0f, 0.0f, 0.0f,
                            &window->getProgress(), &window->getProgress(), juce::Time::getCurrentTime(),
                            { (float) progress.getWidth() / 2.0f, 1.0f }, juce::Time::getCurrentTime(), 1, false);
    window->getProgress().mouseDown (press);
    pump();
    // The press at half the width asks for 0.5 s of a 1 s recording. The tolerance allows for two
    // blocks: 2 * 4096 / 48000 + 0.01 is about 0.18 s, while a block of 1 at 44100 leaves little
    // more than 0.01 s.
    EXPECT_NEAR (window->getPreview().getPositionInSeconds(), 0.5, 2.0 * blockSize / rate + 0.01);

    while (! window->getPreview().hasFinished())
        pump();
    EXPECT_EQ (allocations, 0);
    // The audio side has finished by now, but the window follows only once messages are run.
    ASSERT_TRUE (pumpMessagesUntil ([&] { return ! window->isPlaying(); }));
    EXPECT_EQ (window->getProgress().percent, -1);
    EXPECT_FALSE (isHidden (*window, window->getPlayButton()));

    // One more block gives the audio side the chance to let go of the finished source; the retired
    // count then has to fall to zero while messages are run.
    pump();
    ASSERT_TRUE (pumpMessagesUntil ([&] { return window->getPreview().getNumRetiredSources() == 0; }));
    window.reset();
    EXPECT_EQ (chain.getNumCallbacks(), 0) << "the preview leaves the chain with the window";
    device.stop();
}

// The block sizes reach from a single sample to 4096, which at 48000 is about 85 ms, so a
// recording of 1 s passes in some twelve blocks.
INSTANTIATE_TEST_SUITE_P (Rates, HistoryPreviewTest,
                          ::testing::Values (std::make_pair (44100.0, 1), std::make_pair (48000.0, 512),
                                             std::make_pair (48000.0, 4096)));
} // namespace qor::test
