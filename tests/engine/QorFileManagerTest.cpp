/*
 * Checks the preset container from its raw bytes up to the error texts and the impulse section.
 * Records are composed in memory or written to a file, sometimes damaged at computed offsets, then
 * read back, and the checks look at the result, the records kept and the impulse slots handed out.
 * The plain tests run a file manager with no impulse store, while the ContainerImpulsesTest
 * fixture gives it a real one in a temporary folder. The offsets rest on the layout pinned by the
 * one-record test: a 12-byte header, then 28 bytes plus the raw data for a record whose device
 * version is "4.0".
 */
#include "engine/QorFileManager.h"
#include "engine/QorImpulseManager.h"

#include <juce_audio_formats/juce_audio_formats.h>

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>

#include <unistd.h>

namespace
{
using qor::QorFileManager;
using qor::QorPresetInfo;
using qor::QorPresetInfoList;

// The raw bytes count up from fill and wrap at 256, so two records with different fills differ
// from the first byte. A rawSize of 0 leaves rawData null, which is how a record without data is
// represented.
std::shared_ptr<QorPresetInfo> makeRecord (int cell, int rawSize, juce::uint8 fill = 7)
{
    auto r = std::make_shared<QorPresetInfo>();
    r->deviceCodeA = 1;
    r->deviceCodeB = 255;
    r->deviceVersion = "4.0";
    r->cellIndex = cell;
    if (rawSize > 0)
    {
        juce::HeapBlock<juce::uint8> bytes ((size_t) rawSize);
        for (int i = 0; i < rawSize; ++i)
            bytes[i] = (juce::uint8) (fill + i);
        r->rawData = std::make_shared<qor::QorRawPresetData> (bytes.get(), (size_t) rawSize);
    }
    return r;
}

// The empty last argument means no impulse source is supplied, so the tests that need real slots
// build their section another way.
juce::MemoryBlock compose (const QorPresetInfoList& records, int version = 140, bool impulses = false)
{
    return qor::QorPresetContainer::compose (records, version, impulses, {});
}

// The stream reads straight from data without copying it. The name matters although no file is
// opened, because its extension decides whether the block is accepted.
juce::Result readBlock (QorFileManager& fm, const juce::MemoryBlock& data, QorPresetInfoList& out,
                        const juce::String& name = "p.vndvo", qor::QorPresetContainer::ImpulseList* impulses = nullptr)
{
    juce::MemoryInputStream in (data, false);
    return fm.readPresetsStream (&in, out, name, impulses);
}

class TempFolder
{
public:
    // The folder member is initialised before this body runs, so the unique path is already chosen
    // when the directory is created.
    TempFolder() { folder.createDirectory(); }
    ~TempFolder() { folder.deleteRecursively(); }
    juce::File folder = juce::File::createTempFile ("presetfiles");
};

TEST (QorFileManager, VersionNumbers)
{
    struct Case { int major, minor, patch, expected; };
    // In these cases the minor number counts ten each without a limit, so 2.10.0 gives 200 + 100 =
    // 300. The patch adds one digit at most: 9 adds 9, giving 129, while 15 adds 1, giving 121.
    for (const auto& c : { Case { 1, 4, 0, 140 }, Case { 1, 2, 15, 121 }, Case { 2, 10, 0, 300 }, Case { 1, 2, 9, 129 } })
        EXPECT_EQ (QorFileManager::versionNumberOf (c.major, c.minor, c.patch), c.expected);

    // This program is version 1.4.0.
    EXPECT_EQ (QorFileManager::getCurrentVersionNumber(), 140);
}

TEST (QorFileManager, OneRecordFileHasTheDocumentedLayout)
{
    TempFolder tmp;
    QorFileManager fm (nullptr);
    const auto file = tmp.folder.getChildFile ("patch_000.vndvo");
    ASSERT_TRUE (fm.writePresetsFile (file, { makeRecord (5, 605) }, false).wasOk());

    juce::MemoryBlock data;
    ASSERT_TRUE (file.loadFileAsData (data));
    // The 12 are magic, header word and record count. The 25 are six 4-byte integers (marker, two
    // device codes, cell, size, sentinel) and the zero ending the version string, whose three
    // characters are the 3.
    ASSERT_EQ (data.getSize(), 645u); // 12 + 25 + 3 + 605

    juce::MemoryInputStream in (data, false);
    char magic[4];
    in.read (magic, 4);
    EXPECT_EQ (juce::String (magic, 4), "DVO1");
    // The version sits above the low byte: 0x8C is 140, and the low byte 00 says there is no
    // impulse section.
    EXPECT_EQ (in.readInt(), 0x00008C00);
    EXPECT_EQ (in.readInt(), 1);
    EXPECT_EQ (in.readInt(), 1);   // marker
    EXPECT_EQ (in.readInt(), 1);   // device code A
    EXPECT_EQ (in.readInt(), 255); // device code B
    EXPECT_EQ (in.readString(), "4.0");
    EXPECT_EQ (in.readInt(), 5);
    EXPECT_EQ (in.readInt(), 605);
    in.skipNextBytes (605);
    // The sentinel closes the record. Finding it exactly here shows that the size field and the
    // raw data agree.
    EXPECT_EQ (in.readInt(), 0x000BA56D);
    EXPECT_TRUE (in.isExhausted());
}

TEST (QorFileManager, RecordsRoundTripInOrder)
{
    TempFolder tmp;
    QorFileManager fm (nullptr);
    const auto file = tmp.folder.getChildFile ("b.vndvo_Backup");
    // The record without data stands in the middle, so a reader that mishandles size 0 would lose
    // its place before cell 127.
    const QorPresetInfoList written { makeRecord (0, 10, 1), makeRecord (1, 0), makeRecord (127, 300, 9) };
    ASSERT_TRUE (fm.writePresetsFile (file, written, false).wasOk());

    QorPresetInfoList read;
    ASSERT_TRUE (fm.readPresetsFile (file, read).wasOk());
    ASSERT_EQ (read.size(), written.size());
    for (size_t i = 0; i < read.size(); ++i)
    {
        // makeRecord sets no version; the reader fills it in from the file's header.
        EXPECT_EQ (read[i]->version, 140);
        EXPECT_EQ (read[i]->deviceCodeA, 1);
        EXPECT_EQ (read[i]->deviceCodeB, 255);
        EXPECT_EQ (read[i]->deviceVersion, "4.0");
        EXPECT_EQ (read[i]->cellIndex, written[i]->cellIndex);
        // Both sides must agree on having data before either pointer is dereferenced below.
        ASSERT_EQ (read[i]->rawData == nullptr, written[i]->rawData == nullptr);
        if (read[i]->rawData != nullptr)
        {
            EXPECT_TRUE (*read[i]->rawData == *written[i]->rawData);
        }
    }

    // A record without data is written back with size 0: 12 + 25 + 3 bytes.
    EXPECT_EQ (compose ({ read[1] }).getSize(), 40u);
}

TEST (QorFileManager, ExtensionRule)
{
    struct Case { const char* name; bool accepted; };
    // Case and trailing blanks do not count, a missing extension is accepted, and a dot in a
    // folder name is not taken for one. The last extension decides, so "a.vndvo.zip" is refused.
    const Case cases[] = {
        { "a.VNDVO", true }, { "a.vndvo_backup", true }, { "x.vndvo ", true }, { "noextension", true },
        { "/some.dir/file", true }, { "factory.vndvo", true }, { "a.txt", false }, { "a.vndvo.zip", false },
    };
    QorFileManager fm (nullptr);
    const auto data = compose ({ makeRecord (0, 4) });
    for (const auto& c : cases)
    {
        QorPresetInfoList out;
        const auto r = readBlock (fm, data, out, c.name);
        EXPECT_EQ (r.wasOk(), c.accepted) << c.name;
        if (! c.accepted)
        {
            EXPECT_EQ (r.getErrorMessage(), "Unsupported file format: \"" + juce::String (c.name) + "\"");
            // A refused name leaves the caller's list untouched, although the data itself is
            // valid.
            EXPECT_TRUE (out.empty());
        }
    }
}

TEST (QorFileManager, MissingStreamNamesTheFile)
{
    QorFileManager fm (nullptr);
    QorPresetInfoList out;
    EXPECT_EQ (fm.readPresetsStream (nullptr, out, "x.vndvo").getErrorMessage(), "Unable to read the file: \"x.vndvo\"");
    // With no name to quote, the message drops the colon and the quoted part.
    EXPECT_EQ (fm.readPresetsStream (nullptr, out, {}).getErrorMessage(), "Unable to read the file");
    EXPECT_TRUE (fm.readPresetsFile (juce::File ("/nonexistent/dir/p.vndvo"), out).failed());
}

TEST (QorFileManager, WrongMagicAndEmptyContainerAreRead)
{
    QorFileManager fm (nullptr);
    auto data = compose ({ makeRecord (3, 8) });
    // The magic is written but not enforced on reading: with its first letter changed, the record
    // still arrives.
    static_cast<char*> (data.getData())[0] = 'X';
    QorPresetInfoList out;
    ASSERT_TRUE (readBlock (fm, data, out).wasOk());
    ASSERT_EQ (out.size(), 1u);
    EXPECT_EQ (out[0]->cellIndex, 3);

    // The list still holds the record from the first half, so it is emptied to make the last check
    // meaningful.
    out.clear();
    EXPECT_TRUE (readBlock (fm, compose ({}), out).wasOk());
    EXPECT_TRUE (out.empty());
}

TEST (QorFileManager, BadOrTruncatedRecordKeepsTheRecordsBefore)
{
    QorFileManager fm (nullptr);
    const auto good = compose ({ makeRecord (0, 20), makeRecord (1, 20) });
    // Each record takes 28 + 20 = 48 bytes, so the block is 12 + 96 = 108 bytes long and the
    // second sentinel starts at 104.
    const auto secondSentinel = good.getSize() - 4;

    auto badSentinel = good;
    static_cast<char*> (badSentinel.getData())[secondSentinel] = 0x12;

    // Leaves 98 bytes. The second record's raw data runs from 84 to 103, so the cut falls inside
    // it.
    juce::MemoryBlock truncated (good.getData(), good.getSize() - 10);

    auto hugeSize = good;
    // The second record's size field sits 4 + 20 bytes before its sentinel.
    const int huge = 0x7fffffff;
    // Overwrites the size at offset 104 - 20 - 4 = 80. The reader must reject a size larger than
    // what is left in the stream.
    hugeSize.copyFrom (&huge, secondSentinel - 20 - 4, 4);

    for (const auto* data : { &badSentinel, &truncated, &hugeSize })
    {
        QorPresetInfoList out;
        const auto r = readBlock (fm, *data, out);
        EXPECT_EQ (r.getErrorMessage(), "The preset data is corrupt.");
        ASSERT_EQ (out.size(), 1u);
        EXPECT_EQ (out[0]->cellIndex, 0);
    }
}

TEST (QorFileManager, ImpulseFlagGivesVersionWithoutSection)
{
    QorFileManager fm (nullptr);
    const auto data = compose ({ makeRecord (0, 4) }, 140, false);
    auto flagged = data;
    // Version 140 with the lowest bit set, which announces an impulse section. The block ends
    // after its record, so the reader meets the flag with nothing behind it and still has to
    // succeed.
    const int header = 0x00008C01;
    flagged.copyFrom (&header, 4, 4);
    QorPresetInfoList out;
    qor::QorPresetContainer::ImpulseList slots;
    ASSERT_TRUE (readBlock (fm, flagged, out, "b.vndvo_Backup", &slots).wasOk());
    EXPECT_EQ (out[0]->version, 140);
    EXPECT_TRUE (slots.empty());
}

TEST (QorFileManager, WriteIntoAnImpossiblePathFails)
{
    TempFolder tmp;
    QorFileManager fm (nullptr);
    const auto plainFile = tmp.folder.getChildFile ("plain");
    ASSERT_TRUE (plainFile.replaceWithText ("x"));
    // The parent of the target is a plain file, so no folder can exist there and the write has to
    // report failure.
    EXPECT_TRUE (fm.writePresetsFile (plainFile.getChildFile ("p.vndvo"), { makeRecord (0, 4) }, false).failed());
    EXPECT_EQ (plainFile.loadFileAsString(), "x");
}

TEST (QorFileManager, FailedWriteKeepsThePreviousFile)
{
    if (::geteuid() == 0)
        GTEST_SKIP() << "permissions do not bind the superuser";

    TempFolder tmp;
    QorFileManager fm (nullptr);
    const auto file = tmp.folder.getChildFile ("keep.vndvo");
    ASSERT_TRUE (fm.writePresetsFile (file, { makeRecord (0, 30) }, false).wasOk());
    juce::MemoryBlock before;
    file.loadFileAsData (before);

    // Only the folder is made read-only; the file in it stays writable. Overwriting it in place
    // would therefore succeed, and the expected failure shows that a write needs a new entry in
    // the folder.
    ASSERT_TRUE (tmp.folder.setReadOnly (true));
    const auto r = fm.writePresetsFile (file, { makeRecord (1, 90) }, false);
    // Restored before the checks, so that TempFolder can delete its contents however they turn
    // out.
    tmp.folder.setReadOnly (false);

    EXPECT_TRUE (r.failed());
    juce::MemoryBlock after;
    file.loadFileAsData (after);
    EXPECT_EQ (after, before);
}

// The impulse section, with a real store in a temporary folder.
class ContainerImpulsesTest : public ::testing::Test
{
protected:
    // The store's source of built-in impulses. Returning false supplies none, so a slot nobody has
    // filled stays empty.
    static bool noBuiltIns (int, juce::MemoryBlock&) { return false; }

