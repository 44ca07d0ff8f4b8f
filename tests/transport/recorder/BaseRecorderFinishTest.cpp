// Finishing a recording: the order of the notifications and actions, the history entry, and the
// save dialog of "Ask after recording".
#include "tests/engine/SmallDisk.h"
#include "tests/support/MessagePump.h"
#include "tests/transport/recorder/RecorderTestSupport.h"

#include <gtest/gtest.h>

using namespace qor;
using namespace qor::test;

namespace
{
// Records through a RecorderRig, finishes, and compares the rig's event log, clipboard, errors,
// history and files with what should have happened. recordSomething leaves a recording running,
// and finishRecording then ends it. With naming switched off, finishing also leaves a request in
// rig.dialogs, and the answer given to it decides what becomes of the temporary file.
// BaseRecorderAskAfterRecording brings its tests to that point, and BaseRecorderFailedCopy builds
// on it with a target folder that refuses the copy.
constexpr int allFinishActions = 0x80 | 0x20 | 0x1 | 0x4 | 0x8 | 0x2;

// Returns with the recording still running, so the caller has to call finishRecording. Each cycle
// hands over the audio of the one before: the default 4 cycles of 256 samples put 3 * 256 = 768
// samples into the file.
juce::File recordSomething (RecorderRig& rig, int cycles = 4)
{
    const auto file = rig.start (QorRecordSource::effectsOutput);
    juce::AudioBuffer<float> block (2, 256);
    // Left is a constant 0.1 and right 0.2, so the recording is not silent and its channels
    // differ.
    for (int i = 0; i < 256; ++i)
        for (int c = 0; c < 2; ++c)
            block.setSample (c, i, 0.1f * (float) (c + 1));
    for (int n = 0; n < cycles; ++n)
        rig.cycle (256, { { &block, QorRecordSource::effectsOutput } });
    return file;
}

// Takes the whole file, header included, so two files compare byte for byte. A file that cannot be
// read gives an empty block, which never equals a real recording.
juce::MemoryBlock bytesOf (const juce::File& file)
{
    juce::MemoryBlock data;
    file.loadFileAsData (data);
    return data;
}

TEST (BaseRecorderFinish, RunsTheActionsInOrderAfterStopping)
{
    RecorderRig rig;
    rig.build();
    rig.settings->getCurrent().post = allFinishActions;
    const auto file = recordSomething (rig);
    // Drops what building and starting logged, so the list below holds only what finishing caused.
    rig.events.clear();
    rig.recorder->finishRecording();

    EXPECT_EQ (rig.events, (juce::StringArray { "stopped", "custom", "stop playback", "history changed",
                                                       "show history", "reveal", "open" }));
    // Copying the path logs no event, so the clipboard is checked apart from the order above.
    EXPECT_EQ (rig.services->clipboard, juce::StringArray { file.getFullPathName() });
    ASSERT_EQ (rig.history->getItems().size(), 1u);
    EXPECT_EQ (rig.history->getItems()[0]->path, file.getFullPathName());
    EXPECT_GT (rig.history->getItems()[0]->time, 0);
    EXPECT_TRUE (rig.recorder->getFilePath().isEmpty());
    EXPECT_FALSE (rig.recorder->isWriting());

    // Saved at once: a fresh history reads the entry back.
    QorRecordingHistory reread (rig.properties.get());
    ASSERT_TRUE (reread.load());
    ASSERT_EQ (reread.getItems().size(), 1u);
    EXPECT_EQ (reread.getItems()[0]->path, file.getFullPathName());
}

TEST (BaseRecorderFinish, FileDeletedBeforeFinishingGetsNoEntryAndNoFinishActions)
{
    RecorderRig rig;
    rig.build();
    rig.settings->getCurrent().post = allFinishActions;
    const auto file = recordSomething (rig);
    // Deleted while the recording still runs, so it is finishRecording that has to notice the file
    // is gone.
    ASSERT_TRUE (file.deleteFile());
    rig.events.clear();
    rig.recorder->finishRecording();

    // These three do not depend on the file. The history entry, the clipboard and the show, reveal
    // and open actions do, and must all be left out.
    EXPECT_EQ (rig.events, (juce::StringArray { "stopped", "custom", "stop playback" }));
    EXPECT_TRUE (rig.services->clipboard.isEmpty());
    EXPECT_TRUE (rig.history->getItems().empty());
}

TEST (BaseRecorderFinish, RecordingAFileAlreadyInTheHistoryUpdatesItsItem)
{
    RecorderRig rig;
    rig.build();
    const auto first = recordSomething (rig);
    rig.recorder->finishRecording();
    ASSERT_EQ (rig.history->getItems().size(), 1u);
    const auto item = rig.history->getItems()[0];
    // The item is reached through a pointer, so this changes the history's own entry. An old time
    // of 1 makes the update visible even if both recordings end within the same clock tick.
    item->time = 1;

    // The next recording goes to the same path (the user chose it again).
    rig.settings->getCurrent().naming = false;
    recordSomething (rig);
    rig.recorder->finishRecording();
    ASSERT_EQ (rig.dialogs->requests.size(), 1u);
    rig.dialogs->requests[0].answer (cmn::FileURL (first));

    ASSERT_EQ (rig.history->getItems().size(), 1u);
    EXPECT_GT (rig.history->getItems()[0]->time, 1);
}

class BaseRecorderAskAfterRecording : public ::testing::Test
{
protected:
    void SetUp() override
    {
        rig.build();
        rig.settings->getCurrent().naming = false;
        rig.settings->getCurrent().post = 0;
        temporary = recordSomething (rig);
        rig.recorder->finishRecording();
        // A fatal failure in SetUp keeps the test body from running, so answer() can rely on
        // requests[0] being there.
        ASSERT_EQ (rig.dialogs->requests.size(), 1u);
        ASSERT_TRUE (temporary.existsAsFile());
        // Read before any answer is given, because an answer may delete the temporary file.
        recordedBytes = bytesOf (temporary);
    }

