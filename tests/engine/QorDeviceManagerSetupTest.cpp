// The device manager's setup paths against the audio side: device starts and stops racing the
// message thread's device install, and an input-mode change while the rate converters run.
#include "engine/device/QorDeviceManager.h"
#include "tests/support/AllocationCounter.h"
#include "tests/support/TestAudioDriver.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <thread>
#include <numbers>

using namespace qor;

namespace
{
using std::numbers::pi;

std::shared_ptr<QorDevice> makeOpenDevice (QorDeviceManager& manager)
{
    auto d = std::make_shared<QorDevice> (&manager);
    const juce::ScopedLock sl (d->deviceLock);
    d->isOpen = true;
    return d;
}
} // namespace

// One thread restarts the audio device over and over (prepare, a few blocks, release) while the
// message thread installs and closes devices. Whatever the interleaving, the device installed
// last is prepared for the figures of the last prepareToPlay, exactly as a device installed
// afterwards, with nothing racing, is.
TEST (QorDeviceManagerSetup, DeviceInstallNeverRacesAStartOrStop)
{
    struct Figures
    {
        double rate;
        int block;
    };
    const Figures figures[] = { { 44100.0, 64 }, { 48000.0, 256 }, { 44100.0, 1024 }, { 96000.0, 512 }, { 48000.0, 32 } };

    auto manager = std::make_shared<QorDeviceManager>();
    juce::AudioBuffer<float> io (2, 1024);
    juce::MidiBuffer midi;

    for (int round = 0; round < 6; ++round)
    {
        SCOPED_TRACE ("round " + std::to_string (round));
        std::atomic<bool> restarting { true };
        std::thread audio ([&] {
            const juce::ScopedNoDenormals noDenormals;
            for (int k = 0; k < 10; ++k)
            {
                const auto f = figures[(size_t) (round + k) % std::size (figures)];
                manager->prepareToPlay (f.rate, f.block);
                for (int b = 0; b < 3; ++b)
                {
                    io.setSize (2, f.block, false, false, true);
                    io.clear();
                    manager->processBlock (io, midi);
                }
                manager->releaseResources();
            }
            const auto last = figures[(size_t) round % std::size (figures)];
            manager->prepareToPlay (last.rate, last.block);
            restarting.store (false);
        });

        // Install and close while the restarts run, ending with an install.
        for (int installs = 0; restarting.load() || installs == 0; ++installs)
        {
            if (installs % 3 == 2)
                manager->closeDevice();
            manager->installOpenedDevice (makeOpenDevice (*manager));
        }
        audio.join();
        auto raced = manager->getDevice();

        auto reference = makeOpenDevice (*manager);
        manager->installOpenedDevice (reference);
        EXPECT_EQ (raced->getSampleRate(), reference->getSampleRate());
        EXPECT_EQ (raced->getBlockSize(), reference->getBlockSize());
        EXPECT_EQ (reference->getSampleRate(), manager->getInternalSampleRate());
        EXPECT_GE (reference->getBlockSize(), manager->getInternalBlockSize());
        manager->releaseResources();
    }
}

// 1 kHz on the left input, silence on the right, at 48 kHz: in mode 1 the right output carries
// the left input; after the switch to mode 0 the right output is the silent right input from the
// first sample on (the converters start from silence, nothing of the old routing is left in
// them), the left output fades in linearly over 2205 internal samples, and nothing allocates.
TEST (QorDeviceManagerSetup, InputModeSwitchStartsTheConvertersFromSilence)
{
    auto manager = std::make_shared<QorDeviceManager>();
    manager->setInputMode (1);
    manager->openDeviceNow();
    auto device = manager->getDevice();
    test::TestAudioDriver driver (*manager, 48000.0, 256);
    driver.start();
    ASSERT_TRUE (manager->isConverting());

    int t = 0;
    auto signal = [&t] (int n)
    {
        std::vector<std::vector<float>> in (2, std::vector<float> ((size_t) n, 0.0f));
        for (int i = 0; i < n; ++i, ++t)
            in[0][(size_t) i] = 0.5f * (float) std::sin (2.0 * pi * 1000.0 * t / 48000.0);
        return in;
    };

    // Mode 1 until the chain has arrived (its hand-over needs blocks to run) and every ramp stands.
    std::vector<std::vector<float>> out;
    bool settled = false;
    for (int k = 0; k < 5000 && ! settled; ++k)
    {
        settled = device->waitForJobs (0) && device->getHandOverState() == QorDevice::idle;
        out = driver.run (signal (4800), { 256 });
    }
    ASSERT_TRUE (settled);
    out = driver.run (signal (4800), { 256 });
    EXPECT_NEAR (*std::max_element (out[1].begin(), out[1].end()), 0.5f, 0.01f) << "the old routing";

    manager->setInputMode (0);
    const int total = 9600;
    const auto in = signal (total);
    std::vector<std::vector<float>> after (2, std::vector<float> ((size_t) total));
    {
        const test::AllocationCounter counter;
        int pos = 0;
        while (pos < total)
        {
            const int n = std::min (256, total - pos);
            driver.block (n,
                          [&] (float* const* ch, int, int len)
                          {
                              std::copy_n (in[0].begin() + pos, len, ch[0]);
                              std::copy_n (in[1].begin() + pos, len, ch[1]);
                          },
                          [&] (const float* const* ch, int, int len)
                          {
                              std::copy_n (ch[0], len, after[0].begin() + pos);
                              std::copy_n (ch[1], len, after[1].begin() + pos);
                          });
            pos += n;
        }
        EXPECT_EQ (counter.count(), 0);
    }

    for (int j = 0; j < total; ++j)
        ASSERT_EQ (after[1][(size_t) j], 0.0f) << "right output, sample " << j;

    // The left envelope, one sine period (48 host samples) at a time, lies between the ramp at
    // the window's start less the converters' delay (at most 40 internal samples) and the ramp at
    // its end.
    auto ramp = [] (double internalSample) { return std::clamp ((internalSample + 1.0) / 2205.0, 0.0, 1.0); };
    const double ratio = 44100.0 / 48000.0;
    for (int w = 0; w + 48 <= total; w += 48)
    {
        const float peak = juce::FloatVectorOperations::findMaximum (after[0].data() + w, 48);
        const double low = 0.5 * ramp (w * ratio - 40.0) - 0.01;
        const double high = 0.5 * ramp ((w + 48) * ratio) + 0.01;
        EXPECT_GE (peak, low) << "window at " << w;
        EXPECT_LE (peak, high) << "window at " << w;
    }
}