    /** A mono 16-bit WAV of frames samples, every one of them value. */
    static juce::MemoryBlock wav (int frames, float value)
    {
        juce::MemoryBlock data;
        {
            // The writer owns the stream and completes the WAV when it is destroyed. The inner
            // scope makes that happen before data is returned.
            juce::WavAudioFormat format;
            std::unique_ptr<juce::AudioFormatWriter> writer (
                format.createWriterFor (new juce::MemoryOutputStream (data, false), 44100.0, 1, 16, {}, 0));
            juce::AudioBuffer<float> samples (1, frames);
            for (int i = 0; i < frames; ++i)
                samples.setSample (0, i, value);
            writer->writeFromAudioSampleBuffer (samples, 0, frames);
        }
        return data;
    }

    static std::shared_ptr<qor::QorNamedMemBlock> block (const juce::String& name, int frames, float value)
    {
        return std::make_shared<qor::QorNamedMemBlock> (name, wav (frames, value));
    }

    /** A backup whose impulse section holds count entries, entry i a WAV "IR i" of i + 1 frames;
        lastSize, when given, replaces the size field of the last entry. */
    static juce::MemoryBlock backupWithSlots (int count, juce::int64 lastSize = -1)
    {
        juce::MemoryOutputStream out;
        // Keeps the header with its impulse flag and the one record, 44 bytes in all, and drops
        // the section that compose added. A hand-made section follows instead.
        out.write (compose ({ makeRecord (0, 4) }, 140, true).getData(), 12 + 25 + 3 + 4);
        out.writeInt (count);
        for (int i = 0; i < count; ++i)
        {
            const auto data = wav (i + 1, 0.25f);
            out.writeInt (1);
            out.writeString ("IR " + juce::String (i));
            // A negative lastSize means "use the real size", so a negative size field cannot be
            // made through this parameter.
            out.writeInt64 ((i == count - 1 && lastSize >= 0) ? lastSize : (juce::int64) data.getSize());
            out.write (data.getData(), data.getSize());
        }
        return out.getMemoryBlock();
    }

