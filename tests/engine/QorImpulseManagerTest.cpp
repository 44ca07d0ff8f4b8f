#include "engine/QorImpulseManager.h"

#include "tests/support/MessagePump.h"

#include <gtest/gtest.h>

namespace
{
using qor::QorImpulseManager;

/** Stands in for the six built-in samples: resource n holds n - 1279 kilobytes of the byte n. */
bool fakeSamples (int number, juce::MemoryBlock& dest)
{
    if (number < 1280 || number > 1285)
        return false;
    dest.setSize ((size_t) (number - 1279) * 1024);
    dest.fillWith ((juce::uint8) number);
    return true;
}

class ImpulseStoreTest : public ::testing::Test
{
protected:
    void TearDown() override { root.deleteRecursively(); }

    juce::String readIndex() const
    {
        juce::MemoryBlock data;
        store->getIndexFile().loadFileAsData (data);
        return juce::String::fromUTF8 (static_cast<const char*> (data.getData()), (int) data.getSize() - 1);
    }

    juce::File root = juce::File::createTempFile ("impulsestore");
    juce::File folder = root.getChildFile ("impulses_dravo");
    std::unique_ptr<QorImpulseManager> store = (root.createDirectory(), std::make_unique<QorImpulseManager> (folder, fakeSamples));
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
        EXPECT_EQ (file.getSize(), slot < 6 ? (slot + 1) * 1024 : 0) << slot;
        EXPECT_EQ (store->slots[(size_t) slot].name, slot < 6 ? juce::String (names[slot]) : QorImpulseManager::emptyName());
    }
    EXPECT_EQ (store->getImpulseFilePath (7).getFileName(), "impulse_07.vnimp");
    EXPECT_EQ (store->getImpulseFilePath (42).getFileName(), "impulse_42.vnimp");

    juce::MemoryBlock raw;
    ASSERT_TRUE (store->getIndexFile().loadFileAsData (raw));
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
    ASSERT_TRUE (store->getImpulseFilePath (3).setLastModificationTime (juce::Time (1734238700000)));
    store->saveIndex();
    auto xml = juce::parseXML (readIndex());
    EXPECT_EQ (xml->getChildByName ("cell003")->getStringAttribute ("lmd"), "193c8ae81e0");
}

TEST_F (ImpulseStoreTest, DeletedSampleComesBackUnderItsName)
{
    store->slots[2].name = "My cab";
    store->saveIndex();
    ASSERT_TRUE (store->getImpulseFilePath (2).deleteFile());

    const auto block = store->getImpulse (2);
    ASSERT_NE (block, nullptr);
    EXPECT_EQ (block->getName(), "Cab IR Sample3");
    EXPECT_EQ (block->getData().getSize(), 3u * 1024);
    EXPECT_TRUE (store->getImpulseFilePath (2).existsAsFile());
    EXPECT_TRUE (readIndex().contains ("<cell002 name=\"Cab IR Sample3\""));
}

TEST_F (ImpulseStoreTest, ClearedSampleSlotStaysEmpty)
{
    store->handleClearImpulse (3, true); // no application to ask: nothing is cleared
    EXPECT_EQ (store->getImpulseFilePath (3).getSize(), 4 * 1024);

    store->handleClearImpulse (3, false);
    EXPECT_TRUE (store->getImpulseFilePath (3).existsAsFile());
    EXPECT_EQ (store->getImpulseFilePath (3).getSize(), 0);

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

    juce::MemoryBlock data (4227);
    data.fillWith (9);
    ASSERT_TRUE (store->setImpulse (40, std::make_shared<qor::QorNamedMemBlock> ("Hall", data)));
    EXPECT_FALSE (store->setImpulse (40, nullptr));

    const auto block = store->getImpulse (40);
    EXPECT_EQ (block->getName(), "Hall");
    EXPECT_EQ (block->getData(), data);
    EXPECT_TRUE (readIndex().contains ("size=\"1083\""));
    EXPECT_EQ (store->getImpulseSlotName (40), "Hall");
    EXPECT_EQ (store->getImpulseSlotSize (40), 4227);
    EXPECT_EQ (store->getImpulseSlotSize (41), 0);
    EXPECT_TRUE (qor::test::pumpMessagesUntil ([&] { return counter.count >= 1; }));
    store->removeChangeListener (&counter);
}

TEST_F (ImpulseStoreTest, SlotsOutsideTheRangeGiveNothing)
{
    EXPECT_EQ (store->getImpulse (100), nullptr);
    EXPECT_EQ (store->getImpulse (-1), nullptr);
    EXPECT_FALSE (store->setImpulse (100, store->getBuiltInImpulse (0)));
    EXPECT_EQ (store->getBuiltInImpulse (6)->getName(), QorImpulseManager::emptyName());
    EXPECT_EQ (store->getBuiltInImpulse (-1)->getData().getSize(), 0u);
}

