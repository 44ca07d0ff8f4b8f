// Favourite ranks and the recently-used list, with their files.
#include "common/core/PresetConstants.h"
#include "effects/model/QorEffectFactory.h"

#include "tests/support/MessagePump.h"

#include <gtest/gtest.h>

namespace
{
using namespace qor;

// Hands the catalogue a data folder chosen by the test. The folder is a plain member, so it can be
// filled in after the catalogue was constructed.
struct FolderOwner : QorCatalogueOwner
{
    double getSampleRate() const override { return 48000.0; }
    int getBlockSize() const override { return 256; }
    juce::File getDataFolder() const override { return folder; }
    juce::File folder;
};

// Counts deliveries per list, which lets a test tell one notification per change from a merged or
// a missing one.
struct CountingListener : QorEffectFactory::Listener
{
    void favoritesChanged() override { ++favourites; }
    void recentlyUsedChanged() override { ++recent; }
    int favourites = 0, recent = 0;
};

// Gives each test its own temporary root, so files written by one test can't be read by another.
// Teardown removes the root with whatever the catalogue left there.
class EffectUsageTest : public ::testing::Test
{
protected:
    // This only names the folder and doesn't create it. The first write by the catalogue has to
    // make it, and tests that plant files beforehand create it themselves.
    void SetUp() override { owner.folder = root.getChildFile ("data"); }
    void TearDown() override { root.deleteRecursively(); }

    /** The visible effects of the catalogue in ascending type id. */
    std::vector<QorEffectTypeId> visibleIds() const
    {
        // Tests pick effects by index here and rely on a smaller index meaning a smaller type id.
        // The splitter is left out even if it is visible.
        std::vector<QorEffectTypeId> ids;
        for (const auto& [id, fx] : factory.getEffects())
            if (fx->visible && id != QorEffectFactory::splitterTypeId)
                ids.push_back (id);
        return ids;
    }

