// The user's file operations on a real device in a temporary data folder: backups, restores,
// exports and imports, answered through a fake dialog service and the recorded boxes of the
// test service object.
#include "engine/QorFileManager.h"
#include "engine/QorImpulseManager.h"
#include "engine/QorProgressTaskRunner.h"
#include "engine/QorRestoreBackupThread.h"
#include "engine/device/QorDevice.h"
#include "engine/device/QorDeviceManager.h"

#include "common/app/RecentLists.h"
#include "tests/engine/ImpulseTestFiles.h"
#include "tests/engine/RecordingServices.h"
#include "tests/engine/SmallDisk.h"
#include "tests/support/MessagePump.h"
#include "tests/support/TestAudioDriver.h"
#include "tests/support/TestApp.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

#include <thread>

namespace
{
using namespace qor;
using test::FakeDialogService;
using test::RecordingTaskRunner;

// Runs the file operations against a real device, with the user's part played by fakes: file
// dialogs are recorded until a test answers them, message boxes are collected, and tasks go
// through a recording runner. Most results arrive through posted messages, so tests pump the
// message loop before checking them.
class FileOperationsTest : public ::testing::Test
{
protected:
    // The fake services are installed before the device opens, so they are in place for anything
    // it asks of them. Installing hands over ownership, which is why plain pointers are taken
    // first.
    void SetUp() override
    {
        app = test::TestApp::create();
        auto service = std::make_unique<FakeDialogService>();
        dialogs = service.get();
        QorFileDialogService::install (std::move (service));
        auto runner = std::make_unique<RecordingTaskRunner>();
        tasks = runner.get();
        QorProgressTaskRunner::install (std::move (runner));

        manager = std::make_shared<QorDeviceManager> (app->getSettings());
        manager->openDeviceNow();
        device = manager->getDevice();
        files = device->getFileManager();
        // A restore normally pauses between records; without the pause, 128 of them run through
        // quickly.
        files->restorePauseMs = 0;
        folder = app->getRoot().getChildFile ("user");
        folder.createDirectory();
    }

    // The shared pointers go first and the loop is pumped afterwards, so messages still queued run
    // while the services and the application exist. Taking the services out ends the life of the
    // fakes, after which dialogs and tasks must not be used.
    void TearDown() override
    {
        files.reset();
        device.reset();
        manager.reset();
        test::pumpMessagesFor (20);
        QorFileDialogService::install (nullptr);
        QorProgressTaskRunner::install (nullptr);
        app.reset();
    }

    // Returns the live list, not a copy, so clearing it restarts the box numbers at 0.
    std::vector<test::RecordingAlertPresenter::Shown>& shown() { return app->alerts().shown; }

    // The count is the total since the list was last cleared, not the number of new boxes.
    bool waitForBoxes (size_t count) { return test::pumpMessagesUntil ([&] { return shown().size() >= count; }); }

    // Answers the newest request. The assertion leaves just this helper, so a missing dialog marks
    // the test as failed but does not stop it.
    void answerDialog (std::optional<cmn::FileURL> url)
    {
        ASSERT_FALSE (dialogs->requests.empty());
        dialogs->requests.back().answer (std::move (url));
    }

    /** A preset of the device's own kind, named for the test. */
    std::shared_ptr<QorRawPresetData> presetBytes (const juce::String& name)
    {
        // Starting from a preset the device makes itself gives bytes in its own format; the test
        // changes nothing but the name.
        auto preset = device->createPresetData ({});
        preset->name = name;
        return preset->toRawData();
    }

    /** 128 records, record i for cell i named "Restored i"; those in `empty` carry no bytes. */
    QorPresetInfoList backupRecords (std::initializer_list<int> empty = {})
    {
        QorPresetInfoList records;
        for (int i = 0; i < 128; ++i)
        {
            auto r = std::make_shared<QorPresetInfo>();
            r->deviceCodeA = 1;
            r->deviceCodeB = 255;
            r->deviceVersion = "4.0";
            r->cellIndex = i;
            // An empty record still takes its place in the list, so the count stays 128 and the
            // cell order unbroken.
            if (std::find (empty.begin(), empty.end(), i) == empty.end())
                r->rawData = presetBytes ("Restored " + juce::String (i));
            records.push_back (r);
        }
        return records;
    }

    /** A backup file whose impulse section holds a usable impulse in slot 10. */
    juce::File writeBackup (const QorPresetInfoList& records, const juce::String& name = "Saved.vndvo_Backup",
                            float impulseGain = 0.5f)
    {
        const auto impulse = std::make_shared<QorNamedMemBlock> ("Room", test::vnirBlock (test::wavFile (64), impulseGain));
        // Composed directly instead of through the file manager, so a test can put in record lists
        // and impulses the device would not produce. Slots other than 10 return null and are
        // written as empty.
        const auto data = QorPresetContainer::compose (records, 140, true, [&] (int slot)
        {
            return slot == 10 ? impulse : nullptr;
        });
        const auto file = folder.getChildFile (name);
        file.replaceWithData (data.getData(), data.getSize());
        return file;
    }