TEST_F (ImpulseStoreTest, IndexNamesAreReadCaseBlindAndMissingOnesFallBack)
{
    ASSERT_TRUE (store->setImpulse (7, std::make_shared<qor::QorNamedMemBlock> ("Spring", juce::MemoryBlock (10, true))));
    ASSERT_TRUE (store->setImpulse (8, std::make_shared<qor::QorNamedMemBlock> ("Plate", juce::MemoryBlock (10, true))));
    store.reset();

    // CELL007 in capitals with a new name; no child at all for slot 8.
    juce::MemoryOutputStream out;
    out.writeString ("<?xml version=\"1.0\"?>\r\n<impulses><CELL007 name=\"Renamed\"/></impulses>");
    out.writeText ("garbage after the terminator", false, false, nullptr);
    ASSERT_TRUE (folder.getChildFile ("impulses.idx").replaceWithData (out.getData(), out.getDataSize()));

    store = std::make_unique<QorImpulseManager> (folder, fakeSamples);
    EXPECT_EQ (store->slots[7].name, "Renamed");
    EXPECT_EQ (store->slots[8].name, "impulse_08");
}

TEST_F (ImpulseStoreTest, GarbageIndexIsRebuiltFromTheSlotFiles)
{
    store.reset();
    ASSERT_TRUE (folder.getChildFile ("impulses.idx").replaceWithText ("not xml at all"));
    ASSERT_TRUE (folder.getChildFile ("impulse_00.vnimp").deleteFile());

    store = std::make_unique<QorImpulseManager> (folder, fakeSamples);
    EXPECT_EQ (store->slots[0].name, "Cab IR Sample1");
    EXPECT_EQ (store->slots[1].name, "impulse_01");
    EXPECT_NE (juce::parseXML (readIndex()), nullptr);
}

TEST_F (ImpulseStoreTest, FileInPlaceOfTheFolderIsReplaced)
{
    store.reset();
    folder.deleteRecursively();
    ASSERT_TRUE (folder.replaceWithText ("a plain file"));
    store = std::make_unique<QorImpulseManager> (folder, fakeSamples);
    EXPECT_TRUE (folder.isDirectory());
    EXPECT_TRUE (store->getIndexFile().existsAsFile());
}

TEST_F (ImpulseStoreTest, OutsideChangeOfTheIndexIsReloaded)
{
    store->getFileWatcher().setSweepInterval (5);
    store->getFileWatcher().restart();

    auto xml = juce::parseXML (readIndex());
    xml->getChildByName ("cell010")->setAttribute ("name", "From outside");
    juce::MemoryOutputStream out;
    out.writeString (xml->toString());
    ASSERT_TRUE (store->getIndexFile().replaceWithData (out.getData(), out.getDataSize()));
    store->getIndexFile().setLastModificationTime (juce::Time::getCurrentTime() + juce::RelativeTime::seconds (10));

    EXPECT_TRUE (qor::test::pumpMessagesUntil ([&] { return store->slots[10].name == "From outside"; }));
    store->getFileWatcher().stop();
}
} // namespace

#include "tests/support/TestApp.h"

namespace
{
struct DamagedIndexCase
{
    const char* name;
    std::string bytes;
};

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
    auto app = qor::test::TestApp::create();
    ASSERT_TRUE (store->setImpulse (7, std::make_shared<qor::QorNamedMemBlock> ("Spring", juce::MemoryBlock (10, true))));
    store.reset();

    const auto& bytes = GetParam().bytes;
    const auto index = folder.getChildFile ("impulses.idx");
    ASSERT_TRUE (index.deleteFile());
    ASSERT_TRUE (index.create().wasOk());
    if (! bytes.empty())
    {
        ASSERT_TRUE (index.replaceWithData (bytes.data(), bytes.size()));
    }

    store = std::make_unique<QorImpulseManager> (folder, fakeSamples);
    EXPECT_EQ (store->slots[7].name, "impulse_07") << "the name lived in the lost index; the file is kept";
    EXPECT_EQ (store->getImpulseFilePath (0).getSize(), 1024);
    EXPECT_EQ (store->getImpulseFilePath (7).getSize(), 10);

    juce::MemoryBlock kept;
    ASSERT_TRUE (folder.getChildFile ("impulses.idx.bad").loadFileAsData (kept));
    EXPECT_EQ (std::string (static_cast<const char*> (kept.getData()), kept.getSize()), bytes);
    const auto fresh = juce::parseXML (readIndex());
    ASSERT_NE (fresh, nullptr);
    EXPECT_EQ (fresh->getNumChildElements(), 100);

    bool delivered = false;
    juce::MessageManager::callAsync ([&delivered] { delivered = true; });
    ASSERT_TRUE (qor::test::pumpMessagesUntil ([&delivered] { return delivered; }));
    ASSERT_EQ (app->alerts().shown.size(), 1u);
    EXPECT_TRUE (app->alerts().shown[0].alert.message.contains (index.getFullPathName()));
    EXPECT_TRUE (app->alerts().shown[0].alert.message.contains ("impulses.idx.bad"));
    store.reset();
}

INSTANTIATE_TEST_SUITE_P (Files, DamagedImpulseIndex,
                          ::testing::Values (DamagedIndexCase { "Empty", "" },
                                             DamagedIndexCase { "Garbage", std::string ("\xff\xfe\x01 garbage", 11) },
                                             DamagedIndexCase { "Truncated", "<?xml version=\"1.0\"?>\r\n<impulses><cell007 name=\"Spr" },
                                             DamagedIndexCase { "DeeplyNested", unclosedIndexNesting() }),
                          [] (const auto& info) { return std::string (info.param.name); });
} // namespace
