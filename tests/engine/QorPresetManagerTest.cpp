// The cell files of a device in a temporary data folder, filled from the factory presets.
#include "engine/QorPresetManager.h"
#include "engine/device/QorDevice.h"
#include "engine/device/QorDeviceManager.h"
#include "effects/model/QorEffectFactory.h"

#include "tests/engine/EngineTestSupport.h"
#include "tests/engine/SmallDisk.h"
#include "tests/support/MessagePump.h"

#include <gtest/gtest.h>

#include <cstring>
#include <type_traits>

namespace
{
using namespace qor;

// Format 1 groups the cells in banks of four: the bank is cell / 4 + 1 in two digits and the
// letter is A plus cell % 4. Cell 35 gives 35 / 4 = 8, so bank 09, and 35 % 4 = 3, so D. The other
// formats tried here, 0, 2 and -1, give the zero-based cell number in three digits.
TEST (QorPresetManagerNumbers, FormatPresetNumber)
{
    struct Case { int cell, format; const char* expected; };
    const Case cases[] = { { 0, 1, "01A" }, { 1, 1, "01B" }, { 35, 1, "09D" }, { 36, 1, "10A" },
                           { 127, 1, "32D" }, { 5, 0, "005" }, { 127, 2, "127" }, { 0, -1, "000" } };
    for (const auto& c : cases)
        EXPECT_EQ (QorPresetManager::formatPresetNumber (c.cell, c.format), c.expected) << c.cell << " " << c.format;
}

// Each test gets its own folder name, and open() can be called again after device.reset() to
// imitate a restart on the same files.
class PresetFilesTest : public ::testing::Test
{
protected:
    void TearDown() override
    {
        // The device goes before its folder is deleted. It must also go before the fixture's
        // members do: errors is declared after device and so is destroyed first, while the
        // showError callback still refers to it.
        device.reset();
        root.deleteRecursively();
    }

    void open()
    {
        device = std::make_shared<QorDevice> (nullptr, root);
        // The callback can only be set once the device exists. Errors found while the cells load
        // still arrive here because they are delivered later through the message loop, so a test
        // must flush messages before it counts them.
        device->getPresetManager()->showError = [this] (const juce::String& m) { errors.add (m); };
    }

    juce::File presetsFolder() const { return root.getChildFile ("presets_dravo_4.0"); }

