#include "common/audio/AudioFormats.h"
#include "tests/engine/EngineTestSupport.h"
#include "tests/engine/RecordingServices.h"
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

/** The audition's current loop as it is in memory. */
std::vector<std::vector<float>> recordingOf (const QorAudition& audition)
{
    const auto& storage = audition.getLoop()->getRecording();
    std::vector<std::vector<float>> s (2, std::vector<float> ((size_t) storage.getNumFrames()));
    float* channels[2] { s[0].data(), s[1].data() };
    storage.read (channels, 2, 0, (int) storage.getNumFrames());
    return s;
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
        auto& audition = manager->getAudition();
        audition.startRecording();
        driver.run (noise (c.loopLength, 21), { 256 });
        audition.stop();
        ASSERT_EQ (audition.getLoopLength(), c.loopLength);
        const auto loop = recordingOf (audition);
        audition.startPlayback();

        const int total = 3000;
        const auto input = noise (total, 22);
        const auto out = driver.run (input, c.blocks);
        for (int ch = 0; ch < 2; ++ch)
            for (int i = 0; i < total; ++i)
                ASSERT_FLOAT_EQ (out[(size_t) ch][(size_t) i],
                                 input[(size_t) ch][(size_t) i] + loop[(size_t) ch][(size_t) (i % c.loopLength)])
                    << c.loopLength << " " << ch << " " << i;

        EXPECT_EQ (audition.getPlayPosition(), total % c.loopLength);
        EXPECT_DOUBLE_EQ (audition.getPlayPositionSeconds(), (total % c.loopLength) / 48000.0);

        audition.stop();
        const auto after = driver.run (input, { 256 });
        EXPECT_EQ (after, input) << "a stopped audition adds nothing";
        driver.stop();
    }
}

TEST_F (Feeds, AuditionRecordsTheRoutedInputBeforeTheInputGain)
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
        audition.startRecording();
        const auto input = noise (1500, 30 + c.mode);
        const auto out = driver.run (input, { 256, 100 });
        EXPECT_EQ (audition.getRecordedLength(), 1500);
        // The input gain fades in after the prepare (2205 samples); the recording takes the
        // input before it.
        EXPECT_NEAR (out[0][1499], input[0][1499] * 1500.0f / 2205.0f, 1e-6f);

        audition.stop();
        EXPECT_EQ (audition.getState(), QorAudition::idle);
        EXPECT_EQ (audition.getLoopLength(), 1500);
        // All of it lies in the recording's own 50 ms fade-in, and none in its fade-out (the
        // recording is shorter than 2205 samples).
        const auto rec = recordingOf (audition);
        for (int i = 0; i < 1500; ++i)
        {
            const float fade = (float) (i + 1) / 2205.0f;
            ASSERT_NEAR (rec[0][(size_t) i], input[(size_t) c.left][(size_t) i] * fade, 3e-5f) << c.mode << " " << i;
            ASSERT_NEAR (rec[1][(size_t) i], input[(size_t) c.right][(size_t) i] * fade, 3e-5f) << c.mode << " " << i;
        }
        driver.stop();
    }
}

TEST_F (Feeds, ReleaseEndsARecordingAndKeepsItAsTheLoop)
{
    test::TestAudioDriver driver (*manager, 44100.0, 128);
    driver.start();
    auto& audition = manager->getAudition();
    audition.startRecording();
    driver.run (noise (640, 40), { 128 });
    driver.stop();
    EXPECT_EQ (audition.getState(), QorAudition::idle);
    EXPECT_EQ (audition.getLoopLength(), 640);
    EXPECT_EQ (audition.getBlockSize(), 0);
    EXPECT_TRUE (audition.hasLoop());
}