    juce::StringArray cellNames()
    {
        juce::StringArray names;
        for (int i = 0; i < 128; ++i)
            names.add (device->getCell (i)->name);
        return names;
    }

    /** The newest entry of a recent list, as the file it names. */
    juce::String newestRecent (const juce::String& key)
    {
        // The entries are stored as text and the newest comes first; the text is turned back into
        // a path for comparison.
        const auto entries = cmn::RecentLists::entriesOf (app->getRecentFiles (key));
        return entries.isEmpty() ? juce::String() : cmn::FileURL::fromDecodedText (entries[0]).getFullPathName();
    }

    // A slot's bytes as a string (empty for an empty slot): JUCE compares two empty memory
    // blocks with memcmp of null pointers.
    std::string slotBytes (int slot)
    {
        const auto block = device->getImpulseManager()->getImpulse (slot);
        return block != nullptr ? test::bytesOf (block->getData()) : std::string();
    }

    std::unique_ptr<test::TestApp> app;
    // Borrowed: the service registry owns this object, and the task runner below, until TearDown
    // replaces them.
    FakeDialogService* dialogs = nullptr;
    RecordingTaskRunner* tasks = nullptr;
    // These three are shared pointers so that a test can drop them early and see what happens to
    // late callbacks. Resetting them again in TearDown is harmless.
    std::shared_ptr<QorDeviceManager> manager;
    std::shared_ptr<QorDevice> device;
    std::shared_ptr<QorFileManager> files;
    juce::File folder;
};

/** Reads a container the way a later start would. */
struct ReadBack
{
    // A file that cannot be opened leaves result at its initial failure, so tests need to check
    // result before looking at the records.
    explicit ReadBack (const juce::File& file)
    {
        juce::FileInputStream in (file);
        if (! in.openedOk())
            return;
        // Reads the header word behind the 4-byte magic for its own check, then goes back to the
        // start, because the container reader wants the whole stream.
        in.setPosition (4);
        header = in.readInt();
        in.setPosition (0);
        result = QorPresetContainer::read (in, records, info, &impulses);
    }