    // This only picks an unused name and creates nothing; a test that needs files before open()
    // has to create the folder itself.
    juce::File root = juce::File::getSpecialLocation (juce::File::tempDirectory).getNonexistentChildFile ("qor_presets", "");
    std::shared_ptr<QorDevice> device;
    juce::StringArray errors;
};

TEST_F (PresetFilesTest, FirstStartWritesEveryCellFromTheFactoryPresets)
{
    open();
    const auto manager = device->getPresetManager();
    EXPECT_EQ (manager->getCellFilePath (7).getFileName(), "patch_007.vndvo");
    EXPECT_EQ (manager->getCellFilePath (127).getFileName(), "patch_127.vndvo");

    for (int cell = 0; cell < 128; ++cell)
    {
        const auto file = presetsFolder().getChildFile ("patch_" + juce::String (cell).paddedLeft ('0', 3) + ".vndvo");
        ASSERT_TRUE (file.existsAsFile()) << cell;

        QorPresetInfoList records;
        ASSERT_TRUE (device->getFileManager()->readPresetsFile (file, records).wasOk());
        ASSERT_EQ (records.size(), 1u);
        // A file filled from a factory preset stores index 0 whatever its cell, so the cell
        // follows from the file name. A file rewritten from a cell carries the cell's own index
        // instead, as the rewrite test shows with 9.
        EXPECT_EQ (records[0]->cellIndex, 0);
        EXPECT_EQ (records[0]->version, 140);

        // The cell holds the factory preset that its file now carries.
        const auto fromFile = device->createPresetData (records[0]->rawData);
        EXPECT_EQ (device->getCell (cell)->name, fromFile->name);
        EXPECT_EQ (device->getCell (cell)->chain.items.size(), fromFile->chain.items.size());
        EXPECT_EQ (fromFile->name, manager->loadFactoryPreset (cell)->name);
        EXPECT_GT (fromFile->chain.items.size(), 0);
    }
    EXPECT_TRUE (root.getChildFile ("impulses_dravo").getChildFile ("impulses.idx").existsAsFile());
    EXPECT_TRUE (errors.isEmpty());
}

TEST_F (PresetFilesTest, SecondStartReadsTheStoredCells)
{
    open();
    // The edit is made on a clone, so the preset held by the cell stays as it is and only the file
    // gets the new name.
    auto edited = device->getCell (4)->clone();
    edited->name = "Kept across restarts";
    ASSERT_TRUE (device->getPresetManager()->saveCellFile (4, device->getPresetManager()->getCellFilePath (4), edited));
    device.reset();

    // The name can only come from the file now, since the first device is gone. Had the start
    // written the factory presets again, the edit would be lost.
    open();
    EXPECT_EQ (device->getCell (4)->name, "Kept across restarts");
}

TEST_F (PresetFilesTest, RewriteRequestWritesTheCellsPreset)
{
    open();
    auto edited = device->getCell (9)->clone();
    edited->name = "Rewritten";
    device->setCellData (9, edited, nullptr, false);
    // Setting the cell's data changes the memory; this call then writes the file before it
    // returns, which is why the file can be read straight away.
    device->getPresetManager()->cellChanged (9);

    QorPresetInfoList records;
    ASSERT_TRUE (device->getFileManager()->readPresetsFile (device->getPresetManager()->getCellFilePath (9), records).wasOk());
    ASSERT_EQ (records.size(), 1u);
    EXPECT_EQ (records[0]->cellIndex, 9);
    EXPECT_EQ (device->createPresetData (records[0]->rawData)->name, "Rewritten");
}

TEST_F (PresetFilesTest, DeletedFileIsRestoredFromTheFactoryPreset)
{
    open();
    const auto factoryName = device->getCell (12)->name;
    // The cell gets a name that differs from the factory's, because otherwise the wait below would
    // not show that the cell was reloaded along with the file.
    auto edited = device->getCell (12)->clone();
    edited->name = "Will be lost";
    device->setCellData (12, edited, nullptr, false);

    const auto file = device->getPresetManager()->getCellFilePath (12);
    ASSERT_TRUE (file.deleteFile());
    device->getPresetManager()->getWatcher().setSweepInterval (5);

    // The watcher's response comes through the message loop, so messages are pumped until both the
    // file and the cell are back, with a generous limit for slow machines.
    EXPECT_TRUE (qor::test::pumpMessagesUntil ([&] { return file.existsAsFile() && device->getCell (12)->name == factoryName; }, 15000));
}

TEST_F (PresetFilesTest, GarbageFileShowsOneErrorAndGivesTheEmptyPreset)
{
    open();
    const auto file = device->getPresetManager()->getCellFilePath (20);
    // The watcher is stopped so that it does not report the same change a second time; the test
    // calls watchedFileChanged itself and can then expect exactly one error.
    device->getPresetManager()->getWatcher().stop();

    {
        const juce::ScopedLock sl (device->getPresetManager()->getWatcher().getLock());
        ASSERT_TRUE (file.replaceWithText ("this is not a preset container at all, just some words"));
    }
    device->getPresetManager()->watchedFileChanged (20);

    ASSERT_EQ (errors.size(), 1);
    EXPECT_EQ (errors[0], "The preset data is corrupt.");
    EXPECT_EQ (device->getCell (20)->name, "Empty Preset");
    EXPECT_TRUE (device->getCell (20)->chain.items.isEmpty());
    EXPECT_EQ (file.loadFileAsString().substring (0, 8), "this is "); // kept for repair
}

// The favourites hold only the first of the two ranked ids, although the second has a rank as
// well. The recently used list keeps the order of its file.
TEST_F (PresetFilesTest, FavouritesAndRecentlyUsedAreLoadedAtStart)
{
    ASSERT_TRUE (root.createDirectory());
    ASSERT_TRUE (root.getChildFile ("Dravo.rank").replaceWithText (
        "<known_values><rank uid=\"0x001b0000\" value=\"5\"/><rank uid=\"0x7fff0000\" value=\"3\"/></known_values>"));
    ASSERT_TRUE (root.getChildFile ("Dravo.recent").replaceWithText (
        "<known_values><recent uid=\"0x00020000\"/><recent uid=\"0x001b0000\"/></known_values>"));
    open();
    const auto factory = device->getEffectFactory();
    EXPECT_EQ (factory->getFavourites(), juce::Array<QorEffectTypeId> ({ 0x001B0000 }));
    EXPECT_EQ (factory->getEffect (0x001B0000)->rank, 5);
    EXPECT_EQ (factory->getRecentlyUsed(), juce::Array<QorEffectTypeId> ({ 0x00020000, 0x001B0000 }));
}

// The ranks are kept as "Dravo.rank" beside the cells: a favourite ranked on one device is a
// favourite of the device rebuilt from the same folder, and the old unprefixed names are not read.
TEST_F (PresetFilesTest, RankedFavouriteSurvivesADeviceRebuiltFromTheSameFolder)
{
    open();
    const QorEffectTypeId ranked = 0x001B0000, recent = 0x00020000;
    ASSERT_NE (device->getEffectFactory()->getEffect (ranked), nullptr);
    device->getEffectFactory()->setEffectRank (ranked, 6);
    device->getEffectFactory()->addRecentlyUsedEffect (recent);
    EXPECT_TRUE (root.getChildFile ("Dravo.rank").existsAsFile());
    EXPECT_TRUE (root.getChildFile ("Dravo.recent").existsAsFile());
    EXPECT_FALSE (root.getChildFile ("rank").exists());
    EXPECT_FALSE (root.getChildFile ("recent").exists());
    device.reset();
    // Handles messages still queued from the first device before a second one opens the same
    // folder.
    test::flushMessages();

    open();
    const auto factory = device->getEffectFactory();
    EXPECT_EQ (factory->getFavourites(), juce::Array<QorEffectTypeId> ({ ranked }));
    EXPECT_EQ (factory->getEffect (ranked)->rank, 6);
    EXPECT_EQ (factory->getRecentlyUsed(), juce::Array<QorEffectTypeId> ({ recent }));
}

TEST_F (PresetFilesTest, DeviceWithoutFolderKeepsDefaultCells)
{
    auto memoryOnly = std::make_shared<QorDevice> (nullptr);
    EXPECT_EQ (memoryOnly->getImpulseManager(), nullptr);
    EXPECT_EQ (memoryOnly->getCell (0)->name, "Empty Preset");
}
} // namespace

