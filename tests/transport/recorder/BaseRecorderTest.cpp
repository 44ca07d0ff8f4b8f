// The recorder engine's hand-over: the file lags the sources by one cycle without gaps, sources
// sum, channels map, seconds are announced, refused blocks are reported, and the audio thread
// neither allocates nor locks.
#include "tests/support/AllocationCounter.h"
#include "tests/support/LockCounter.h"
#include "tests/support/MessagePump.h"
#include "tests/transport/recorder/RecorderTestSupport.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <random>
#include <thread>

using namespace qor;
using namespace qor::test;

namespace
{
constexpr float sampleStep = 1.0f / 32768.0f; // one step of the 16-bit file

// A source that writes a known function of the absolute sample index.
float tone (std::int64_t index, int channel, int source)
{
    return 0.3f * std::sin (0.01f * (float) index * (float) (1 + channel + 2 * source));
}

void fillBlock (juce::AudioBuffer<float>& block, std::int64_t first, int numSamples, int source)
{
    block.setSize (block.getNumChannels(), numSamples, false, false, true);
    for (int c = 0; c < block.getNumChannels(); ++c)
        for (int i = 0; i < numSamples; ++i)
            block.setSample (c, i, tone (first + i, c, source));
}

struct HandOverCase
{
    double rate;
    int blockSize;
    bool randomSizes;
};

class BaseRecorderHandOver : public ::testing::TestWithParam<HandOverCase>
{
};

// Effects output (stereo) and the rhythm player (one channel) recorded together: every sample
// of every cycle but the last appears in the file, in order, as the sum of the two.
TEST_P (BaseRecorderHandOver, FileLagsTheSourcesByOneCycleAndSumsThem)
{
    const auto param = GetParam();
    RecorderRig rig (param.rate, param.blockSize);
    rig.build();
    const auto file = rig.start (QorRecordSource::effectsOutput | QorRecordSource::rhythmPlayer);

    std::mt19937 random (7);
    juce::AudioBuffer<float> effects (2, param.blockSize), rhythm (1, param.blockSize);
    // At most what the writer's FIFO holds: the test runs faster than the writer thread drains.
    std::int64_t position = 0;
    int lastCycle = 0;
    for (int n = 0; n < 40; ++n)
    {
        const int next = param.randomSizes ? std::uniform_int_distribution<int> (1, param.blockSize) (random)
                                           : param.blockSize;
        if (position + next > cmn::BaseRecorder::writerFifoSamples)
            break;
        lastCycle = next;
        fillBlock (effects, position, lastCycle, 0);
        fillBlock (rhythm, position, lastCycle, 1);
        rig.cycle (lastCycle, { { &effects, QorRecordSource::effectsOutput }, { &rhythm, QorRecordSource::rhythmPlayer } });
        position += lastCycle;
    }
    EXPECT_EQ (rig.recorder->getSamplesHandedOver(), position - lastCycle);
    rig.recorder->finishRecording();

    const auto recorded = rig.readBack (file);
    ASSERT_EQ (recorded.getNumChannels(), 2);
    ASSERT_EQ (recorded.getNumSamples(), position - lastCycle);
    for (int i = 0; i < recorded.getNumSamples(); ++i)
    {
        ASSERT_NEAR (recorded.getSample (0, i), tone (i, 0, 0) + tone (i, 0, 1), 2 * sampleStep) << "left " << i;
        ASSERT_NEAR (recorded.getSample (1, i), tone (i, 1, 0), 2 * sampleStep) << "right " << i;
    }
}

INSTANTIATE_TEST_SUITE_P (RatesAndBlocks, BaseRecorderHandOver,
                          ::testing::Values (HandOverCase { 44100.0, 1, false }, HandOverCase { 44100.0, 512, true },
                                             HandOverCase { 48000.0, 64, false }, HandOverCase { 48000.0, 4096, true }));

TEST (BaseRecorder, RecordingWithoutAnySendingSourceIsSilenceOfTheFullLength)
{
    RecorderRig rig;
    rig.build();
    const auto file = rig.start (QorRecordSource::rhythmPlayer);
    juce::AudioBuffer<float> effects (2, 512);
    effects.clear();
    effects.setSample (0, 3, 0.5f); // a source the recording does not take
    for (int n = 0; n < 10; ++n)
        rig.cycle (300, { { &effects, QorRecordSource::effectsOutput } });
    rig.recorder->finishRecording();

    const auto recorded = rig.readBack (file);
    ASSERT_EQ (recorded.getNumSamples(), 9 * 300);
    EXPECT_EQ (recorded.getMagnitude (0, recorded.getNumSamples()), 0.0f);
}

struct MappingCase
{
    unsigned sources;
    unsigned blockFlag;
    int leftFrom, rightFrom;
};

class BaseRecorderInputMapping : public ::testing::TestWithParam<MappingCase>
{
};

TEST_P (BaseRecorderInputMapping, RecordedChannelsTakeTheMappedSourceChannel)
{
    const auto param = GetParam();
    RecorderRig rig;
    rig.build();
    const auto file = rig.start (param.sources);
    juce::AudioBuffer<float> block (2, 128);
    for (int i = 0; i < 128; ++i)
    {
        block.setSample (0, i, 0.25f);
        block.setSample (1, i, -0.5f);
    }
    for (int n = 0; n < 3; ++n)
        rig.cycle (128, { { &block, param.blockFlag } });
    rig.recorder->finishRecording();

    const auto recorded = rig.readBack (file);
    ASSERT_EQ (recorded.getNumSamples(), 256);
    const float values[] = { 0.25f, -0.5f };
    EXPECT_NEAR (recorded.getSample (0, 200), values[param.leftFrom], sampleStep);
    EXPECT_NEAR (recorded.getSample (1, 200), values[param.rightFrom], sampleStep);
}

constexpr unsigned inputSource = QorRecordSource::input;
INSTANTIATE_TEST_SUITE_P (
    Sources, BaseRecorderInputMapping,
    ::testing::Values (MappingCase { inputSource | QorRecordSource::inputLeftOnly, inputSource, 0, 0 },
                       MappingCase { inputSource | QorRecordSource::inputRightOnly, inputSource, 1, 1 },
                       MappingCase { inputSource | QorRecordSource::inputLeftOnly | QorRecordSource::inputRightOnly,
                                     inputSource, 0, 0 },
                       MappingCase { inputSource, inputSource, 0, 1 },
                       MappingCase { QorRecordSource::effectsOutput | QorRecordSource::inputLeftOnly,
                                     QorRecordSource::effectsOutput, 0, 1 },
                       MappingCase { QorRecordSource::backingTrack | QorRecordSource::inputRightOnly,
                                     QorRecordSource::backingTrack, 0, 1 }));

TEST (BaseRecorder, OneChannelBlockFeedsOnlyTheLeftChannel)
{
    RecorderRig rig;
    rig.build();
    const auto file = rig.start (QorRecordSource::backingTrack);
    juce::AudioBuffer<float> mono (1, 64);
    for (int i = 0; i < 64; ++i)
        mono.setSample (0, i, 0.5f);
    for (int n = 0; n < 3; ++n)
        rig.cycle (64, { { &mono, QorRecordSource::backingTrack } });
    rig.recorder->finishRecording();

    const auto recorded = rig.readBack (file);
    ASSERT_EQ (recorded.getNumSamples(), 128);
    EXPECT_NEAR (recorded.getMagnitude (0, 0, 128), 0.5f, sampleStep);
    EXPECT_EQ (recorded.getMagnitude (1, 0, 128), 0.0f);
}

// Second 0 comes with the first cycle; a second is announced once the handed-over samples reach
// it, truncated: 95999 samples at 48 kHz are still second 1.
TEST (BaseRecorder, AnnouncesWholeSecondsOfHandedOverSamples)
{
    RecorderRig rig (48000.0, 4096);
    auto& recorder = rig.build();
    rig.start();
    rig.cycle (4000);
    ASSERT_TRUE (pumpMessagesUntil ([&] { return ! recorder.seconds.empty(); }));
    EXPECT_EQ (recorder.seconds, std::vector<int> { 0 });

    // 4000 handed over with the next cycle; then up to 95999 in all.
    std::int64_t pending = 95999 - 4000;
    while (pending > 0)
    {
        const int n = (int) juce::jmin<std::int64_t> (pending, 4000);
        rig.cycle (n);
        pending -= n;
    }
    rig.cycle (1); // hands over the last part: 95999 samples
    ASSERT_EQ (recorder.getSamplesHandedOver(), 95999);
    ASSERT_TRUE (pumpMessagesUntil ([&] { return recorder.getLastPostedSecond() != 0; }));
    EXPECT_EQ (recorder.getLastPostedSecond(), 1);

    rig.cycle (1); // 96000
    ASSERT_TRUE (pumpMessagesUntil ([&] { return recorder.getLastPostedSecond() != 1; }));
    EXPECT_EQ (recorder.getLastPostedSecond(), 2);
    EXPECT_EQ (recorder.seconds, (std::vector<int> { 0, 1, 2 }));
    recorder.finishRecording();
    EXPECT_EQ (recorder.getLastPostedSecond(), -1);
}

/** Holds the writer thread until released. */
class WriterThreadHold : public juce::TimeSliceClient
{
public:
    int useTimeSlice() override
    {
        if (! released.load())
        {
            entered.signal();
            release.wait (-1);
        }
        return 1000;
    }
    void letGo()
    {
        released = true;
        release.signal();
    }

