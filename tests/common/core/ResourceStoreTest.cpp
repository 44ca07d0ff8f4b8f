/*
 * Tests the pack format on small packs built in memory, then the resource store on its real
 * contents. PackBuilder collects entries and build lays them out as header, table and stored
 * bytes; viewOf hands the result to findEntry and loadEntry. Entries are numbered from 1. Many
 * tests fill the target block beforehand, because a failed load must leave it untouched and a
 * successful one must replace it completely.
 */
#include "common/core/ResourcePack.h"
#include "common/core/ResourceStore.h"

#include <gtest/gtest.h>

#include <array>
#include <cstring>
#include <thread>
#include <vector>

namespace
{
// Builds a pack in memory, entry by entry, as the generator lays it out.
class PackBuilder
{
public:
    void addRaw (const juce::MemoryBlock& content) { add ((int) content.getSize(), content); }

    // Records the full content size even when trailing bytes are dropped, so the table stays
    // consistent and the damage shows only when the entry is unpacked.
    void addCompressed (const juce::MemoryBlock& content, int dropTrailingBytes = 0)
    {
        juce::MemoryOutputStream z;
        {
            // The inner scope matters: the compressor writes its last bytes when it is destroyed,
            // and reading z before that would give an incomplete stream.
            juce::GZIPCompressorOutputStream zlib (z, 9);
            zlib.write (content.getData(), content.getSize());
        }
        auto stream = z.getMemoryBlock();
        stream.setSize (stream.getSize() - (size_t) dropTrailingBytes);
        add ((int) content.getSize(), stream);
    }

    // An unpacked size of -1 marks an entry without content. This differs from addRaw with an
    // empty block, which stores a size of 0 and loads successfully.
    void addEmpty() { add (-1, {}); }