    int header = 0;
    juce::Result result = juce::Result::fail ("unread");
    QorPresetInfoList records;
    QorPresetContainer::ReadResult info;
    QorPresetContainer::ImpulseList impulses;
};

TEST_F (FileOperationsTest, BackupNamesFollowTheTemplateAndAreMadeLegal)
{
    // JUCE counts months from 0, so 11 is December. The last argument takes the fields as local
    // time, which keeps the expected text the same in each time zone.
    const juce::Time when (2026, 11, 15, 4, 58, 0, 0, true);
    const auto product = app->getProductName();
    struct Case { juce::String nameTemplate, expected; };
    // Codes are expanded first and illegal characters replaced afterwards: "%d/%m/%Y %H:%M"
    // becomes 15/12/2026 04:58, then 15-12-2026 04-58. A doubled percent sign turns into one and
    // then into a single dash. The extension is added last, so its dot survives.
    const Case cases[] = {
        { "Presets %d-%b-%Y %I-%M %p", "Presets 15-Dec-2026 04-58 AM.vndvo_Backup" },
        { "", ".vndvo_Backup" },
        { "%app %Y", product + " 2026.vndvo_Backup" },
        { "%d/%m/%Y %H:%M", "15-12-2026 04-58.vndvo_Backup" },
        { "a.b%%c", "a-b-c.vndvo_Backup" },
    };
    for (const auto& c : cases)
        EXPECT_EQ (QorFileManager::makeBackupName (c.nameTemplate, when), c.expected) << c.nameTemplate;

    // Dots and percent signs are replaced along with the path and wildcard characters, while the
    // space is kept.
    EXPECT_EQ (QorFileManager::sanitiseFileName ("a.b/c\\d:e%f&g*h?i j"), "a-b-c-d-e-f-g-h-i j");
}

TEST_F (FileOperationsTest, BackupHoldsEveryCellAndTheImpulseSlots)
{
    // A fixed clock makes the proposed file name predictable.
    files->clock = [] { return juce::Time (2026, 11, 15, 4, 58, 0, 0, true); };
    files->createDeviceBackupWithGrantedPermissions();

    ASSERT_EQ (dialogs->requests.size(), 1u);
    const auto& request = dialogs->requests[0].request;
    EXPECT_FALSE (request.forOpening);
    EXPECT_EQ (request.startFile.getFileName(), "Presets 15-Dec-2026 04-58 AM.vndvo_Backup");
    EXPECT_EQ (request.wildcard, "*.vndvo_Backup;");
    EXPECT_EQ (request.flags, QorFileDialogService::saveMode | QorFileDialogService::canSelectFiles
                                  | QorFileDialogService::warnAboutOverwriting);

    const auto target = folder.getChildFile ("Mine.vndvo_Backup");
    answerDialog (cmn::FileURL (target));

    // Read without pumping first: the backup is written while the dialog's answer is being
    // handled.
    const ReadBack back (target);
    ASSERT_TRUE (back.result.wasOk()) << back.result.getErrorMessage();
    // Version 140 in the upper bytes, with the lowest bit announcing the impulse section.
    EXPECT_EQ (back.header, 0x00008C01);
    ASSERT_EQ (back.records.size(), 128u);
    for (int i = 0; i < 128; ++i)
        EXPECT_EQ (back.records[(size_t) i]->cellIndex, i);
    EXPECT_EQ (back.impulses.size(), 100u);

    // The setting and the recent list are updated for a finished backup; the failure test checks
    // that neither changes otherwise.
    EXPECT_TRUE (app->getSettings()->getBoolValue ("qor.have.any.backup"));
    EXPECT_EQ (newestRecent ("qor.backup"), target.getFullPathName());
    ASSERT_TRUE (waitForBoxes (1));
    EXPECT_EQ (shown()[0].alert.message, "The backup \"Mine\" is complete.");
    EXPECT_FALSE (files->hasPendingFileChooser());
}

TEST_F (FileOperationsTest, FailedBackupShowsTheErrorAndKeepsWhatWasStored)
{
    // A folder standing at the chosen path.
    const auto blocked = folder.getChildFile ("Blocked.vndvo_Backup");
    // A folder cannot be opened for writing as a file, and the file inside it would reveal any
    // attempt to remove the folder first.
    blocked.createDirectory();
    blocked.getChildFile ("inside").replaceWithText ("kept");

    files->createDeviceBackupWithGrantedPermissions();
    answerDialog (cmn::FileURL (blocked));
    ASSERT_TRUE (waitForBoxes (1));
    EXPECT_EQ (shown()[0].alert.kind, cmn::AlertPresenter::Kind::error);
    EXPECT_EQ (shown()[0].alert.message, "Unable to open file for writing");
    EXPECT_EQ (blocked.getChildFile ("inside").loadFileAsString(), "kept");

    // A disk that takes no more data: the earlier backup of that name keeps its bytes.
    test::SmallDisk disk (64);
    const auto earlier = disk.folder.getChildFile ("Earlier.vndvo_Backup");
    ASSERT_TRUE (earlier.replaceWithText ("earlier backup"));
    files->createDeviceBackupWithGrantedPermissions();
    // The disk is filled after the earlier backup is in place and before the answer starts the
    // write. It is released straight afterwards, because the write has ended by the time the
    // answer returns.
    disk.fill();
    answerDialog (cmn::FileURL (earlier));
    disk.release();
    ASSERT_TRUE (waitForBoxes (2));
    EXPECT_EQ (shown()[1].alert.kind, cmn::AlertPresenter::Kind::error);
    EXPECT_TRUE (shown()[1].alert.message.isNotEmpty());
    EXPECT_EQ (earlier.loadFileAsString(), "earlier backup");

    EXPECT_FALSE (app->getSettings()->getBoolValue ("qor.have.any.backup"));
    EXPECT_EQ (app->getRecentFiles ("qor.backup").getNumFiles(), 0);
}

TEST_F (FileOperationsTest, RefusedBackupsChangeNoCellAndNoImpulseSlot)
{
    auto swapped = backupRecords();
    // The count stays right, but index 5 now holds cell 6, so only the order check can catch it.
    std::swap (swapped[5], swapped[6]);
    auto short127 = backupRecords();
    short127.pop_back();

    const auto whole = writeBackup (backupRecords(), "Whole.vndvo_Backup");
    juce::MemoryBlock truncated;
    whole.loadFileAsData (truncated);
    // Half the bytes end in the middle of the container, so reading fails before the number or
    // order of presets can matter.
    truncated.setSize (truncated.getSize() / 2);
    const auto cut = folder.getChildFile ("Cut.vndvo_Backup");
    cut.replaceWithData (truncated.getData(), truncated.getSize());

    // An impulse the store refuses (a head gain of 16) refuses the whole backup with the
    // store's own message.
    QorPresetContainer::ImpulseList unusable (100);
    unusable[10] = std::make_shared<QorNamedMemBlock> ("Room", test::vnirBlock (test::wavFile (64), 16.0f));
    // Asks the store directly for its refusal text, so the test does not depend on the wording.
    // The list is refused as a whole, and slot 10 is recorded after this call.
    const auto refusal = device->getImpulseManager()->storeImpulses (unusable);
    ASSERT_TRUE (refusal.failed());

    struct Case { juce::File file; juce::String message; };
    const Case cases[] = {
        { writeBackup (backupRecords(), "Loud.vndvo_Backup", 16.0f), refusal.getErrorMessage() },
        { writeBackup (short127, "Short.vndvo_Backup"), "Invalid backup file: wrong number of presets" },
        { writeBackup (swapped, "Swapped.vndvo_Backup"), "Invalid backup file: wrong order of presets" },
        { cut, "The preset data is corrupt." },
    };

    const auto namesBefore = cellNames();
    const auto slotBefore = slotBytes (10);
    for (const auto& c : cases)
    {
        // Makes the question box 0 and the error box 1 in each round.
        shown().clear();
        files->restoreDeviceBackupWithGrantedPermissions (cmn::FileURL (c.file));
        ASSERT_TRUE (waitForBoxes (1));
        EXPECT_EQ (shown()[0].alert.message,
                   "All existing \"Dravo\" presets will be overwritten. Do you want to continue?");
        // Answers box 0 with reply 1, which agrees to overwrite. The files are thus refused after
        // consent, and still before anything is changed.
        app->alerts().answer (0, 1);
        ASSERT_TRUE (waitForBoxes (2)) << c.message;
        EXPECT_EQ (shown()[1].alert.kind, cmn::AlertPresenter::Kind::error);
        EXPECT_EQ (shown()[1].alert.message, c.message);
        EXPECT_EQ (cellNames(), namesBefore);
        EXPECT_EQ (slotBytes (10), slotBefore);
        // No task was started, so the checks and the storing of impulses come before the first
        // cell is written. The "Loud" case depends on that order, since its presets are valid.
        EXPECT_TRUE (tasks->launched.empty());
    }
}

TEST_F (FileOperationsTest, RestoreWritesTheCellsAndSlotsWhileWatchersAndEffectsAreOff)
{
    // Record 3 carries no bytes; its cell has to keep the preset it had.
    const auto backup = writeBackup (backupRecords ({ 3 }));
    const auto cell3Before = device->getCell (3)->name;
    ASSERT_TRUE (device->getPresetManager()->getWatcher().isThreadRunning());

    manager->restoreDeviceBackup (cmn::FileURL (backup));
    ASSERT_TRUE (waitForBoxes (1));
    app->alerts().answer (0, 1);

    // The task has been launched; its completion can only run once the loop is pumped again.
    ASSERT_EQ (tasks->titles(), juce::StringArray ("Restoring \"Dravo\" backup..."));
    // With the watchers stopped, the files written by the restore are not picked up as changes
    // from outside while it is still running.
    EXPECT_FALSE (device->getPresetManager()->getWatcher().isThreadRunning());
    EXPECT_FALSE (device->getImpulseManager()->getFileWatcher().isThreadRunning());
    EXPECT_FALSE (manager->areEffectsEnabled());
    // The impulse is already stored when the task starts; the task itself has just the cells left
    // to do.
    EXPECT_EQ (slotBytes (10), test::bytesOf (test::vnirBlock (test::wavFile (64), 0.5f)));

    ASSERT_TRUE (waitForBoxes (2));
    EXPECT_EQ (shown()[1].alert.message, "The backup \"Saved\" is successfully restored.");
    // Checks that the empty record was skipped without moving its neighbours: cell 4 holds
    // "Restored 4", not the preset of another cell.
    for (int i = 0; i < 128; ++i)
        EXPECT_EQ (device->getCell (i)->name, i == 3 ? cell3Before : "Restored " + juce::String (i)) << i;
    // Watching and effects must come back once the task is complete, or later changes on disk
    // would go unnoticed and the sound would stay unprocessed.
    EXPECT_TRUE (device->getPresetManager()->getWatcher().isThreadRunning());
    EXPECT_TRUE (device->getImpulseManager()->getFileWatcher().isThreadRunning());
    EXPECT_TRUE (manager->areEffectsEnabled());
    EXPECT_EQ (newestRecent ("qor.backup"), backup.getFullPathName());
}

TEST_F (FileOperationsTest, CancelledRestoreKeepsTheCellsAlreadyWritten)
{
    constexpr int cancelAfter = 10;
    files->prepareRestoreTask = [] (QorProgressTask& task)
    {
        // Takes the place of the pause after a record and counts its calls in n, which lives
        // inside the lambda. The tenth call asks the task to stop, so cells 0 to 9 are written and
        // cell 10 is not.
        task.setPause ([&task, n = 0] (int) mutable
        {
            if (++n == cancelAfter)
                task.requestExit();
        });
    };
    const auto backup = writeBackup (backupRecords());
    const auto namesBefore = cellNames();

    files->restoreDeviceBackupWithGrantedPermissions (cmn::FileURL (backup));
    ASSERT_TRUE (waitForBoxes (1));
    app->alerts().answer (0, 1);
    ASSERT_TRUE (waitForBoxes (2));

    EXPECT_EQ (shown()[1].alert.message, "Reading \"Dravo\": canceled by user");
    // Cancelling undoes nothing: the first ten cells keep the restored presets and the others
    // their old ones.
    for (int i = 0; i < 128; ++i)
        EXPECT_EQ (device->getCell (i)->name, i < cancelAfter ? "Restored " + juce::String (i) : namesBefore[i]) << i;
    // A cancelled restore has to switch the watchers and effects on again, just like a completed
    // one.
    EXPECT_TRUE (device->getPresetManager()->getWatcher().isThreadRunning());
    EXPECT_TRUE (device->getImpulseManager()->getFileWatcher().isThreadRunning());
    EXPECT_TRUE (manager->areEffectsEnabled());
}

// The program killed half-way through a restore leaves the cell files as they are at that
// moment: some restored, the rest old. The disk is copied at that moment (on the message thread,
// between two cell writes, as a kill would find it), and a device started on the copy must hold
// the whole backup and say that the restore was interrupted.
TEST_F (FileOperationsTest, ARestoreKilledHalfWayIsCompletedAtTheNextStart)
{
    constexpr int killedAfter = 60;
    const auto presetsFolder = device->getPresetManager()->getPresetsFolder();
    const auto killedRoot = app->getRoot().getChildFile ("killed");
    // The copy keeps the folder's own name under a new root, so a device given that root finds its
    // presets there.
    const auto killedPresets = killedRoot.getChildFile (presetsFolder.getFileName());
    // The hook captures locals by reference. That works because the test waits for the restore to
    // finish before they go out of scope.
    files->prepareRestoreTask = [&] (QorProgressTask& task)
    {
        task.setPause ([&, n = 0] (int) mutable
        {
            // Each restored cell goes to the message thread, which then posts its file's write:
            // two hops behind, the copy finds the cells before this one written.
            if (++n == killedAfter)
                juce::MessageManager::callAsync ([&] {
                    juce::MessageManager::callAsync ([&] { presetsFolder.copyDirectoryTo (killedPresets); });
                });
        });
    };
    const auto backup = writeBackup (backupRecords());
    files->restoreDeviceBackupWithGrantedPermissions (cmn::FileURL (backup));
    ASSERT_TRUE (waitForBoxes (1));
    app->alerts().answer (0, 1);
    ASSERT_TRUE (waitForBoxes (2));
    // The running restore is not disturbed and completes; what is cut short is the copy on disk.
    EXPECT_EQ (shown()[1].alert.message, "The backup \"Saved\" is successfully restored.");
    test::pumpMessagesFor (20);
    // The journal marks a restore in progress. If it stayed behind, the next start would take this
    // finished restore for an interrupted one.
    EXPECT_FALSE (device->getPresetManager()->getRestoreJournal().exists()) << "the finished restore left its journal";

    // What the kill left: a mixture.
    ASSERT_TRUE (killedPresets.isDirectory());
    // Counts restored cells through the normal reader, going by the preset name inside each file.
    // Cell files are looked up by name, because the paths come from the original device.
    int restoredOnDisk = 0;
    for (int cell = 0; cell < 128; ++cell)
    {
        QorPresetInfoList records;
        const auto cellFile = killedPresets.getChildFile (device->getPresetManager()->getCellFilePath (cell).getFileName());
        if (files->readPresetsFile (cellFile, records).wasOk() && ! records.empty()
            && device->createPresetData (records[0]->rawData)->name.startsWith ("Restored "))
            ++restoredOnDisk;
    }
    // Both limits are needed: a copy with no restored cell or with 128 of them would not test the
    // repair of a mixture.
    ASSERT_GT (restoredOnDisk, 0);
    ASSERT_LT (restoredOnDisk, 128);

    shown().clear();
    // This second device has nothing but the copied folder to work from, so the cells still
    // missing must be recovered from what the restore had left there.
    const auto next = std::make_shared<QorDevice> (nullptr, killedRoot);
    ASSERT_TRUE (waitForBoxes (1));
    // Pumping on after the first box gives a second one the chance to appear, so the exact count
    // below means something.
    test::pumpMessagesFor (20);
    ASSERT_EQ (shown().size(), 1u);
    EXPECT_EQ (shown()[0].alert.message, "A restore of the presets was interrupted; it has been completed now.");
    // Each cell is checked, including those that were still old when the copy was made.
    for (int cell = 0; cell < 128; ++cell)
        EXPECT_EQ (next->getCell (cell)->name, "Restored " + juce::String (cell)) << cell;
    // Completing the restore must remove the journal, or each later start would repeat it.
    EXPECT_FALSE (next->getPresetManager()->getRestoreJournal().exists());
}

TEST_F (FileOperationsTest, RestoreRunsBesideTheAudioThreadAndMessageThreadReads)
{
    // Cell 5 is made current so that the restore replaces the very preset the audio thread is
    // playing.
    device->setCurrentCell (5, nullptr);
    const auto backup = writeBackup (backupRecords());

    test::TestAudioDriver driver (*manager, 48000.0, 256);
    driver.start();
    // Both flags are shared between the audio thread and this one, hence atomic.
    std::atomic<bool> playing { true };
    std::atomic<bool> finite { true };
    std::thread audio ([&]
    {
        juce::ScopedNoDenormals noDenormals;
        double phase = 0.0;
        while (playing.load())
            driver.block (256,
                          [&] (float* const* ch, int numCh, int n)
                          {
                              for (int i = 0; i < n; ++i, phase += 0.05)
                                  for (int c = 0; c < numCh; ++c)
                                      ch[c][i] = 0.5f * (float) std::sin (phase);
                          },
                          [&] (const float* const* ch, int numCh, int n)
                          {
                              for (int c = 0; c < numCh; ++c)
                                  for (int i = 0; i < n; ++i)
                                      if (! std::isfinite (ch[c][i]))
                                          finite.store (false);
                          });
    });

    files->restoreDeviceBackupWithGrantedPermissions (cmn::FileURL (backup));
    ASSERT_TRUE (waitForBoxes (1));
    app->alerts().answer (0, 1);

    // The message thread keeps reading the cells while the task writes them.
    int restored = 0;
    const bool done = test::pumpMessagesUntil ([&]
    {
        // Counted afresh on each pass, so the final value comes from the pass that saw the second
        // box. It must be 128, which means the success message may not appear before the last cell
        // is in place.
        restored = 0;
        for (int i = 0; i < 128; ++i)
            restored += device->getCell (i)->name.startsWith ("Restored ") ? 1 : 0;
        return shown().size() >= 2;
    }, 20000);
    // The thread is stopped and joined before the driver it uses, and ahead of the assertions:
    // leaving the test with a joinable thread would end the program.
    playing.store (false);
    audio.join();
    driver.stop();

    ASSERT_TRUE (done);
    EXPECT_EQ (shown()[1].alert.message, "The backup \"Saved\" is successfully restored.");
    EXPECT_EQ (restored, 128);
    // The preset being edited has to follow its cell, not just the stored copy.
    EXPECT_EQ (device->getEditedPreset()->name, "Restored 5");
    EXPECT_TRUE (finite.load());
}

TEST_F (FileOperationsTest, WithoutAnOpenDeviceNothingIsRestored)
{
    QorPresetInfoList records = backupRecords();
    const auto backup = writeBackup (records);
    const auto namesBefore = cellNames();
    // The fixture still holds its own pointer to the device, so the cells can be read after
    // closing.
    manager->closeDevice();

    manager->restoreDeviceBackup (cmn::FileURL (backup));
    test::pumpMessagesFor (20);
    // Not even the question appears, since there is no device whose presets could be overwritten.
    EXPECT_TRUE (shown().empty());

    // A task for a closed device skips every record without a pause and leaves the watchers alone.
    int pauses = 0;
    {
        // Runs the task's body directly on this thread, bypassing the manager, which would not
        // have started it. The inner scope destroys the task before the loop is pumped.
        QorRestoreBackupThread task (*manager, records, "Saved");
        task.setPause ([&] (int) { ++pauses; });
        task.run();
    }
    test::pumpMessagesFor (20);
    EXPECT_EQ (pauses, 0);
    EXPECT_EQ (cellNames(), namesBefore);
}

TEST_F (FileOperationsTest, ExportWritesTheCurrentPresetAsOneRecord)
{
    device->setCurrentCell (7, nullptr);
    // The blanks around the name tell two things apart: the proposed file name is trimmed, while
    // the preset keeps its name unchanged in the file.
    device->setCellData (7, device->createPresetData (presetBytes ("  Lead Tone ")), nullptr, true);

    struct Case { juce::String chosen, written; };
    // A name without an extension gets ".vndvo"; one that has an extension is kept as chosen, even
    // ".txt".
    const Case cases[] = { { "Lead", "Lead.vndvo" }, { "lead.txt", "lead.txt" } };
    for (const auto& c : cases)
    {
        files->exportCurrentPatchToFileWithGrantedPermissions();
        EXPECT_EQ (dialogs->requests.back().request.startFile.getFileName(), "Lead Tone");
        EXPECT_EQ (dialogs->requests.back().request.wildcard, "*.vndvo;");
        answerDialog (cmn::FileURL (folder.getChildFile (c.chosen)));

        const auto written = folder.getChildFile (c.written);
        const ReadBack back (written);
        ASSERT_TRUE (back.result.wasOk()) << c.chosen;
        EXPECT_FALSE (back.info.hasImpulseFlag);
        ASSERT_EQ (back.records.size(), 1u);
        // The record remembers the cell it was exported from.
        EXPECT_EQ (back.records[0]->cellIndex, 7);
        EXPECT_EQ (device->createPresetData (back.records[0]->rawData)->name, "  Lead Tone ");
        EXPECT_EQ (newestRecent ("qor.preset"), written.getFullPathName());
    }
    test::pumpMessagesFor (20);
    // Unlike a backup, a successful export shows no box.
    EXPECT_TRUE (shown().empty());
}

TEST_F (FileOperationsTest, TemporaryExportStaysInAPrivateFolderAndFollowsNoLink)
{
    device->setCurrentCell (2, nullptr);
    // The colon and the question mark are not allowed in the file name, so it becomes "Drag- me-",
    // whereas the preset inside keeps its real name.
    device->setCellData (2, device->createPresetData (presetBytes ("Drag: me?")), nullptr, true);

    const auto runtime = folder.getChildFile ("runtime");
    runtime.createDirectory();
    const auto previous = juce::SystemStats::getEnvironmentVariable ("XDG_RUNTIME_DIR", {});
    // Remembered separately, because a variable that was unset must be unset again at the end, not
    // set to an empty value.
    const bool hadPrevious = std::getenv ("XDG_RUNTIME_DIR") != nullptr;

    for (const bool useRuntime : { true, false })
    {
        // Removes the folder of the round before, so the next export has to choose one again under
        // the changed environment.
        QorFileManager::removeTemporaryExportFolder();
        if (useRuntime)
            ::setenv ("XDG_RUNTIME_DIR", runtime.getFullPathName().toRawUTF8(), 1);
        else
            ::unsetenv ("XDG_RUNTIME_DIR");

        const auto first = files->exportCurrentPresetToTempFile();
        EXPECT_EQ (first.getFileName(), "Drag- me-.vndvo");
        if (useRuntime)
        {
            EXPECT_TRUE (first.isAChildOf (runtime));
        }
        struct stat info {};
        // lstat looks at the entry itself, so a link to a folder would not pass as one. The
        // permission bits must be exactly 0700, open to the owner alone.
        ASSERT_EQ (::lstat (first.getParentDirectory().getFullPathName().toRawUTF8(), &info), 0);
        EXPECT_TRUE (S_ISDIR (info.st_mode));
        EXPECT_EQ (info.st_mode & 0777, 0700u);
        EXPECT_NE (first.getParentDirectory(), juce::File::getSpecialLocation (juce::File::tempDirectory));

        // A link planted where the next export goes is replaced, its target untouched.
        const auto victim = folder.getChildFile ("victim.txt");
        victim.replaceWithText ("untouched");
        // The exported file has to go first, since a link cannot be created over an existing name.
        ASSERT_TRUE (first.deleteFile());
        ASSERT_EQ (::symlink (victim.getFullPathName().toRawUTF8(), first.getFullPathName().toRawUTF8()), 0);

        const auto second = files->exportCurrentPresetToTempFile();
        // The second export uses the same path, so the planted link really is in its way. Writing
        // through it would change victim.txt.
        EXPECT_EQ (second, first);
        EXPECT_FALSE (second.isSymbolicLink());
        EXPECT_EQ (victim.loadFileAsString(), "untouched");
        const ReadBack back (second);
        ASSERT_TRUE (back.result.wasOk());
        EXPECT_EQ (device->createPresetData (back.records[0]->rawData)->name, "Drag: me?");
    }
    // Temporary exports are not files the user chose, so they stay out of the recent list.
    EXPECT_EQ (app->getRecentFiles ("qor.preset").getNumFiles(), 0);
    QorFileManager::removeTemporaryExportFolder();
    if (hadPrevious)
        ::setenv ("XDG_RUNTIME_DIR", previous.toRawUTF8(), 1);
    else
        ::unsetenv ("XDG_RUNTIME_DIR");
}

/** Collects imported presets. */
struct ImportListener : QorFileManager::Listener
{
    // Names and cells grow together, one entry each for a preset handed over.
    void presetImported (const std::shared_ptr<QorPresetData>& preset, int cell) override
    {
        names.add (preset->name);
        cells.push_back (cell);
    }
    juce::StringArray names;
    std::vector<int> cells;
};

/** The main client, counting the check-for-updates commands that reach it. */
struct UpdateCheckClient : juce::Component, juce::ApplicationCommandTarget
{
    static constexpr juce::CommandID checkForUpdates = 10039;

