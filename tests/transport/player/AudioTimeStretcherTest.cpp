#include "transport/player/AudioTimeStretcher.h"

#include "tests/support/AllocationCounter.h"
#include "tests/support/LockCounter.h"
#include "tests/support/TonePeak.h"
#include "tests/transport/player/AudioSourceDoubles.h"

#include <gtest/gtest.h>

#include <cmath>

namespace
{
using cmn::AudioTimeStretcher;

/** A sine, or a DC level that a test can switch, on every channel; counts what it is asked. */
class SignalSource : public juce::AudioSource
{
public:
    SignalSource (double frequencyHz, double rate) : step (frequencyHz / rate) {}

    void prepareToPlay (int, double) override {}
    void releaseResources() override {}
    void getNextAudioBlock (const juce::AudioSourceChannelInfo& info) override
    {
        ++reads;
        largestRead = juce::jmax (largestRead.load(), info.numSamples);
        for (int i = 0; i < info.numSamples; ++i)
        {
            const float v = dcLevel != 0.0f ? dcLevel.load()
                                            : 0.5f * (float) std::sin (juce::MathConstants<double>::twoPi * step * (double) position);
            for (int ch = 0; ch < info.buffer->getNumChannels(); ++ch)
                info.buffer->setSample (ch, info.startSample + i, v);
            ++position;
        }
    }

    std::atomic<float> dcLevel { 0.0f };
    std::atomic<int> reads { 0 };
    std::atomic<int> largestRead { 0 };
    std::atomic<juce::int64> position { 0 }; // samples delivered so far

private:
    const double step;
};

/** A stretcher on a running data thread. */
struct StretchRig
{
    StretchRig (double rate, int block, double playbackRate, double frequencyHz = 440.0, float dc = 0.0f)
        : source (frequencyHz, rate)
    {
        source.dcLevel = dc;
        thread.startThread();
        stretcher = std::make_unique<AudioTimeStretcher> (&source, &thread, block, 2, playbackRate, rate);
    }
    ~StretchRig()
    {
        stretcher.reset();
        thread.stopThread (2000);
    }

    /** n samples of output, waiting for the data thread where the rings run short. */
    juce::AudioBuffer<float> take (int n)
    {
        juce::AudioBuffer<float> out (2, n);
        for (int done = 0; done < n;)
        {
            const int got = stretcher->read (out, done, n - done);
            if (got == 0)
            {
                EXPECT_TRUE (qor::test::waitFor ([&] { return stretcher->getNumReady() > 0; }));
            }
            done += got;
        }
        return out;
    }

