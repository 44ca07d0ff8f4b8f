#include "common/audio/AudioFormats.h"
#include "tests/engine/EngineTestSupport.h"
#include "tests/engine/RecordingServices.h"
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
    const Watching auditionMeter (*audition.getLevelWatcher());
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
