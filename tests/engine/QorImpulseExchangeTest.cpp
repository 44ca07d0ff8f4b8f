/*
 * Swaps pairs of impulse slots in a store on disk and checks that both sides change places, or
 * that a refused or failed swap leaves them as they were. The fixture fills three slots, lets the
 * resulting messages run out and only then attaches its change counter, so a count covers the
 * exchange alone. File and index bytes are read straight from disk, and names also through a
 * second store on the same folder. Change and error messages arrive through the message loop, so
 * tests pump it before checking them.
 */
#include "engine/QorImpulseManager.h"

#include "tests/engine/ImpulseTestFiles.h"
#include "tests/support/MessagePump.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace
{
using qor::QorImpulseManager;
using qor::QorNamedMemBlock;
using qor::test::bytesOf;

bool noBuiltInSamples (int, juce::MemoryBlock&) { return false; }

/** Counts the store's change messages. */
struct ChangeCounter : juce::ChangeListener
{
    // Asynchronous change messages merge while one is pending, so this counts deliveries, not
    // calls.
    void changeListenerCallback (juce::ChangeBroadcaster*) override { ++changes; }
    int changes = 0;
};

/** A store in a temporary folder whose slots 3, 5 and 9 hold impulses of different lengths. */
class ImpulseExchangeTest : public ::testing::Test
{
protected:
    // The settle() before addChangeListener() matters: what the three fills posted would otherwise
    // be counted in tests that expect 0 or 1 changes.
    void SetUp() override
    {
        root.createDirectory();
        store = std::make_unique<QorImpulseManager> (root.getChildFile ("impulses_dravo"), noBuiltInSamples);
        store->showError = [this] (const juce::String& text) { errors.add (text); };
        fill (3, "Cab", 40);
        fill (5, "Room", 64);
        fill (9, "Hall", 90);
        settle();
        store->addChangeListener (&counter);
    }

    void TearDown() override
    {
        store->removeChangeListener (&counter);
        // Two tests leave a slot file read-only if they stop early or simply end; the flag is
        // lifted here so that the folder can be deleted.
        for (int slot = 0; slot < QorImpulseManager::numSlots; ++slot)
            store->getImpulseFilePath (slot).setReadOnly (false);
        store.reset();
        root.deleteRecursively();
    }

    void fill (int slot, const juce::String& name, int frames)
    {
        // Both the length and the sample value (1003 for slot 3) differ between slots, so swapped
        // bytes cannot be mistaken for unswapped ones.
        const auto block = qor::test::vnirBlock (qor::test::wavFile (frames, (std::int16_t) (1000 + slot)), 0.25f);
        ASSERT_TRUE (store->setImpulse (slot, std::make_shared<QorNamedMemBlock> (name, block)));
    }

    static void settle() { qor::test::pumpMessagesFor (30); }

    // The load result is ignored: a missing or unreadable file reads as an empty string.
    std::string fileBytes (int slot) const
    {
        juce::MemoryBlock data;
        store->getImpulseFilePath (slot).loadFileAsData (data);
        return bytesOf (data);
    }

    std::string indexBytes() const
    {
        juce::MemoryBlock data;
        store->getIndexFile().loadFileAsData (data);
        return bytesOf (data);
    }

    /** The names as a fresh store reads them back from the index. */
    juce::StringArray namesOnDisk() const
    {
        // This second store shares no memory with the one under test, so a swap made only in that
        // one's table would show the old names here.
        QorImpulseManager reread (root.getChildFile ("impulses_dravo"), noBuiltInSamples);
        juce::StringArray names;
        for (const auto& slot : reread.slots)
            names.add (slot.name);
        return names;
    }

    // createTempFile() only picks an unused name; SetUp() makes the folder.
    juce::File root = juce::File::createTempFile ("impulseexchange");
    std::unique_ptr<QorImpulseManager> store;
    ChangeCounter counter;
    juce::StringArray errors;
};

// The two arguments of exchangeImpulses() in call order. Refused pairs use it too, so values
// outside 0 to 99 occur.
struct ExchangeCase
{
    int u, t;
};

class ImpulseExchangeCases : public ImpulseExchangeTest,
                             public ::testing::WithParamInterface<ExchangeCase>
{
};

TEST_P (ImpulseExchangeCases, BytesNamesAndTableEntriesChangePlaces)
{
    const auto [u, t] = GetParam();
    const auto bytesU = fileBytes (u), bytesT = fileBytes (t);
    // Copies, not references: the exchange rewrites these entries. For { 3, 9 }, entryU keeps
    // "Cab" and entryT keeps "Hall".
    const auto entryU = store->slots[(size_t) u], entryT = store->slots[(size_t) t];

    ASSERT_TRUE (store->exchangeImpulses (u, t));

    EXPECT_EQ (fileBytes (u), bytesT);
    EXPECT_EQ (fileBytes (t), bytesU);
    EXPECT_EQ (store->slots[(size_t) u].name, entryT.name);
    EXPECT_EQ (store->slots[(size_t) t].name, entryU.name);
    EXPECT_EQ (store->slots[(size_t) u].size, entryT.size);
    EXPECT_EQ (store->slots[(size_t) t].size, entryU.size);

    const auto names = namesOnDisk();
    EXPECT_EQ (names[u], entryT.name);
    EXPECT_EQ (names[t], entryU.name);

    // The other slots are untouched, and listeners hear of the change.
    EXPECT_EQ (store->slots[7].name, QorImpulseManager::emptyName());
    settle();
    EXPECT_EQ (counter.changes, 1);
    EXPECT_TRUE (errors.isEmpty());
}

// Pairs with slot 3, 5 or 9 show content moving. The fixture fills neither 0 nor 99, so that pair
// mainly proves that both limits are accepted.
INSTANTIATE_TEST_SUITE_P (Slots, ImpulseExchangeCases,
                          ::testing::Values (ExchangeCase { 3, 9 },  // two filled slots
                                             ExchangeCase { 9, 3 },  // the other way round
                                             ExchangeCase { 3, 8 },  // onto an empty slot
                                             ExchangeCase { 8, 5 },  // an empty slot onto a filled one
                                             ExchangeCase { 0, 99 })); // both ends of the store

TEST_F (ImpulseExchangeTest, FilledSlotOntoEmptySlotLeavesTheSourceEmpty)
{
    const auto cab = fileBytes (3);
    ASSERT_TRUE (store->exchangeImpulses (3, 8));
    EXPECT_EQ (store->slots[3].size, 0);
    EXPECT_EQ (store->slots[3].name, QorImpulseManager::emptyName());
    EXPECT_EQ (store->slots[8].name, "Cab");
    EXPECT_EQ (fileBytes (8), cab);

    // The moved impulse is served from its new slot.
    const auto block = store->getImpulse (8);
    ASSERT_NE (block, nullptr);
    EXPECT_EQ (block->getName(), "Cab");
    EXPECT_EQ (bytesOf (block->getData()), cab);
}

TEST_F (ImpulseExchangeTest, PairsOutsideTheStoreOrOntoItselfChangeNothing)
{
    const auto index = indexBytes();
    // Valid slots are 0 to 99, so -1 and 100 are the nearest values outside, each tried in both
    // positions. Slot 3 is filled, so the refusal is not due to an empty partner.
    for (const auto& [u, t] : std::vector<ExchangeCase> { { 3, 3 }, { -1, 3 }, { 3, 100 }, { 100, 3 }, { 3, -1 } })
        EXPECT_FALSE (store->exchangeImpulses (u, t)) << u << " " << t;

    EXPECT_EQ (indexBytes(), index);
    EXPECT_EQ (store->slots[3].name, "Cab");
    // Without pumping, a change message wrongly posted would still be waiting and the count would
    // be 0 regardless.
    settle();
    EXPECT_EQ (counter.changes, 0);
}

TEST_F (ImpulseExchangeTest, AnUnreadableSlotChangesNothing)
{
    // A folder where slot 5's file should be: it has a size but cannot be read.
    const auto file5 = store->getImpulseFilePath (5);
    file5.deleteFile();
    file5.createDirectory();
    const auto index = indexBytes();
    const auto bytes3 = fileBytes (3);

    EXPECT_FALSE (store->exchangeImpulses (3, 5));
    // Both orders are tried, as the refusal must not depend on which argument is the unreadable
    // one.
    EXPECT_FALSE (store->exchangeImpulses (5, 3));

    EXPECT_EQ (fileBytes (3), bytes3);
    EXPECT_EQ (store->slots[3].name, "Cab");
    EXPECT_EQ (store->slots[5].name, "Room");
    EXPECT_EQ (indexBytes(), index);
    settle();
    EXPECT_EQ (counter.changes, 0);
    file5.deleteRecursively();
}

TEST_F (ImpulseExchangeTest, AFailedSecondWriteRestoresTheFirstSlot)
{
    // Slot 9's file is read-only: slot 3 is written first, then the write of 9 fails.
    const auto bytes3 = fileBytes (3), bytes9 = fileBytes (9);
    const auto index = indexBytes();
    const auto entry3 = store->slots[3], entry9 = store->slots[9];
    ASSERT_TRUE (store->getImpulseFilePath (9).setReadOnly (true));

    // For a moment slot 3 holds the "Hall" data; once slot 9 refuses its write, the "Cab" data has
    // to be put back.
    EXPECT_FALSE (store->exchangeImpulses (3, 9));

    EXPECT_EQ (fileBytes (3), bytes3);
    EXPECT_EQ (fileBytes (9), bytes9);
    EXPECT_EQ (store->slots[3].name, entry3.name);
    EXPECT_EQ (store->slots[9].name, entry9.name);
    EXPECT_EQ (store->slots[3].size, entry3.size);
    EXPECT_EQ (store->slots[9].size, entry9.size);
    EXPECT_EQ (indexBytes(), index);

    // The failure is reported once, naming the file; nobody is told of a change.
    ASSERT_TRUE (qor::test::pumpMessagesUntil ([this] { return ! errors.isEmpty(); }));
    EXPECT_TRUE (errors[0].contains (store->getImpulseFilePath (9).getFileName()));
    EXPECT_EQ (counter.changes, 0);
}

TEST_F (ImpulseExchangeTest, AReadOnlyFirstSlotIsNotReplacedEither)
{
    const auto bytes3 = fileBytes (3), bytes9 = fileBytes (9);
    ASSERT_TRUE (store->getImpulseFilePath (3).setReadOnly (true));

    // Here the slot written first is the one that refuses, so there is nothing to restore and slot
    // 9 must keep its bytes.
    EXPECT_FALSE (store->exchangeImpulses (3, 9));
    EXPECT_EQ (fileBytes (3), bytes3);
    EXPECT_EQ (fileBytes (9), bytes9);
    EXPECT_EQ (store->slots[3].name, "Cab");
}
} // namespace
