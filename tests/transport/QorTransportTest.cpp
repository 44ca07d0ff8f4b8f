#include "tests/support/AllocationCounter.h"
#include "tests/support/FakeAudioIODevice.h"
#include "tests/support/MessagePump.h"
#include "tests/transport/TransportTestSupport.h"
#include "tests/support/PostedMessages.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <thread>

using namespace qor;
using test::FakeAudioIODevice;
using test::StubProcessor;

namespace
{
using qor::test::deliverPosted;

/** A transport on its own chain (no device manager), unmuted, with a stub processor, and a
    fake device of the given shape. */
struct TransportRig
{
    juce::CriticalSection lock;
    cmn::DeviceCallbackChain chain { lock };
    StubProcessor stub;
    QorTransport transport { chain };
    std::unique_ptr<FakeAudioIODevice> device; // stops the transport first as it goes

    explicit TransportRig (int ins = 2, int outs = 2, double rate = 48000.0, int block = 256,
                           juce::StringArray inputNames = { "In 1", "In 2" })
    {
        transport.registerDeviceCallbacks();
        transport.setOutputMute (false, false);
        device = makeDevice (ins, outs, rate, block, inputNames);
    }

    static std::unique_ptr<FakeAudioIODevice> makeDevice (int ins, int outs, double rate, int block,
                                                          juce::StringArray inputNames = { "In 1", "In 2" })
    {
        auto d = std::make_unique<FakeAudioIODevice> (
            test::FakeDeviceShape { "Fake", inputNames, { "Out 1", "Out 2" }, rate, block });
        EXPECT_TRUE (d->openWith (ins, outs).isEmpty());
        return d;
    }

    // Input channel c carries (c + 1) * 0.01 * (i + 1); outputs are pre-filled with junk.
    void pump (int n)
    {
        for (int c = 0; c < device->getOutputs().getNumChannels(); ++c)
            juce::FloatVectorOperations::fill (device->getOutputs().getWritePointer (c), 99.0f, n);
        device->pump (n, [] (float* const* in, int numIn, int len)
        {
            for (int c = 0; c < numIn; ++c)
                for (int i = 0; i < len; ++i)
                    in[c][i] = input (c, i);
        });
    }

    static float input (int c, int i) { return (float) (c + 1) * 0.01f * (float) (i + 1); }
    float out (int c, int i) const { return device->getOutputs().getSample (c, i); }
    float outputMagnitude (int n) const
    {
        float m = 0.0f;
        for (int c = 0; c < device->getNumActiveOutputs(); ++c)
            m = std::max (m, device->getOutputs().getMagnitude (c, 0, n));
        return m;
    }
};
} // namespace

TEST (QorTransport, RoutingOverDeviceShapes)
{
    struct Case
    {
        int ins, outs;
    };
    for (auto [ins, outs] : { Case { 2, 2 }, { 2, 1 }, { 1, 2 }, { 0, 2 }, { 2, 0 } })
    {
        SCOPED_TRACE (std::to_string (ins) + " in, " + std::to_string (outs) + " out");
        TransportRig rig (ins, outs);
        rig.transport.setProcessor (&rig.stub);
        rig.device->start (&rig.chain);

        for (int n : { 256, 1, 100 })
        {
            rig.pump (n);
            ASSERT_EQ (rig.stub.seenChannels, std::max (ins, outs));
            ASSERT_EQ (rig.stub.seenSamples, n);
            for (int c = 0; c < std::max (ins, outs); ++c)
                for (int i = 0; i < n; ++i)
                    ASSERT_EQ (rig.stub.seen[(size_t) c][(size_t) i], c < ins ? TransportRig::input (c, i) : 0.0f)
                        << "channel " << c << " sample " << i;
            // The device outputs hold what the processor made of them.
            for (int c = 0; c < outs; ++c)
                for (int i = 0; i < n; ++i)
                    ASSERT_EQ (rig.out (c, i), (c < ins ? TransportRig::input (c, i) : 0.0f) * 2.0f + 0.5f);
        }
        rig.device->stop();
    }
}