    juce::MemoryBlock build() const
    {
        juce::MemoryOutputStream out;
        out.write (cmn::pack::kMagic, 4);
        out.writeInt ((int) entries.size());
        // Offsets count from the start of the pack, and the first content follows the table. The
        // code writes 8 bytes of header and 12 per entry, so with four entries the content starts
        // at byte 56, and after 100 stored bytes the next entry starts at 156.
        auto offset = cmn::pack::kHeaderSize + cmn::pack::kEntrySize * entries.size();
        for (const auto& e : entries)
        {
            out.writeInt (e.unpacked);
            out.writeInt (e.unpacked < 0 ? -1 : (int) e.stored.getSize());
            out.writeInt (e.unpacked < 0 ? 0 : (int) offset);
            // An entry without content has no stored bytes, so it does not move the offset.
            offset += e.stored.getSize();
        }
        // The bytes must follow in table order, since the offsets above were added up in that
        // order.
        for (const auto& e : entries)
            out << e.stored;
        return out.getMemoryBlock();
    }

private:
    struct Entry
    {
        int unpacked;
        juce::MemoryBlock stored;
    };
    void add (int unpacked, const juce::MemoryBlock& stored) { entries.push_back ({ unpacked, stored }); }
    std::vector<Entry> entries;
};

// The seed is fixed, so calls with the same size return equal blocks; tests call it again for the
// expected bytes instead of keeping a copy.
juce::MemoryBlock someContent (size_t size)
{
    // Sixteen symbols at random: compresses to about half, so a stream has bytes to lose.
    juce::Random random (42);
    juce::MemoryBlock b (size);
    for (size_t i = 0; i < size; ++i)
        b[i] = (char) random.nextInt (16);
    return b;
}

// Passes on the block's own pointer, so the block must outlive the view.
cmn::pack::View viewOf (const juce::MemoryBlock& b)
{
    return { static_cast<const std::uint8_t*> (b.getData()), b.getSize() };
}

TEST (ResourcePack, ReadsRawAndCompressedEntries)
{
    PackBuilder builder;
    builder.addRaw (someContent (100));
    builder.addCompressed (someContent (5000));
    builder.addEmpty();
    builder.addRaw ({});
    const auto pack = builder.build();

    juce::MemoryBlock block;
    ASSERT_TRUE (cmn::pack::loadEntry (viewOf (pack), 1, block));
    EXPECT_EQ (block, someContent (100));
    ASSERT_TRUE (cmn::pack::loadEntry (viewOf (pack), 2, block));
    EXPECT_EQ (block, someContent (5000));
    // Confirms that the entry really is stored smaller than its content, so the load above had to
    // unpack it.
    EXPECT_LT (cmn::pack::findEntry (viewOf (pack), 2).storedSize, 5000);

    // Three known bytes go in first, to show that the failed load did not clear or resize the
    // block.
    block = someContent (3);
    EXPECT_FALSE (cmn::pack::loadEntry (viewOf (pack), 3, block));
    EXPECT_EQ (block, someContent (3));

    ASSERT_TRUE (cmn::pack::loadEntry (viewOf (pack), 4, block));
    EXPECT_EQ (block.getSize(), 0u);
}

TEST (ResourcePack, ABlockLargerThanTheContentEndsUpExactlyTheContent)
{
    PackBuilder builder;
    builder.addCompressed (someContent (300));
    const auto pack = builder.build();
    // The block starts at 10000 bytes, so a load that only overwrote the front would leave old
    // bytes behind the 300.
    auto block = someContent (10000);
    ASSERT_TRUE (cmn::pack::loadEntry (viewOf (pack), 1, block));
    EXPECT_EQ (block, someContent (300));
}

TEST (ResourcePack, ATruncatedCompressedEntryFailsAndLeavesTheBlockAsItWas)
{
    // Cuts that lose content. (A stream cut only in its trailer still delivers every byte.)
    for (int dropped : { 40, 4000 })
    {
        PackBuilder builder;
        builder.addCompressed (someContent (20000), dropped);
        const auto pack = builder.build();
        auto block = someContent (17);
        EXPECT_FALSE (cmn::pack::loadEntry (viewOf (pack), 1, block)) << dropped;
        EXPECT_EQ (block, someContent (17)) << dropped;
    }
}

TEST (ResourcePack, DamagedPacksGiveNoEntries)
{
    PackBuilder builder;
    builder.addRaw (someContent (64));
    const auto good = builder.build();

    auto badMagic = good;
    badMagic[0] = 'X';
    auto cut = good;
    cut.setSize (good.getSize() - 1); // the entry's bytes run past the end

    for (const auto* pack : { &badMagic, &cut })
    {
        juce::MemoryBlock block;
        EXPECT_EQ (cmn::pack::findEntry (viewOf (*pack), 1).data, nullptr);
        EXPECT_FALSE (cmn::pack::loadEntry (viewOf (*pack), 1, block));
    }
    // In an intact pack with one entry, number 2 lies past the end and 0 before the first; an
    // empty view has no header to read.
    EXPECT_EQ (cmn::pack::findEntry (viewOf (good), 2).data, nullptr);
    EXPECT_EQ (cmn::pack::findEntry (viewOf (good), 0).data, nullptr);
    EXPECT_EQ (cmn::pack::findEntry ({}, 1).data, nullptr);
}

TEST (ResourceStore, NumbersOutsideTheRangeFailAndLeaveTheBlockUntouched)
{
    for (int index : { 0, 1649, -5 })
    {
        juce::MemoryBlock block ("abc", 3);
        EXPECT_FALSE (cmn::loadResource (index, block)) << index;
        EXPECT_EQ (block, juce::MemoryBlock ("abc", 3)) << index;
        EXPECT_EQ (cmn::getResourceData (index), nullptr) << index;
        EXPECT_EQ (cmn::getResourceStoredSize (index), -1) << index;
        EXPECT_EQ (cmn::getResourceSize (index), -1) << index;
    }
    juce::MemoryBlock empty;
    EXPECT_FALSE (cmn::loadResource (0, empty));
    EXPECT_EQ (empty.getSize(), 0u);
}

TEST (ResourceStore, EntryFifteenThirtyOneIsEmpty)
{
    juce::MemoryBlock block ("xy", 2);
    EXPECT_FALSE (cmn::loadResource (1531, block));
    EXPECT_EQ (block, juce::MemoryBlock ("xy", 2));
    EXPECT_EQ (cmn::getResourceData (1531), nullptr);
    EXPECT_EQ (cmn::getResourceStoredSize (1531), -1);
}

TEST (ResourceStore, ImagesAreStoredAsTheyAre)
{
    juce::MemoryBlock block;
    ASSERT_TRUE (cmn::loadResource (1, block));
    // Equal sizes and equal bytes together show that the image is stored without compression.
    ASSERT_EQ ((int) block.getSize(), cmn::getResourceStoredSize (1));
    EXPECT_EQ (std::memcmp (block.getData(), cmn::getResourceData (1), block.getSize()), 0);
    const unsigned char pngSignature[] = { 0x89, 'P', 'N', 'G' };
    EXPECT_EQ (std::memcmp (block.getData(), pngSignature, 4), 0);
}

TEST (ResourceStore, EightThreadsLoadIdenticalBytes)
{
    const std::array<int, 5> numbers { 46, 340, 1286, 1523, 1525 };
    std::array<juce::MemoryBlock, 5> reference;
    // The reference is loaded on one thread before the others start, so it can be read without a
    // lock.
    for (size_t i = 0; i < numbers.size(); ++i)
    {
        ASSERT_TRUE (cmn::loadResource (numbers[i], reference[i]));
        ASSERT_GT (reference[i].getSize(), 0u);
    }

    std::array<int, 8> mismatches {};
    std::vector<std::thread> threads;
    // Each thread has its own counter and the totals are read only after the joins, so the
    // counters need no atomics. Together the threads make 8 * 20 * 5 = 800 loads.
    for (auto& count : mismatches)
        threads.emplace_back ([&count, &numbers, &reference] {
            for (int round = 0; round < 20; ++round)
                for (size_t i = 0; i < numbers.size(); ++i)
                {
                    juce::MemoryBlock b;
                    if (! cmn::loadResource (numbers[i], b) || b != reference[i])
                        ++count;
                }
        });
    for (auto& t : threads)
        t.join();

    for (int count : mismatches)
        EXPECT_EQ (count, 0);
}
} // namespace