TEST_F (Feeds, AOneChannelDeviceNeitherRecordsNorPlaysTheAudition)
{
    auto& audition = manager->getAudition();
    {
        test::TestAudioDriver stereo (*manager, 48000.0, 256);
        stereo.start();
        audition.startRecording();
        stereo.run (noise (2000, 70), { 256 });
        audition.stop();
        stereo.stop();
    }
    ASSERT_EQ (audition.getLoopLength(), 2000);

    test::TestAudioDriver mono (*manager, 48000.0, 256, 1);
    mono.start();
    settle (mono);
    audition.startPlayback();
    const auto input = std::vector<std::vector<float>> (1, std::vector<float> (1000, 0.0f));
    EXPECT_EQ (mono.run (input, { 256 }), input) << "nothing is played";
    EXPECT_EQ (audition.getPlayPosition(), 0);
    audition.startRecording();
    mono.run (input, { 256 });
    EXPECT_EQ (audition.getState(), QorAudition::recording) << "the state still changes";
    EXPECT_EQ (audition.getRecordedLength(), 0) << "nothing is recorded";
    audition.stop();
    mono.stop();
}

TEST_F (Feeds, AuditionPhraseComesBackWithTheNextManagerAtItsNaturalSpeed)
{
    test::TempSettings settings;
    const auto folder = juce::File::getSpecialLocation (juce::File::tempDirectory).getNonexistentChildFile ("qor_audition_data", "");
    ASSERT_TRUE (folder.createDirectory());
    auto services = std::make_unique<test::RecordingEngineServices> (settings.get());
    services->appDataFolder = folder;
    cmn::registerAudioFormats (services->getAudioFormats());
    const test::ScopedEngineServices scoped (std::move (services));

    std::vector<std::vector<float>> phrase;
    {
        // The manager goes right after the recording ends, before the write's half second.
        auto recorder = std::make_shared<QorDeviceManager>();
        test::TestAudioDriver driver (*recorder, 44100.0, 256);
        driver.start();
        recorder->getAudition().startRecording();
        driver.run (noise (22050, 60), { 256 });
        recorder->getAudition().stop();
        phrase = recordingOf (recorder->getAudition());
        driver.stop();
    }
    juce::PropertiesFile::Options options;
    options.storageFormat = juce::PropertiesFile::storeAsXML;
    const auto file = juce::File (juce::PropertiesFile (folder.getChildFile ("audition.cfg"), options).getValue ("file"));
    EXPECT_EQ (file.getParentDirectory(), folder.getChildFile ("AuditionFiles"));
    EXPECT_TRUE (file.existsAsFile());

    {
        auto player = std::make_shared<QorDeviceManager>();
        auto& audition = player->getAudition();
        ASSERT_TRUE (audition.hasLoop());
        EXPECT_EQ (audition.getLoopLength(), 22050);

        // Played back through the device at 44.1 kHz it is the recorded phrase, within 16 bits.
        test::TestAudioDriver driver (*player, 44100.0, 256);
        driver.start();
        settle (driver);
        audition.startPlayback();
        const auto out = driver.run (std::vector<std::vector<float>> (2, std::vector<float> (25000, 0.0f)), { 256 });
        for (int ch = 0; ch < 2; ++ch)
            for (int i = 0; i < 25000; ++i)
                ASSERT_NEAR (out[(size_t) ch][(size_t) i], phrase[(size_t) ch][(size_t) (i % 22050)], 1.0f / 32768.0f) << ch << " " << i;
        driver.stop();

        // At 48 kHz it keeps its half second.
        test::TestAudioDriver faster (*player, 48000.0, 256);
        faster.start();
        EXPECT_EQ (audition.getLoopLength(), 24000);
        faster.stop();
    }
    folder.deleteRecursively();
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
    const Watching auditionMeter (*audition.getLevelWatcher()), looperMeter (*looper.inputLevelWatcher);
    runBlocks (20);
    audition.startRecording();
    // The recording grows through several seconds; the chunk reserve is topped up between
    // blocks, as the message thread's timer does.
    EXPECT_EQ (test::processRandomBlocks (*manager, io, random, maxBlock, 200,
                                          [&] { audition.getChunkPool()->topUp(); }),
               0);
    EXPECT_GT (audition.getRecordedLength(), 48000);
    audition.stop();
    EXPECT_EQ (audition.getLoop()->getRecording().getMissingFrames(), 0);
    EXPECT_EQ (audition.getLoopLength(), audition.getRecordedLength());
    audition.startPlayback();
    EXPECT_EQ (runBlocks (200), 0);
    EXPECT_GT (audition.getPlayPosition(), 0);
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
