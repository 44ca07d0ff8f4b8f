#pragma once

#include "transport/QorBeatEvent.h"
#include "transport/rhythm/RhythmMidiCollector.h"
#include "transport/rhythm/RhythmSampler.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <atomic>
#include <memory>
#include <vector>

namespace qor
{
/**
    One sampled synthesiser channel of the rhythm player, as a juce::AudioProcessor.

    The message operations (noteOn ... allNotesOff) run on the sequencer's updater thread or the
    message thread: each builds one timestamped MIDI message and queues it in the player's
    collector, nothing more. The player's audio callback takes the block's messages from the
    collector and hands them to processBlock, which clears the buffer and renders the sampler,
    every event at its own sample position. processBlock never locks, allocates or touches a file.
*/
class MidiChannel : public juce::AudioProcessor
{
public:
    /** Loads the sounds of rows through the loader and makes numVoices voices. [message] */
    MidiChannel (const std::vector<RhythmSampler::Row>& rows, double maxSampleSeconds, int numVoices,
                 const RhythmSampleLoader& loader);
    ~MidiChannel() override;

    // ---- Messages (queued in the collector) [sequencer, message] ----
    virtual void noteOn (int note, int velocity);
    virtual void noteOff (int note, int velocity);
    virtual void pitchWheel (int value);
    virtual void programChange (int program);
    virtual void controlChange (int number, int value);
    virtual void setChannelProperty (const juce::String& name, const juce::String& value);
    virtual void allNotesOff();

    /** The MIDI channel nibble of a channel number: 0 for 0 or less, 15 for 16 or more. */
    static int channelNibble (int channelNumber) noexcept;

    void setChannelNumber (int number) noexcept { channelNumber.store (number); }
    int getChannelNumber() const noexcept { return channelNumber.load(); }
    void setPrepared (bool isPrepared) noexcept { prepared.store (isPrepared); }
    bool isPrepared() const noexcept { return prepared.load(); }
    /** Not owned; set before the sequencer runs. [message] */
    void setCollector (RhythmMidiCollector* newCollector) noexcept { collector.store (newCollector); }
    /** Not owned; signalled on every rendered note-on. [message] */
    void setBeatEvent (QorBeatEvent* event) noexcept { beatEvent.store (event); }

    RhythmSampler& getSampler() noexcept { return sampler; }

    // ---- juce::AudioProcessor ----
    const juce::String getName() const override { return "Metronome Synth"; }
    void prepareToPlay (double sampleRate, int maximumExpectedSamplesPerBlock) override;
    void releaseResources() override {}
    /** [audio] */
    void processBlock (juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi) override;
    using juce::AudioProcessor::processBlock;
    double getTailLengthSeconds() const override { return 0.0; }
    bool acceptsMidi() const override { return true; }
    bool producesMidi() const override { return false; }
    juce::AudioProcessorEditor* createEditor() override { return nullptr; }
    bool hasEditor() const override { return false; }
    int getNumPrograms() override { return 1; }
    int getCurrentProgram() override { return 0; }
    void setCurrentProgram (int) override {}
    const juce::String getProgramName (int) override { return "Default"; }
    void changeProgramName (int, const juce::String&) override {}
    void getStateInformation (juce::MemoryBlock&) override {}
    void setStateInformation (const void* data, int sizeInBytes) override;
    bool isBusesLayoutSupported (const BusesLayout&) const override { return true; }

protected:
    /** Plays one message of the block at the current render position. [audio] */
    virtual void handleMidiEvent (const juce::MidiMessage& message) noexcept = 0;
    /** [audio] */
    void signalBeat() noexcept;

    RhythmSampler sampler;

private:
    void queue (const juce::MidiMessage& message);

    std::atomic<int> channelNumber { 0 };
    std::atomic<bool> prepared { false };
    std::atomic<RhythmMidiCollector*> collector { nullptr };
    std::atomic<QorBeatEvent*> beatEvent { nullptr };

    JUCE_DECLARE_NON_COPYABLE (MidiChannel)
};
} // namespace qor
