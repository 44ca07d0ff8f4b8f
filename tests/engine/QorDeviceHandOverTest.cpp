/*
 * Swaps the effect chain of a stand-alone QorDevice and compares the output with the expected
 * fades, sample by sample. Setting a preset queues a job that builds a chain; the finished chain
 * stays pending until processChain takes it, and further blocks move the hand-over on to idle. The
 * fixture therefore pairs a wait for jobs with blocks played from the test thread, and the stress
 * test moves the playing to a thread of its own. Constant 1.0 input and half-gain effects make the
 * output equal to the gain in force.
 */
#include "tests/engine/EngineTestSupport.h"
#include "tests/support/AllocationCounter.h"

#include <gtest/gtest.h>

#include <cmath>
#include <thread>

using namespace qor;

namespace
{
/** A device on its own (no manager), prepared at 44100 Hz with 512-sample blocks; the test thread
    plays the audio thread. */
struct HandOver : public testing::Test
{
    // Must stay above effects, whose initialiser already uses the device's factory: members are
    // built in the order of declaration.
    std::shared_ptr<QorDevice> device = std::make_shared<QorDevice> (nullptr);
    test::TestEffects effects { *device->getEffectFactory() };
    juce::AudioBuffer<float> in { 2, 512 }, out { 2, 512 };
    juce::MidiBuffer midi;

    void SetUp() override
    {
        ASSERT_GE (effects.ids.size(), 3u);
        device->prepare (512, 44100.0);
        device->setCurrentCell (0, nullptr);
        ASSERT_TRUE (device->waitForJobs (5000));
        settle(); // take the first (empty) chain
    }

    std::shared_ptr<QorPresetData> presetWith (std::initializer_list<int> which)
    {
        auto p = device->getCell (0)->clone();
        p->chain.items.clear();
        for (int w : which)
            p->chain.items.add (effects.make (*device->getEffectFactory(), w));
        return p;
    }

    // Waiting covers the building of the chain, not the hand-over, which needs blocks. Without the
    // wait the job may still be queued or running on return, so the next put can overtake it.
    void put (std::initializer_list<int> which, bool wait = true)
    {
        device->setCellData (0, presetWith (which), nullptr, true);
        if (wait)
        {
            ASSERT_TRUE (device->waitForJobs (5000));
        }
    }

    // One block of constant 1.0 input; returns the left output.
    std::vector<float> block (int n = 512)
    {
        // The input is filled again for the n samples played, and the result is a copy, so a later
        // block can't change it. n must not exceed the 512 samples of the buffers.
        for (int c = 0; c < 2; ++c)
            juce::FloatVectorOperations::fill (in.getWritePointer (c), 1.0f, n);
        device->processChain (midi, in.getReadPointer (0), in.getReadPointer (1), nullptr, out.getWritePointer (0),
                              out.getWritePointer (1), n);
        return { out.getReadPointer (0), out.getReadPointer (0) + n };
    }

    // Plays blocks until the running chain has the given node count and no hand-over runs.
    bool playUntilChainOf (int nodes)
    {
        // The sleep gives the pool thread time to build while blocks keep taking what is pending.
        // An empty preset leaves the running chain null, so this can't be used to wait for zero
        // nodes.
        for (int i = 0; i < 2000; ++i)
        {
            block (64);
            const auto chain = device->getRunningChain();
            if (device->getHandOverState() == QorDevice::idle && chain != nullptr && chain->filters.size() == nodes)
                return true;
            std::this_thread::sleep_for (std::chrono::milliseconds (1));
        }
        return false;
    }

    // A chain-to-chain hand-over takes three blocks of 512 (one out, two in), so 20 is ample. The
    // last block is played even when the device was idle from the start.
    void settle()
    {
        for (int i = 0; i < 20 && device->getHandOverState() != QorDevice::idle; ++i)
            block();
        block();
    }
};
} // namespace

TEST_F (HandOver, FadeLengthsAt44100)
{
    // About 8.3 ms and 16.7 ms. The 367 and 735 written out in the tests below rest on these two
    // values.
    EXPECT_EQ (device->getFadeOutLength(), 367);
    EXPECT_EQ (device->getFadeInLength(), 735);
}