    // Declaration order matters: the catalogue takes the address of the owner, so the owner must
    // be constructed before it and destroyed after it. SetUp runs later still, so the catalogue is
    // constructed while the folder is an empty File.
    juce::File root = juce::File::createTempFile ("usage");
    FolderOwner owner;
    QorEffectFactory factory { &owner };
};

TEST (QorEffectUsageIds, FormatAndParse)
{
    EXPECT_EQ (QorEffectFactory::formatUsageId (0x001B0000), "0x001b0000");
    EXPECT_EQ (QorEffectFactory::formatUsageId ((std::int32_t) 0xABCDEF01), "0xabcdef01");
    EXPECT_EQ (QorEffectFactory::parseUsageId ("0x001b0000"), 0x001B0000);
    // The value lies above the largest positive 32-bit number, so it has to wrap to a negative id
    // rather than saturate. Prefix and digits may be upper case.
    EXPECT_EQ (QorEffectFactory::parseUsageId ("0XABCDEF01"), (std::int32_t) 0xABCDEF01);
    // Without a 0x prefix the text is read as decimal: 27 * 65536 = 1769472, which is 0x001B0000.
    EXPECT_EQ (QorEffectFactory::parseUsageId ("1769472"), 0x001B0000);
}

TEST_F (EffectUsageTest, RankMovesToFrontClampsAndIsWrittenInTypeOrder)
{
    const auto ids = visibleIds();
    ASSERT_GE (ids.size(), 3u);

    factory.setEffectRank (ids[2], 4);
    factory.setEffectRank (ids[0], 12); // clamped to 9
    // ids[0] was ranked last and therefore stands first; its higher rank is not what decides the
    // place.
    EXPECT_EQ (factory.getFavourites(), juce::Array<QorEffectTypeId> ({ ids[0], ids[2] }));
    EXPECT_EQ (factory.getEffect (ids[0])->rank, 9);

    const auto xml = juce::parseXML (owner.folder.getChildFile ("Dravo.rank"));
    ASSERT_NE (xml, nullptr);
    EXPECT_EQ (xml->getTagName(), "known_values");
    ASSERT_EQ (xml->getNumChildElements(), 2);
    EXPECT_EQ (xml->getChildElement (0)->getStringAttribute ("uid"), QorEffectFactory::formatUsageId (ids[0]));
    EXPECT_EQ (xml->getChildElement (0)->getStringAttribute ("value"), "9");
    EXPECT_EQ (xml->getChildElement (1)->getStringAttribute ("value"), "4");
    EXPECT_TRUE (owner.folder.getChildFile ("Dravo.rank").loadFileAsString().contains ("\r\n"));

    factory.setEffectRank (ids[0], 0);
    EXPECT_EQ (factory.getFavourites(), juce::Array<QorEffectTypeId> ({ ids[2] }));
}

// The file as a text: the XML declaration, one child per ranked effect in ascending type id
// with its rank, CR LF line ends; an unranked effect is left out.
TEST_F (EffectUsageTest, RankFileTextListsOnlyRankedEffectsInTypeOrder)
{
    const auto ids = visibleIds();
    ASSERT_GE (ids.size(), 5u);
    factory.setEffectRank (ids[4], 2);
    factory.setEffectRank (ids[1], 7);
    factory.setEffectRank (ids[3], 5);
    // An effect that was ranked and then reset must leave no element behind, not one with the
    // value 0.
    factory.setEffectRank (ids[3], 0);

    // Builds one element exactly as stored: two spaces of indent, the lower-case id and a CR LF
    // end.
    const auto line = [] (QorEffectTypeId id, int rank) {
        return "  <rank uid=\"" + QorEffectFactory::formatUsageId (id) + "\" value=\"" + juce::String (rank) + "\"/>\r\n";
    };
    // The whole text is compared, so the blank line after the declaration counts too. ids[4] was
    // ranked first but comes second, because the file follows the type id and not the order of the
    // calls.
    const juce::String expected = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n\r\n<known_values>\r\n"
                                  + line (ids[1], 7) + line (ids[4], 2) + "</known_values>\r\n";
    EXPECT_EQ (owner.folder.getChildFile ("Dravo.rank").loadFileAsString(), expected);
}

// One rank passed in, the rank expected afterwards, and whether the effect then counts as a
// favourite.
struct RankCase
{
    int rank;
    int stored;
    bool favourite;
};

// Out-of-range ranks are clamped; a rank of 0 (or below) removes the effect from the favourites.
TEST_F (EffectUsageTest, RanksAreClampedAndDecideTheFavourites)
{
    const auto id = visibleIds().front();
    // All rows run on the same catalogue, so each starts from the rank left by the one before: 9,
    // 0, 1, 9, 0. Neighbouring rows must store different ranks, since an unchanged rank would not
    // rewrite the file.
    const RankCase cases[] = { { 12, 9, true }, { -3, 0, false }, { 1, 1, true }, { 9, 9, true }, { 0, 0, false } };
    for (const auto& c : cases)
    {
        factory.setEffectRank (id, c.rank);
        EXPECT_EQ (factory.getEffect (id)->rank, c.stored) << c.rank;
        EXPECT_EQ (factory.getFavourites().contains (id), c.favourite) << c.rank;
        // With no favourites left the file still exists and parses, as a root element without
        // children.
        EXPECT_EQ (juce::parseXML (owner.folder.getChildFile ("Dravo.rank"))->getNumChildElements(), c.favourite ? 1 : 0);
    }
}

// Setting the rank an effect already has changes nothing: no file is written, nobody is told,
// and the favourites keep their order.
TEST_F (EffectUsageTest, TheSameRankAgainWritesAndTellsNothing)
{
    const auto ids = visibleIds();
    CountingListener listener;
    factory.addListener (&listener);
    factory.setEffectRank (ids[0], 4);
    factory.setEffectRank (ids[1], 3);
    // Both earlier notifications must have arrived before the repeated call, or a late one would
    // be counted against it.
    ASSERT_TRUE (qor::test::pumpMessagesUntil ([&] { return listener.favourites == 2; }));
    const auto file = owner.folder.getChildFile ("Dravo.rank");
    // With the file gone, any write by the repeated call would bring it back and be noticed.
    ASSERT_TRUE (file.deleteFile());

    factory.setEffectRank (ids[0], 4);
    bool marker = false; // posted last, delivered after anything the call posted
    juce::MessageManager::callAsync ([&marker] { marker = true; });
    ASSERT_TRUE (qor::test::pumpMessagesUntil ([&marker] { return marker; }));
    EXPECT_FALSE (file.exists());
    EXPECT_EQ (listener.favourites, 2);
    // ids[1] was ranked last and stays in front; a repeated move to the front would have put
    // ids[0] there.
    EXPECT_EQ (factory.getFavourites(), juce::Array<QorEffectTypeId> ({ ids[1], ids[0] }));
    // The listener lives in this function while the catalogue belongs to the fixture and outlives
    // it, so it has to be detached before the test returns.
    factory.removeListener (&listener);
}

// A data folder that cannot be made (a file stands in its place): the rank still changes in
// memory and the listeners still hear of it; nothing is written over the file.
TEST_F (EffectUsageTest, UnwritableFolderKeepsTheRankInMemoryAndNotifies)
{
    // The temporary root does not exist yet, and it is needed before a file can be put where the
    // data folder would go.
    ASSERT_TRUE (owner.folder.getParentDirectory().createDirectory());
    ASSERT_TRUE (owner.folder.replaceWithText ("in the way"));
    CountingListener listener;
    factory.addListener (&listener);
    const auto id = visibleIds()[2];
    factory.setEffectRank (id, 3);
    EXPECT_EQ (factory.getEffect (id)->rank, 3);
    EXPECT_EQ (factory.getFavourites(), juce::Array<QorEffectTypeId> ({ id }));
    EXPECT_TRUE (qor::test::pumpMessagesUntil ([&] { return listener.favourites == 1; }));
    EXPECT_EQ (owner.folder.loadFileAsString(), "in the way");
    factory.removeListener (&listener);
}

TEST_F (EffectUsageTest, RecentListKeepsSixteenNewestFirstWithoutDuplicates)
{
    const auto ids = visibleIds();
    ASSERT_GE (ids.size(), 18u);

    // Eighteen additions into sixteen places push out the two oldest, leaving ids[17] down to
    // ids[2].
    for (size_t i = 0; i < 18; ++i)
        factory.addRecentlyUsedEffect (ids[i]);
    // ids[10] is already in the list, so it moves to the front and pushes nothing out; ids[17]
    // drops to second place.
    factory.addRecentlyUsedEffect (ids[10]);
    // An unknown id is ignored. Had it been added, it would stand at index 0 instead of ids[10].
    factory.addRecentlyUsedEffect (0x7777); // not in the catalogue

    const auto& recent = factory.getRecentlyUsed();
    ASSERT_EQ (recent.size(), 16);
    EXPECT_EQ (recent[0], ids[10]);
    EXPECT_EQ (recent[1], ids[17]);
    int copies = 0;
    for (const auto id : recent)
        copies += id == ids[10] ? 1 : 0;
    EXPECT_EQ (copies, 1);
    EXPECT_FALSE (recent.contains (ids[0]));
    EXPECT_FALSE (recent.contains (ids[1]));
}

TEST_F (EffectUsageTest, ListsSurviveARestartAndListenersHearAsynchronously)
{
    const auto ids = visibleIds();
    CountingListener listener;
    factory.addListener (&listener);

    factory.setEffectRank (ids[3], 2);
    factory.setEffectRank (ids[1], 7);
    factory.addRecentlyUsedEffect (ids[5]);
    factory.addRecentlyUsedEffect (ids[4]);
    EXPECT_EQ (listener.favourites, 0); // never inside the call
    // Two changes to each list give two calls each, so notifications are not merged even when they
    // wait in the queue together.
    EXPECT_TRUE (qor::test::pumpMessagesUntil ([&] { return listener.favourites == 2 && listener.recent == 2; }));
    factory.removeListener (&listener);

    // A second catalogue on the same owner plays the part of the next program start: it shares
    // only the files with the first.
    QorEffectFactory restarted (&owner);
    restarted.getFavourites().add (ids[9]); // emptied before refilling
    restarted.loadEffectUsage (owner.folder);
    EXPECT_EQ (restarted.getFavourites(), juce::Array<QorEffectTypeId> ({ ids[1], ids[3] })); // ascending type id
    EXPECT_EQ (restarted.getEffect (ids[1])->rank, 7);
    // The recent list keeps its newest-first order through the file, unlike the favourites, which
    // come back sorted by id.
    EXPECT_EQ (restarted.getRecentlyUsed(), juce::Array<QorEffectTypeId> ({ ids[4], ids[5] }));
}

TEST_F (EffectUsageTest, MissingOrForeignFilesLeaveListsEmpty)
{
    ASSERT_TRUE (owner.folder.createDirectory());
    // Well-formed XML with another root name: the rank element inside looks right but must not be
    // taken over.
    ASSERT_TRUE (owner.folder.getChildFile ("Dravo.rank").replaceWithText ("<other><rank uid=\"0x00020000\" value=\"5\"/></other>"));
    ASSERT_TRUE (owner.folder.getChildFile ("Dravo.recent").replaceWithText ("garbage"));
    // A stale entry, there to show that loading clears the list even when the file offers nothing.
    factory.getRecentlyUsed().add (0x00020000);
    factory.loadEffectUsage (owner.folder);
    EXPECT_TRUE (factory.getFavourites().isEmpty());
    EXPECT_TRUE (factory.getRecentlyUsed().isEmpty());
}

TEST_F (EffectUsageTest, NotificationForADestroyedCatalogueIsDropped)
{
    CountingListener listener;
    {
        QorEffectFactory shortLived (&owner);
        shortLived.addListener (&listener);
        // The rank change posts a notification, and the catalogue is destroyed at the end of this
        // block before the message loop has run. The message must then find out that its sender is
        // gone instead of using it.
        shortLived.setEffectRank (visibleIds()[0], 3);
    }
    // Gives the posted message a chance to be delivered; without pumping, the count would be 0
    // whatever the catalogue did.
    qor::test::pumpMessagesFor (20);
    EXPECT_EQ (listener.favourites, 0);
}
} // namespace