    /** The bytes of every slot file. */
    // Each slot file's bytes (empty for a missing file), as strings: JUCE compares two empty
    // memory blocks with memcmp of null pointers.
    std::vector<std::string> slotFiles() const
    {
        std::vector<std::string> files;
        for (int slot = 0; slot < qor::QorImpulseManager::numSlots; ++slot)
        {
            juce::MemoryBlock bytes;
            store.getImpulseFilePath (slot).loadFileAsData (bytes);
            files.emplace_back (bytes.begin(), bytes.end());
        }
        return files;
    }

    // The order of these members matters: the store lives in the folder and the file manager holds
    // a pointer to the store. Destruction runs backwards, so the folder is deleted last.
    TempFolder tmp;
    qor::QorImpulseManager store { tmp.folder.getChildFile ("impulses"), noBuiltIns };
    QorFileManager fm { &store };
};

TEST_F (ContainerImpulsesTest, BackupCarriesAllSlotsAndHandsThemBack)
{
    ASSERT_TRUE (store.setImpulse (2, block ("Room", 100, 0.5f)));
    const auto file = tmp.folder.getChildFile ("all.vndvo_Backup");
    ASSERT_TRUE (fm.writePresetsFile (file, { makeRecord (0, 4) }, true).wasOk());

    // Emptying the slot after the backup ensures that "Room" can only come back from the file.
    store.handleClearImpulse (2, false);
    ASSERT_EQ (store.getImpulse (2)->getData().getSize(), 0u);

    // Reading hands the slots back and stores nothing; the caller stores them.
    QorPresetInfoList out;
    qor::QorPresetContainer::ImpulseList slots;
    ASSERT_TRUE (fm.readPresetsFile (file, out, &slots).wasOk());
    // The section covers each of the 100 slots, although just one was filled.
    ASSERT_EQ (slots.size(), 100u);
    EXPECT_EQ (store.getImpulse (2)->getData().getSize(), 0u);

    ASSERT_TRUE (store.storeImpulses (slots).wasOk());
    const auto restored = store.getImpulse (2);
    EXPECT_EQ (restored->getName(), "Room");
    EXPECT_TRUE (restored->hasSameContentAs (*block ("Room", 100, 0.5f)));
}

TEST_F (ContainerImpulsesTest, SlotCountAboveOneHundredReadsOneHundred)
{
    QorPresetInfoList out;
    qor::QorPresetContainer::ImpulseList slots;
    ASSERT_TRUE (readBlock (fm, backupWithSlots (150), out, "b.vndvo_Backup", &slots).wasOk());
    ASSERT_EQ (slots.size(), 100u);
    ASSERT_TRUE (store.storeImpulses (slots).wasOk());
    EXPECT_EQ (store.getImpulse (99)->getName(), "IR 99");
    // Entry 99 has 99 + 1 = 100 frames, so both name and length show that the first hundred
    // entries were taken in order. The 50 beyond them are no error.
    EXPECT_EQ (store.getImpulse (99)->getData(), wav (100, 0.25f));
}

TEST_F (ContainerImpulsesTest, ImportedPresetNeverWritesSlots)
{
    QorPresetInfoList out;
    // No impulse list is passed here. The section is present in the data, but its entries have
    // nowhere to go and the store keeps its empty slots.
    ASSERT_TRUE (readBlock (fm, backupWithSlots (10), out).wasOk());
    EXPECT_EQ (out.size(), 1u);
    EXPECT_EQ (store.getImpulse (5)->getName(), qor::QorImpulseManager::emptyName());
}

TEST_F (ContainerImpulsesTest, BadImpulseSizeHandsBackNothing)
{
    QorPresetInfoList out;
    qor::QorPresetContainer::ImpulseList slots;
    // The tenth entry claims 2^40 bytes. The nine good entries before it are withheld too, whereas
    // the preset record read earlier stays in the list.
    const auto r = readBlock (fm, backupWithSlots (10, (juce::int64) 1 << 40), out, "b.vndvo_Backup", &slots);
    EXPECT_EQ (r.getErrorMessage(), "The preset data is corrupt.");
    EXPECT_EQ (out.size(), 1u);
    EXPECT_TRUE (slots.empty());
    EXPECT_EQ (store.getImpulse (0)->getName(), qor::QorImpulseManager::emptyName());
}
} // namespace

