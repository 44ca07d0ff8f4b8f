/*
 * Checks the stored form of an effect from both sides: effects are written and compared with bytes
 * laid out by hand or read back, and handmade bytes are read and compared field by field. A record
 * is a header, a block with its length in front and, from format version 2, a branch section whose
 * items are records themselves. The block holds its own version, the parameter entries and, from
 * block version 2, two binding lists. Reading starts from the catalogue's values for the type and
 * lays the stored ones over them, so what a record leaves out keeps its catalogue value. The
 * fixture's read also demands that the stream is used up, so tests with two records in one stream
 * call readFromStream directly.
 */
#include "effects/model/QorEffectRecordStream.h"
#include "effects/model/QorNamedMemBlock.h"
#include "tests/effects/model/RecordBytes.h"
#include "tests/effects/model/TestCatalogue.h"

#include <gtest/gtest.h>

namespace
{
using namespace qor;
using qor::test::RecordBytes;
using qor::test::newEffect;

class QorEffectRecordStreamTest : public ::testing::Test
{
protected:
    std::shared_ptr<QorEffectFactory> catalogue = qor::test::makeTestCatalogue();

    juce::MemoryBlock write (const QorEffectInfo& fx) const
    {
        juce::MemoryOutputStream out;
        fx.writeToStream (out);
        return out.getMemoryBlock();
    }

    // Left-over bytes fail the test even if the effect looks right, which covers the sections that
    // are meant to be skipped. A null result is passed on for the caller to judge.
    std::shared_ptr<QorEffectInfo> read (const juce::MemoryBlock& bytes, int formatVersion = 2, juce::String* error = nullptr) const
    {
        juce::MemoryInputStream in (bytes, false);
        auto fx = QorEffectInfo::readFromStream (catalogue, in, formatVersion, error);
        if (fx != nullptr)
        {
            EXPECT_TRUE (in.isExhausted()) << "the record was not read to its end";
        }
        return fx;
    }

