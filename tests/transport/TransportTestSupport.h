/*
 * Test doubles for driving a transport without a real plug-in or user interface: a processor and a
 * listener that keep what they are called with in public fields. The processor copies a block's
 * input before overwriting the same buffer, so a test can compare what arrived with what left. Of
 * its fields only the block and MIDI counts are atomic, so the others are to be read while no
 * other thread is processing. The listener appends mute and level values in the order they arrive.
 */
#pragma once

#include "transport/QorTransport.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <array>
#include <atomic>
#include <vector>

namespace qor::test
{
/** A processor that records what it is given and writes out = in * gain + offset. Like the
    device manager it keeps its stereo buses unless asked for equal inputs and outputs. Its
    recording is sized up front, so processing allocates nothing. */
class StubProcessor : public juce::AudioProcessor
{
public:
    // Limits of the recording, not of the processing: channels past the eighth and samples past
    // 8192 still get gain and offset but are not kept.
    static constexpr int maxChannels = 8;
    static constexpr int maxSamples = 8192;

    StubProcessor()
        : juce::AudioProcessor (BusesProperties()
                                    .withInput ("In", juce::AudioChannelSet::stereo(), true)
                                    .withOutput ("Out", juce::AudioChannelSet::stereo(), true))
    {
        for (auto& c : seen)
            c.assign ((size_t) maxSamples, 0.0f);
        prepares.reserve (64);
    }

    struct Prepare
    {
        double rate;
        int block;
    };

    void prepareToPlay (double rate, int block) override { prepares.push_back ({ rate, block }); }
    void releaseResources() override { ++releases; }

    void processBlock (juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi) override
    {
        const int n = buffer.getNumSamples();
        seenChannels = buffer.getNumChannels();
        seenSamples = n;
        // This copy has to come before the gain loop, which works in place and would otherwise
        // leave only the output to record.
        for (int c = 0; c < juce::jmin (maxChannels, buffer.getNumChannels()); ++c)
            std::copy_n (buffer.getReadPointer (c), juce::jmin (n, maxSamples), seen[(size_t) c].begin());
        midiEvents += midi.getNumEvents();
        for (int c = 0; c < buffer.getNumChannels(); ++c)
        {
            auto* d = buffer.getWritePointer (c);
            for (int i = 0; i < n; ++i)
                d[i] = d[i] * gain + offset;
        }
        ++blocks;
    }

    bool isBusesLayoutSupported (const BusesLayout& layouts) const override
    {
        return layouts.getMainInputChannelSet() == layouts.getMainOutputChannelSet();
    }

    const juce::String getName() const override { return "Stub"; }
    double getTailLengthSeconds() const override { return 0.0; }
    bool acceptsMidi() const override { return true; }
    bool producesMidi() const override { return false; }
    juce::AudioProcessorEditor* createEditor() override { return nullptr; }
    bool hasEditor() const override { return false; }
    int getNumPrograms() override { return 1; }
    int getCurrentProgram() override { return 0; }
    void setCurrentProgram (int) override {}
    const juce::String getProgramName (int) override { return {}; }
    void changeProgramName (int, const juce::String&) override {}
    void getStateInformation (juce::MemoryBlock&) override {}
    void setStateInformation (const void*, int) override {}

    // Neither silence nor signal passes unchanged: 0 leaves as 0.5 and 1 as 2.5, while a second
    // pass would give 5.5, so skipped and doubled calls both show.
    float gain = 2.0f, offset = 0.5f;
    std::vector<Prepare> prepares;
    int releases = 0;
    // Raised after the other fields of a block are written, so a thread that sees the new count
    // also sees that block's data.
    std::atomic<int> blocks { 0 }, midiEvents { 0 };
    int seenChannels = 0, seenSamples = 0;
    // Holds the latest block only; after a shorter block, samples from seenSamples onwards are
    // left over from earlier ones.
    std::array<std::vector<float>, maxChannels> seen;
};

/** Records the transport's notifications. */
struct TransportEvents : public QorTransport::Listener
{
    void deviceAboutToStart() override { ++starts; }
    void outputMuteChanged (bool m) override { mutes.push_back (m); }
    void masterLevelChanged (float dB) override { levels.push_back (dB); }

    int starts = 0;
    std::vector<bool> mutes;
    std::vector<float> levels;
};
} // namespace qor::test