    // Plays the user's reply to the one open dialog; nullopt stands for Cancel.
    void answer (std::optional<juce::File> chosen)
    {
        auto& pending = rig.dialogs->requests[0];
        pending.answer (chosen.has_value() ? std::optional<cmn::FileURL> (cmn::FileURL (*chosen)) : std::nullopt);
    }

    RecorderRig rig;
    juce::File temporary;
    juce::MemoryBlock recordedBytes;
};

TEST_F (BaseRecorderAskAfterRecording, WritesAHiddenTemporaryFileInTheFolderAndAsksOnceStopped)
{
    const auto folder = rig.settings->getRecordingFolder();
    EXPECT_EQ (temporary.getParentDirectory(), folder);
    EXPECT_TRUE (temporary.getFileName().startsWithChar ('.'));
    EXPECT_FALSE (rig.recorder->isWriting());

    const auto& request = rig.dialogs->requests[0].request;
    EXPECT_FALSE (request.forOpening);
    EXPECT_EQ (request.title, "Choose a file for saving the recording");
    EXPECT_EQ (request.wildcard, "*.wav;");
    EXPECT_EQ (request.flags, QorFileDialogService::saveMode | QorFileDialogService::canSelectFiles
                                  | QorFileDialogService::warnAboutOverwriting);
    EXPECT_EQ (request.startFile.getParentDirectory(), folder);
    // Only the start of the proposed name is compared, since the rest holds the current date and
    // time.
    EXPECT_TRUE (request.startFile.getFileName().startsWith ("Recording ")) << request.startFile.getFileName();
    EXPECT_EQ (request.startFile.getFileExtension(), ".wav");
}

TEST_F (BaseRecorderAskAfterRecording, CancelDeletesTheTemporaryRecording)
{
    answer (std::nullopt);
    EXPECT_FALSE (temporary.exists());
    EXPECT_TRUE (rig.history->getItems().empty());
    EXPECT_TRUE (rig.services->errors.isEmpty());
}

TEST_F (BaseRecorderAskAfterRecording, NameWithoutExtensionGetsTheFormatsExtension)
{
    const auto chosen = rig.home.folder.getChildFile ("Songs/idea");
    ASSERT_TRUE (chosen.getParentDirectory().createDirectory());
    answer (chosen);

    const auto kept = chosen.withFileExtension ("wav");
    EXPECT_TRUE (kept.existsAsFile());
    EXPECT_EQ (bytesOf (kept), recordedBytes);
    EXPECT_FALSE (temporary.exists());
    ASSERT_EQ (rig.history->getItems().size(), 1u);
    EXPECT_EQ (rig.history->getItems()[0]->path, kept.getFullPathName());
    // The folder of the chosen file is remembered, not the recording folder.
    EXPECT_EQ (rig.settings->getRecentFolder(), chosen.getParentDirectory().getFullPathName());
    EXPECT_TRUE (rig.services->errors.isEmpty());
}

// Source and target are one file here. Copying and then deleting the source would destroy the only
// recording.
TEST_F (BaseRecorderAskAfterRecording, ChoosingTheTemporaryFileKeepsIt)
{
    answer (temporary);
    EXPECT_EQ (bytesOf (temporary), recordedBytes);
    ASSERT_EQ (rig.history->getItems().size(), 1u);
    EXPECT_EQ (rig.history->getItems()[0]->path, temporary.getFullPathName());
}

enum class CopyFailure
{
    fullDisk,
    readOnlyFolder
};

// WithParamInterface adds only the parameter; TestWithParam would bring in a second
// ::testing::Test base beside the one from the fixture.
class BaseRecorderFailedCopy : public BaseRecorderAskAfterRecording,
                               public ::testing::WithParamInterface<CopyFailure>
{
};

// The copy into the chosen folder fails: a file already at the chosen path keeps its bytes, the
// temporary recording stays and the error says where it is.
TEST_P (BaseRecorderFailedCopy, KeepsTheTargetAndTheRecording)
{
    SmallDisk disk (256);
    const auto chosen = disk.folder.getChildFile ("take.wav");
    // The older take has to be written before the disk is filled or locked.
    ASSERT_TRUE (chosen.replaceWithText ("an older take"));
    bool readOnlyByPermission = false;
    // A read-only mount is tried first, with folder permissions as the fallback. The superuser
    // ignores permissions, so the copy would succeed there and the test is skipped.
    if (GetParam() == CopyFailure::fullDisk)
        disk.fill();
    else if (! disk.makeReadOnly())
    {
        if (::geteuid() == 0)
            GTEST_SKIP() << "no read-only mount, and permissions do not bind the superuser";
        readOnlyByPermission = disk.folder.setReadOnly (true);
        ASSERT_TRUE (readOnlyByPermission);
    }
    answer (chosen);
    // The disk is made usable again before the checks, because a failing ASSERT leaves the
    // function at once.
    disk.release();
    disk.makeWritable();
    if (readOnlyByPermission)
        disk.folder.setReadOnly (false);

    EXPECT_EQ (chosen.loadFileAsString(), "an older take");
    EXPECT_EQ (bytesOf (temporary), recordedBytes);
    ASSERT_EQ (rig.services->errors.size(), 1);
    EXPECT_EQ (rig.services->errors[0], "Recording error: Unable to copy the recording to the file '"
                                            + chosen.getFullPathName() + "'.\nThe recording is kept in '"
                                            + temporary.getFullPathName() + "'.");
    EXPECT_TRUE (rig.history->getItems().empty());
}

INSTANTIATE_TEST_SUITE_P (Failures, BaseRecorderFailedCopy,
                          ::testing::Values (CopyFailure::fullDisk, CopyFailure::readOnlyFolder));

// A disk that fills while recording: the writes that fail are not passed over in silence.
TEST (BaseRecorderFinish, WritesRefusedByAFullDiskAreReported)
{
    RecorderRig rig;
    rig.build();
    SmallDisk disk (256);
    rig.settings->setFolder (disk.folder.getFullPathName());
    rig.settings->getCurrent().post = 0;
    const auto file = rig.start (QorRecordSource::effectsOutput);
    // Filled only after the start, so the file could still be created and it is the later writes
    // that fail.
    disk.fill();
    juce::AudioBuffer<float> block (2, 512);
    block.clear();
    // 49 of the 50 cycles are handed over: 49 * 512 = 25088 stereo samples, about 100 KB at 16
    // bits. Silence will do, as WAV stores it uncompressed.
    for (int n = 0; n < 50; ++n)
        rig.cycle (512, { { &block, QorRecordSource::effectsOutput } });
    rig.recorder->finishRecording();
    disk.release();

    // One message for the whole recording, however many writes failed.
    ASSERT_EQ (rig.services->errors.size(), 1);
    EXPECT_EQ (rig.services->errors[0],
               "Recording error: Some audio could not be written in time and is missing from the recording.");
}

TEST (BaseRecorderFinish, WithoutADialogServiceTheTemporaryRecordingStays)
{
    RecorderRig rig;
    rig.build();
    rig.settings->getCurrent().naming = false;
    // With nobody to ask, the recording must stay under its temporary name rather than be lost.
    QorFileDialogService::install (nullptr);
    const auto temporary = recordSomething (rig);
    rig.recorder->finishRecording();
    EXPECT_TRUE (temporary.existsAsFile());
    EXPECT_GT (temporary.getSize(), 44);
}

TEST (BaseRecorderFinish, NewRecordingMayStartWhileTheDialogIsOpen)
{
    RecorderRig rig;
    rig.build();
    rig.settings->getCurrent().naming = false;
    rig.settings->getCurrent().post = 0;
    const auto first = recordSomething (rig);
    rig.recorder->finishRecording();
    const auto second = recordSomething (rig);
    EXPECT_NE (first, second);
    EXPECT_TRUE (rig.recorder->isWriting());

    const auto chosen = rig.home.folder.getChildFile ("first.wav");
    // Answers the first request while the second recording is being written. The answer must act
    // on the first temporary file and leave the running one alone.
    rig.dialogs->requests[0].answer (cmn::FileURL (chosen));
    EXPECT_TRUE (chosen.existsAsFile());
    EXPECT_TRUE (second.existsAsFile());
    rig.recorder->finishRecording();
    EXPECT_EQ (rig.dialogs->requests.size(), 2u);
}
} // namespace
