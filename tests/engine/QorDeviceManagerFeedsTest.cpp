#include "tests/engine/EngineTestSupport.h"
#include "tests/support/AllocationCounter.h"
#include "tests/support/TestAudioDriver.h"

#include <gtest/gtest.h>

#include <array>
#include <atomic>
#include <cmath>
#include <memory>
#include <thread>

using namespace qor;

namespace
{
using test::noise;

juce::AudioBuffer<float> toBuffer (const std::vector<std::vector<float>>& s)
{
    juce::AudioBuffer<float> b ((int) s.size(), (int) s[0].size());
    for (int c = 0; c < b.getNumChannels(); ++c)
        std::copy (s[(size_t) c].begin(), s[(size_t) c].end(), b.getWritePointer (c));
    return b;
}

/** A headless meter: while attached, its watcher measures what is pushed into it. */
struct Watching final : cmn::LevelWatcher::Meter
{
    explicit Watching (cmn::LevelWatcher& w) : watcher (w) { watcher.attachMeter (this); }
    ~Watching() override { watcher.detachMeter (this); }
    void levelWatcherGone (cmn::LevelWatcher&) override {}
    cmn::LevelWatcher& watcher;
};

/** A manager with no device: its output is the input after the audition and the input gain, so
    the feeds can be checked sample by sample. */
struct Feeds : public testing::Test
{
    std::shared_ptr<QorDeviceManager> manager = std::make_shared<QorDeviceManager>();

    // Long enough for the input gain's fade-in after a prepare to settle.
    static void settle (test::TestAudioDriver& driver)
    {
        driver.run (std::vector<std::vector<float>> (2, std::vector<float> (4096, 0.0f)), { 512 });
    }
};
} // namespace

TEST_F (Feeds, AuditionPlaybackAddsTheLoopAndWraps)
{
    struct Case
    {
        int loopLength;
        std::vector<int> blocks;
    };
    // A loop longer than the blocks, and one shorter than a block (it wraps more than once).
    const Case cases[] = { { 1000, { 256, 100, 17 } }, { 100, { 256, 33 } } };
    for (const auto& c : cases)
    {
        test::TestAudioDriver driver (*manager, 48000.0, 256);
        driver.start();
        settle (driver);
        const auto loop = noise (c.loopLength, 21);
        manager->getAudition().restoreLoop (toBuffer (loop));
        ASSERT_TRUE (manager->getAudition().startPlaying());

        const int total = 3000;
        const auto input = noise (total, 22);
        const auto out = driver.run (input, c.blocks);
        for (int ch = 0; ch < 2; ++ch)
            for (int i = 0; i < total; ++i)
                ASSERT_FLOAT_EQ (out[(size_t) ch][(size_t) i],
                                 input[(size_t) ch][(size_t) i] + loop[(size_t) ch][(size_t) (i % c.loopLength)])
                    << c.loopLength << " " << ch << " " << i;

        auto& audition = manager->getAudition();
        EXPECT_EQ (audition.playPosition.load(), total % c.loopLength);
        EXPECT_DOUBLE_EQ (audition.playPositionSeconds.load(), (total % c.loopLength) / 48000.0);

        audition.stop();
        const auto after = driver.run (input, { 256 });
        EXPECT_EQ (after, input) << "a stopped audition adds nothing";
        driver.stop();
    }
}

TEST_F (Feeds, AuditionRecordsTheRoutedInputUpToItsCapacity)
{
    struct Case
    {
        int mode, left, right;
    };
    const Case cases[] = { { 0, 0, 1 }, { 1, 0, 0 }, { 2, 1, 1 } };
    for (const auto& c : cases)
    {
        manager->setInputMode (c.mode);
        test::TestAudioDriver driver (*manager, 44100.0, 256);
        driver.start();
        auto& audition = manager->getAudition();
        const int capacity = 1000;
        audition.startRecording (capacity);
        const auto input = noise (1500, 30 + c.mode);
        const auto out = driver.run (input, { 256, 100 });
        EXPECT_EQ (audition.recordedCount.load(), capacity) << "recording stops when the buffer is full";
        // The input gain fades in after the prepare (2205 samples); the recording takes the
        // input before it.
        EXPECT_NEAR (out[0][1499], input[0][1499] * 1500.0f / 2205.0f, 1e-6f);

        audition.stop();
        EXPECT_EQ (audition.state.load(), QorAuditionSeam::idle);
        EXPECT_EQ (audition.loopLength.load(), capacity);
        const auto& rec = audition.loop.getSamples();
        for (int i = 0; i < capacity; ++i)
        {
            ASSERT_EQ (rec.getSample (0, i), input[(size_t) c.left][(size_t) i]) << c.mode << " " << i;
            ASSERT_EQ (rec.getSample (1, i), input[(size_t) c.right][(size_t) i]) << c.mode << " " << i;
        }
        driver.stop();
    }
}

TEST_F (Feeds, ReleaseEndsARecordingAndKeepsItAsTheLoop)
{
    test::TestAudioDriver driver (*manager, 44100.0, 128);
    driver.start();
    auto& audition = manager->getAudition();
    audition.startRecording (10000);
    driver.run (noise (640, 40), { 128 });
    driver.stop();
    EXPECT_EQ (audition.state.load(), QorAuditionSeam::idle);
    EXPECT_EQ (audition.loopLength.load(), 640);
    EXPECT_EQ (audition.blockLength, 0);
}