TEST_F (HandOver, ChainToChainFadesOutThenIn)
{
    put ({ 0 });
    settle();
    EXPECT_FLOAT_EQ (block()[100], 0.5f) << "the half-gain chain runs";

    put ({ 1, 2 }); // a different structure: a new chain
    ASSERT_EQ (device->getHandOverState(), QorDevice::pending);

    const auto first = block();
    // The gain is already lowered on the first sample: 366/367 at i = 0 and exactly 0 at i = 366.
    // The other 145 samples of the block are silent, because the new chain starts with the next
    // block.
    for (int i = 0; i < 367; ++i)
        ASSERT_NEAR (first[(size_t) i], 0.5f * (1.0f - (float) (i + 1) / 367.0f), 1e-5f) << i;
    for (int i = 367; i < 512; ++i)
        ASSERT_EQ (first[(size_t) i], 0.0f) << i;

    // The new chain (two half gains: 0.25) fades in over 735 samples across the next blocks.
    const auto second = block();
    const auto third = block();
    for (int i = 0; i < 735; ++i)
    {
        const float got = i < 512 ? second[(size_t) i] : third[(size_t) (i - 512)];
        ASSERT_NEAR (got, 0.25f * (float) (i + 1) / 735.0f, 1e-5f) << i;
    }
    // The fade-in covers 512 samples of the second block and 223 of the third, so full level holds
    // from index 223 on.
    for (int i = 735 - 512; i < 512; ++i)
        ASSERT_FLOAT_EQ (third[(size_t) i], 0.25f);
    block();
    EXPECT_EQ (device->getHandOverState(), QorDevice::idle);
}

TEST_F (HandOver, ChainToNothingBringsTheDryInputBack)
{
    put ({ 0 });
    settle();
    auto empty = presetWith ({});
    device->setCellData (0, empty, nullptr, true);
    ASSERT_TRUE (device->waitForJobs (5000));

    // Old chain out over 367 while the dry input comes in over 735.
    const auto a = block();
    const auto b = block();
    for (int i = 0; i < 735; ++i)
    {
        // Both ramps start on the same sample here, unlike between two chains. At i = 0 the sum is
        // 1/735 + 0.5 * 366/367, about 0.5, so the level carries on from the old chain's.
        const float dry = (float) (i + 1) / 735.0f;
        const float old = i < 367 ? 1.0f - (float) (i + 1) / 367.0f : 0.0f;
        const float got = i < 512 ? a[(size_t) i] : b[(size_t) (i - 512)];
        ASSERT_NEAR (got, dry + 0.5f * old, 1e-5f) << i;
    }
    settle();
    EXPECT_EQ (block()[0], 1.0f);
    EXPECT_EQ (device->getRunningChain(), nullptr);
}

TEST_F (HandOver, NothingToChainFadesTheDryInputOut)
{
    put ({ 0 }); // from the empty first chain
    const auto a = block();
    const auto b = block();
    for (int i = 0; i < 735; ++i)
    {
        // The mirror case, again with overlapping ramps: about 0.998 at i = 0, down to 0.5 *
        // 367/735, about 0.25, at i = 366, then up to 0.5.
        const float dry = i < 367 ? 1.0f - (float) (i + 1) / 367.0f : 0.0f;
        const float wet = 0.5f * (float) (i + 1) / 735.0f;
        const float got = i < 512 ? a[(size_t) i] : b[(size_t) (i - 512)];
        ASSERT_NEAR (got, dry + wet, 1e-5f) << i;
    }
}

TEST_F (HandOver, TwoQuickChangesInstallOnlyTheSecond)
{
    put ({ 0 });
    // The first chain is pending (no block has taken it), so the next job has to wait ...
    const int built = device->getNumChainsBuilt();
    put ({ 1 }, false);
    // ... and is cancelled by the next change before it can install.
    put ({ 2, 2 }, false);
    ASSERT_TRUE (playUntilChainOf (2));
    // One more than before, so the job for { 1 } was dropped without being counted as built. Its
    // single node also differs from the two that playUntilChainOf waits for.
    EXPECT_EQ (device->getNumChainsBuilt(), built + 1);
    const auto chain = device->getRunningChain();
    ASSERT_NE (chain, nullptr);
    ASSERT_EQ (chain->filters.size(), 2);
    EXPECT_EQ (chain->filters[0]->getTypeId(), effects.ids[2]);
}

TEST_F (HandOver, PrepareRebuildsForTheNewBlockSize)
{
    put ({ 0 });
    settle();
    const auto before = device->getRunningChain();
    device->release();
    EXPECT_EQ (device->getRunningChain(), nullptr);
    EXPECT_EQ (block()[0], 1.0f) << "a released device copies its input";

    // No preset is set after this: prepare itself has the chain of the current cell built again.
    // settle() then plays 512-sample blocks, twice the new prepared size.
    device->prepare (256, 44100.0);
    ASSERT_TRUE (device->waitForJobs (5000));
    settle();
    const auto after = device->getRunningChain();
    ASSERT_NE (after, nullptr);
    EXPECT_NE (after, before);
    EXPECT_EQ (after->filters[0]->getBlockSize(), 256);
}

