#include "common/audio/DeviceCallbackChain.h"
#include "tests/support/AllocationCounter.h"
#include "tests/support/FakeAudioIODevice.h"

#include <gtest/gtest.h>

#include <list>
#include <string>
#include <vector>

namespace
{
using qor::test::FakeAudioIODevice;

/** A player stand-in: adds its own constant to whatever its outputs hold (so stale scratch data
    would show), or overwrites them when it is the kind that clears, and logs what it sees. */
class RecordingCallback : public juce::AudioIODeviceCallback
{
public:
    RecordingCallback (std::string n, float v, std::vector<std::string>& sharedLog, bool overwrite = false)
        : name (std::move (n)), value (v), log (sharedLog), overwrites (overwrite)
    {
        inputSums.reserve (1 << 16);
        blockSizes.reserve (1 << 16);
    }

    void audioDeviceIOCallbackWithContext (const float* const* inputs, int numInputs, float* const* outputs,
                                           int numOutputs, int numSamples, const juce::AudioIODeviceCallbackContext&) override
    {
        double sum = 0.0;
        for (int c = 0; c < numInputs; ++c)
            for (int i = 0; i < numSamples; ++i)
                sum += inputs[c][i];
        inputSums.push_back (sum);
        blockSizes.push_back (numSamples);
        for (int c = 0; c < numOutputs; ++c)
            for (int i = 0; i < numSamples; ++i)
                outputs[c][i] = (overwrites ? 0.0f : outputs[c][i]) + value;
    }
    void audioDeviceAboutToStart (juce::AudioIODevice*) override { log.push_back (name + " start"); }
    void audioDeviceStopped() override { log.push_back (name + " stop"); }

    std::string name;
    float value;
    std::vector<std::string>& log;
    bool overwrites;
    std::vector<double> inputSums;
    std::vector<int> blockSizes;
};

struct Chain : public testing::Test
{
    juce::CriticalSection lock;
    cmn::DeviceCallbackChain chain { lock };
    std::vector<std::string> log;
    std::list<RecordingCallback> callbacks; // outlive the device, which stops them as it goes
    FakeAudioIODevice device { { .inputNames = { "In 1", "In 2" }, .outputNames = { "Out 1", "Out 2" },
                                 .sampleRate = 48000.0, .blockSize = 64 } };

    void SetUp() override
    {
        log.reserve (64);
        ASSERT_TRUE (device.openWith (2, 2).isEmpty());
    }

    // Pumps one block with input channel c holding c + 1 and outputs pre-filled with junk.
    void pump (int n)
    {
        for (int c = 0; c < 2; ++c)
            juce::FloatVectorOperations::fill (device.getOutputs().getWritePointer (c), 100.0f, n);
        device.pump (n, [] (float* const* in, int numIn, int len)
        {
            for (int c = 0; c < numIn; ++c)
                juce::FloatVectorOperations::fill (in[c], (float) (c + 1), len);
        });
    }

    float out (int c, int i) { return device.getOutputs().getSample (c, i); }

    RecordingCallback& make (std::string name, float value, bool overwrite = false)
    {
        return callbacks.emplace_back (std::move (name), value, log, overwrite);
    }
};
} // namespace

TEST_F (Chain, FirstCallbackWritesTheOutputsAndLaterOnesAreSummed)
{
    auto& first = make ("first", 1.0f, true);
    auto& second = make ("second", 2.0f);
    auto& third = make ("third", 4.0f);
    chain.addCallback (&first);
    chain.addCallback (&second);
    chain.addCallback (&third);
    device.start (&chain);

    for (int round = 0; round < 3; ++round)
    {
        pump (64);
        for (int c = 0; c < 2; ++c)
            for (int i = 0; i < 64; ++i)
                ASSERT_EQ (out (c, i), 7.0f) << c << ' ' << i;
    }
    // Every callback saw the same raw input: (1 + 2) * 64 per block.
    for (auto* cb : { &first, &second, &third })
    {
        ASSERT_EQ (cb->inputSums.size(), 3u);
        EXPECT_EQ (cb->inputSums.back(), 3.0 * 64);
    }
}

TEST_F (Chain, NoCallbackLeavesSilence)
{
    device.start (&chain);
    pump (64);
    EXPECT_EQ (device.getOutputs().getMagnitude (0, 64), 0.0f);
}

TEST_F (Chain, StartAndStopRunInRegistrationOrder)
{
    auto& a = make ("a", 1.0f);
    auto& b = make ("b", 1.0f);
    auto& c = make ("c", 1.0f);
    chain.addCallback (&a);
    chain.addCallback (&b);
    chain.addCallback (&a); // already there: ignored
    device.start (&chain);

    // Joining a running device: started before it runs its first block.
    chain.addCallback (&c);
    EXPECT_TRUE (c.blockSizes.empty());
    pump (64);
    EXPECT_EQ (c.blockSizes.size(), 1u);
    EXPECT_EQ (chain.getNumCallbacks(), 3);

    chain.removeCallback (&b); // leaves a running device: stopped after it has left
    pump (64);
    EXPECT_EQ (b.blockSizes.size(), 1u);
    device.stop();

    EXPECT_EQ (log, (std::vector<std::string> { "a start", "b start", "c start", "b stop", "a stop", "c stop" }));
}

