/*
 * Takes the impulse store through its life on disk: the first start in an empty folder, reading,
 * writing and clearing slots, refusing unusable data, and recovering from a damaged index or
 * folder. The fixture builds a store in a temporary folder with fake samples; tests of a restart
 * reset it, alter the files and build another on the same folder. Slot files carry the audio,
 * while names live in the XML index, so a lost index costs names but not sound. Change messages
 * and error reports need the message loop to run before they can be checked.
 */
#include "engine/QorImpulseManager.h"

#include "common/core/Version.h"

#include "tests/engine/EngineTestSupport.h"
#include "tests/engine/ImpulseTestFiles.h"
#include "tests/support/MessagePump.h"
#include "tests/support/TestApp.h"

#include <gtest/gtest.h>

#include <limits>
#include <string>

namespace
{
using qor::QorImpulseManager;
using qor::test::fakeImpulseSamples;

class ImpulseStoreTest : public ::testing::Test
{
protected:
    void TearDown() override { root.deleteRecursively(); }

    juce::String readIndex() const
    {
        juce::MemoryBlock data;
        store->getIndexFile().loadFileAsData (data);
        // The index file ends with a zero byte, which is left off here. The file must exist and
        // not be empty, or the length would come out as -1.
        return juce::String::fromUTF8 (static_cast<const char*> (data.getData()), (int) data.getSize() - 1);
    }

