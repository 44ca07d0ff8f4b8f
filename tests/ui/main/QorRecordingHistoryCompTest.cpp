/*
 * Exercises the recording history dialog: its size, showing a recording's folder through the
 * system opener, and the automatic preview. The opener's launcher is replaced by one that only
 * stores the argument lists, so nothing is started on the machine and the tests can inspect what
 * would have been. Closing the dialog and starting the preview happen through the message loop, so
 * tests pump messages until the expected state is reached.
 */
#include "tests/ui/main/RecorderHistoryFixture.h"

#include "common/app/SystemOpener.h"
#include "ui/main/QorRecordingHistoryComp.h"

namespace qor::test
{
namespace
{
class HistoryDialogTest : public RecorderHistoryFixture
{
protected:
    void SetUp() override
    {
        RecorderHistoryFixture::SetUp();
        // The launcher is set statically and captures this fixture, so TearDown must take it out
        // before the fixture dies. Returning true reports a successful launch.
        cmn::SystemOpener::setLauncher ([this] (const juce::StringArray& arguments) {
            launched.push_back (arguments);
            return true;
        });
    }

    void TearDown() override
    {
        // Dialogs left open by a test are cancelled and given 50 ms to close while the launcher
        // and the base fixture still exist.
        juce::ModalComponentManager::getInstance()->cancelAllModalComponents();
        pumpMessagesFor (50);
        cmn::SystemOpener::setLauncher (nullptr);
        RecorderHistoryFixture::TearDown();
    }

    std::shared_ptr<cmn::BaseRecorder> makeRecorder()
    {
        // The fixture keeps its own reference, so a test can use the recorder again after the
        // dialog has closed.
        recorder = std::make_shared<HistoryTestRecorder> (history);
        return recorder;
    }

    std::vector<juce::StringArray> launched;
};

struct SizeCase
{
    juce::Rectangle<int> client;
    juce::Point<int> size;
};
} // namespace

TEST_F (HistoryDialogTest, TheDialogSizeFollowsTheUnitsAndTheMainClient)
{
    // An empty client area sets no limit and a large one does not stretch the dialog. In 500 by
    // 400 the width is cut to 500 and the height to 352, which leaves 48 of the client's height
    // free.
    const SizeCase cases[] = {
        { {}, { 560, 480 } },
        { { 0, 0, 2000, 1500 }, { 560, 480 } },
        { { 0, 0, 500, 400 }, { 500, 352 } },
    };
    for (const auto& c : cases)
        EXPECT_EQ (QorRecordingHistoryComp::dialogSize (14, 16, c.client), c.size) << c.client.toString();
}

TEST_F (HistoryDialogTest, RevealingHandsTheFolderOverAsOneArgumentAndClosesTheWindow)
{
    // The name holds a quote, a command substitution and a semicolon. If it ever passed through a
    // shell, that could create a file called x, which is looked for below.
    const auto file = addRecording ("it's $(touch x);.wav", at (27, 8));
    // The safe pointer turns null when the dialog is deleted, which is how the test notices the
    // closing.
    juce::Component::SafePointer<juce::Component> dialog (QorRecordingHistoryComp::showRecorderHistory (makeRecorder(), false, {}));
    ASSERT_NE (dialog.getComponent(), nullptr);
    auto& window = static_cast<QorRecordingHistoryComp::RecordingHistoryDialog*> (dialog.getComponent())->getHistoryComp();
    EXPECT_EQ (window.getBounds().getY(), juce::roundToInt (0.5 * cmn::getLookAndFeelUnitHeight()));
    ASSERT_EQ (window.getSelectedFile(), file);

    window.openSelectedFileLocation();
    ASSERT_EQ (launched.size(), 1u);
    // The match is against whole entries, so the folder path must be one argument by itself,
    // neither quoted nor split.
    EXPECT_TRUE (launched[0].contains (folder.getFullPathName()));
    EXPECT_EQ (launched[0].size(), 2) << launched[0].joinIntoString ("|");
    // The window reference taken above dangles from here on.
    ASSERT_TRUE (pumpMessagesUntil ([&] { return dialog.getComponent() == nullptr; })) << "the window closes";
    EXPECT_FALSE (folder.getChildFile ("x").exists());
    EXPECT_FALSE (juce::File::getCurrentWorkingDirectory().getChildFile ("x").exists());

    // A recording gone since: its folder is shown.
    file.deleteFile();
    // A component made without a dialog is enough here, and the file is passed in explicitly
    // because it no longer exists on disk.
    QorRecordingHistoryComp gone (recorder, nullptr);
    EXPECT_TRUE (gone.revealRecording (file));
    ASSERT_EQ (launched.size(), 2u);
    EXPECT_TRUE (launched[1].contains (folder.getFullPathName()));
}

TEST_F (HistoryDialogTest, AutoPlayPreviewsTheNewestRecording)
{
    addRecording ("older.wav", at (26, 8));
    addRecording ("newest.wav", at (27, 8));
    juce::Component::SafePointer<juce::Component> dialog (QorRecordingHistoryComp::showRecorderHistory (makeRecorder(), true, "Title"));
    auto& window = static_cast<QorRecordingHistoryComp::RecordingHistoryDialog*> (dialog.getComponent())->getHistoryComp();
    // Has to be checked before any message is pumped, since the first round may already start the
    // preview.
    EXPECT_FALSE (window.isPlaying()) << "the preview starts through a posted call";
    ASSERT_TRUE (pumpMessagesUntil ([&] { return window.isPlaying(); }));
    EXPECT_EQ (window.getSelectedFile().getFileName(), "newest.wav");
}

} // namespace qor::test