TEST (QorTransport, MutedOutputIsSilentWhileTheProcessorKeepsRunning)
{
    TransportRig rig;
    rig.transport.setProcessor (&rig.stub);
    rig.device->start (&rig.chain);

    rig.transport.setOutputMute (true, false);
    for (int k = 0; k < 5; ++k)
    {
        rig.pump (256);
        EXPECT_EQ (rig.outputMagnitude (256), 0.0f);
    }
    EXPECT_EQ (rig.stub.blocks.load(), 5);
    EXPECT_EQ (rig.stub.seen[1][9], TransportRig::input (1, 9)); // it still saw the input

    rig.transport.setOutputMute (false, false);
    rig.pump (256);
    EXPECT_EQ (rig.out (0, 0), TransportRig::input (0, 0) * 2.0f + 0.5f);
}

TEST (QorTransport, NoProcessorOrASuspendedOneGivesSilence)
{
    TransportRig rig;
    rig.device->start (&rig.chain);
    rig.pump (256);
    EXPECT_EQ (rig.outputMagnitude (256), 0.0f);

    rig.transport.setProcessor (&rig.stub);
    rig.stub.suspendProcessing (true);
    rig.pump (256);
    EXPECT_EQ (rig.outputMagnitude (256), 0.0f);
    EXPECT_EQ (rig.stub.blocks.load(), 0);

    rig.stub.suspendProcessing (false);
    rig.pump (256);
    EXPECT_EQ (rig.stub.blocks.load(), 1);
    EXPECT_GT (rig.outputMagnitude (256), 0.0f);
}

TEST (QorTransport, TransportStartsMuted)
{
    juce::CriticalSection lock;
    cmn::DeviceCallbackChain chain { lock };
    QorTransport transport (chain);
    EXPECT_TRUE (transport.isOutputMuted());
}

TEST (QorTransport, ProcessorLifecycle)
{
    TransportRig rig (2, 2, 48000.0, 256);

    // Before the device figures are known: attached, not prepared.
    rig.transport.setProcessor (&rig.stub);
    EXPECT_EQ (rig.transport.getProcessor(), &rig.stub);
    EXPECT_TRUE (rig.stub.prepares.empty());

    rig.device->start (&rig.chain);
    ASSERT_EQ (rig.stub.prepares.size(), 1u);
    EXPECT_EQ (rig.stub.prepares[0].rate, 48000.0);
    EXPECT_EQ (rig.stub.prepares[0].block, 256);
    EXPECT_EQ (rig.stub.releases, 0);
    EXPECT_FALSE (rig.stub.isUsingDoublePrecision());

    // The same processor again: nothing happens.
    rig.transport.setProcessor (&rig.stub);
    EXPECT_EQ (rig.stub.prepares.size(), 1u);

    // A restart with new settings releases it and prepares it for the new figures.
    auto other = TransportRig::makeDevice (2, 2, 44100.0, 64);
    rig.transport.audioDeviceAboutToStart (other.get());
    ASSERT_EQ (rig.stub.prepares.size(), 2u);
    EXPECT_EQ (rig.stub.releases, 1);
    EXPECT_EQ (rig.stub.prepares[1].rate, 44100.0);
    EXPECT_EQ (rig.stub.prepares[1].block, 64);

    // A stop releases it and forgets the figures; it stays attached for the next start.
    rig.device->stop();
    EXPECT_EQ (rig.stub.releases, 2);
    EXPECT_EQ (rig.transport.getSampleRate(), 0.0);
    EXPECT_EQ (rig.transport.getBlockSize(), 0);
    EXPECT_EQ (rig.transport.getProcessor(), &rig.stub);

    rig.device->start (&rig.chain);
    EXPECT_EQ (rig.stub.prepares.size(), 3u);

    // Swapping in another processor releases the old one after the swap.
    StubProcessor second;
    rig.transport.setProcessor (&second);
    EXPECT_EQ (rig.stub.releases, 3);
    ASSERT_EQ (second.prepares.size(), 1u);
    EXPECT_EQ (second.prepares[0].block, 256);

    rig.transport.releaseProcessor();
    EXPECT_EQ (second.releases, 1);
    EXPECT_EQ (rig.transport.getProcessor(), nullptr);
    rig.transport.releaseProcessor(); // nothing attached: nothing happens
    EXPECT_EQ (second.releases, 1);
}