    cmn::AppTimeSliceThread thread { "audio data thread" };
    SignalSource source;
    std::unique_ptr<AudioTimeStretcher> stretcher;
};

struct StretchSizeCase
{
    double rate;
    int block;
    double playbackRate;
    int capacity;
    int startupFill;
};

class AudioTimeStretcherSizes : public ::testing::TestWithParam<StretchSizeCase>
{
};

TEST_P (AudioTimeStretcherSizes, RingsAndStartUpFillAndTimeRatio)
{
    const auto c = GetParam();
    StretchRig rig (c.rate, c.block, c.playbackRate);
    EXPECT_EQ (rig.stretcher->getCapacity(), c.capacity);
    EXPECT_EQ (rig.stretcher->getStartupFill(), c.startupFill);
    EXPECT_GE (rig.stretcher->getNumReady(), c.startupFill) << "construction returns primed";
    EXPECT_DOUBLE_EQ (rig.stretcher->getEngineTimeRatio(), 1.0 / c.playbackRate);
}

INSTANTIATE_TEST_SUITE_P (Cases, AudioTimeStretcherSizes,
                          ::testing::Values (StretchSizeCase { 44100.0, 128, 2.0, 8192, 4096 },
                                             StretchSizeCase { 48000.0, 512, 0.5, 32768, 12000 },
                                             StretchSizeCase { 96000.0, 1024, 1.25, 65536, 24000 }));

// The latency discard at construction reads latency + block samples, never more than the
// 2048-sample input block at once (a 1024-sample block and the engine's latency exceed it).
class AudioTimeStretcherDiscard : public ::testing::TestWithParam<double>
{
};

TEST_P (AudioTimeStretcherDiscard, ReadsTheLatencyInPiecesThatFitTheInputBlock)
{
    const double rate = GetParam();
    SignalSource source (440.0, rate);
    cmn::AppTimeSliceThread thread ("audio data thread"); // not started: construction fills on its own thread
    AudioTimeStretcher stretcher (&source, &thread, 1024, 2, 0.8, rate);

    EXPECT_EQ (stretcher.getDiscardedAtStart(), stretcher.getEngineLatency() + 1024);
    EXPECT_LE (source.largestRead, 2048);
    EXPECT_GE (stretcher.getNumReady(), stretcher.getStartupFill());
}

INSTANTIATE_TEST_SUITE_P (Rates, AudioTimeStretcherDiscard, ::testing::Values (48000.0, 96000.0));

TEST (AudioTimeStretcher, FullRingsMakeTheSliceReturnWithoutReading)
{
    StretchRig rig (44100.0, 128, 0.5);
    ASSERT_TRUE (qor::test::waitFor ([&] { return rig.stretcher->getNumReady() == rig.stretcher->getCapacity(); }));

    const juce::ScopedLock pass (rig.thread.getPassLock());
    const int reads = rig.source.reads;
    EXPECT_EQ (rig.stretcher->useTimeSlice(), 1);
    EXPECT_EQ (rig.source.reads, reads);
}

// After a seek the rings hold only audio from the new position: the source steps from +0.5 to
// -0.5 where the seek lands, and no positive sample comes through.
TEST (AudioTimeStretcher, ResetKeepsNothingFromBeforeTheSeek)
{
    StretchRig rig (44100.0, 256, 1.5, 440.0, 0.5f);
    ASSERT_TRUE (qor::test::waitFor ([&] { return rig.stretcher->getNumReady() == rig.stretcher->getCapacity(); }));

    {
        const juce::ScopedLock pass (rig.thread.getPassLock());
        rig.source.dcLevel = -0.5f;
        rig.stretcher->reset();
        EXPECT_GE (rig.stretcher->getNumReady(), 1);
    }
    const auto out = rig.take (rig.stretcher->getStartupFill());
    for (int ch = 0; ch < 2; ++ch)
    {
        const auto range = juce::FloatVectorOperations::findMinAndMax (out.getReadPointer (ch), out.getNumSamples());
        EXPECT_LE (range.getEnd(), 0.05f) << "channel " << ch;
        EXPECT_LT (range.getStart(), -0.25f) << "channel " << ch << " carries the new level";
    }
}

class AudioTimeStretcherRates : public ::testing::TestWithParam<double>
{
};

// A 440 Hz sine keeps its pitch within 2 Hz, and the output grows 1 / rate times as fast as the
// input read. With the engine's default crisp transients it took parts of a steady tone for
// transients and moved it by up to 1 % (444 Hz at half speed, 438.5 Hz at double speed), out of
// tune with a guitar playing along; mixed transients keep the tone.
TEST_P (AudioTimeStretcherRates, KeepsPitchAndStretchesTime)
{
    const double playbackRate = GetParam();
    const double rate = 44100.0;
    StretchRig rig (rate, 512, playbackRate);
    rig.take ((int) rate); // past the engine's start

    // Output made so far (read or waiting) and input fed, with no time slice running.
    const auto measure = [&] (double taken)
    {
        const juce::ScopedLock pass (rig.thread.getPassLock());
        return std::pair { taken + rig.stretcher->getNumReady(), (double) rig.source.position.load() };
    };
    const auto [producedBefore, fedBefore] = measure (rate);
    const int span = 2 * (int) rate;
    const auto out = rig.take (span);
    const auto [producedAfter, fedAfter] = measure (rate + span);

    EXPECT_NEAR (qor::test::peakFrequency (out.getReadPointer (0), (int) rate, rate, 420.0, 460.0), 440.0, 2.0);
    EXPECT_NEAR (producedAfter - producedBefore, (fedAfter - fedBefore) / playbackRate,
                 rig.stretcher->getEngineLatency() + 2048);
}

INSTANTIATE_TEST_SUITE_P (Rates, AudioTimeStretcherRates, ::testing::Values (0.5, 2.0));

TEST (AudioTimeStretcher, RefusedChannelCountsPlaySilence)
{
    SignalSource source (440.0, 44100.0);
    cmn::AppTimeSliceThread thread ("audio data thread");
    for (const int channels : { 0, 3 })
    {
        AudioTimeStretcher stretcher (&source, &thread, 256, channels, 1.5, 44100.0);
        juce::AudioBuffer<float> out (2, 256);
        EXPECT_EQ (stretcher.read (out, 0, 256), 0);
        EXPECT_EQ (stretcher.useTimeSlice(), 50);
    }
    EXPECT_EQ (source.reads, 0);
}

// At exactly 1.0 the player plays the chain itself: the stretcher's slices idle and read nothing.
TEST (AudioTimeStretcher, UnityRateIdles)
{
    SignalSource source (440.0, 44100.0);
    cmn::AppTimeSliceThread thread ("audio data thread");
    AudioTimeStretcher stretcher (&source, &thread, 256, 2, 1.0, 44100.0);
    const int reads = source.reads;
    EXPECT_EQ (stretcher.useTimeSlice(), 50);
    EXPECT_EQ (source.reads, reads);
    EXPECT_EQ (stretcher.getNumReady(), 0);
}

// Simulated callbacks of 128 and 512 samples at the device's pace with a real data thread:
// the audio thread's read from the rings neither allocates nor locks (whether the rings keep up
// on a loaded machine is the benchmark's to report). QOR_STRESS_SCALE lengthens it.
TEST (AudioTimeStretcher, AudioThreadReadNeitherAllocatesNorLocks)
{
    for (const int block : { 128, 512 })
    {
        StretchRig rig (44100.0, block, 0.8);
        juce::AudioBuffer<float> out (2, block);
        long long allocations = 0, locks = 0;
        const auto period = std::chrono::duration<double> (block / 44100.0);
        auto due = std::chrono::steady_clock::now();
        const auto end = due + std::chrono::seconds (2 * qor::test::stressScale());
        while (std::chrono::steady_clock::now() < end)
        {
            due += std::chrono::duration_cast<std::chrono::steady_clock::duration> (period);
            std::this_thread::sleep_until (due);
            const qor::test::AllocationCounter allocationCounter;
            const qor::test::LockCounter lockCounter;
            rig.stretcher->read (out, 0, block);
            allocations += allocationCounter.count();
            locks += lockCounter.count();
        }
        EXPECT_EQ (allocations, 0) << block;
        if (qor::test::lockCountingAvailable())
        {
            EXPECT_EQ (locks, 0) << block;
        }
    }
}
} // namespace