namespace
{
TEST_F (ContainerImpulsesTest, DamagedImpulseEntriesFailTheBackupAndTouchNoSlot)
{
    // Filled slots make an unwanted write visible, since empty ones could hide a clearing.
    ASSERT_TRUE (store.setImpulse (0, block ("Untitled", 20, 0.5f)));
    ASSERT_TRUE (store.setImpulse (7, block ("My IR seven", 30, 0.5f)));
    const auto before = slotFiles();

    // Two good entries, then a damaged third.
    const auto withLastEntry = [] (const std::function<void (juce::MemoryOutputStream&)>& last) {
        // The count sits at offset 44, right behind the single record. Raising it from 2 to 3
        // makes the reader expect the entry appended below.
        auto good = backupWithSlots (2);
        const int count = 3;
        good.copyFrom (&count, 12 + 25 + 3 + 4, 4); // the slot count
        juce::MemoryOutputStream out;
        out.write (good.getData(), good.getSize());
        out.writeInt (1);
        last (out);
        return out.getMemoryBlock();
    };
    struct Case { const char* what; juce::MemoryBlock data; };
    // The first case writes a name without its ending zero, the second leaves 4 bytes where the
    // 8-byte size belongs, and the third has a complete but negative size.
    const Case cases[] = {
        { "a name that runs to the end", withLastEntry ([] (auto& out) { out.write ("My IR seven", 11); }) },
        { "fewer than 8 bytes for the size", withLastEntry ([] (auto& out) { out.writeString ("x"); out.writeInt (5); }) },
        { "a negative size", withLastEntry ([] (auto& out) { out.writeString ("x"); out.writeInt64 (-5); }) },
    };
    for (const auto& c : cases)
    {
        QorPresetInfoList out;
        qor::QorPresetContainer::ImpulseList slots;
        const auto r = readBlock (fm, c.data, out, "b.vndvo_Backup", &slots);
        EXPECT_EQ (r.getErrorMessage(), "The preset data is corrupt.") << c.what;
        EXPECT_TRUE (slots.empty()) << c.what;
        EXPECT_EQ (slotFiles(), before) << c.what;
    }
}
} // namespace