TEST_F (Chain, InputMeterSeesTheRawInputAndMasterMeterTheSum)
{
    auto& first = make ("first", 0.125f, true);
    auto& second = make ("second", 0.25f);
    chain.addCallback (&first);
    chain.addCallback (&second);
    const auto inputWatcher = chain.getInputMeter();
    const auto outputWatcher = chain.getOutputMeter();
    device.start (&chain);

    // A constant block ends on its peak or one decay step (0.99992) below it.
    pump (64);
    EXPECT_NEAR (inputWatcher->getLeftLevel(), 1.0f, 1.0e-4f);
    EXPECT_NEAR (inputWatcher->getRightLevel(), 2.0f, 2.0e-4f);
    EXPECT_EQ (inputWatcher->getRightClip(), 1);
    EXPECT_NEAR (outputWatcher->getLeftLevel(), 0.375f, 0.375e-4f);
    EXPECT_NEAR (outputWatcher->getRightLevel(), 0.375f, 0.375e-4f);
    EXPECT_EQ (outputWatcher->getLeftClip(), 0);
}

// The master output gain scales the sum of every callback (the players' shares too), ramping
// over 2205 samples, and the master meter sees the scaled sum; the cycle allocates nothing.
TEST_F (Chain, MasterGainScalesTheSummedOutputBeforeTheMasterMeter)
{
    auto& first = make ("first", 0.125f, true);
    auto& second = make ("second", 0.25f);
    chain.addCallback (&first);
    chain.addCallback (&second);
    const auto outputWatcher = chain.getOutputMeter();
    device.start (&chain);
    pump (64);
    EXPECT_EQ (out (0, 63), 0.375f);

    chain.setMasterGainTarget (0.5f);
    EXPECT_EQ (chain.getMasterGainTarget(), 0.5f);
    qor::test::AllocationCounter counter;
    int sample = 0;
    for (int block = 0; block < 40; ++block)
    {
        pump (64);
        for (int i = 0; i < 64; ++i, ++sample)
        {
            const float gain = 1.0f - 0.5f * (float) juce::jmin (sample + 1, 2205) / 2205.0f;
            ASSERT_NEAR (out (0, i), 0.375f * gain, 1.0e-4f) << sample; // the float ramp steps accumulate
            ASSERT_EQ (out (1, i), out (0, i)) << sample;
        }
    }
    EXPECT_EQ (counter.count(), 0);
    EXPECT_EQ (out (0, 63), 0.1875f);

    chain.setMasterGainTarget (0.0f);
    for (int block = 0; block < 40; ++block)
        pump (64);
    EXPECT_EQ (device.getOutputs().getMagnitude (0, 0, 64), 0.0f);
    EXPECT_EQ (device.getOutputs().getMagnitude (1, 0, 64), 0.0f);

    // Rising past the sum itself: every sample is a new peak, so the meter ends on the scaled sum.
    chain.setMasterGainTarget (2.0f);
    for (int block = 0; block < 40; ++block)
        pump (64);
    EXPECT_EQ (out (0, 63), 0.75f);
    EXPECT_NEAR (outputWatcher->getLeftLevel(), 0.75f, 0.75e-4f);
}

TEST_F (Chain, LongBlocksReachLaterCallbacksInPiecesWithoutAllocation)
{
    auto& first = make ("first", 1.0f, true);
    auto& second = make ("second", 2.0f);
    chain.addCallback (&first);
    chain.addCallback (&second);
    const auto watcher = chain.getOutputMeter();
    device.start (&chain);
    pump (64);

    const qor::test::AllocationCounter counter;
    for (int n : { 1, 63, 64, 65, 200, 4096 })
    {
        pump (n);
        for (int c = 0; c < 2; ++c)
            for (int i = 0; i < n; ++i)
                ASSERT_EQ (out (c, i), 3.0f) << n << ' ' << c << ' ' << i;
    }
    EXPECT_EQ (counter.count(), 0);

    // The first callback takes each block whole; the later one in pieces of the device's buffer
    // size that cover it exactly, each with its own slice of the input.
    EXPECT_EQ (first.blockSizes.back(), 4096);
    const std::vector<int> lastPieces (second.blockSizes.end() - 64, second.blockSizes.end());
    EXPECT_EQ (lastPieces, std::vector<int> (64, 64));
    EXPECT_EQ (second.inputSums.back(), 3.0 * 64);
}

TEST_F (Chain, DeviceShapesWithoutInputsOrOutputs)
{
    struct Case
    {
        int ins, outs;
    };
    for (auto [ins, outs] : { Case { 0, 2 }, { 2, 0 }, { 2, 1 }, { 1, 2 } })
    {
        SCOPED_TRACE (std::to_string (ins) + " in, " + std::to_string (outs) + " out");
        FakeAudioIODevice shaped ({ .sampleRate = 44100.0, .blockSize = 32 });
        ASSERT_TRUE (shaped.openWith (ins, outs).isEmpty());
        RecordingCallback first ("first", 1.0f, log, true), second ("second", 0.5f, log);
        chain.addCallback (&first);
        chain.addCallback (&second);
        shaped.start (&chain);
        shaped.pump (100, [] (float* const* in, int numIn, int len)
        {
            for (int c = 0; c < numIn; ++c)
                juce::FloatVectorOperations::fill (in[c], 1.0f, len);
        });
        for (int c = 0; c < outs; ++c)
            EXPECT_EQ (shaped.getOutputs().getMagnitude (c, 0, 100), 1.5f);
        EXPECT_EQ (second.inputSums.back(), (double) ins * 4); // the last piece: 100 - 3 * 32 samples
        shaped.stop();
        chain.removeCallback (&first);
        chain.removeCallback (&second);
    }
}
