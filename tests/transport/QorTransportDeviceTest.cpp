// The transport behind a real juce::AudioDeviceManager whose only device type is a fake one that
// the test pumps, with the chain registered as the manager's one callback and the real device
// manager as the processor.
#include "engine/device/QorDeviceManager.h"
#include "tests/support/AllocationCounter.h"
#include "tests/support/FakeAudioIODevice.h"
#include "tests/support/MessagePump.h"
#include "tests/transport/TransportTestSupport.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <thread>

using namespace qor;
using test::FakeDeviceShape;

namespace
{
constexpr double pi = 3.14159265358979323846;

// The shapes differ in what the tests read. The first has no microphone in any name and runs at 48
// kHz, the second says it in the device name and runs at 44.1 kHz with blocks of 128, and the
// third only in its second input channel, in another spelling.
const juce::Array<FakeDeviceShape> shapes {
    FakeDeviceShape { "Studio Line", { "Line 1", "Line 2" }, { "Out 1", "Out 2" }, 48000.0, 256 },
    FakeDeviceShape { "USB Microphone", { "In 1", "In 2" }, { "Out 1", "Out 2" }, 44100.0, 128 },
    FakeDeviceShape { "Studio Interface", { "Line 1", "Mikrofon 2" }, { "Out 1", "Out 2" }, 48000.0, 256 },
};

struct DeviceRig
{
    test::FakeAudioDeviceManager manager { shapes };
    cmn::DeviceCallbackChain chain { manager };
    std::unique_ptr<QorTransport> transport;

    DeviceRig()
    {
        manager.addAudioCallback (&chain);
        transport = std::make_unique<QorTransport> (chain);
        transport->registerDeviceCallbacks();
        // A new transport is muted, and the sine test below needs sound at the outputs. The second
        // argument asks for no notification.
        transport->setOutputMute (false, false);
    }

    ~DeviceRig()
    {
        // The transport goes while the chain it was built on still exists, and the chain leaves
        // the manager before the device closes.
        transport.reset();
        manager.removeAudioCallback (&chain);
        manager.closeAudioDevice();
    }

    // The first call initialises the manager and later ones change its setup, so a test can switch
    // devices on one rig. A failed ASSERT here returns from this method only, and the calling test
    // carries on.
    void open (const juce::String& name)
    {
        if (manager.getCurrentAudioDevice() == nullptr)
        {
            ASSERT_TRUE (manager.initialise (2, 2, nullptr, false, name).isEmpty());
        }
        else
        {
            auto setup = manager.getAudioDeviceSetup();
            setup.outputDeviceName = name;
            setup.inputDeviceName = name;
            // Zero leaves rate and block size to the manager. Otherwise a change from "Studio
            // Line" to "USB Microphone" would ask again for 48000 and 256.
            setup.sampleRate = 0.0;
            setup.bufferSize = 0;
            ASSERT_TRUE (manager.setAudioDeviceSetup (setup, true).isEmpty());
        }
        ASSERT_NE (manager.getFakeDevice(), nullptr);
        ASSERT_EQ (manager.getFakeDevice()->getName(), name);
    }
};
} // namespace

// The cases share one rig and return to the first device at the end, which shows that the answer
// is worked out anew at each start and a false does not stick.
TEST (QorTransportDevice, MicrophoneTestAtEveryDeviceStart)
{
    DeviceRig rig;
    struct Case
    {
        const char* device;
        bool notMicrophone;
    };
    // The input device's name is tested first, then the active input channel names.
    for (auto [device, notMicrophone] : { Case { "Studio Line", true }, { "USB Microphone", false },
                                          { "Studio Interface", false }, { "Studio Line", true } })
    {
        SCOPED_TRACE (device);
        rig.open (device);
        EXPECT_EQ (rig.manager.getAudioDeviceSetup().inputDeviceName, juce::String (device));
        EXPECT_EQ (rig.transport->isInputNotMicrophone(), notMicrophone);
    }
}

