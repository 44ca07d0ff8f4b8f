#include "transport/player/AudioDataBuffering.h"

#include "tests/support/AllocationCounter.h"
#include "tests/support/LockCounter.h"
#include "tests/transport/player/AudioSourceDoubles.h"

#include <gtest/gtest.h>

#include <random>

namespace
{
using cmn::AudioDataBuffering;
using cmn::AudioDataConsumer;
using qor::test::RampSource;

/** Checks that block holds the ramp from position on (silence where expectSilence says so). */
::testing::AssertionResult holdsRamp (const juce::AudioBuffer<float>& block, juce::int64 position, int channels,
                                      juce::int64 totalLength)
{
    for (int ch = 0; ch < channels; ++ch)
        for (int i = 0; i < block.getNumSamples(); ++i)
        {
            const auto p = position + i;
            const float expected = p >= 0 && p < totalLength ? RampSource::valueAt (p, ch) : 0.0f;
            if (block.getSample (ch, i) != expected)
                return ::testing::AssertionFailure() << "channel " << ch << " sample " << i << " (position " << p
                                                     << ") is " << block.getSample (ch, i) << ", not " << expected;
        }
    return ::testing::AssertionSuccess();
}

/** A stage on a ramp, with its data thread running or not. */
struct BufferingRig
{
    BufferingRig (juce::int64 length, int readAhead, bool runThread, int channels = 2)
        : source (length), stage (&source, &thread, readAhead, channels)
    {
        if (runThread)
            thread.startThread();
    }
    ~BufferingRig() { thread.stopThread (2000); }

    juce::AudioBuffer<float> read (int n)
    {
        juce::AudioBuffer<float> block (2, n);
        block.clear();
        stage.getNextAudioBlock (juce::AudioSourceChannelInfo (block));
        return block;
    }

    /** A read by the audio-thread consumer while no pass of the data thread runs, so that its
        try of the stage lock cannot meet a chunk being published. */
    juce::AudioBuffer<float> readBetweenPasses (int n)
    {
        const juce::ScopedLock pass (thread.getPassLock());
        return read (n);
    }

    bool validRangeCovers (juce::int64 from, int n) const
    {
        const auto r = stage.getValidRange();
        return r.getStart() <= from && from + n <= r.getEnd();
    }