namespace
{
/** The looper's port: keeps a copy of every block it is handed and halves it in place, as the
    looper's input level may. Its storage is sized up front, so a call allocates nothing. */
struct LooperPortDouble final : QorLooperFeed
{
    LooperPortDouble()
    {
        for (auto& c : seen)
            c.assign (8192, 0.0f);
    }
    void addRecordInput (juce::AudioBuffer<float>& block) noexcept override
    {
        ++calls;
        channels = block.getNumChannels();
        samples = block.getNumSamples();
        for (int c = 0; c < juce::jmin (2, channels); ++c)
        {
            std::copy_n (block.getReadPointer (c), juce::jmin (samples, 8192), seen[(size_t) c].begin());
            juce::FloatVectorOperations::multiply (block.getWritePointer (c), 0.5f, samples);
        }
    }
    std::atomic<int> calls { 0 };
    int channels = 0, samples = 0;
    std::array<std::vector<float>, 2> seen;
};
} // namespace

TEST_F (Feeds, LooperPortGetsEveryProcessedBlockLast)
{
    LooperPortDouble looper;
    manager->setRecorder (nullptr, &looper);
    test::TestAudioDriver driver (*manager, 44100.0, 256);
    driver.start();
    settle (driver);

    for (const int block : { 256, 100, 1 })
    {
        SCOPED_TRACE (block);
        const int before = looper.calls.load();
        const auto input = noise (block, 50 + block);
        const auto out = driver.run (input, { block });
        EXPECT_EQ (looper.calls.load(), before + 1) << "once per block";
        EXPECT_EQ (looper.channels, 2);
        EXPECT_EQ (looper.samples, block);
        // The port sees the processed block (here the input: no device, unity gain) and its
        // scaling is what leaves the manager: nothing comes after it.
        for (int c = 0; c < 2; ++c)
            for (int i = 0; i < block; ++i)
            {
                ASSERT_FLOAT_EQ (looper.seen[(size_t) c][(size_t) i], input[(size_t) c][(size_t) i]) << c << " " << i;
                ASSERT_FLOAT_EQ (out[(size_t) c][(size_t) i], 0.5f * input[(size_t) c][(size_t) i]);
            }
    }

    // Taken back, the port is no longer called.
    manager->setRecorder (nullptr, nullptr);
    const int before = looper.calls.load();
    driver.run (noise (256, 3), { 256 });
    EXPECT_EQ (looper.calls.load(), before);
    driver.stop();
}

TEST_F (Feeds, NoAllocationWithAuditionAndLooperActive)
{
    manager->openDeviceNow();
    LooperPortDouble looper;
    manager->setRecorder (nullptr, &looper);
    manager->setInputMode (0);

    const int maxBlock = 512;
    manager->prepareToPlay (48000.0, maxBlock);
    juce::AudioBuffer<float> io (2, 4 * maxBlock);
    juce::Random random (51);
    // Random block lengths (some longer than prepared), each handed to the looper's port.
    auto runBlocks = [&] (int count)
    {
        return test::processRandomBlocks (*manager, io, random, maxBlock, count, [] {});
    };

    auto& audition = manager->getAudition();
    const Watching auditionMeter (*audition.level);
    runBlocks (20);
    audition.startRecording (48000); // fills up part way through the blocks below
    EXPECT_EQ (runBlocks (200), 0);
    EXPECT_EQ (audition.recordedCount.load(), 48000);
    audition.stop();
    ASSERT_TRUE (audition.startPlaying());
    EXPECT_EQ (runBlocks (200), 0);
    EXPECT_GT (audition.playPosition.load(), 0);
    EXPECT_GE (looper.calls.load(), 420);
    manager->releaseResources();
    manager->setRecorder (nullptr, nullptr);
}

namespace
{
/** A recorder feed that counts the calls it gets after it was let go (it stays allocated, so a
    late call is counted, not undefined). */
struct LetGoFeed final : QorRecorderFeed
{
    explicit LetGoFeed (std::atomic<int>& late) : lateCalls (late) {}
    bool isRecording() const noexcept override
    {
        note();
        return true;
    }
    void addSourceData (const juce::AudioBuffer<float>&, unsigned) noexcept override { note(); }
    void note() const noexcept
    {
        calls.fetch_add (1);
        if (letGo.load())
            lateCalls.fetch_add (1);
    }

    std::atomic<int>& lateCalls;
    mutable std::atomic<int> calls { 0 };
    std::atomic<bool> letGo { false };
};
} // namespace

// While a thread runs blocks, a recorder handed over and taken back is never called once
// setRecorder (nullptr) has returned: its owner may destroy it at once.
TEST_F (Feeds, RecorderTakenBackIsNotCalledAfterwards)
{
    test::TestAudioDriver driver (*manager, 48000.0, 256);
    driver.start();
    std::atomic<bool> running { true };
    std::thread audio ([&]
    {
        const auto input = noise (256, 5);
        while (running.load())
            driver.run (input, { 256 });
    });

    std::atomic<int> lateCalls { 0 };
    std::vector<std::unique_ptr<LetGoFeed>> feeds;
    for (int i = 0; i < 3000; ++i)
    {
        auto& feed = *feeds.emplace_back (std::make_unique<LetGoFeed> (lateCalls));
        manager->setRecorder (&feed);
        while (feed.calls.load() == 0)
            std::this_thread::yield();
        manager->setRecorder (nullptr);
        feed.letGo = true;
    }
    running = false;
    audio.join();
    driver.stop();
    EXPECT_EQ (lateCalls.load(), 0);
}