    juce::WaitableEvent entered, release;
    std::atomic<bool> released { false };
};

// With the writer thread held back, the FIFO fills: later blocks are lost, time keeps counting,
// the file holds what was accepted and the finish says that audio is missing.
TEST (BaseRecorder, BlocksRefusedByAFullWriterAreReportedAtFinish)
{
    RecorderRig rig (48000.0, 1024);
    auto& recorder = rig.build();
    WriterThreadHold hold;
    recorder.getWriterThread().addTimeSliceClient (&hold);
    ASSERT_TRUE (hold.entered.wait (10000));

    const auto file = rig.start (QorRecordSource::effectsOutput);
    juce::AudioBuffer<float> effects (2, 1024);
    constexpr int cycles = 60;
    for (int n = 0; n < cycles; ++n)
    {
        fillBlock (effects, (std::int64_t) n * 1024, 1024, 0);
        rig.cycle (1024, { { &effects, QorRecordSource::effectsOutput } });
    }
    EXPECT_EQ (recorder.getSamplesHandedOver(), (cycles - 1) * 1024);
    ASSERT_TRUE (pumpMessagesUntil ([&] { return recorder.getLastPostedSecond() == 1; }));

    hold.letGo();
    recorder.finishRecording();
    recorder.getWriterThread().removeTimeSliceClient (&hold);

    ASSERT_EQ (rig.services->errors.size(), 1);
    EXPECT_EQ (rig.services->errors[0],
               "Recording error: Some audio could not be written in time and is missing from the recording.");
    const auto recorded = rig.readBack (file);
    ASSERT_EQ (recorded.getNumSamples(), cmn::BaseRecorder::writerFifoSamples);
    for (int i = 0; i < recorded.getNumSamples(); i += 97)
        ASSERT_NEAR (recorded.getSample (1, i), tone (i, 1, 0), 2 * sampleStep) << i;
}

// Ten seconds in cycles of random sizes up to the device buffer: the audio thread's work (the
// callback and three sources per cycle) allocates nothing and takes no blocking lock.
TEST (BaseRecorder, AudioThreadNeitherAllocatesNorLocks)
{
    RecorderRig rig (48000.0, 512);
    auto& recorder = rig.build();
    rig.start (QorRecordSource::input | QorRecordSource::effectsOutput | QorRecordSource::backingTrack);
    juce::AudioBuffer<float> input (2, 512), effects (2, 512), track (2, 512);
    fillBlock (input, 0, 512, 0);
    fillBlock (effects, 0, 512, 1);
    fillBlock (track, 0, 512, 2);
    const RecorderRig::Sources sources { { &input, QorRecordSource::input },
                                         { &effects, QorRecordSource::effectsOutput },
                                         { &track, QorRecordSource::backingTrack } };
    std::mt19937 random (3);
    std::int64_t total = 0;

    AllocationCounter allocations;
    LockCounter locks;
    while (total < 10 * 48000)
    {
        const int n = std::uniform_int_distribution<int> (1, 512) (random);
        rig.cycle (n, sources);
        total += n;
    }
    EXPECT_EQ (allocations.count(), 0);
    if (lockCountingAvailable())
    {
        EXPECT_EQ (locks.count(), 0);
    }
    recorder.finishRecording();
}

// Recordings started and finished on the message thread while another thread runs the cycles:
// every file is complete and readable (and, under the thread sanitizer, the hand-over is clean).
TEST (BaseRecorder, StartAndFinishWhileTheAudioThreadRuns)
{
    RecorderRig rig (48000.0, 256);
    auto& recorder = rig.build();
    rig.settings->getCurrent().post = 0;

    std::atomic<bool> running { true };
    std::atomic<std::int64_t> cyclesRun { 0 };
    std::thread audio ([&]
    {
        juce::AudioBuffer<float> block (2, 256), out (2, 256);
        fillBlock (block, 0, 256, 0);
        float* outs[2] = { out.getWritePointer (0), out.getWritePointer (1) };
        while (running.load())
        {
            recorder.audioDeviceIOCallbackWithContext (nullptr, 0, outs, 2, 256, {});
            recorder.addSourceData (block, QorRecordSource::effectsOutput);
            recorder.addSourceData (block, QorRecordSource::input);
            cyclesRun.fetch_add (1);
        }
    });

    juce::Array<juce::File> files;
    for (int n = 0; n < 8; ++n)
    {
        auto file = rig.start (QorRecordSource::effectsOutput);
        rig.settings->getCurrent().fileTemplate = "take " + juce::String (n + 1);
        files.add (file);
        const auto until = cyclesRun.load() + 20;
        while (cyclesRun.load() < until)
            std::this_thread::yield();
        recorder.finishRecording();
    }
    running = false;
    audio.join();

    for (const auto& file : files)
    {
        const auto recorded = rig.readBack (file);
        EXPECT_EQ (recorded.getNumChannels(), 2) << file.getFullPathName();
        EXPECT_EQ (recorded.getNumSamples() % 256, 0) << file.getFullPathName();
    }
}
} // namespace