    juce::File root = juce::File::createTempFile ("impulsestore");
    juce::File folder = root.getChildFile ("impulses_dravo");
    // Members are initialised in the order of declaration, so root and folder are ready; the comma
    // expression makes the root folder before the store is built in it.
    std::unique_ptr<QorImpulseManager> store = (root.createDirectory(), std::make_unique<QorImpulseManager> (folder, fakeImpulseSamples));
};

TEST_F (ImpulseStoreTest, FreshFolderGetsSamplesEmptySlotsAndIndex)
{
    const char* names[] = { "Cab IR Sample1", "Cab IR Sample2", "Cab IR Sample3",
                            "Cab IR Sample4", "Rev IR Sample5", "Rev IR Sample6" };
    ASSERT_EQ (store->slots.size(), 100u);
    for (int slot = 0; slot < 100; ++slot)
    {
        const auto file = store->getImpulseFilePath (slot);
        ASSERT_TRUE (file.existsAsFile()) << slot;
        // The fake samples grow by 1 KB per slot: 1024 bytes in slot 0 up to 6144 in slot 5. The
        // other 94 files exist but are empty.
        EXPECT_EQ (file.getSize(), slot < 6 ? (slot + 1) * 1024 : 0) << slot;
        EXPECT_EQ (store->slots[(size_t) slot].name, slot < 6 ? juce::String (names[slot]) : QorImpulseManager::emptyName());
    }
    // File names carry two digits, while the index tags checked below carry three (cell005).
    EXPECT_EQ (store->getImpulseFilePath (7).getFileName(), "impulse_07.vnimp");
    EXPECT_EQ (store->getImpulseFilePath (42).getFileName(), "impulse_42.vnimp");

    juce::MemoryBlock raw;
    ASSERT_TRUE (store->getIndexFile().loadFileAsData (raw));
    // The zero terminator is part of the file, so the XML has to be read as a string and not as
    // the file's full length.
    EXPECT_EQ (static_cast<const char*> (raw.getData())[raw.getSize() - 1], 0);

    const auto text = readIndex();
    EXPECT_TRUE (text.startsWith ("<?xml"));
    EXPECT_TRUE (text.contains ("\r\n"));
    EXPECT_TRUE (text.contains ("<cell005 name=\"Rev IR Sample6\""));
    EXPECT_TRUE (text.contains ("size=\"1800\"")); // 6 KB in hexadecimal

    auto xml = juce::parseXML (text);
    ASSERT_NE (xml, nullptr);
    EXPECT_EQ (xml->getTagName(), "impulses");
    EXPECT_EQ (xml->getNumChildElements(), 100);
    auto* cell99 = xml->getChildByName ("cell099");
    ASSERT_NE (cell99, nullptr);
    EXPECT_EQ (cell99->getStringAttribute ("size"), "0");
    // Within a second of the file's whole-second time.
    const auto lmd = cell99->getStringAttribute ("lmd").getHexValue64();
    const auto seconds = store->getImpulseFilePath (99).getLastModificationTime().toMilliseconds();
    EXPECT_GE (lmd, seconds);
    EXPECT_LT (lmd, seconds + 1000);
}

TEST_F (ImpulseStoreTest, TimesAreWrittenAsLowerCaseHex)
{
    // A whole number of seconds, so a file system that drops milliseconds keeps it unchanged.
    ASSERT_TRUE (store->getImpulseFilePath (3).setLastModificationTime (juce::Time (1734238700000)));
    // The index takes the time from the slot file when it is saved: 1734238700000 ms is
    // 193c8ae81e0 in hexadecimal.
    store->saveIndex();
    auto xml = juce::parseXML (readIndex());
    EXPECT_EQ (xml->getChildByName ("cell003")->getStringAttribute ("lmd"), "193c8ae81e0");
}

TEST_F (ImpulseStoreTest, DeletedSampleComesBackUnderItsName)
{
    // The name given by the user goes with the deleted file: the slot comes back as "Cab IR
    // Sample3", not as "My cab".
    store->slots[2].name = "My cab";
    store->saveIndex();
    ASSERT_TRUE (store->getImpulseFilePath (2).deleteFile());

    const auto block = store->getImpulse (2);
    ASSERT_NE (block, nullptr);
    EXPECT_EQ (block->getName(), "Cab IR Sample3");
    EXPECT_EQ (block->getData().getSize(), 3u * 1024);
    EXPECT_TRUE (store->getImpulseFilePath (2).existsAsFile());
    // getImpulse() is not a pure read here: restoring the sample also rewrites the index.
    EXPECT_TRUE (readIndex().contains ("<cell002 name=\"Cab IR Sample3\""));
}

TEST_F (ImpulseStoreTest, ClearedSampleSlotStaysEmpty)
{
    store->handleClearImpulse (3, true); // no application to ask: nothing is cleared
    EXPECT_EQ (store->getImpulseFilePath (3).getSize(), 4 * 1024);

    // A cleared slot keeps a file of 0 bytes. That is what tells it from a slot whose file is
    // missing, which would get its sample back.
    store->handleClearImpulse (3, false);
    EXPECT_TRUE (store->getImpulseFilePath (3).existsAsFile());
    EXPECT_EQ (store->getImpulseFilePath (3).getSize(), 0);

    // Read twice, since the first read must not bring the sample back for the second.
    for (int i = 0; i < 2; ++i)
    {
        const auto block = store->getImpulse (3);
        EXPECT_EQ (block->getName(), QorImpulseManager::emptyName());
        EXPECT_EQ (block->getData().getSize(), 0u);
    }
    store->loadIndex();
    EXPECT_EQ (store->getImpulseFilePath (3).getSize(), 0);
}

TEST_F (ImpulseStoreTest, SetImpulseWritesFileNameAndBroadcasts)
{
    struct Counter : juce::ChangeListener
    {
        void changeListenerCallback (juce::ChangeBroadcaster*) override { ++count; }
        int count = 0;
    } counter;
    store->addChangeListener (&counter);

    // 44 bytes of header and 2113 frames of 2 bytes make 4270 bytes, which the index holds as
    // 10ae.
    const auto data = qor::test::wavFile (2113); // 4270 bytes
    ASSERT_EQ (data.getSize(), 4270u);
    ASSERT_TRUE (store->setImpulse (40, std::make_shared<qor::QorNamedMemBlock> ("Hall", data)));
    // A null block is refused and does not clear the slot: "Hall" is still there below.
    EXPECT_FALSE (store->setImpulse (40, nullptr));

    const auto block = store->getImpulse (40);
    EXPECT_EQ (block->getName(), "Hall");
    EXPECT_EQ (block->getData(), data);
    EXPECT_TRUE (readIndex().contains ("size=\"10ae\""));
    EXPECT_EQ (store->getImpulseSlotName (40), "Hall");
    EXPECT_EQ (store->getImpulseSlotSize (40), 4270);
    EXPECT_EQ (store->getImpulseSlotSize (41), 0);
    EXPECT_TRUE (qor::test::pumpMessagesUntil ([&] { return counter.count >= 1; }));
    // The counter is a local of this test, so it must leave the list before the test returns.
    store->removeChangeListener (&counter);
}

TEST_F (ImpulseStoreTest, SlotsOutsideTheRangeGiveNothing)
{
    EXPECT_EQ (store->getImpulse (100), nullptr);
    EXPECT_EQ (store->getImpulse (-1), nullptr);
    // The block itself is a valid sample, so the slot number is the reason for the refusal.
    EXPECT_FALSE (store->setImpulse (100, store->getBuiltInImpulse (0)));
    // Samples exist for slots 0 to 5. Outside them the empty impulse comes back, whereas
    // getImpulse() gives null outside the store.
    EXPECT_EQ (store->getBuiltInImpulse (6)->getName(), QorImpulseManager::emptyName());
    EXPECT_EQ (store->getBuiltInImpulse (-1)->getData().getSize(), 0u);
}

TEST_F (ImpulseStoreTest, IndexNamesAreReadCaseBlindAndMissingOnesFallBack)
{
    ASSERT_TRUE (store->setImpulse (7, std::make_shared<qor::QorNamedMemBlock> ("Spring", qor::test::wavFile (10))));
    ASSERT_TRUE (store->setImpulse (8, std::make_shared<qor::QorNamedMemBlock> ("Plate", qor::test::wavFile (10))));
    store.reset();

    // CELL007 in capitals with a new name; no child at all for slot 8.
    juce::MemoryOutputStream out;
    // writeString() adds a zero terminator. The store has to stop reading there, or the text
    // appended next would spoil the XML.
    out.writeString ("<?xml version=\"1.0\"?>\r\n<impulses><CELL007 name=\"Renamed\"/></impulses>");
    out.writeText ("garbage after the terminator", false, false, nullptr);
    ASSERT_TRUE (folder.getChildFile ("impulses.idx").replaceWithData (out.getData(), out.getDataSize()));

    store = std::make_unique<QorImpulseManager> (folder, fakeImpulseSamples);
    EXPECT_EQ (store->slots[7].name, "Renamed");
    // With no entry in the index the name "Plate" is lost, and the slot is named after its file
    // without the extension.
    EXPECT_EQ (store->slots[8].name, "impulse_08");
}

TEST_F (ImpulseStoreTest, GarbageIndexIsRebuiltFromTheSlotFiles)
{
    store.reset();
    ASSERT_TRUE (folder.getChildFile ("impulses.idx").replaceWithText ("not xml at all"));
    ASSERT_TRUE (folder.getChildFile ("impulse_00.vnimp").deleteFile());

    store = std::make_unique<QorImpulseManager> (folder, fakeImpulseSamples);
    // Slot 0 has lost its file too, so the sample is put back together with its name. Slot 1 still
    // has its file, so it gets the file's name instead of the sample's.
    EXPECT_EQ (store->slots[0].name, "Cab IR Sample1");
    EXPECT_EQ (store->slots[1].name, "impulse_01");
    EXPECT_NE (juce::parseXML (readIndex()), nullptr);
}

TEST_F (ImpulseStoreTest, FileInPlaceOfTheFolderIsReplaced)
{
    store.reset();
    folder.deleteRecursively();
    // The plain file stands at the store's own folder path, which the store may replace; compare
    // the next test, where it stands one level higher.
    ASSERT_TRUE (folder.replaceWithText ("a plain file"));
    store = std::make_unique<QorImpulseManager> (folder, fakeImpulseSamples);
    EXPECT_TRUE (folder.isDirectory());
    EXPECT_TRUE (store->getIndexFile().existsAsFile());
}

// A data folder that cannot be made (a plain file stands where it belongs): the start writes the
// index and the samples, each slot asked for tries its own file, and a device reopened builds a
// second store on the same folder. The user hears of it once.
TEST_F (ImpulseStoreTest, AFolderThatCannotBeMadeIsToldOnce)
{
    store.reset();
    const auto blocked = root.getChildFile ("data");
    ASSERT_TRUE (blocked.replaceWithText ("a plain file"));
    const auto unreachable = blocked.getChildFile ("impulses_dravo");

    juce::StringArray messages;
    // Holds a reference to messages, which is declared before the stores and so outlives them.
    const auto collect = [&messages] (const juce::String& m) { messages.add (m); };
    std::vector<std::unique_ptr<QorImpulseManager>> stores;
    for (int opened = 0; opened < 2; ++opened)
    {
        stores.push_back (std::make_unique<QorImpulseManager> (unreachable, fakeImpulseSamples));
        stores.back()->showError = collect;
        // Slots 0 to 2 have samples, and these are handed out even though they cannot be written
        // to disk.
        for (int slot = 0; slot < 3; ++slot)
            EXPECT_NE (stores.back()->getImpulse (slot), nullptr);
        // Messages are delivered in each round, so a second report from the second store would
        // show up as a message of its own.
        test::flushMessages();
    }

    ASSERT_EQ (messages.size(), 1) << messages.joinIntoString (" | ");
    EXPECT_TRUE (messages[0].startsWith ("Not a directory\n")) << messages[0];
    EXPECT_TRUE (messages[0].contains (unreachable.getFullPathName())) << messages[0];
    // A file that blocks the parent folder is left alone.
    EXPECT_EQ (blocked.loadFileAsString(), "a plain file");
}

TEST_F (ImpulseStoreTest, OutsideChangeOfTheIndexIsReloaded)
{
    // A short interval lets the watcher notice the change well within the wait below.
    store->getFileWatcher().setSweepInterval (5);
    store->getFileWatcher().restart();

    auto xml = juce::parseXML (readIndex());
    xml->getChildByName ("cell010")->setAttribute ("name", "From outside");
    juce::MemoryOutputStream out;
    out.writeString (xml->toString());
    ASSERT_TRUE (store->getIndexFile().replaceWithData (out.getData(), out.getDataSize()));
    // Ten seconds ahead, so the new time differs from the old one even where file times are kept
    // in whole seconds.
    store->getIndexFile().setLastModificationTime (juce::Time::getCurrentTime() + juce::RelativeTime::seconds (10));

    EXPECT_TRUE (qor::test::pumpMessagesUntil ([&] { return store->slots[10].name == "From outside"; }));
    store->getFileWatcher().stop();
}
} // namespace