namespace
{
// The content is a std::string and not a C string, so it can hold zero bytes and be empty.
struct DamagedUsageCase
{
    const char* name;
    std::string bytes;
};

std::string unclosedNesting()
{
    // None of the 30000 tags is closed, so a reader that calls itself for each level would go
    // 30000 calls deep before reaching the end.
    std::string s = "<known_values>";
    for (int i = 0; i < 30000; ++i)
        s += "<a>";
    return s;
}

class DamagedUsageFile : public EffectUsageTest, public ::testing::WithParamInterface<DamagedUsageCase>
{
};

// A damaged rank file must not crash the start (it is read before anything shows) nor vanish:
// the favourites start empty, the file is kept byte for byte as "Dravo.rank.bad", the sound recent list
// is still read, and the result carries one message that names the damaged file only.
TEST_P (DamagedUsageFile, IsKeptAsideAndReportedWhileTheOtherListLoads)
{
    const auto ids = visibleIds();
    // Written through the fixture's catalogue, this leaves a sound recent file on disk for the
    // second catalogue to read.
    factory.addRecentlyUsedEffect (ids[2]);
    const auto& bytes = GetParam().bytes;
    const auto rank = owner.folder.getChildFile ("Dravo.rank");
    // For the empty case this call alone makes the file, with a length of zero. replaceWithData is
    // skipped there because JUCE deletes the file when it is given no bytes.
    ASSERT_TRUE (rank.create().wasOk());
    if (! bytes.empty())
    {
        ASSERT_TRUE (rank.replaceWithData (bytes.data(), bytes.size()));
    }

    QorEffectFactory restarted (&owner);
    const auto result = restarted.loadEffectUsage (owner.folder);
    EXPECT_TRUE (restarted.getFavourites().isEmpty());
    EXPECT_EQ (restarted.getRecentlyUsed(), juce::Array<QorEffectTypeId> ({ ids[2] }));

    const auto kept = owner.folder.getChildFile ("Dravo.rank.bad");
    juce::MemoryBlock keptBytes;
    ASSERT_TRUE (kept.loadFileAsData (keptBytes));
    // Built from pointer and size, so zero bytes inside the content take part in the comparison.
    EXPECT_EQ (std::string (static_cast<const char*> (keptBytes.getData()), keptBytes.getSize()), bytes);
    EXPECT_FALSE (rank.exists());

    ASSERT_TRUE (result.failed());
    EXPECT_TRUE (result.getErrorMessage().contains (rank.getFullPathName()));
    EXPECT_TRUE (result.getErrorMessage().contains ("Dravo.rank.bad"));
    EXPECT_FALSE (result.getErrorMessage().contains ("recent"));
    EXPECT_EQ (juce::StringArray::fromLines (result.getErrorMessage()).size(), 1);

    // The next rank change writes a fresh file beside the kept one.
    restarted.setEffectRank (ids[3], 4);
    EXPECT_TRUE (rank.existsAsFile());
    EXPECT_EQ (kept.getSize(), (juce::int64) bytes.size());
}

// The garbage case states its length of 11 because the second byte is zero; without the length the
// string would end after one byte. Test names come from the name field, which must therefore be
// unique and hold only letters, digits or underscores.
INSTANTIATE_TEST_SUITE_P (Files, DamagedUsageFile,
                          ::testing::Values (DamagedUsageCase { "Empty", "" },
                                             DamagedUsageCase { "Garbage", std::string ("\x89\x00\xff garbage", 11) },
                                             DamagedUsageCase { "Truncated", "<known_values><rank uid=\"0x0002" },
                                             DamagedUsageCase { "DeeplyNested", unclosedNesting() }),
                          [] (const auto& info) { return std::string (info.param.name); });

TEST_F (EffectUsageTest, BothFilesDamagedGiveOneResultNamingBoth)
{
    ASSERT_TRUE (owner.folder.createDirectory());
    ASSERT_TRUE (owner.folder.getChildFile ("Dravo.rank").replaceWithText (unclosedNesting()));
    ASSERT_TRUE (owner.folder.getChildFile ("Dravo.recent").replaceWithText ("garbage"));
    const auto result = factory.loadEffectUsage (owner.folder);
    ASSERT_TRUE (result.failed());
    EXPECT_TRUE (result.getErrorMessage().contains ("Dravo.rank.bad"));
    EXPECT_TRUE (result.getErrorMessage().contains ("Dravo.recent.bad"));
    // The first load renamed both files, so the second finds neither. A missing file is no error,
    // which is why this load succeeds.
    EXPECT_TRUE (factory.loadEffectUsage (owner.folder).wasOk()) << "the files were set aside";
}
} // namespace