    juce::ApplicationCommandTarget* getNextCommandTarget() override { return nullptr; }
    void getAllCommands (juce::Array<juce::CommandID>& c) override { c.add (checkForUpdates); }
    void getCommandInfo (juce::CommandID, juce::ApplicationCommandInfo&) override {}
    // Reports any command as handled but counts just the update check, so other commands do not
    // disturb the total.
    bool perform (const InvocationInfo& info) override
    {
        checks += info.commandID == checkForUpdates ? 1 : 0;
        return true;
    }
    int checks = 0;
};

TEST_F (FileOperationsTest, ImportAsksAboutNewerFilesAndHandsThePresetToTheListeners)
{
    ImportListener listener;
    files->addListener (&listener);
    UpdateCheckClient client;
    app->setMainClient (&client);

    struct Case { int header; int reply; bool asked, imported; };
    // The version is the header shifted right by 8 bits: 0x8C00 is 140 and imports silently, while
    // 0x8D00 is 141 and raises the question. 0x3E700 is 999, which imports without a question
    // although it is higher.
    const Case cases[] = {
        { 0x00008C00, 0, false, true },
        { 0x0003E700, 0, false, true },
        { 0x00008D00, 0, true, true },   // "Not now"
        { 0x00008D00, 1, true, false },  // "OK": check for updates instead
    };
    for (const auto& c : cases)
    {
        shown().clear();
        listener.names.clear();
        client.checks = 0;
        auto data = QorPresetContainer::compose ({ backupRecords()[4] }, 140, false, {});
        const auto header = juce::ByteOrder::swapIfBigEndian ((juce::uint32) c.header);
        // The file is composed as version 140 and only its header word, behind the 4-byte magic,
        // is replaced. The swap keeps it little-endian on any machine.
        std::memcpy (static_cast<char*> (data.getData()) + 4, &header, sizeof (header));
        const auto file = folder.getChildFile ("Newer.vndvo");
        file.replaceWithData (data.getData(), data.getSize());

        // Queued in advance so that the box, if it comes, is answered as soon as it is shown.
        app->alerts().queueReply (c.reply);
        files->importPresetFromFileToCellWithGrantedPermissions (9);
        EXPECT_TRUE (dialogs->requests.back().request.forOpening);
        answerDialog (cmn::FileURL (file));
        // Pumps for a fixed time instead of waiting for a box, because two of the cases expect
        // none.
        test::pumpMessagesFor (20);

        EXPECT_EQ (shown().size(), c.asked ? 1u : 0u) << juce::String::toHexString (c.header);
        if (c.asked)
        {
            EXPECT_EQ (shown()[0].alert.message, "The Newer was created by newer version of " + app->getProductName()
                                                     + ". Do you want to check for updates now?");
            EXPECT_EQ (shown()[0].alert.buttons, juce::StringArray ("OK", "Not now"));
        }
        else
        {
            // An unused reply would otherwise answer the question of the next case.
            app->alerts().replies.clear();
        }
        EXPECT_EQ (listener.names, c.imported ? juce::StringArray ("Restored 4") : juce::StringArray());
        if (c.imported)
        {
            // The preset goes to cell 9, which the caller asked for, and not to cell 4, which its
            // record names.
            EXPECT_EQ (listener.cells.back(), 9);
        }
        EXPECT_EQ (client.checks, c.imported ? 0 : 1);
    }
    // The client and the listener are locals, so both are unregistered before they go out of
    // scope.
    app->setMainClient (nullptr);
    files->removeListener (&listener);
}

TEST_F (FileOperationsTest, UnusableImportsNameTheFileAndWhy)
{
    ImportListener listener;
    files->addListener (&listener);

    auto tiny = backupRecords()[0];
    const unsigned char seven[7] = { 1, 0, 0, 0, 1, 0, 0 };
    // Seven bytes make a well-formed record but not a usable preset. The container reads without
    // error, and the refusal comes when the preset is built from it.
    tiny->rawData = std::make_shared<QorRawPresetData> (seven, sizeof (seven));
    const auto data = QorPresetContainer::compose ({ tiny }, 140, false, {});
    const auto small = folder.getChildFile ("Small.vndvo");
    small.replaceWithData (data.getData(), data.getSize());
    files->importPatchFromFileAndSetToCell (cmn::FileURL (small), 1);
    ASSERT_TRUE (waitForBoxes (1));
    EXPECT_EQ (shown()[0].alert.message, "The preset data is corrupt.\n" + small.getFullPathName());
    shown().clear();

    const auto garbage = folder.getChildFile ("Garbage.vndvo");
    const auto whole = QorPresetContainer::compose ({ backupRecords()[0] }, 140, false, {});
    // Here the container itself is broken: the last 20 bytes, sentinel included, are missing. The
    // user sees the same message as above, with the path on a second line.
    garbage.replaceWithData (whole.getData(), whole.getSize() - 20);
    files->importPatchFromFileAndSetToCell (cmn::FileURL (garbage), 1);
    ASSERT_TRUE (waitForBoxes (1));
    EXPECT_EQ (shown()[0].alert.kind, cmn::AlertPresenter::Kind::error);
    EXPECT_EQ (shown()[0].alert.message, "The preset data is corrupt.\n" + garbage.getFullPathName());
    EXPECT_TRUE (listener.names.isEmpty());
    files->removeListener (&listener);
}

TEST_F (FileOperationsTest, LateAnswersAndImportsForAGoneManagerDoNothing)
{
    ImportListener listener;
    files->addListener (&listener);
    const auto data = QorPresetContainer::compose ({ backupRecords()[4] }, 140, false, {});
    const auto file = folder.getChildFile ("Good.vndvo");
    file.replaceWithData (data.getData(), data.getSize());

    // A replaced request's answer is dropped; the newer one is served.
    files->importPresetFromFileToCellWithGrantedPermissions (1);
    files->importPresetFromFileToCellWithGrantedPermissions (2);
    ASSERT_EQ (dialogs->requests.size(), 2u);
    // The older request is answered first, while the newer one is still open. Its answer must
    // neither import into cell 1 nor use up the newer request.
    dialogs->requests[0].answer (cmn::FileURL (file));
    dialogs->requests[1].answer (cmn::FileURL (file));
    test::pumpMessagesFor (20);
    EXPECT_EQ (listener.cells, std::vector<int> { 2 });

    // The posted import and a dialog answer that arrive after the manager has gone do nothing.
    files->importPatchFromFileAndSetToCell (cmn::FileURL (file), 3);
    files->importPresetFromFileToCellWithGrantedPermissions (4);
    // The answer is moved out of the recorded request so it can be called by itself once the
    // manager is gone.
    auto late = std::move (dialogs->requests.back().answer);
    // Dropping the file manager, the device and the device manager leaves the queued import and
    // the open dialog with nothing to work on. Both have to notice this instead of using a dead
    // object.
    files.reset();
    device.reset();
    manager.reset();
    late (cmn::FileURL (file));
    test::pumpMessagesFor (20);
    // Neither cell 3 from the queue nor cell 4 from the dialog was added.
    EXPECT_EQ (listener.cells, std::vector<int> { 2 });
}
} // namespace