TEST (QorTransport, ProcessorRefusingTheDeviceLayoutStillGetsEveryDeviceChannel)
{
    // The stub, like the device manager, takes only equal input and output layouts, so it cannot
    // follow a device of 2 inputs and 1 output; it keeps equal layouts and is played regardless.
    TransportRig rig (2, 1);
    rig.transport.setProcessor (&rig.stub);
    rig.device->start (&rig.chain);
    EXPECT_EQ (rig.stub.getTotalNumInputChannels(), rig.stub.getTotalNumOutputChannels());
    rig.pump (256);
    EXPECT_EQ (rig.stub.seenChannels, 2);
    EXPECT_EQ (rig.stub.seen[1][255], TransportRig::input (1, 255));
}

TEST (QorTransport, MasterLevelSetsTheOutputGainWithOrWithoutAWatcherAndPostsOnlyChanges)
{
    for (const bool watched : { false, true })
    {
        TransportRig rig;
        const auto watcher = watched ? rig.chain.getOutputMeter() : nullptr;
        test::TransportEvents events;
        rig.transport.addListener (&events);

        EXPECT_EQ (rig.transport.getMasterLevelDb(), 0.0f);
        rig.transport.setMasterLevelDb (-6.0f);
        EXPECT_FLOAT_EQ (rig.chain.getMasterGainTarget(), std::pow (10.0f, -0.3f));
        EXPECT_NEAR (rig.transport.getMasterLevelDb(), -6.0f, 1.0e-4f);
        rig.transport.setMasterLevelDb (-6.0f);

        rig.transport.setMasterLevelDb (-120.0f);
        EXPECT_EQ (rig.chain.getMasterGainTarget(), 0.0f);
        EXPECT_EQ (rig.transport.getMasterLevelDb(), -100.0f);
        rig.transport.setMasterLevelDb (-100.0f);
        rig.transport.setMasterLevelDb (-150.0f);

        // The meter measures what is sent: its own gain stays at 1.
        EXPECT_EQ (rig.chain.getOutputMeterRef().getGainTarget(), 1.0f);

        deliverPosted();
        ASSERT_EQ (events.levels.size(), 2u) << watched;
        EXPECT_NEAR (events.levels[0], -6.0f, 1.0e-4f);
        EXPECT_EQ (events.levels[1], -100.0f);
        rig.transport.removeListener (&events);
    }
}