namespace
{
// The effect count claims 2147483647 records while only 64 filler bytes follow. Reading must end
// when the data does, without looping through the claimed count, and may not yield more effects
// than there are bytes. The name stands before the count and is kept.
TEST (QorPresetDataHostile, HugeEffectCountWithUnreadableRecordsEnds)
{
    const auto catalogue = std::make_shared<QorEffectFactory> (nullptr);
    for (const std::uint8_t fill : { 0x00, 0xff, 0x29 })
    {
        juce::MemoryOutputStream out;
        out.writeInt (1);
        out.writeInt (2);
        out.writeString ("Hostile");
        out.writeString ({});
        out.writeString ({});
        // Seven zero words stand for the two aux values, the four integers and the selection,
        // which brings the stream to the effect count.
        for (int i = 0; i < 7; ++i)
            out.writeInt (0);
        out.writeInt (0x7fffffff);
        for (int i = 0; i < 64; ++i)
            out.writeByte ((char) fill);

        const auto raw = std::make_shared<QorRawPresetData> (out.getData(), out.getDataSize());
        const QorPresetData preset (catalogue, raw);
        EXPECT_EQ (preset.name, "Hostile");
        EXPECT_LE (preset.chain.items.size(), 64);
    }
}
} // namespace

namespace
{
TEST (QorPresetManagerSettings, NumberFormatFollowsTheSetting)
{
    const auto folder = juce::File::getSpecialLocation (juce::File::tempDirectory).getNonexistentChildFile ("qor_numfmt", "");
    folder.createDirectory();
    {
        juce::PropertiesFile::Options options;
        options.applicationName = "numfmt";
        // Declared before the manager so that it outlives it. The inner block ends both before the
        // folder is deleted, since a PropertiesFile may still save when it is destroyed.
        juce::PropertiesFile settings (folder.getChildFile ("s.cfg"), options);
        settings.setValue (QorPresetManager::numberFormatKey, 0);

        QorDeviceManager manager (&settings);
        manager.openDeviceNow();
        const auto presets = manager.getDevice()->getPresetManager();
        EXPECT_EQ (presets->getBankLetterNumbering(), 0);

        settings.setValue (QorPresetManager::numberFormatKey, 5);
        // The change reaches the preset manager asynchronously, hence the pumping. The
        // out-of-range setting 5 reads as 1, so cell 6 is shown with bank 6 / 4 + 1 = 2 and letter
        // 6 % 4 = 2, which is 02C.
        ASSERT_TRUE (qor::test::pumpMessagesUntil ([&] { return presets->getBankLetterNumbering() == 1; }));
        EXPECT_EQ (QorPresetManager::formatPresetNumber (6, presets->getBankLetterNumbering()), "02C");
    }
    folder.deleteRecursively();
}
} // namespace