    std::shared_ptr<QorEffectInfo> roundTrip (const QorEffectInfo& fx) const { return read (write (fx)); }
};

// ---------------------------------------------------------------- the written form

TEST_F (QorEffectRecordStreamTest, WriterProducesTheStoredLayout)
{
    auto fx = newEffect (*catalogue, qor::test::driveId);
    fx->flags = 0x1234;
    fx->parameters[0]->value = 2.5; // ties to even: 2
    fx->parameters[1]->value = 1.0;
    fx->parameters[2]->value = 3.5; // ties to even: 4
    // Goes into the second list, so the expected bytes have a count of 0 for the first list before
    // it.
    fx->addCtrlBinding (fx->ctrlBindings2, fx->ctrlLock2, { 9, 1, 0.25, 0.5 });

    RecordBytes block;
    // The optional second argument of number is the stored type; 2 marks an enumeration.
    block.u8 (2).i32 (3).number (2).number (1, 2).number (4);
    block.i32 (0);
    block.i32 (1).binding (9, 1, 0.25, 0.5);
    RecordBytes expected;
    // After the type id the header takes the on state, the flags and the version. The final 0 is
    // the branch count, which is present even for an effect without branches.
    expected.header (qor::test::driveId, 1, 0x1234, 1).block (block).i32 (0);

    EXPECT_EQ (write (*fx), expected.data());
}

TEST_F (QorEffectRecordStreamTest, WriterCountsOnlyTheBranchItemsItWrites)
{
    auto splitter = newEffect (*catalogue, effectTypeIds::splitter);
    splitter->branches[0].add (newEffect (*catalogue, qor::test::driveId));
    // The null item is left out of the file. Had the count been 3, the reader would look for a
    // third record where the next branch begins.
    splitter->branches[0].add (nullptr);
    splitter->branches[0].add (newEffect (*catalogue, qor::test::delayId));
    const auto back = roundTrip (*splitter);
    ASSERT_NE (back, nullptr);
    ASSERT_EQ (back->branches[0].size(), 2);
    EXPECT_EQ (back->branches[0][1]->typeId, qor::test::delayId);
}

// ---------------------------------------------------------------- round trips

TEST_F (QorEffectRecordStreamTest, WriteThenReadIsTheSameEffect)
{
    auto drive = newEffect (*catalogue, qor::test::driveId);
    drive->parameters[0]->value = 63;
    drive->addCtrlBinding (drive->ctrlBindings1, drive->ctrlLock1, { 3, 0, 0.0, 1.0 });

    auto delay = newEffect (*catalogue, qor::test::delayId);
    delay->parameters[0]->value = 2008;
    delay->on = 0.0f;

    auto ir = newEffect (*catalogue, qor::test::irId);
    juce::MemoryBlock impulse;
    // Copies the first byte of i in memory. On a little-endian machine that is the low byte, so
    // the data runs 0 to 255 and then 0 to 43 and includes each byte value.
    for (int i = 0; i < 300; ++i)
        impulse.append (&i, 1);
    ir->parameters[0]->memoryBlock = std::make_shared<QorNamedMemBlock> ("My Cab", impulse);
    // Assigning the block does not set the number. The reader sets it to the block's hash, so the
    // original needs the same value for the comparison to hold.
    ir->parameters[0]->value = ir->parameters[0]->memoryBlock->getHash();

    auto inner = newEffect (*catalogue, effectTypeIds::splitter);
    // The first branch stays empty, so the item also shows that the branch index is kept.
    inner->branches[1].add (ir);
    auto splitter = newEffect (*catalogue, effectTypeIds::splitter);
    splitter->parameters[6]->value = 40;
    splitter->branches[0].add (drive);
    splitter->branches[0].add (inner);
    splitter->branches[1].add (delay);
    splitter->addCtrlBinding (splitter->ctrlBindings2, splitter->ctrlLock2, { 1, 7, 0.1, 0.9 });

    // The parts are checked alone before the splitter that contains them, so a failure names the
    // smallest effect that breaks.
    for (const auto& fx : { drive, delay, ir, splitter })
    {
        const auto back = roundTrip (*fx);
        ASSERT_NE (back, nullptr);
        EXPECT_TRUE (back->isSameAs (fx)) << fx->name;
        // Compares addresses: the effect read back has to refer to the catalogue's own entry, not
        // to a copy.
        EXPECT_EQ (back->prototype, catalogue->getEffect (fx->typeId).get());
    }

    const auto back = roundTrip (*ir);
    const auto& block = back->parameters[0]->memoryBlock;
    ASSERT_NE (block, nullptr);
    EXPECT_EQ (block->getName(), "My Cab");
    EXPECT_TRUE (block->hasSameContentAs (*ir->parameters[0]->memoryBlock));
}

TEST_F (QorEffectRecordStreamTest, MemoryBlockWithEmptyNameReadsAsUntitled)
{
    RecordBytes block;
    // A name of two spaces counts as empty. Three data bytes follow, and then an ordinary entry of
    // 50, which shows that the reader stopped at the right place.
    block.u8 (2).i32 (2).u8 (1).u8 (12).u8 (1).text ("  ").i32 (3).u8 (7).u8 (8).u8 (9).number (50);
    RecordBytes record;
    record.header (qor::test::irId).block (block).i32 (0);
    const auto fx = read (record.data());
    ASSERT_NE (fx, nullptr);
    const auto& mem = fx->parameters[0]->memoryBlock;
    ASSERT_NE (mem, nullptr);
    EXPECT_EQ (mem->getName(), "Untitled");
    // The hash is taken over the name followed by the size, with the replacement name and not the
    // stored one: "Untitled" and 3 bytes give "Untitled3".
    EXPECT_EQ (fx->parameters[0]->value, QorNamedMemBlock::hashText ("Untitled3"));
    EXPECT_EQ (fx->parameters[1]->value, 50);
}

// ---------------------------------------------------------------- laying stored values over the entry

TEST_F (QorEffectRecordStreamTest, EmptyBlockKeepsCatalogueValues)
{
    RecordBytes drive;
    // The first 0 is the block length, so not even a block version is stored; the second is the
    // branch count.
    drive.header (qor::test::driveId).i32 (0).i32 (0);
    const auto fx = read (drive.data());
    ASSERT_NE (fx, nullptr);
    for (const auto& p : fx->parameters)
        EXPECT_EQ (p->value, 0.0);
    EXPECT_TRUE (fx->ctrlBindings1.isEmpty() && fx->ctrlBindings2.isEmpty());

    RecordBytes splitter;
    splitter.header (effectTypeIds::splitter).i32 (0).i32 (0);
    const auto s = read (splitter.data());
    // These two catalogue values are not zero, so they show that the values are kept and not
    // cleared.
    EXPECT_EQ (s->parameters[0]->value, 1.0);
    EXPECT_EQ (s->parameters[3]->value, 1.0);
}

TEST_F (QorEffectRecordStreamTest, FewerEntriesLeaveTheRestAtCatalogueValues)
{
    RecordBytes block;
    // Only the first of the drive's three parameters is stored. The two zeros are the counts of
    // the binding lists.
    block.u8 (2).i32 (1).number (77).i32 (0).i32 (0);
    RecordBytes record;
    record.header (qor::test::driveId).block (block).i32 (0);
    const auto fx = read (record.data());
    ASSERT_NE (fx, nullptr);
    EXPECT_EQ (fx->parameters[0]->value, 77);
    EXPECT_EQ (fx->parameters[1]->value, 0.0);
    EXPECT_EQ (fx->parameters[2]->value, 0.0); // not its default 79
}

TEST_F (QorEffectRecordStreamTest, ExtraEntriesAreConsumedAndBindingsStillRead)
{
    RecordBytes block;
    // Five entries are stored for an effect with three parameters. Nothing marks where the
    // bindings begin, so the two surplus entries have to be read through completely, whatever
    // their type.
    block.u8 (2).i32 (5).number (1).number (1, 2).number (3);
    block.u8 (1).u8 (12).u8 (1).text ("extra").i32 (2).u8 (0).u8 (0); // a memory-block entry beyond the list
    block.number (99);
    block.i32 (1).binding (4, 2, 0.0, 1.0).i32 (0);
    RecordBytes record;
    record.header (qor::test::driveId).block (block).i32 (0);
    const auto fx = read (record.data());
    ASSERT_NE (fx, nullptr);
    EXPECT_EQ (fx->parameters[2]->value, 3);
    ASSERT_EQ (fx->ctrlBindings1.size(), 1);
    EXPECT_EQ (fx->ctrlBindings1[0].slot, 4);
    // Target 2 is parameters[1], since target 0 is the on/off switch.
    EXPECT_TRUE (fx->parameters[1]->boundByList1);
}

TEST_F (QorEffectRecordStreamTest, StoredTypesAreCheckedEntryByEntry)
{
    // A number stored for a time parameter is taken; an enumeration stored for a number is not,
    // and neither is a memory block, whose bytes are passed over.
    RecordBytes delayBlock;
    // 33 is stored as an enumeration (type 2) where a number belongs, so it is read and dropped
    // and the parameter keeps its 0.
    delayBlock.u8 (2).i32 (2).number (600, 1).number (33, 2).i32 (0).i32 (0);
    RecordBytes delay;
    delay.header (qor::test::delayId).block (delayBlock).i32 (0);
    const auto d = read (delay.data());
    ASSERT_NE (d, nullptr);
    EXPECT_EQ (d->parameters[0]->value, 600);
    EXPECT_EQ (d->parameters[1]->value, 0.0);

    RecordBytes driveBlock;
    // The memory block claims four bytes and i32 (-1) supplies them as data, not as a count. The
    // two entries behind it are applied as usual.
    driveBlock.u8 (2).i32 (3).u8 (1).u8 (12).u8 (1).text ("x").i32 (4).i32 (-1).number (1, 2).number (12).i32 (0).i32 (0);
    RecordBytes drive;
    drive.header (qor::test::driveId).block (driveBlock).i32 (0);
    const auto dr = read (drive.data());
    ASSERT_NE (dr, nullptr);
    EXPECT_EQ (dr->parameters[0]->value, 0.0);
    EXPECT_EQ (dr->parameters[1]->value, 1);
    EXPECT_EQ (dr->parameters[2]->value, 12);
}

TEST_F (QorEffectRecordStreamTest, BindingMaximumIsKeptAtLeastTheMinimum)
{
    RecordBytes block;
    // In the first list the maximum 0.2 lies below the minimum 0.8 and is raised to 0.8; in the
    // second, 0.1 to 0.3 is in order and stays. Target 0 there is the on/off switch.
    block.u8 (2).i32 (0).i32 (1).binding (1, 1, 0.8, 0.2).i32 (1).binding (2, 0, 0.1, 0.3);
    RecordBytes record;
    record.header (qor::test::driveId).block (block).i32 (0);
    const auto fx = read (record.data());
    ASSERT_NE (fx, nullptr);
    EXPECT_EQ (fx->ctrlBindings1[0].minimum, 0.8);
    EXPECT_EQ (fx->ctrlBindings1[0].maximum, 0.8);
    EXPECT_EQ (fx->ctrlBindings2[0].maximum, 0.3);
    EXPECT_TRUE (fx->onOffBoundByList2);
}

TEST_F (QorEffectRecordStreamTest, BlockVersionOneHasNoBindings)
{
    RecordBytes block;
    // The bytes after the parameter look like a binding list, but block version 1 ends its meaning
    // there. They are passed over by the block length, which read confirms by reaching the end of
    // the stream.
    block.u8 (1).i32 (1).number (5).i32 (1).binding (1, 1, 0.0, 1.0);
    RecordBytes record;
    record.header (qor::test::driveId).block (block).i32 (0);
    const auto fx = read (record.data());
    ASSERT_NE (fx, nullptr);
    EXPECT_EQ (fx->parameters[0]->value, 5);
    EXPECT_TRUE (fx->ctrlBindings1.isEmpty());
}

TEST_F (QorEffectRecordStreamTest, SplitterStoredOffReadsOnWithBothBranchesBypassed)
{
    for (int storedOn : { 0, 1 })
    {
        RecordBytes block;
        // Entries 0 and 3 are the two bypass switches, both stored as 0. The zeros at the end are
        // the binding counts.
        block.u8 (2).i32 (7).number (0, 3).number (75).number (55).number (0, 3).number (125).number (55).number (0).i32 (0).i32 (0);
        RecordBytes record;
        record.header (effectTypeIds::splitter, storedOn).block (block).i32 (2).i32 (0).i32 (0);
        const auto s = read (record.data());
        ASSERT_NE (s, nullptr);
        EXPECT_EQ (s->on, 1.0f);
        // Stored off, the splitter reads as on with both switches at 1.0. Stored on, the switches
        // keep their stored 0, which replaces the catalogue's 1.0.
        EXPECT_EQ (s->parameters[0]->value, storedOn ? 0.0 : 1.0);
        EXPECT_EQ (s->parameters[3]->value, storedOn ? 0.0 : 1.0);
        EXPECT_EQ (s->parameters[1]->value, 75);
    }
}

TEST_F (QorEffectRecordStreamTest, UnknownTypeBecomesThePlaceholderAndItsBranchesAreConsumed)
{
    RecordBytes block;
    block.u8 (2).i32 (1).number (12).i32 (1).binding (1, 1, 0.0, 1.0).i32 (0);
    RecordBytes nested;
    nested.header (qor::test::driveId).i32 (0).i32 (0);
    RecordBytes stream;
    // Flags 3 and version 5 come from the header and are carried over to the placeholder, unlike
    // the parameter, the binding and the nested drive.
    stream.header (0x00420000, 1, 3, 5).block (block).i32 (1).i32 (1).bytes (nested.data());
    stream.header (qor::test::delayId).i32 (0).i32 (0);

    // The true makes the stream copy the bytes, so it does not depend on how long the result of
    // data() lives.
    juce::MemoryInputStream in (stream.data(), true);
    const auto unknown = QorEffectInfo::readFromStream (catalogue, in, 2);
    ASSERT_NE (unknown, nullptr);
    EXPECT_EQ (unknown->typeId, effectTypeIds::unknownEffect);
    EXPECT_EQ (unknown->parameters[0]->value, 0.0);
    EXPECT_TRUE (unknown->ctrlBindings1.isEmpty());
    EXPECT_TRUE (unknown->branches[0].isEmpty());
    EXPECT_EQ (unknown->flags, 3u);
    EXPECT_EQ (unknown->version, 5u);

    // Reads correctly only if the unknown effect's block and nested record were used up to the
    // last byte.
    const auto next = QorEffectInfo::readFromStream (catalogue, in, 2);
    ASSERT_NE (next, nullptr);
    EXPECT_EQ (next->typeId, qor::test::delayId);
    EXPECT_TRUE (in.isExhausted());
}

TEST_F (QorEffectRecordStreamTest, FormatVersionOneHasNoBranchSection)
{
    RecordBytes stream;
    // In format version 1 a record ends after its block. A reader that still expected a branch
    // count would take the first four bytes of the drive's header for it.
    stream.header (effectTypeIds::splitter).i32 (0);
    stream.header (qor::test::driveId).i32 (0);
    juce::MemoryInputStream in (stream.data(), true);
    const auto splitter = QorEffectInfo::readFromStream (catalogue, in, 1);
    const auto drive = QorEffectInfo::readFromStream (catalogue, in, 1);
    ASSERT_NE (splitter, nullptr);
    ASSERT_NE (drive, nullptr);
    // The record says nothing about branches, so this number comes from the catalogue.
    EXPECT_EQ (splitter->branchCount, 2);
    EXPECT_TRUE (splitter->branches[0].isEmpty() && splitter->branches[1].isEmpty());
    EXPECT_EQ (drive->typeId, qor::test::driveId);
}

TEST_F (QorEffectRecordStreamTest, BranchesBeyondFourAreReadAndDropped)
{
    RecordBytes drive;
    drive.header (qor::test::driveId).i32 (0).i32 (0);
    RecordBytes stream;
    // Claims six branches of one drive each. The first four are kept; the last two still have to
    // be read, or read would find bytes left over.
    stream.header (effectTypeIds::splitter).i32 (0).i32 (6);
    for (int b = 0; b < 6; ++b)
        stream.i32 (1).bytes (drive.data());
    const auto s = read (stream.data());
    ASSERT_NE (s, nullptr);
    for (int b = 0; b < 4; ++b)
        EXPECT_EQ (s->branches[(size_t) b].size(), 1) << b;
    // Stays at the catalogue's 2 although four branches now hold an item: the count in the record
    // does not change it.
    EXPECT_EQ (s->branchCount, 2);
}
} // namespace