// The level scales the audio sent to the device, ramping linearly over 2205 samples whatever the
// block size, and the master meter reports the scaled output.
TEST (QorTransport, MasterLevelScalesTheAudioSentToTheDeviceAndTheMeterSeesIt)
{
    struct Case
    {
        float fromDb, toDb;
        int block;
    };
    for (const auto& k : { Case { 0.0f, 12.0f, 64 }, Case { 0.0f, -100.0f, 1 }, Case { -100.0f, -6.0f, 256 },
                           Case { -20.0f, 0.0f, 4096 } })
    {
        TransportRig rig (2, 2, 48000.0, 4096);
        rig.stub.gain = 0.0f;
        rig.stub.offset = 0.5f; // a constant 0.5 on every output
        rig.transport.setProcessor (&rig.stub);
        rig.device->start (&rig.chain);
        const auto gainOf = [] (float dB) { return dB > -100.0f ? std::pow (10.0f, dB * 0.05f) : 0.0f; };

        // The starting level is in force after one whole ramp.
        rig.transport.setMasterLevelDb (k.fromDb);
        for (int n = 0; n < 2205; n += k.block)
            rig.pump (k.block);
        rig.pump (k.block);
        const float from = 0.5f * gainOf (k.fromDb);
        EXPECT_NEAR (rig.out (0, k.block - 1), from, 1.0e-6f) << k.toDb;

        // Watched from here on: the meter starts from silence and sees only the new ramp.
        const auto watcher = rig.chain.getOutputMeter();
        rig.transport.setMasterLevelDb (k.toDb);
        const float to = 0.5f * gainOf (k.toDb);
        int sample = 0;
        bool crossed = false;
        while (sample < 3000)
        {
            rig.pump (k.block);
            for (int i = 0; i < k.block; ++i, ++sample)
            {
                const int step = juce::jmin (sample + 1, 2205);
                const float expected = from + (to - from) * (float) step / 2205.0f;
                ASSERT_NEAR (rig.out (0, i), expected, 2.0e-4f * juce::jmax (1.0f, expected)) << k.toDb << " block " << k.block << " sample " << sample;
                ASSERT_EQ (rig.out (1, i), rig.out (0, i));
            }
            crossed = crossed || watcher->getLeftLevel() > 1.0f;
        }
        EXPECT_EQ (rig.out (0, k.block - 1), to);
        // A rising output is a new peak at every sample: the meter ends on the output's level.
        if (to > from)
        {
            EXPECT_NEAR (watcher->getLeftLevel(), to, to * 1.0e-3f) << k.toDb;
        }
        // +12 dB takes 0.5 past full scale on the way: the meter sees the clipping output.
        EXPECT_EQ (crossed, to > 1.0f);
        EXPECT_EQ (watcher->getLeftClip(), to > 1.0f ? 1 : 0);
    }
}

TEST (QorTransport, OutputMuteNotifiesOnlyWhenAskedAndOnlyOnChange)
{
    TransportRig rig;
    test::TransportEvents events;
    rig.transport.addListener (&events);
    rig.transport.setOutputMute (true, true);
    rig.transport.setOutputMute (true, true);
    rig.transport.setOutputMute (false, false);
    deliverPosted();
    EXPECT_EQ (events.mutes, std::vector<bool> { true });
    EXPECT_FALSE (rig.transport.isOutputMuted());
    rig.transport.removeListener (&events);
}

TEST (QorTransport, MicrophoneTestOnActiveInputChannelNames)
{
    struct Case
    {
        juce::StringArray names;
        int activeInputs;
        bool notMicrophone;
    };
    const Case cases[] = {
        { { "Line 1", "Line 2" }, 2, true },
        { { "Line 1", "Built-in Microphone" }, 2, false },
        { { "Line 1", "Built-in Microphone" }, 1, true }, // the microphone channel is not active
        { { "MIKROFON", "Line 2" }, 1, false },
        { {}, 0, true },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.names.joinIntoString (","));
        TransportRig rig (c.activeInputs, 2, 48000.0, 256, c.names);
        test::TransportEvents events;
        rig.transport.addListener (&events);
        rig.device->start (&rig.chain);
        EXPECT_EQ (rig.transport.isInputNotMicrophone(), c.notMicrophone);
        deliverPosted();
        EXPECT_EQ (events.starts, 1);
        rig.transport.removeListener (&events);
    }
}

TEST (QorTransport, MidiFromAnotherThreadReachesTheProcessor)
{
    TransportRig rig;
    rig.transport.setProcessor (&rig.stub);

    // Before the first start: queued without harm (the start resets the queue).
    std::thread early ([&] {
        for (int k = 0; k < 10; ++k)
        {
            auto m = juce::MidiMessage::noteOn (1, 60, 0.5f);
            m.setTimeStamp (juce::Time::getMillisecondCounterHiRes() * 0.001);
            rig.transport.handleIncomingMidiMessage (nullptr, m);
        }
    });
    early.join();

    rig.device->start (&rig.chain);
    std::thread midi ([&] {
        for (int k = 0; k < 50; ++k)
        {
            auto m = juce::MidiMessage::controllerEvent (1, 7, k);
            m.setTimeStamp (juce::Time::getMillisecondCounterHiRes() * 0.001);
            rig.transport.handleIncomingMidiMessage (nullptr, m);
        }
    });
    midi.join();
    rig.pump (256);
    EXPECT_EQ (rig.stub.midiEvents.load(), 50);
    rig.pump (256);
    EXPECT_EQ (rig.stub.midiEvents.load(), 50); // each message once
}

