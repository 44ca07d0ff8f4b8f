/*
 * Checks how the collector carries notes from a sending thread into audio blocks: where in a block
 * each note lands, what a full queue does and what a reset throws away. Each test calls reset with
 * a rate and a start time, queues stamped notes and then takes a block at a later time. Stamps are
 * in seconds, while reset and removeNextBlockOfMessages take milliseconds, so a stamp of 1.011
 * belongs to 1011.0.
 */
#include "tests/support/AllocationCounter.h"
#include "tests/support/LockCounter.h"
#include "transport/rhythm/RhythmMidiCollector.h"

#include <gtest/gtest.h>

#include <thread>

namespace qor::test
{
namespace
{
juce::MidiMessage stampedNote (int note, double seconds)
{
    // The cast picks the overload with velocities from 0 to 127; a plain int would be ambiguous
    // between it and the float one.
    auto message = juce::MidiMessage::noteOn (1, note, static_cast<juce::uint8> (100));
    message.setTimeStamp (seconds);
    return message;
}

std::vector<std::pair<int, int>> notesAndPositions (const juce::MidiBuffer& midi)
{
    std::vector<std::pair<int, int>> result;
    for (const auto meta : midi)
        result.emplace_back (meta.getMessage().getNoteNumber(), meta.samplePosition);
    return result;
}
} // namespace

struct SpreadCase
{
    const char* name;
    double rate;
    int blockSize;
    double blockMs;   // time since the previous block
};

class RhythmMidiCollectorSpread : public ::testing::TestWithParam<SpreadCase> {};

TEST_P (RhythmMidiCollectorSpread, MessagesLandInOrderAtOffsetsThatFollowTheirArrival)
{
    const auto& c = GetParam();
    RhythmMidiCollector collector;
    const double startMs = 5000.0;
    collector.reset (c.rate, startMs);

    // Five messages 10 ms apart, from another thread.
    std::thread producer ([&] {
        for (int k = 0; k < 5; ++k)
            collector.addMessageToQueue (stampedNote (40 + k, (startMs + 10.0 * k) / 1000.0));
    });
    // All five notes are queued before the block is taken, so the count below does not depend on
    // thread timing.
    producer.join();

    juce::MidiBuffer midi;
    collector.removeNextBlockOfMessages (midi, c.blockSize, startMs + c.blockMs);
    const auto placed = notesAndPositions (midi);
    ASSERT_EQ (placed.size(), 5u);

    const auto sourceSamples = c.blockMs * 0.001 * c.rate;
    for (int k = 0; k < 5; ++k)
    {
        EXPECT_EQ (placed[static_cast<size_t> (k)].first, 40 + k);
        const auto arrival = 10.0 * k * 0.001 * c.rate; // samples after the previous block
        // If more samples have passed than the block holds, arrivals are scaled: 45 ms at 48 kHz
        // is 2160 samples, so the note at 480 lands near 480 * 128 / 2160 = 28. Otherwise they
        // move to the end: 50 ms is 2400 samples, so in a block of 4096 the first note lands at
        // 1696.
        const auto expected = sourceSamples > c.blockSize ? arrival * c.blockSize / sourceSamples
                                                          : arrival + c.blockSize - sourceSamples;
        EXPECT_NEAR (placed[static_cast<size_t> (k)].second, std::min (expected, c.blockSize - 1.0), 2.0) << k;
        if (k > 0)
        {
            EXPECT_GT (placed[static_cast<size_t> (k)].second, placed[static_cast<size_t> (k - 1)].second);
        }
    }

    // The buffer still holds the five notes of the first call, so the call has to clear it as
    // well.
    collector.removeNextBlockOfMessages (midi, c.blockSize, startMs + 2 * c.blockMs);
    EXPECT_TRUE (midi.isEmpty()) << "a message is handed over once";
}

INSTANTIATE_TEST_SUITE_P (Blocks, RhythmMidiCollectorSpread,
                          ::testing::Values (SpreadCase { "Squeezed44k", 44100.0, 512, 50.0 },
                                             SpreadCase { "Squeezed48k", 48000.0, 128, 45.0 },
                                             SpreadCase { "TowardsTheEnd48k", 48000.0, 4096, 50.0 }),
                          [] (const auto& info) { return std::string (info.param.name); });

TEST (RhythmMidiCollector, FullQueueDropsAndCountsWithoutBlockingEitherSide)
{
    RhythmMidiCollector collector (16);
    collector.reset (48000.0, 1000.0);
    juce::MidiBuffer midi;
    collector.reserveBlockBuffer (midi);

    for (int i = 0; i < 20; ++i)
        collector.addMessageToQueue (stampedNote (i, 1.0));
    EXPECT_EQ (collector.getDroppedCount(), 4);

    // Counting starts once the queue is filled and the buffer reserved, and is read before
    // notesAndPositions allocates its vector.
    AllocationCounter allocations;
    LockCounter locks;
    collector.removeNextBlockOfMessages (midi, 256, 1010.0);
    EXPECT_EQ (allocations.count(), 0);
    if (lockCountingAvailable())
    {
        EXPECT_EQ (locks.count(), 0);
    }

    const auto placed = notesAndPositions (midi);
    ASSERT_EQ (placed.size(), 16u);
    // The queue keeps the first sixteen notes, 0 to 15, and drops the late ones, 16 to 19.
    EXPECT_EQ (placed.front().first, 0);
    EXPECT_EQ (placed.back().first, 15);

    collector.addMessageToQueue (stampedNote (99, 1.011));
    collector.removeNextBlockOfMessages (midi, 256, 1020.0);
    EXPECT_EQ (notesAndPositions (midi).size(), 1u) << "room again once the block took the messages";
}

TEST (RhythmMidiCollector, ResetForgetsQueuedMessages)
{
    RhythmMidiCollector collector;
    collector.reset (44100.0, 0.0);
    collector.addMessageToQueue (stampedNote (1, 0.001));
    collector.reset (44100.0, 100.0);
    juce::MidiBuffer midi;
    collector.removeNextBlockOfMessages (midi, 128, 110.0);
    EXPECT_TRUE (midi.isEmpty());
}
} // namespace qor::test
