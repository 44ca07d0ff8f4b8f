#include "engine/device/QorDevice.h"
#include "engine/device/QorDeviceManager.h"
#include "tests/engine/EngineTestSupport.h"
#include "tests/support/TestAudioDriver.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

using namespace qor;

namespace
{
struct Display final : cmn::LevelWatcher::Meter
{
    void levelWatcherGone (cmn::LevelWatcher&) override {}
};

/** The level a constant block of one magnitude leaves: the held peak decays once between equal
    samples, and a block ends on a decayed sample. */
double endOfConstantBlock (double magnitude)
{
    return std::min (magnitude, 1.1) * 0.9999150037765503;
}

/** Waits until the watcher has measured every channel that is expected to read non-zero. */
void waitForLevels (const cmn::LevelWatcher& watcher, std::initializer_list<double> expected)
{
    for (int c = 0; c < (int) expected.size(); ++c)
    {
        if (expected.begin()[c] == 0.0)
            continue;
        bool clipped = false;
        while (watcher.getLevel (c, clipped) == 0.0)
            watcher.waitForMeasuredBlocks (watcher.getMeasuredBlockCount() + 1);
    }
}
} // namespace

TEST (QorDeviceManagerLevelWatchers, InputFollowsTheRoutedSidesAndOutputFollowsTheGainedOutputs)
{
    struct Case
    {
        int mode;
        double input0, input1;   // expected magnitudes of the "Input" channels
    };
    const float left = 0.5f, right = 0.25f;
    const Case cases[] = { { 0, left, right }, { 1, left, 0.0 }, { 2, 0.0, right } };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.mode);
        auto manager = std::make_shared<QorDeviceManager>();
        manager->openDeviceNow();
        auto device = manager->getDevice();
        ASSERT_NE (device, nullptr);
        manager->setInputMode (c.mode);
        manager->setOutputGain (0.5f);
        auto input = manager->getInputLevelWatcher();
        auto output = manager->getOutputLevelWatcher();
        ASSERT_NE (input, nullptr);
        ASSERT_NE (output, nullptr);
        EXPECT_EQ (input->getName(), "Input");
        EXPECT_EQ (output->getName(), "Output");

        test::TestAudioDriver driver (*manager, 44100.0, 512);
        driver.start();
        EXPECT_EQ (input->getSampleRate(), manager->getInternalSampleRate());
        EXPECT_EQ (output->getBlockSize(), input->getBlockSize());
        EXPECT_GT (input->getBlockSize(), 0);
        // The chain arrives and every ramp settles, on the signal itself, before anyone watches:
        // what the watchers then see is constant.
        const std::vector<std::vector<float>> signal { std::vector<float> (4096, left), std::vector<float> (4096, right) };
        for (int i = 0; i < 2000; ++i)
        {
            driver.run (signal, { 512 });
            if (device->waitForJobs (0) && device->getHandOverState() == QorDevice::idle)
                break;
        }
        driver.run (signal, { 512 });

        Display inMeter, outMeter;
        input->attachMeter (&inMeter);
        output->attachMeter (&outMeter);
        const auto out = driver.run (signal, { 512 });
        ASSERT_EQ (out[0].front(), out[0].back());
        ASSERT_EQ (out[1].front(), out[1].back());

        waitForLevels (*input, { c.input0, c.input1 });
        bool clipped = true;
        EXPECT_DOUBLE_EQ (input->getLevel (0, clipped), endOfConstantBlock (c.input0));
        EXPECT_FALSE (clipped);
        EXPECT_DOUBLE_EQ (input->getLevel (1, clipped), endOfConstantBlock (c.input1));

        const double out0 = std::abs (out[0].back()), out1 = std::abs (out[1].back());
        EXPECT_GT (out0 + out1, 0.0);
        waitForLevels (*output, { out0, out1 });
        EXPECT_DOUBLE_EQ (output->getLevel (0, clipped), endOfConstantBlock (out0));
        EXPECT_DOUBLE_EQ (output->getLevel (1, clipped), endOfConstantBlock (out1));

        input->detachMeter (&inMeter);
        output->detachMeter (&outMeter);
        driver.stop();
    }
}