TEST_F (HandOver, LongBlocksRunInPreparedPieces)
{
    put ({ 0 });
    settle();
    juce::AudioBuffer<float> big (2, 1500);
    for (int c = 0; c < 2; ++c)
        juce::FloatVectorOperations::fill (big.getWritePointer (c), 1.0f, 1500);
    // 1500 samples are nearly three times the prepared 512, and input and output are the same
    // memory, so this covers processing in place too.
    device->processChain (midi, big.getReadPointer (0), big.getReadPointer (1), nullptr, big.getWritePointer (0),
                          big.getWritePointer (1), 1500);
    for (int i = 0; i < 1500; ++i)
        ASSERT_FLOAT_EQ (big.getSample (0, i), 0.5f) << i;
}

TEST_F (HandOver, AudioThreadNeitherAllocatesNorFreesDuringHandOvers)
{
    put ({ 0 });
    settle();
    long long allocations = 0;
    for (int round = 0; round < 6; ++round)
    {
        put ({ round % 3, (round + 1) % 3 });
        // Created after put() has waited for the job, so building the chain isn't counted. The six
        // blocks are 64, 153, 242, 331, 420 and 509 long: the first three (459) cover the fade-out
        // of 367, the next two (751) the fade-in of 735.
        test::AllocationCounter counter;
        for (int i = 0; i < 6; ++i)
            device->processChain (midi, in.getReadPointer (0), in.getReadPointer (1), nullptr,
                                  out.getWritePointer (0), out.getWritePointer (1), 64 + 89 * i);
        allocations += counter.count();
        ASSERT_EQ (device->getHandOverState(), QorDevice::idle);
    }
    EXPECT_EQ (allocations, 0);
}

// A pool thread building chains, a simulated audio thread running blocks and the message thread
// changing presets, all at once. Quick in a normal build; run it in a thread-sanitizer build
// (QOR_STRESS_SCALE raises the count) to check the hand-over for races.
TEST_F (HandOver, StressWithWorkerAudioAndMessageThreads)
{
    const int scale = juce::jmax (1, juce::SystemStats::getEnvironmentVariable ("QOR_STRESS_SCALE", "1").getIntValue());
    std::atomic<bool> stop { false };
    std::atomic<bool> finite { true };
    std::thread audio ([&]
    {
        // The thread has its own buffers, since the fixture's belong to the test thread. The fixed
        // seed repeats the same block lengths and samples.
        juce::AudioBuffer<float> io (2, 512);
        juce::MidiBuffer m;
        juce::Random random (7);
        while (! stop.load())
        {
            const int n = 1 + random.nextInt (512);
            for (int c = 0; c < 2; ++c)
                for (int i = 0; i < n; ++i)
                    io.setSample (c, i, random.nextFloat() * 2.0f - 1.0f);
            device->processChain (m, io.getReadPointer (0), io.getReadPointer (1), nullptr, io.getWritePointer (0),
                                  io.getWritePointer (1), n);
            for (int i = 0; i < n; ++i)
                if (! std::isfinite (io.getSample (0, i)))
                    finite = false;
        }
    });

    for (int i = 0; i < 60 * scale; ++i)
    {
        switch (i % 4)
        {
            case 0: put ({ 0, 1 }, false); break;
            case 1: put ({ 2 }, false); break;
            case 2: put ({}, false); break;
            default: put ({ 1, 1, 0 }, false); break;
        }
        // Most changes follow at once and may cancel a job halfway; the pause lets some chains get
        // through. As 7 and 4 share no factor, it falls on each of the four cases in turn.
        if (i % 7 == 0)
            std::this_thread::sleep_for (std::chrono::milliseconds (3));
    }
    // The last change is waited for, so the end state is known whatever happened to the earlier
    // ones. The loop below also asks for a chain, because idle with none is what an empty preset
    // leaves.
    put ({ 2, 0 }, true);
    // Let the audio thread take the last chain.
    for (int i = 0; i < 2000 && (device->getHandOverState() != QorDevice::idle || device->getRunningChain() == nullptr); ++i)
        std::this_thread::sleep_for (std::chrono::milliseconds (1));
    stop = true;
    audio.join();

    EXPECT_TRUE (finite.load());
    const auto chain = device->getRunningChain();
    ASSERT_NE (chain, nullptr);
    ASSERT_EQ (chain->filters.size(), 2);
    EXPECT_EQ (chain->filters[0]->getTypeId(), effects.ids[2]);
    EXPECT_EQ (chain->filters[1]->getTypeId(), effects.ids[0]);
}
