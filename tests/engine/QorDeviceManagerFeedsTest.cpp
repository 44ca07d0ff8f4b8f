#include "tests/engine/EngineTestSupport.h"
#include "tests/support/AllocationCounter.h"
#include "tests/support/TestAudioDriver.h"

#include <gtest/gtest.h>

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

TEST_F (Feeds, LooperInputGainsLevelAndCapture)
{
    QorLooperInputSeam looper;
    looper.inputGainLeft.setCurrentAndTarget (0.5f);
    looper.inputGainRight.setCurrentAndTarget (0.25f);
    manager->setRecorder (nullptr, &looper);
    test::TestAudioDriver driver (*manager, 44100.0, 256);
    driver.start();
    settle (driver);

    // Steady gains, and the capture of a layer over min(capture count, block) samples, added
    // to what the capture already holds.
    looper.prepareCapture (2, 512);
    looper.recordingLayer = true;
    looper.captureCount = 300;
    const auto input = noise (256, 50);
    const auto first = driver.run (input, { 256 });
    const auto second = driver.run (input, { 256 });
    for (int i = 0; i < 256; ++i)
    {
        ASSERT_FLOAT_EQ (first[0][(size_t) i], 0.5f * input[0][(size_t) i]);
        ASSERT_FLOAT_EQ (first[1][(size_t) i], 0.25f * input[1][(size_t) i]);
        for (int c = 0; c < 2; ++c)
            ASSERT_FLOAT_EQ (looper.capture.getSample (c, i), first[(size_t) c][(size_t) i] + second[(size_t) c][(size_t) i]);
    }
    for (int c = 0; c < 2; ++c)
        for (int i = 256; i < 512; ++i)
            ASSERT_EQ (looper.capture.getSample (c, i), 0.0f) << "nothing past the block";

    // The record-level watcher measures the gained input once a meter watches it: after one
    // 1024-sample measurement each side reads its peak, decayed by at most the block's length.
    EXPECT_EQ (looper.inputLevelWatcher->getName(), "Rec. Level");
    EXPECT_EQ (looper.inputLevelWatcher->getNumChannels(), 2);
    {
        const Watching meter (*looper.inputLevelWatcher);
        for (int b = 0; b < 4; ++b)
            driver.run (input, { 256 });
        looper.inputLevelWatcher->waitForMeasuredBlocks (1);
        for (int c = 0; c < 2; ++c)
        {
            float peak = 0.0f;
            for (float x : first[(size_t) c])
                peak = std::max (peak, std::abs (x));
            bool clipped = true;
            const double level = looper.inputLevelWatcher->getLevel (c, clipped);
            EXPECT_LE (level, (double) peak) << c;
            EXPECT_GE (level, (double) peak * std::pow (cmn::LevelWatcher::decayFactor, 1023.0)) << c;
            EXPECT_FALSE (clipped);
        }
    }

    // While the looper holds its layer lock the block is not captured (and the audio goes on).
    const juce::AudioBuffer<float> before (looper.capture);
    {
        const std::lock_guard<std::mutex> held (looper.layerLock);
        const auto out = driver.run (input, { 256 });
        EXPECT_FLOAT_EQ (out[0][0], 0.5f * input[0][0]);
    }
    for (int i = 0; i < 256; ++i)
        ASSERT_EQ (looper.capture.getSample (0, i), before.getSample (0, i));

    // A new gain ramps linearly over the ramp's length.
    looper.inputGainLeft.setRampLength (100);
    looper.inputGainLeft.setTarget (1.0f);
    looper.recordingLayer = false;
    const auto ramped = driver.run (input, { 256 });
    for (int i = 0; i < 256; ++i)
    {
        const float g = i < 100 ? 0.5f + 0.5f * (float) (i + 1) / 100.0f : 1.0f;
        ASSERT_NEAR (ramped[0][(size_t) i], g * input[0][(size_t) i], 1e-6f) << i;
    }
    driver.stop();
    manager->setRecorder (nullptr, nullptr);
}

TEST_F (Feeds, NoAllocationWithAuditionAndLooperActive)
{
    manager->openDeviceNow();
    QorLooperInputSeam looper;
    looper.prepareCapture (2, 4096);
    looper.recordingLayer = true;
    looper.captureCount = 4096;
    looper.inputGainLeft.setRampLength (500);
    manager->setRecorder (nullptr, &looper);
    manager->setInputMode (0);

    const int maxBlock = 512;
    manager->prepareToPlay (48000.0, maxBlock);
    juce::AudioBuffer<float> io (2, 4 * maxBlock);
    juce::Random random (51);
    // Random block lengths (some longer than prepared) while the looper's gain keeps moving.
    auto runBlocks = [&] (int count)
    {
        return test::processRandomBlocks (*manager, io, random, maxBlock, count,
                                          [&] { looper.inputGainLeft.setTarget (random.nextFloat()); });
    };

    auto& audition = manager->getAudition();
    const Watching auditionMeter (*audition.level), looperMeter (*looper.inputLevelWatcher);
    runBlocks (20);
    audition.startRecording (48000); // fills up part way through the blocks below
    EXPECT_EQ (runBlocks (200), 0);
    EXPECT_EQ (audition.recordedCount.load(), 48000);
    audition.stop();
    ASSERT_TRUE (audition.startPlaying());
    EXPECT_EQ (runBlocks (200), 0);
    EXPECT_GT (audition.playPosition.load(), 0);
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