TEST (QorTransport, CyclesAllocateNothing)
{
    TransportRig rig (2, 1, 44100.0, 512); // inputs beyond the outputs use the scratch buffer
    rig.transport.setProcessor (&rig.stub);
    rig.device->start (&rig.chain);
    const auto watcher = rig.chain.getOutputMeter();
    juce::Random random (5);
    rig.pump (512);

    const test::AllocationCounter counter;
    for (int k = 0; k < 2000; ++k)
        rig.pump (1 + random.nextInt (k % 10 == 0 ? 4096 : 512)); // some longer than the buffer size
    EXPECT_EQ (counter.count(), 0);
    EXPECT_GT (rig.stub.blocks.load(), 2000);
}

TEST (QorTransport, PlayHeadReportsTheDefaultPatternsTempoAndMetreOnly)
{
    TransportRig rig;
    const auto position = rig.transport.getPosition();
    ASSERT_TRUE (position.hasValue());
    ASSERT_TRUE (position->getBpm().hasValue());
    EXPECT_EQ (*position->getBpm(), 120.0);
    ASSERT_TRUE (position->getTimeSignature().hasValue());
    EXPECT_EQ (position->getTimeSignature()->numerator, 4);
    EXPECT_EQ (position->getTimeSignature()->denominator, 4);
    EXPECT_FALSE (position->getIsPlaying());
    EXPECT_FALSE (position->getIsRecording());
    EXPECT_FALSE (position->getTimeInSamples().hasValue());
    EXPECT_FALSE (position->getPpqPosition().hasValue());
    EXPECT_FALSE (position->getBarCount().hasValue());

    QorRhythmPattern groove;
    groove.bpm = 155;
    groove.numerator = 12;
    groove.denominator = 8;
    rig.transport.setPositionFromPattern (groove);
    const auto after = rig.transport.getPosition();
    EXPECT_EQ (*after->getBpm(), 155.0);
    EXPECT_EQ (after->getTimeSignature()->numerator, 12);
    EXPECT_EQ (after->getTimeSignature()->denominator, 8);
}

TEST (QorTransport, MidiInputCheckEnablesNewNamesOnly)
{
    TransportRig rig;
    juce::Array<juce::MidiDeviceInfo> available;
    juce::StringArray enabled;
    rig.transport.setMidiInputAccess ([&] { return available; },
                                      [&] (const juce::String& id) { enabled.add (id); });

    struct Step
    {
        juce::Array<juce::MidiDeviceInfo> devices;
        juce::StringArray enables; // identifiers enabled by this tick
    };
    const juce::MidiDeviceInfo a { "Keys", "id-a" }, b { "Pedal", "id-b" }, a2 { "Keys", "id-a2" };
    const Step steps[] = {
        { {}, {} },                  // no devices: the known list stays empty
        { { a }, { "id-a" } },       // plugged in
        { { a }, {} },               // nothing new
        { { a, b }, { "id-b" } },    // a second one
        { { b, a }, {} },            // the same names in another order
        { { b }, {} },               // unplugged: only forgotten
        { { b, a }, { "id-a" } },    // plugged back in: enabled again
        { { b, a, a2 }, {} },        // a second device of a known name
    };
    for (size_t k = 0; k < std::size (steps); ++k)
    {
        available = steps[k].devices;
        enabled.clear();
        rig.transport.timerCallback();
        EXPECT_EQ (enabled, steps[k].enables) << "step " << k;
        juce::StringArray names;
        for (const auto& d : steps[k].devices)
            names.add (d.name);
        EXPECT_EQ (rig.transport.getKnownMidiInputs(), names) << "step " << k;
    }
}