namespace
{
using qor::test::vnirBlock;
using qor::test::wavFile;

// A slot file's bytes (empty for a missing file); see test::bytesOf.
std::string slotBytes (const QorImpulseManager& store, int slot)
{
    juce::MemoryBlock data;
    store.getImpulseFilePath (slot).loadFileAsData (data);
    return qor::test::bytesOf (data);
}

TEST_F (ImpulseStoreTest, UnusableImpulsesAreRefusedAndTheSlotKeepsItsContent)
{
    const auto kept = wavFile (100);
    ASSERT_TRUE (store->setImpulse (20, std::make_shared<qor::QorNamedMemBlock> ("Kept", kept)));

    const juce::String unknown = "Audio file import failed due to unknown audio file format!";
    const juce::String tooLong = "Audio file import failed due to the impulse is too long! " + cmn::Version().productName
                                 + " allows impulses up to 10 sec.";
    juce::MemoryBlock garbage (300);
    garbage.fillWith (0x5a);
    // Five bytes in which the head begins but stops before its gain.
    juce::MemoryBlock headOnly ("VNIR\x04", 5);

    struct Case { const char* what; juce::MemoryBlock data; juce::String message; };
    // The length limit is tested from both sides: 80100 frames at 8000 Hz are 10.0125 s and
    // refused here, 80000 are exactly 10 s and accepted below.
    const Case refused[] = {
        { "not audio", garbage, unknown },
        { "a header promising 4800 frames and no data", wavFile (0, 0, 1, 4800), unknown },
        { "eight channels", wavFile (100, 8000, 8), unknown },
        { "silence", wavFile (100, 0), unknown },
        { "a head gain of 16", vnirBlock (kept, 16.0f), unknown },
        { "a head gain of 0", vnirBlock (kept, 0.0f), unknown },
        { "a head gain that is not a number", vnirBlock (kept, std::numeric_limits<float>::quiet_NaN()), unknown },
        { "a head without its gain", headOnly, unknown },
        { "10.0125 s", wavFile (80100, 8000, 1, -1, 8000), tooLong },
    };
    // The cases share slot 20, so "Kept" has to survive them one after another.
    for (const auto& c : refused)
    {
        juce::Result error = juce::Result::ok();
        EXPECT_FALSE (store->setImpulse (20, std::make_shared<qor::QorNamedMemBlock> ("New", c.data), &error)) << c.what;
        EXPECT_EQ (error.getErrorMessage(), c.message) << c.what;
        EXPECT_EQ (slotBytes (*store, 20), qor::test::bytesOf (kept)) << c.what;
        EXPECT_EQ (store->getImpulseSlotName (20), "Kept") << c.what;
    }

    const Case accepted[] = {
        { "mono", wavFile (64), {} },
        { "stereo", wavFile (64, -3000, 2), {} },
        { "an imported block", vnirBlock (wavFile (64), 0.5f), {} },
        { "exactly 10 s", wavFile (80000, 8000, 1, -1, 8000), {} },
        { "the empty impulse (a cleared slot)", {}, {} },
    };
    // Each block overwrites the one before it in slot 21 and must be stored byte for byte. The
    // last is empty and is accepted, because that is how a slot is cleared.
    for (const auto& c : accepted)
    {
        juce::Result error = juce::Result::ok();
        EXPECT_TRUE (store->setImpulse (21, std::make_shared<qor::QorNamedMemBlock> ("Fine", c.data), &error))
            << c.what << ": " << error.getErrorMessage();
        EXPECT_EQ (slotBytes (*store, 21), qor::test::bytesOf (c.data)) << c.what;
    }
}

TEST_F (ImpulseStoreTest, BackupSlotsAreStoredOnlyWhenEveryOneIsUsable)
{
    const auto kept = wavFile (50);
    ASSERT_TRUE (store->setImpulse (1, std::make_shared<qor::QorNamedMemBlock> ("Kept", kept)));
    const auto sample = slotBytes (*store, 2);

    juce::MemoryBlock garbage (64);
    garbage.fillWith (1);
    // The position in the list is the slot number. Entry 0 stays null, which means that slot 0 is
    // not to be touched.
    qor::QorPresetContainer::ImpulseList slots (3);
    slots[1] = std::make_shared<qor::QorNamedMemBlock> ("Good", wavFile (30));
    slots[2] = std::make_shared<qor::QorNamedMemBlock> ("Bad", garbage);

    // The good entry comes before the bad one, so storing while checking would already have
    // overwritten slot 1. The whole list has to be checked before the first write.
    const auto r = store->storeImpulses (slots);
    EXPECT_EQ (r.getErrorMessage(), "Audio file import failed due to unknown audio file format!\nimpulse_02.vnimp");
    EXPECT_EQ (slotBytes (*store, 1), qor::test::bytesOf (kept));
    EXPECT_EQ (slotBytes (*store, 2), sample);

    slots[2] = std::make_shared<qor::QorNamedMemBlock> ("Good too", wavFile (40));
    ASSERT_TRUE (store->storeImpulses (slots).wasOk());
    EXPECT_EQ (slotBytes (*store, 1), qor::test::bytesOf (wavFile (30)));
    EXPECT_EQ (store->getImpulseSlotName (2), "Good too");
    EXPECT_EQ (slotBytes (*store, 0).size(), 1024u) << "a null entry leaves its slot alone";
}

struct DamagedIndexCase
{
    // Becomes part of the test's name, where GoogleTest takes letters, digits and underscores.
    const char* name;
    std::string bytes;
};

// 30000 opening tags and no closing one: a parser that calls itself for each level would go that
// deep and could run out of stack.
std::string unclosedIndexNesting()
{
    std::string s = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n<impulses>";
    for (int i = 0; i < 30000; ++i)
        s += "<cell000>";
    return s;
}

class DamagedImpulseIndex : public ImpulseStoreTest, public ::testing::WithParamInterface<DamagedIndexCase>
{
};

// A damaged index must not crash the start: it is kept byte for byte as "impulses.idx.bad", the
// slots fall back to their files, a fresh index is written and one message names the file.
TEST_P (DamagedImpulseIndex, IsKeptAsideRebuiltAndReportedOnce)
{
    // The app records the alerts, so it has to exist before the store that meets the damaged
    // index.
    auto app = qor::test::TestApp::create();
    const auto spring = qor::test::wavFile (10);
    ASSERT_TRUE (store->setImpulse (7, std::make_shared<qor::QorNamedMemBlock> ("Spring", spring)));
    store.reset();

    const auto& bytes = GetParam().bytes;
    const auto index = folder.getChildFile ("impulses.idx");
    ASSERT_TRUE (index.deleteFile());
    // Made anew as an empty file, which is already the "Empty" case. Writing zero bytes with
    // replaceWithData() would delete the file, so that case skips the write below.
    ASSERT_TRUE (index.create().wasOk());
    if (! bytes.empty())
    {
        ASSERT_TRUE (index.replaceWithData (bytes.data(), bytes.size()));
    }

    store = std::make_unique<QorImpulseManager> (folder, fakeImpulseSamples);
    EXPECT_EQ (store->slots[7].name, "impulse_07") << "the name lived in the lost index; the file is kept";
    EXPECT_EQ (store->getImpulseFilePath (0).getSize(), 1024);
    EXPECT_EQ (store->getImpulseFilePath (7).getSize(), (juce::int64) spring.getSize());

    juce::MemoryBlock kept;
    ASSERT_TRUE (folder.getChildFile ("impulses.idx.bad").loadFileAsData (kept));
    // Compared as strings with an explicit length, so zero bytes and an empty file compare
    // correctly too.
    EXPECT_EQ (std::string (static_cast<const char*> (kept.getData()), kept.getSize()), bytes);
    const auto fresh = juce::parseXML (readIndex());
    ASSERT_NE (fresh, nullptr);
    EXPECT_EQ (fresh->getNumChildElements(), 100);

    // The marker is queued behind the report, so once it has run, a second report posted before it
    // would be in the list as well.
    bool delivered = false;
    juce::MessageManager::callAsync ([&delivered] { delivered = true; });
    ASSERT_TRUE (qor::test::pumpMessagesUntil ([&delivered] { return delivered; }));
    ASSERT_EQ (app->alerts().shown.size(), 1u);
    EXPECT_TRUE (app->alerts().shown[0].alert.message.contains (index.getFullPathName()));
    EXPECT_TRUE (app->alerts().shown[0].alert.message.contains ("impulses.idx.bad"));
    // The app is a local of this test while the store belongs to the fixture, so the store is
    // dropped here, before the app goes.
    store.reset();
}

// The last argument names each case after its name field, so a failure shows "DeeplyNested" and
// not a number.
INSTANTIATE_TEST_SUITE_P (Files, DamagedImpulseIndex,
                          ::testing::Values (DamagedIndexCase { "Empty", "" },
                                             DamagedIndexCase { "Garbage", std::string ("\xff\xfe\x01 garbage", 11) },
                                             DamagedIndexCase { "Truncated", "<?xml version=\"1.0\"?>\r\n<impulses><cell007 name=\"Spr" },
                                             DamagedIndexCase { "DeeplyNested", unclosedIndexNesting() }),
                          [] (const auto& info) { return std::string (info.param.name); });
} // namespace
