// The device's stores on a real file system that is full, or that has a plain file where a folder
// belongs: writes go through the safe-write routine only, nothing stored is lost, no empty or
// temporary file stays behind, and each failing operation is told once, naming where it failed.
#include "engine/QorImpulseManager.h"
#include "engine/QorPresetManager.h"
#include "engine/device/QorDevice.h"
#include "effects/model/QorEffectFactory.h"
#include "tests/engine/EngineTestSupport.h"
#include "tests/engine/SmallDisk.h"

#include <gtest/gtest.h>

namespace
{
using namespace qor;

/** A device whose data folder is root, with every message of its stores collected. */
struct StoredDevice
{
    explicit StoredDevice (const juce::File& root) : device (std::make_shared<QorDevice> (nullptr, root))
    {
        device->getPresetManager()->showError = [this] (const juce::String& m) { cellMessages.add (m); };
        device->getImpulseManager()->showError = [this] (const juce::String& m) { impulseMessages.add (m); };
        test::flushMessages(); // what the start posted
    }

    std::shared_ptr<QorDevice> device;
    juce::StringArray cellMessages, impulseMessages;
};

juce::File presetsFolderOf (const juce::File& root) { return root.getChildFile ("presets_dravo_4.0"); }
juce::File impulsesFolderOf (const juce::File& root) { return root.getChildFile ("impulses_dravo"); }

/** Whether a folder holds a file the safe-write routine would have left half-done: a temporary
    sibling, or (outside the empty slots) an empty file. */
bool holdsLeftovers (const juce::File& folder)
{
    for (const auto& entry : juce::RangedDirectoryIterator (folder, true, "*", juce::File::findFiles))
    {
        const auto name = entry.getFile().getFileName();
        if (name.containsIgnoreCase ("temp"))
            return true;
        if (entry.getFileSize() == 0 && ! name.startsWith ("impulse_"))
            return true;
    }
    return false;
}

/** What the cell store adds to the writer's text on a full disk: the reason, where the small
    disk is a real file system (without the superuser the failure is injected and the disk has
    room). */
juce::String fullDiskReason (const test::SmallDisk& disk)
{
    return disk.isMounted() ? " (the disk is full)" : "";
}

class FullDisk : public ::testing::Test
{
protected:
    test::SmallDisk disk { 4096 };
};

TEST_F (FullDisk, FirstStartTellsOncePerStoreAndLeavesNoHalfWrittenFile)
{
    disk.fill();
    StoredDevice stored (disk.folder);

    // One message for the 128 cell files, one for the impulse store, each naming its folder.
    ASSERT_EQ (stored.cellMessages.size(), 1) << stored.cellMessages.joinIntoString (" | ");
    EXPECT_EQ (stored.cellMessages[0], "Unable to save the preset files: Write error!" + fullDiskReason (disk) + "\n"
                                           + presetsFolderOf (disk.folder).getFullPathName());
    ASSERT_EQ (stored.impulseMessages.size(), 1) << stored.impulseMessages.joinIntoString (" | ");
    EXPECT_EQ (stored.impulseMessages[0], "Write error!\n" + impulsesFolderOf (disk.folder).getFullPathName());

    // No cell file and no sample slot exists empty in place of its content.
    EXPECT_FALSE (holdsLeftovers (disk.folder));
    for (int slot = 0; slot < QorImpulseManager::numBuiltInSlots; ++slot)
        EXPECT_FALSE (stored.device->getImpulseManager()->getImpulseFilePath (slot).exists()) << slot;

    // The device still plays its factory presets from memory.
    EXPECT_EQ (stored.device->getCell (0)->name, stored.device->getPresetManager()->loadFactoryPreset (0)->name);
    EXPECT_FALSE (stored.device->getCell (0)->chain.items.isEmpty());

    // Once there is room again, the next start writes everything and says nothing.
    stored.device.reset();
    disk.release();
    StoredDevice again (disk.folder);
    EXPECT_TRUE (again.cellMessages.isEmpty()) << again.cellMessages.joinIntoString (" | ");
    EXPECT_TRUE (again.impulseMessages.isEmpty()) << again.impulseMessages.joinIntoString (" | ");
    EXPECT_EQ (again.device->getImpulseManager()->getImpulse (0)->getName(), "Cab IR Sample1");
    EXPECT_GT (again.device->getImpulseManager()->getImpulseFilePath (0).getSize(), 0);
}

TEST_F (FullDisk, DeletedCellFileIsToldOnceAndNotRetriedAtEverySweep)
{
    StoredDevice stored (disk.folder);
    ASSERT_TRUE (stored.cellMessages.isEmpty());
    auto* presets = stored.device->getPresetManager();
    presets->getWatcher().stop();

    const auto file = presets->getCellFilePath (12);
    ASSERT_TRUE (file.deleteFile());
    const auto before = test::snapshotOf (disk.folder);
    disk.fill();

    presets->watchedFileChanged (12); // what the watcher's sweep reports
    ASSERT_EQ (stored.cellMessages.size(), 1);
    EXPECT_EQ (stored.cellMessages[0], "Unable to save the preset file \"" + file.getFileName() + "\": Write error!"
                                           + fullDiskReason (disk) + "\n" + file.getFullPathName());
    EXPECT_FALSE (presets->getWatcher().hasChanged (12)) << "the next sweep would write and tell again";
    EXPECT_EQ (stored.device->getCell (12)->name, presets->loadFactoryPreset (12)->name);

    EXPECT_EQ (test::snapshotOf (disk.folder), before);
    EXPECT_FALSE (file.exists());

    // With room again, the next attempt writes the file and says nothing.
    disk.release();
    presets->watchedFileChanged (12);
    EXPECT_TRUE (file.existsAsFile());
    EXPECT_EQ (stored.cellMessages.size(), 1);
    EXPECT_FALSE (presets->getWatcher().hasChanged (12));
}

TEST_F (FullDisk, SavingACellKeepsThePreviousFileByteForByte)
{
    StoredDevice stored (disk.folder);
    auto* presets = stored.device->getPresetManager();
    const auto file = presets->getCellFilePath (4);
    juce::MemoryBlock before;
    ASSERT_TRUE (file.loadFileAsData (before));
    disk.fill();

    auto edited = stored.device->getCell (4)->clone();
    edited->name = "Never stored";
    EXPECT_FALSE (presets->saveCellFile (4, file, edited));
    ASSERT_EQ (stored.cellMessages.size(), 1);
    EXPECT_EQ (stored.cellMessages[0], "Unable to save the preset file \"" + file.getFileName() + "\": Write error!"
                                           + fullDiskReason (disk) + "\n" + file.getFullPathName());

    // The container writer's own text, exactly.
    QorPresetInfoList records { std::make_shared<QorPresetInfo>() };
    EXPECT_EQ (stored.device->getFileManager()->writePresetsFile (file, records, false).getErrorMessage(), "Write error!");

    juce::MemoryBlock after;
    ASSERT_TRUE (file.loadFileAsData (after));
    EXPECT_EQ (after, before);
    EXPECT_FALSE (holdsLeftovers (disk.folder));
}

TEST_F (FullDisk, DeletedImpulseIndexIsToldOnceAndNotReloadedInALoop)
{
    StoredDevice stored (disk.folder);
    auto* impulses = stored.device->getImpulseManager().get();
    impulses->getFileWatcher().stop();

    struct Counter : juce::ChangeListener
    {
        void changeListenerCallback (juce::ChangeBroadcaster*) override { ++count; }
        int count = 0;
    } changes;
    impulses->addChangeListener (&changes);

    const auto index = impulses->getIndexFile();
    ASSERT_TRUE (index.deleteFile());
    const auto before = test::snapshotOf (disk.folder);
    disk.fill();

    impulses->watchedFileChanged (0);
    test::flushMessages();
    ASSERT_EQ (stored.impulseMessages.size(), 1);
    EXPECT_EQ (stored.impulseMessages[0], "Write error!\n" + index.getFullPathName());
    EXPECT_FALSE (impulses->getFileWatcher().hasChanged (0)) << "the next sweep would reload and announce again";

    // Asked again (by a page that reads the store), the same failure is not shown again.
    impulses->saveIndex();
    test::flushMessages();
    EXPECT_EQ (stored.impulseMessages.size(), 1);

    EXPECT_EQ (test::snapshotOf (disk.folder), before);
    impulses->removeChangeListener (&changes);
}

TEST_F (FullDisk, FavouritesAndRecentEffectsKeepTheirFiles)
{
    StoredDevice stored (disk.folder);
    auto factory = stored.device->getEffectFactory();
    const QorEffectTypeId first = 0x001B0000, second = 0x00020000;
    ASSERT_NE (factory->getEffect (first), nullptr);
    ASSERT_NE (factory->getEffect (second), nullptr);

    factory->setEffectRank (first, 3);
    factory->addRecentlyUsedEffect (first);
    const auto rank = disk.folder.getChildFile ("Dravo.rank");
    const auto recent = disk.folder.getChildFile ("Dravo.recent");
    juce::MemoryBlock rankBefore, recentBefore;
    ASSERT_TRUE (rank.loadFileAsData (rankBefore));
    ASSERT_TRUE (recent.loadFileAsData (recentBefore));
    ASSERT_GT (rankBefore.getSize(), 0u);
    disk.fill();

    factory->setEffectRank (second, 5);
    factory->addRecentlyUsedEffect (second);

    juce::MemoryBlock rankAfter, recentAfter;
    ASSERT_TRUE (rank.loadFileAsData (rankAfter));
    ASSERT_TRUE (recent.loadFileAsData (recentAfter));
    EXPECT_EQ (rankAfter, rankBefore);
    EXPECT_EQ (recentAfter, recentBefore);
    EXPECT_FALSE (holdsLeftovers (disk.folder));
    test::flushMessages();
}

// A restore whose cell files stop fitting on the disk keeps its journal: the next start, with
// room again, writes the whole backup and says so.
TEST_F (FullDisk, ARestoreThatCouldNotWriteEveryCellIsCompletedAtTheNextStart)
{
    auto stored = std::make_unique<StoredDevice> (disk.folder);
    auto* presets = stored->device->getPresetManager();
    presets->getWatcher().stop();
    QorPresetInfoList backup;
    for (int cell = 0; cell < QorPresetManager::numCells; ++cell)
    {
        auto preset = stored->device->getCell (cell)->clone();
        preset->name = "From the backup " + juce::String (cell);
        auto record = std::make_shared<QorPresetInfo>();
        record->cellIndex = cell;
        record->rawData = preset->toRawData();
        backup.push_back (record);
    }
    ASSERT_TRUE (presets->beginRestore (backup));

    // The restore puts each cell and writes its file; the disk fills half-way.
    for (int cell = 0; cell < QorPresetManager::numCells; ++cell)
    {
        if (cell == 64)
            disk.fill();
        stored->device->setCellData (cell, stored->device->createPresetData (backup[(size_t) cell]->rawData), nullptr, false);
        presets->cellChanged (cell);
    }
    presets->endRestore();
    EXPECT_TRUE (presets->getRestoreJournal().existsAsFile());
    test::flushMessages();
    EXPECT_FALSE (stored->cellMessages.isEmpty());
    stored.reset();

    disk.release();
    StoredDevice next (disk.folder);
    ASSERT_EQ (next.cellMessages.size(), 1) << next.cellMessages.joinIntoString (" | ");
    EXPECT_EQ (next.cellMessages[0], "A restore of the presets was interrupted; it has been completed now.");
    for (int cell = 0; cell < QorPresetManager::numCells; ++cell)
        EXPECT_EQ (next.device->getCell (cell)->name, "From the backup " + juce::String (cell)) << cell;
    EXPECT_FALSE (next.device->getPresetManager()->getRestoreJournal().exists());
}

// No superuser needed: a plain file where the presets folder belongs.
TEST (BlockedFolder, PresetsFolderThatIsAFileIsToldOnceWithTheStreamsOwnText)
{
    struct Folder
    {
        Folder() { root.createDirectory(); }
        ~Folder() { root.deleteRecursively(); }
        const juce::File root = juce::File::getSpecialLocation (juce::File::tempDirectory).getNonexistentChildFile ("qor_blocked", "");
    } folder;
    const auto& root = folder.root;
    ASSERT_TRUE (presetsFolderOf (root).replaceWithText ("in the way"));

    StoredDevice stored (root);
    ASSERT_EQ (stored.cellMessages.size(), 1) << stored.cellMessages.joinIntoString (" | ");
    const auto presets = presetsFolderOf (root).getFullPathName();
    EXPECT_EQ (stored.cellMessages[0], "Unable to save the preset files: Not a directory (the folder " + presets.quoted()
                                           + " cannot be made: " + presets.quoted() + " is a file)\n" + presets);
    EXPECT_EQ (presetsFolderOf (root).loadFileAsString(), "in the way");
    EXPECT_FALSE (stored.device->getCell (0)->chain.items.isEmpty());
}
} // namespace