    cmn::AppTimeSliceThread thread { "audio data thread" };
    RampSource source;
    AudioDataBuffering stage;
};

struct SizeCase
{
    int readAhead;
    int block;
    double rate;
    int ringSize;
};

class AudioDataBufferingSizes : public ::testing::TestWithParam<SizeCase>
{
};

TEST_P (AudioDataBufferingSizes, RingFollowsReadAheadAndBlockAndIsPrefilled)
{
    const auto c = GetParam();
    BufferingRig rig (10'000'000, c.readAhead, true);
    rig.stage.prepareToPlay (c.block, c.rate);

    EXPECT_EQ (rig.stage.getRingSize(), c.ringSize);
    const auto valid = rig.stage.getValidRange();
    EXPECT_EQ (valid.getStart(), 0);
    EXPECT_GE (valid.getLength(), juce::jmin (c.ringSize / 2, (int) c.rate / 4));
    EXPECT_LE (valid.getLength(), c.ringSize - 4);

    // The same preparation again changes nothing: no new source preparation, the range is kept.
    const int prepares = rig.source.prepares;
    rig.stage.prepareToPlay (c.block, c.rate);
    EXPECT_EQ (rig.source.prepares, prepares);
    EXPECT_EQ (rig.stage.getValidRange().getStart(), 0);
    EXPECT_GE (rig.stage.getValidRange().getLength(), juce::jmin (c.ringSize / 2, (int) c.rate / 4));
}

INSTANTIATE_TEST_SUITE_P (Cases, AudioDataBufferingSizes,
                          ::testing::Values (SizeCase { 500, 256, 44100.0, 1024 }, SizeCase { 500, 1024, 48000.0, 2048 },
                                             SizeCase { 8192, 512, 44100.0, 8192 }, SizeCase { 48000, 4096, 48000.0, 48000 }));

TEST (AudioDataBuffering, ChunksAfterAFarSeekStartThereAndGrowToTheRing)
{
    BufferingRig rig (10'000'000, 8192, false);
    rig.stage.prepareToPlay (512, 44100.0);
    const int ring = rig.stage.getRingSize();

    const juce::int64 target = 1'000'003;
    rig.stage.setNextReadPosition (target);
    rig.source.takeReads();

    ASSERT_TRUE (rig.stage.readNextBufferChunk());
    auto reads = rig.source.takeReads();
    ASSERT_EQ (reads.size(), 1u);
    EXPECT_EQ (reads[0].start, target);
    EXPECT_LE (reads[0].length, 2048);
    EXPECT_EQ (rig.stage.getValidRange(), juce::Range<juce::int64> (target, target + reads[0].length));

    juce::int64 end = target + reads[0].length;
    int chunks = 1;
    while (rig.stage.readNextBufferChunk())
    {
        ++chunks;
        juce::int64 chunkStart = -1, chunkLength = 0;
        for (const auto& r : rig.source.takeReads())
        {
            if (chunkStart < 0)
                chunkStart = r.start;
            chunkLength += r.length;
        }
        EXPECT_EQ (chunkStart, end) << "chunks extend the range where it ends";
        EXPECT_LE (chunkLength, 2048);
        end += chunkLength;
        ASSERT_LT (chunks, 100);
    }
    const auto valid = rig.stage.getValidRange();
    EXPECT_EQ (valid.getStart(), target);
    EXPECT_EQ (valid.getEnd(), end);
    EXPECT_LE (valid.getEnd(), target + ring - 4);
    EXPECT_GE (valid.getEnd(), target + ring - 4 - 512);
    EXPECT_GT (chunks, 2);

    // What the ring now holds is the source's audio from there on, across the ring's end.
    rig.stage.setConsumer (AudioDataConsumer::AudioThread);
    EXPECT_TRUE (holdsRamp (rig.read ((int) (end - target)), target, 2, rig.source.totalLength));
}

class AudioDataBufferingMiss : public ::testing::TestWithParam<AudioDataConsumer>
{
};

TEST_P (AudioDataBufferingMiss, BlockOutsideTheRing)
{
    const auto consumer = GetParam();
    BufferingRig rig (10'000'000, 4096, true);
    rig.stage.prepareToPlay (512, 44100.0);
    rig.stage.setConsumer (consumer);

    const juce::int64 far = 5'000'000;
    const int n = 512;
    juce::AudioBuffer<float> block (2, n);
    block.clear();
    {
        // The data thread is kept out, as during a seek, so the block surely finds nothing.
        const juce::ScopedLock pass (rig.thread.getPassLock());
        rig.stage.setNextReadPosition (far);
        EXPECT_FALSE (rig.validRangeCovers (far, 1));

        const qor::test::AllocationCounter allocations;
        const qor::test::LockCounter locks;
        rig.stage.getNextAudioBlock (juce::AudioSourceChannelInfo (block));
        if (consumer == AudioDataConsumer::AudioThread)
        {
            EXPECT_EQ (allocations.count(), 0);
            if (qor::test::lockCountingAvailable())
            {
                EXPECT_EQ (locks.count(), 0);
            }
        }
    }
    EXPECT_EQ (rig.stage.getNextReadPosition(), far + n);
    EXPECT_EQ (rig.stage.getNumMisses(), 1);

    if (consumer == AudioDataConsumer::DataThread)
    {
        EXPECT_TRUE (holdsRamp (block, far, 2, rig.source.totalLength));
        return;
    }

    EXPECT_EQ (block.getMagnitude (0, n), 0.0f);
    EXPECT_TRUE (qor::test::waitFor ([&] { return rig.validRangeCovers (far + n, 4 * n); }))
        << "the data thread reads from the advanced position";
    EXPECT_TRUE (holdsRamp (rig.readBetweenPasses (4 * n), far + n, 2, rig.source.totalLength));
    EXPECT_EQ (rig.stage.getNumMisses(), 1);
}

INSTANTIATE_TEST_SUITE_P (Consumers, AudioDataBufferingMiss,
                          ::testing::Values (AudioDataConsumer::AudioThread, AudioDataConsumer::DataThread));

struct StreamCase
{
    AudioDataConsumer consumer;
    double rate;
    int channels;
};

class AudioDataBufferingStream : public ::testing::TestWithParam<StreamCase>
{
};

// Random block sizes from 1 to 4096 read the source gap-free with the data thread running
// between the reads (as the stretcher's slices and the stage's take turns on it): the
// data-thread consumer fills what it lacks, the audio-thread consumer is paced by the range.
TEST_P (AudioDataBufferingStream, RandomBlocksReadTheSourceWithoutGaps)
{
    const auto c = GetParam();
    BufferingRig rig (3'000'000, 1024, true, c.channels);
    rig.stage.prepareToPlay (4096, c.rate);
    rig.stage.setConsumer (c.consumer);

    std::mt19937 random (7);
    juce::int64 position = 0;
    while (position < 400'000)
    {
        const int n = std::uniform_int_distribution<int> (1, 4096) (random);
        if (c.consumer == AudioDataConsumer::AudioThread)
        {
            ASSERT_TRUE (qor::test::waitFor ([&] { return rig.validRangeCovers (position, n); }));
        }
        const auto block = rig.readBetweenPasses (n);
        ASSERT_TRUE (holdsRamp (block, position, c.channels, rig.source.totalLength)) << "block at " << position;
        for (int ch = c.channels; ch < block.getNumChannels(); ++ch)
            EXPECT_EQ (block.getMagnitude (ch, 0, n), 0.0f);
        position += n;
    }
    EXPECT_EQ (rig.stage.getNextReadPosition(), position);
    EXPECT_FALSE (rig.source.overlapped);
    EXPECT_FALSE (rig.source.readWithoutFlushToZero) << "the data thread reads with flush-to-zero";
}

INSTANTIATE_TEST_SUITE_P (Cases, AudioDataBufferingStream,
                          ::testing::Values (StreamCase { AudioDataConsumer::DataThread, 44100.0, 2 },
                                             StreamCase { AudioDataConsumer::DataThread, 48000.0, 1 },
                                             StreamCase { AudioDataConsumer::AudioThread, 44100.0, 1 },
                                             StreamCase { AudioDataConsumer::AudioThread, 48000.0, 2 }));

struct EdgeCase
{
    const char* name;
    juce::int64 position;
    int block;
};

class AudioDataBufferingEdges : public ::testing::TestWithParam<EdgeCase>
{
};

// Before 0 and from the end on the stage plays silence; the source is never asked past its end.
TEST_P (AudioDataBufferingEdges, SilenceOutsideTheSource)
{
    const auto c = GetParam();
    BufferingRig rig (100'000, 1024, false);
    rig.stage.prepareToPlay (512, 44100.0);
    rig.stage.setConsumer (AudioDataConsumer::DataThread);
    rig.stage.setNextReadPosition (c.position);

    EXPECT_TRUE (holdsRamp (rig.read (c.block), c.position, 2, rig.source.totalLength)) << c.name;
    EXPECT_FALSE (rig.source.readPastEnd) << c.name;
}

INSTANTIATE_TEST_SUITE_P (Cases, AudioDataBufferingEdges,
                          ::testing::Values (EdgeCase { "before the start", -300, 1000 },
                                             EdgeCase { "across the end", 100'000 - 200, 1000 },
                                             EdgeCase { "ending at the end", 100'000 - 1000, 1000 },
                                             EdgeCase { "past the end", 250'000, 700 }),
                          [] (const auto& info) { return std::string ("case") + std::to_string (info.index); });

TEST (AudioDataBuffering, ShortSourceLeavesSilenceWhereItDeliversNothing)
{
    BufferingRig rig (10'000'000, 2048, false);
    rig.stage.prepareToPlay (512, 44100.0); // fills the whole ring with audio first
    rig.source.deliverPercent = 50;
    rig.stage.setConsumer (AudioDataConsumer::DataThread);

    // Lands on the same ring indices the prefill wrote.
    const juce::int64 target = 4 * rig.stage.getRingSize();
    rig.stage.setNextReadPosition (target);
    rig.source.takeReads();
    const auto block = rig.read (2000);

    const auto reads = rig.source.takeReads();
    ASSERT_EQ (reads.size(), 1u);
    const int delivered = reads[0].length / 2;
    juce::AudioBuffer<float> head (2, delivered);
    head.copyFrom (0, 0, block, 0, 0, delivered);
    head.copyFrom (1, 0, block, 1, 0, delivered);
    EXPECT_TRUE (holdsRamp (head, target, 2, rig.source.totalLength));
    EXPECT_EQ (block.getMagnitude (delivered, 2000 - delivered), 0.0f);
}

TEST (AudioDataBuffering, LoopingSwitchEmptiesTheRangeAtTheNextChunk)
{
    BufferingRig rig (10'000'000, 8192, false);
    rig.stage.prepareToPlay (512, 44100.0);
    rig.stage.setNextReadPosition (3000);
    while (rig.stage.readNextBufferChunk())
    {
    }
    ASSERT_GT (rig.stage.getValidRange().getLength(), 4096);

    rig.source.setLooping (true);
    rig.source.takeReads();
    ASSERT_TRUE (rig.stage.readNextBufferChunk());
    const auto reads = rig.source.takeReads();
    ASSERT_FALSE (reads.empty());
    EXPECT_EQ (reads.front().start, 3000) << "read again from the play position";
    EXPECT_EQ (rig.stage.getValidRange().getStart(), 3000);
    EXPECT_LE (rig.stage.getValidRange().getLength(), 2048);
}

// A chunk read that meets another one in progress (say, a consumer's fill on a thread that
// should not read) is skipped instead of entering the source beside it.
TEST (AudioDataBuffering, ChunkReadMeetingAnotherIsSkipped)
{
    BufferingRig rig (10'000'000, 8192, false);
    rig.stage.prepareToPlay (512, 44100.0);
    rig.stage.setNextReadPosition (500'000);

    juce::WaitableEvent inside, release;
    std::atomic<int> reads { 0 };
    rig.source.duringRead = [&]
    {
        if (reads++ == 0) // the first read stays in the source until released
        {
            inside.signal();
            release.wait();
        }
    };
    std::thread first ([&] { EXPECT_TRUE (rig.stage.readNextBufferChunk()); });
    inside.wait();

    EXPECT_FALSE (rig.stage.readNextBufferChunk());
    rig.stage.setConsumer (AudioDataConsumer::DataThread);
    const auto block = rig.read (256);
    release.signal();
    first.join();

    EXPECT_FALSE (rig.source.overlapped);
    EXPECT_EQ (block.getMagnitude (0, 256), 0.0f) << "the skipped fill leaves silence";
    EXPECT_EQ (rig.stage.getValidRange().getStart(), 500'000);
}

// Another thread holds the stage's lock and the data thread's pass lock: the audio-thread
// consumer still returns (a hang here ends in the test harness's time-out), plays silence,
// keeps time, and continues from the right place once the locks are free.
TEST (AudioDataBuffering, AudioThreadConsumerNeverWaitsForTheStageLocks)
{
    BufferingRig rig (10'000'000, 4096, true);
    rig.stage.prepareToPlay (512, 44100.0);

    juce::WaitableEvent held, release;
    std::thread holder ([&]
    {
        const juce::ScopedLock pass (rig.thread.getPassLock());
        const std::scoped_lock stageLock (rig.stage.getLockForTesting());
        held.signal();
        release.wait();
    });
    held.wait();

    const qor::test::AllocationCounter allocations;
    const qor::test::LockCounter locks;
    juce::AudioBuffer<float> block (2, 256);
    for (int i = 0; i < 3; ++i)
    {
        block.clear();
        block.setSample (0, 0, 1.0f);
        rig.stage.getNextAudioBlock (juce::AudioSourceChannelInfo (block));
        EXPECT_EQ (block.getMagnitude (0, 256), 0.0f);
    }
    EXPECT_EQ (allocations.count(), 0);
    if (qor::test::lockCountingAvailable())
    {
        EXPECT_EQ (locks.count(), 0);
    }
    EXPECT_EQ (rig.stage.getNumMisses(), 3);
    EXPECT_EQ (rig.stage.getNextReadPosition(), 3 * 256);

    release.signal();
    holder.join();
    ASSERT_TRUE (qor::test::waitFor ([&] { return rig.validRangeCovers (3 * 256, 1024); }));
    EXPECT_TRUE (holdsRamp (rig.readBetweenPasses (1024), 3 * 256, 2, rig.source.totalLength));
}

// Random seeks from the message thread (holding the pass lock, as the player's seek does),
// background reads and consumption by both kinds of consumer: the source is never entered by two
// threads at once, and everything delivered is audio of the source or silence. Run it in a
// thread-sanitizer build; QOR_STRESS_SCALE lengthens it (20 gives a minute).
TEST (AudioDataBuffering, SourceIsNeverReadByTwoThreadsAtOnce)
{
    const juce::int64 length = 2'000'000;
    BufferingRig rig (length, 4096, true);
    rig.stage.prepareToPlay (512, 44100.0);

    std::atomic<bool> bad { false };
    const auto check = [&] (const juce::AudioBuffer<float>& block)
    {
        for (int i = 0; i < block.getNumSamples(); ++i)
        {
            const float v = block.getSample (0, i);
            if (v != 0.0f && (v < 1.0f || v > (float) length || v != std::floor (v) || block.getSample (1, i) != -v))
                bad = true;
        }
    };

    // The data-thread consumer: a client of the same thread, as the time stretcher is.
    struct DataThreadReader : cmn::AppTimeSliceClient
    {
        std::function<void()> read;
        int useTimeSlice() override
        {
            read();
            return 1;
        }
    } dataReader;
    juce::AudioBuffer<float> dataBlock (2, 2048);
    std::mt19937 dataRandom (3);
    dataReader.read = [&]
    {
        const int n = std::uniform_int_distribution<int> (1, 2048) (dataRandom);
        juce::AudioSourceChannelInfo info (&dataBlock, 0, n);
        rig.stage.getNextAudioBlock (info);
        juce::AudioBuffer<float> view (dataBlock.getArrayOfWritePointers(), 2, n);
        check (view);
    };

    // The simulated audio callback; busy and audioRunning meet as a handshake (both sequentially
    // consistent), so that once pauseAudio returns no callback reads the stage.
    std::atomic<bool> audioRunning { false }, busy { false }, stop { false };
    std::thread audio ([&]
    {
        juce::AudioBuffer<float> block (2, 512);
        std::mt19937 random (5);
        while (! stop)
        {
            busy = true;
            if (audioRunning)
            {
                const int n = std::uniform_int_distribution<int> (1, 512) (random);
                juce::AudioSourceChannelInfo info (&block, 0, n);
                rig.stage.getNextAudioBlock (info);
                juce::AudioBuffer<float> view (block.getArrayOfWritePointers(), 2, n);
                check (view);
            }
            busy = false;
            std::this_thread::sleep_for (std::chrono::microseconds (300));
        }
    });
    const auto pauseAudio = [&]
    {
        audioRunning = false;
        while (busy)
            std::this_thread::yield();
    };

    std::mt19937 random (11);
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds (3 * qor::test::stressScale());
    bool audioPhase = true;
    while (std::chrono::steady_clock::now() < end)
    {
        // Switch consumers with the reader held off, as the player does when it makes or
        // destroys a stretcher.
        pauseAudio();
        rig.thread.removeTimeSliceClient (&dataReader);
        audioPhase = ! audioPhase;
        rig.stage.setConsumer (audioPhase ? AudioDataConsumer::AudioThread : AudioDataConsumer::DataThread);
        if (audioPhase)
            audioRunning = true;
        else
            rig.thread.addTimeSliceClient (&dataReader);

        for (int seek = 0; seek < 20; ++seek)
        {
            {
                const juce::ScopedLock pass (rig.thread.getPassLock());
                rig.stage.setNextReadPosition (std::uniform_int_distribution<juce::int64> (-1000, length + 1000) (random));
                rig.stage.refillFromPlayPosition();
            }
            std::this_thread::sleep_for (std::chrono::milliseconds (std::uniform_int_distribution<int> (0, 15) (random)));
        }
    }
    pauseAudio();
    rig.thread.removeTimeSliceClient (&dataReader);
    stop = true;
    audio.join();

    EXPECT_FALSE (rig.source.overlapped);
    EXPECT_FALSE (bad);
    EXPECT_FALSE (rig.source.readPastEnd);
}

// An audio-thread consumer reading random block sizes while the data thread reads ahead and
// the position jumps now and then: no allocation and no blocking lock in any block.
TEST (AudioDataBuffering, AudioThreadConsumerNeitherAllocatesNorLocks)
{
    BufferingRig rig (5'000'000, 4096, true);
    rig.stage.prepareToPlay (1024, 48000.0);

    juce::AudioBuffer<float> block (2, 1024);
    std::mt19937 random (13);
    long long allocations = 0, locks = 0;
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds (2 * qor::test::stressScale());
    int blocks = 0;
    while (std::chrono::steady_clock::now() < end)
    {
        const int n = std::uniform_int_distribution<int> (1, 1024) (random);
        juce::AudioSourceChannelInfo info (&block, 0, n);
        {
            const qor::test::AllocationCounter allocationCounter;
            const qor::test::LockCounter lockCounter;
            rig.stage.getNextAudioBlock (info);
            allocations += allocationCounter.count();
            locks += lockCounter.count();
        }
        if (++blocks % 500 == 0)
            rig.stage.setNextReadPosition (std::uniform_int_distribution<juce::int64> (0, 4'000'000) (random));
        std::this_thread::sleep_for (std::chrono::microseconds (100));
    }
    EXPECT_EQ (allocations, 0);
    if (qor::test::lockCountingAvailable())
    {
        EXPECT_EQ (locks, 0);
    }
    EXPECT_FALSE (rig.source.overlapped);
}
} // namespace