TEST (QorDeviceManagerLevelWatchers, TheAuditionsWatcherFollowsTheRoutedMonoInputAtTheHostFigures)
{
    struct Case
    {
        int mode;
        double rate;
        double expected;   // the routed mono input: the mean of both sides, or one side
    };
    const float left = 0.5f, right = 0.25f;
    const Case cases[] = { { 0, 44100.0, 0.375 }, { 1, 44100.0, left }, { 2, 44100.0, right }, { 0, 48000.0, 0.0 } };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (juce::String (c.mode) + " at " + juce::String (c.rate));
        auto manager = std::make_shared<QorDeviceManager>();
        manager->openDeviceNow();
        auto device = manager->getDevice();
        ASSERT_NE (device, nullptr);
        manager->setInputMode (c.mode);
        auto& watcher = *manager->getAudition().getLevelWatcher();
        EXPECT_EQ (watcher.getName(), "Level");
        EXPECT_EQ (watcher.getNumChannels(), 1);

        test::TestAudioDriver driver (*manager, c.rate, 256);
        driver.start();
        EXPECT_EQ (watcher.getSampleRate(), c.rate);
        EXPECT_EQ (watcher.getBlockSize(), 256);
        if (c.expected == 0.0)
            continue;   // converted to the internal rate: the measured samples are not the input's

        const std::vector<std::vector<float>> signal { std::vector<float> (4096, left), std::vector<float> (4096, right) };
        for (int i = 0; i < 2000; ++i)
        {
            driver.run (signal, { 512 });
            if (device->waitForJobs (0) && device->getHandOverState() == QorDevice::idle)
                break;
        }
        driver.run (signal, { 512 });

        Display meter;
        const auto before = watcher.getMeasuredBlockCount();
        watcher.attachMeter (&meter);
        // One measurement's worth at a time, each measured before the next, so that nothing
        // waits in the ring when the audio is released.
        const std::vector<std::vector<float>> piece { std::vector<float> (1024, left), std::vector<float> (1024, right) };
        for (std::uint64_t k = 1; k <= 3; ++k)
        {
            driver.run (piece, { 256 });
            watcher.waitForMeasuredBlocks (before + k);
        }
        bool clipped = true;
        EXPECT_DOUBLE_EQ (watcher.getLevel (0, clipped), endOfConstantBlock (c.expected));
        EXPECT_FALSE (clipped);

        driver.stop();   // released audio leaves the audition's meter at zero
        EXPECT_EQ (watcher.getLevel (0, clipped), 0.0);
        EXPECT_FALSE (clipped);
        watcher.detachMeter (&meter);
    }
}

TEST (QorDeviceManagerLevelWatchers, WatchedBlocksAllocateNothingInEveryInputMode)
{
    auto manager = std::make_shared<QorDeviceManager>();
    manager->openDeviceNow();
    ASSERT_NE (manager->getDevice(), nullptr);
    const int maxBlock = 512;
    juce::AudioBuffer<float> io (2, 4 * maxBlock);
    juce::Random random (13);
    Display inMeter, outMeter;
    manager->getInputLevelWatcher()->attachMeter (&inMeter);
    manager->getOutputLevelWatcher()->attachMeter (&outMeter);
    for (const double rate : { 44100.0, 48000.0 })
    {
        manager->prepareToPlay (rate, maxBlock);
        test::processRandomBlocks (*manager, io, random, maxBlock, 50);   // the chain arrives
        for (int mode : { 0, 1, 2 })
        {
            SCOPED_TRACE (juce::String (rate) + " mode " + juce::String (mode));
            manager->setInputMode (mode);
            EXPECT_EQ (test::processRandomBlocks (*manager, io, random, maxBlock, 100), 0);
        }
        manager->releaseResources();
    }
    // The watched path really ran: both watchers measured what the blocks pushed.
    manager->getInputLevelWatcher()->waitForMeasuredBlocks (1);
    manager->getOutputLevelWatcher()->waitForMeasuredBlocks (1);
    manager->getInputLevelWatcher()->detachMeter (&inMeter);
    manager->getOutputLevelWatcher()->detachMeter (&outMeter);
}
