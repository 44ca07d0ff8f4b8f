#include "common/core/ResourceStore.h"

#include <gtest/gtest.h>

#include <array>
#include <thread>
#include <vector>

namespace
{
TEST (ResourceStore, NumbersOutsideTheRangeFailAndLeaveTheBlockUntouched)
{
    for (int index : { 0, 1649, -5 })
    {
        juce::MemoryBlock block ("abc", 3);
        EXPECT_FALSE (cmn::loadResource (index, block)) << index;
        EXPECT_EQ (block, juce::MemoryBlock ("abc", 3)) << index;
        EXPECT_EQ (cmn::getResourceData (index), nullptr) << index;
        EXPECT_EQ (cmn::getResourceStoredSize (index), -1) << index;
    }
}

TEST (ResourceStore, EntryFifteenThirtyOneIsEmpty)
{
    juce::MemoryBlock block;
    EXPECT_FALSE (cmn::loadResource (1531, block));
    EXPECT_EQ (block.getSize(), 0u);
    EXPECT_EQ (cmn::getResourceData (1531), nullptr);
    EXPECT_EQ (cmn::getResourceStoredSize (1531), -1);
}

TEST (ResourceStore, ImagesAreStoredAsTheyAre)
{
    juce::MemoryBlock block;
    ASSERT_TRUE (cmn::loadResource (1, block));
    ASSERT_EQ ((int) block.getSize(), cmn::getResourceStoredSize (1));
    EXPECT_EQ (std::memcmp (block.getData(), cmn::getResourceData (1), block.getSize()), 0);
    const unsigned char pngSignature[] = { 0x89, 'P', 'N', 'G' };
    EXPECT_EQ (std::memcmp (block.getData(), pngSignature, 4), 0);
}

TEST (ResourceStore, EightThreadsLoadIdenticalBytes)
{
    const std::array<int, 4> numbers { 46, 340, 1523, 1525 };
    std::vector<std::array<juce::MemoryBlock, 4>> results (8);
    std::vector<std::thread> threads;
    for (auto& r : results)
        threads.emplace_back ([&r, &numbers] {
            for (int round = 0; round < 20; ++round)
                for (size_t i = 0; i < numbers.size(); ++i)
                {
                    juce::MemoryBlock b;
                    if (cmn::loadResource (numbers[i], b))
                        r[i] = b;
                }
        });
    for (auto& t : threads)
        t.join();
    for (size_t i = 0; i < numbers.size(); ++i)
    {
        EXPECT_GT (results[0][i].getSize(), 0u);
        for (const auto& r : results)
            EXPECT_EQ (r[i], results[0][i]);
    }
}
} // namespace