namespace
{
// The device hands out its preset manager without ownership: the manager refers back to the
// device and must not outlive it.
static_assert (std::is_pointer_v<decltype (std::declval<QorDevice&>().getPresetManager())>);

TEST (QorPresetManagerSettings, ManagersThatAreGoneLeaveNoListenerBehind)
{
    qor::test::TempSettings settings;
    settings.get().setValue (QorPresetManager::numberFormatKey, 1);

    // Two managers come and go; a third outlives its device manager through a shared device.
    for (int round = 0; round < 2; ++round)
    {
        QorDeviceManager manager (&settings.get());
        manager.openDeviceNow();
    }
    std::shared_ptr<QorDevice> kept;
    {
        QorDeviceManager manager (&settings.get());
        manager.openDeviceNow();
        kept = manager.getDevice();
    }
    kept.reset();

    // With every manager gone, a change reaches no listener: a registration left behind would
    // call into freed memory here.
    settings.get().setValue (QorPresetManager::numberFormatKey, 2);
    // Calls the listeners on the spot, so a stale registration would show here and not at some
    // later point.
    settings.get().sendSynchronousChangeMessage();

    QorDeviceManager manager (&settings.get());
    manager.openDeviceNow();
    const auto* presets = manager.getDevice()->getPresetManager();
    // The stored value is 2 at this point, which is out of range and reads as 1.
    ASSERT_EQ (presets->getBankLetterNumbering(), 1);

    // Every registered listener is called at once: none of the dead managers may be among them.
    settings.get().setValue (QorPresetManager::numberFormatKey, 0);
    settings.get().sendSynchronousChangeMessage();
    EXPECT_EQ (presets->getBankLetterNumbering(), 0);
}

/** A container around a preset whose second effect record is damaged (its parameter block claims
    more bytes than the file holds). */
juce::MemoryBlock damagedPresetFile (QorDevice& device, const QorPresetData& preset)
{
    auto firstOnly = preset.clone();
    while (firstOnly->chain.items.size() > 1)
        firstOnly->chain.items.removeLast();
    // The bytes with one effect end in two four-byte tempo words, so their size less 8 is the
    // offset of the second record. The preset needs at least two effects.
    const auto secondRecord = (size_t) firstOnly->toRawData()->size() - 8;
    auto raw = preset.toRawData();
    const std::int32_t hugeLength = 0x7fffff00;
    std::memcpy (raw->data() + secondRecord + 32, &hugeLength, 4);

    auto record = std::make_shared<QorPresetInfo>();
    record->deviceVersion = device.deviceVersion;
    record->rawData = raw;
    // The container is composed after the bytes are damaged, so the container itself can be read
    // and the fault appears only when the preset inside is parsed. That is why such a cell keeps
    // its first effect, while a broken container gives the empty preset.
    return QorPresetContainer::compose ({ record }, 140, false, {});
}

TEST_F (PresetFilesTest, DamagedCellsAtStartAreToldOnceAndKeptUntilTheUserSaves)
{
    open();
    auto preset = device->getCell (5)->clone();
    // Tempo values other than the defaults, so that 0 and 120 in the loaded cell prove that
    // nothing behind the damage was read.
    preset->tempoMode = 1;
    preset->bpm = 200;
    ASSERT_GE (preset->chain.items.size(), 2);
    const auto damaged = damagedPresetFile (*device, *preset);
    const auto firstEffect = preset->chain.items[0];

    auto* presets = device->getPresetManager();
    const auto garbage = presets->getCellFilePath (3);
    const auto cut = presets->getCellFilePath (17);
    const auto partial = presets->getCellFilePath (40);
    const auto empty = presets->getCellFilePath (90);
    juce::MemoryBlock whole;
    ASSERT_TRUE (cut.loadFileAsData (whole));
    // The device is closed before the files are altered, so that it cannot react to the changes
    // and the next open() finds them as a start would.
    device.reset();

    ASSERT_TRUE (garbage.replaceWithText ("this is not a preset container at all, just some words"));
    // Dropping the last 10 bytes leaves a file that begins correctly but ends too early.
    ASSERT_TRUE (cut.replaceWithData (whole.getData(), whole.getSize() - 10));
    ASSERT_TRUE (partial.replaceWithData (damaged.getData(), damaged.getSize()));
    ASSERT_TRUE (empty.deleteFile() && empty.create().wasOk());
    // Taken after the damage is done, as the state that loading, selecting and closing must leave
    // untouched.
    const auto before = qor::test::snapshotOf (presetsFolder());

    open();
    qor::test::flushMessages();
    ASSERT_EQ (errors.size(), 1) << errors.joinIntoString (" | ");
    // One message names all four files in cell order, instead of one message for each damaged
    // cell.
    EXPECT_EQ (errors[0], "The preset data is corrupt.\npatch_003.vndvo, patch_017.vndvo, patch_040.vndvo, patch_090.vndvo");

    EXPECT_EQ (device->getCell (3)->name, "Empty Preset");
    EXPECT_EQ (device->getCell (17)->name, "Empty Preset");
    EXPECT_EQ (device->getCell (90)->name, "Empty Preset");
    EXPECT_EQ (empty.getSize(), 0) << "an empty cell file is kept as it is";
    const auto kept = device->getCell (40);
    EXPECT_EQ (kept->name, preset->name);
    ASSERT_EQ (kept->chain.items.size(), 1) << "only what came before the damaged record";
    EXPECT_TRUE (kept->chain.items[0]->isSameAs (firstEffect));
    EXPECT_EQ (kept->tempoMode, 0);
    EXPECT_EQ (kept->bpm, 120);

    // Selecting and playing the damaged cells writes nothing back; a restart says it again.
    device->setCurrentCell (40, nullptr);
    device->setCurrentCell (3, nullptr);
    // Closing comes before the comparison, so a write made on the way out would be noticed too.
    device.reset();
    EXPECT_EQ (qor::test::snapshotOf (presetsFolder()), before);
    // The list belongs to the fixture and survives the device, so it is emptied to count only the
    // messages of the next start.
    errors.clear();
    open();
    qor::test::flushMessages();
    EXPECT_EQ (errors.size(), 1);

    // The user saves over a damaged cell: only then is its file replaced.
    auto edited = device->getCell (40)->clone();
    edited->name = "Repaired";
    ASSERT_TRUE (device->getPresetManager()->saveCellFile (40, partial, edited));
    QorPresetInfoList records;
    ASSERT_TRUE (device->getFileManager()->readPresetsFile (partial, records).wasOk());
    EXPECT_EQ (device->createPresetData (records[0]->rawData)->name, "Repaired");
    // Saving cell 40 must not touch the other damaged files; cell 3 still holds its original text.
    EXPECT_EQ (garbage.loadFileAsString().substring (0, 8), "this is ");
}
} // namespace