TEST (QorTransportDevice, RealDeviceManagerFollowsTheDevice)
{
    auto processor = std::make_shared<QorDeviceManager>(); // outlives the transport that plays it
    DeviceRig rig;
    processor->openDeviceNow();
    rig.transport->setProcessor (processor.get());
    // The processor is attached but no device has started, so there are no figures to prepare it
    // for.
    EXPECT_FALSE (processor->isPrepared());

    rig.open ("Studio Line");
    EXPECT_TRUE (processor->isPrepared());
    EXPECT_TRUE (processor->isConverting());
    EXPECT_EQ (processor->getInternalSampleRate(), 44100.0);

    // A 1 kHz sine reaches the outputs through the converter and the empty chain.
    auto* device = rig.manager.getFakeDevice();
    // Runs on across blocks to keep the sine continuous: 256 samples are 5 1/3 periods of 48, so
    // restarting at each block would make the phase jump.
    int t = 0;
    float peak = 0.0f;
    for (int k = 0; k < 60; ++k)
    {
        device->pump (256, [&t] (float* const* in, int numIn, int n)
        {
            for (int i = 0; i < n; ++i, ++t)
                for (int c = 0; c < numIn; ++c)
                    in[c][i] = 0.5f * (float) std::sin (2.0 * pi * 1000.0 * t / 48000.0);
        });
        // The first 40 blocks, 10240 samples or about 213 ms, are left out so that the settling of
        // the converter does not count.
        if (k >= 40)
            peak = std::max (peak, device->getOutputs().getMagnitude (0, 0, 256));
    }
    EXPECT_NEAR (peak, 0.5f, 0.02f);

    // Another device at 44.1 kHz: released, then prepared for the new figures.
    rig.open ("USB Microphone");
    EXPECT_TRUE (processor->isPrepared());
    // The device now runs at the internal rate of 44100, so nothing is converted and the internal
    // block is the device's own 128.
    EXPECT_FALSE (processor->isConverting());
    EXPECT_EQ (processor->getInternalBlockSize(), 128);

    rig.manager.closeAudioDevice();
    EXPECT_FALSE (processor->isPrepared());
    rig.transport->releaseProcessor();
}

TEST (QorTransportDevice, RealTimeCyclesAllocateNothingWhileOtherThreadsAct)
{
    auto processor = std::make_shared<QorDeviceManager>(); // outlives the transport that plays it
    DeviceRig rig;
    processor->openDeviceNow();
    rig.transport->setProcessor (processor.get());
    rig.open ("Studio Line");
    const auto watcher = rig.chain.getOutputMeter();
    auto* device = rig.manager.getFakeDevice();

    constexpr int cycles = 10'000;
    std::atomic<int> done { 0 };
    // Starts at -1, so a count that was never stored cannot pass for zero.
    std::atomic<long long> audioAllocations { -1 };
    std::atomic<bool> finished { false };

    std::thread audio ([&] {
        juce::Random random (42);
        auto fill = [&random] (float* const* in, int numIn, int n)
        {
            for (int c = 0; c < numIn; ++c)
                for (int i = 0; i < n; ++i)
                    in[c][i] = random.nextFloat() - 0.5f;
        };
        // These blocks run before the counter exists, so whatever the first cycles set up is not
        // counted.
        for (int k = 0; k < 50; ++k)
            device->pump (256, fill);
        const test::AllocationCounter counter;
        for (int k = 0; k < cycles; ++k)
        {
            // Gives lengths from 1 to 256, never an empty block and never more than the device's
            // buffer size.
            device->pump (1 + random.nextInt (256), fill);
            done.store (k + 1);
        }
        audioAllocations.store (counter.count());
        finished.store (true);
    });

    // MIDI arrives from its own thread, a few messages per cycle.
    std::thread midi ([&] {
        int seen = 0, value = 0;
        while (! finished.load())
        {
            const int now = done.load();
            // One message goes out for each new count seen. If the audio moves from 3 to 6 between
            // two looks, a single message follows.
            if (now == seen)
            {
                std::this_thread::yield();
                continue;
            }
            seen = now;
            auto m = juce::MidiMessage::controllerEvent (1, 7, (value++) % 128);
            m.setTimeStamp (juce::Time::getMillisecondCounterHiRes() * 0.001);
            rig.transport->handleIncomingMidiMessage (nullptr, m);
        }
    });

    // The message thread changes the master level and the mute every few cycles meanwhile.
    juce::Random random (7);
    for (int k = 0, seen = 0; ! finished.load();)
    {
        const int now = done.load();
        if (now - seen < 5)
        {
            std::this_thread::yield();
            continue;
        }
        seen = now;
        // The end of the range is exclusive, so the levels run from -40 to 6 dB.
        rig.transport->setMasterLevelDb ((float) random.nextInt ({ -40, 7 }));
        rig.transport->setOutputMute ((++k & 1) != 0, true);
    }
    audio.join();
    midi.join();

    EXPECT_EQ (audioAllocations.load(), 0);
    EXPECT_EQ (done.load(), cycles);
    // The level at the end depends on how the threads interleaved, so only its being finite can be
    // checked.
    EXPECT_TRUE (std::isfinite (watcher->getLeftLevel()));
}
