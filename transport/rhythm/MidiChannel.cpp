/*
 * Turns note and controller calls into MIDI messages, and turns MIDI blocks into sampler audio.
 * The calling side only stamps a message and leaves it in the collector; the rendering side gets
 * it back in processBlock's MIDI buffer. Subclasses decide in handleMidiEvent what a message does
 * to the sampler.
 */
#include "transport/rhythm/MidiChannel.h"

namespace qor
{
MidiChannel::MidiChannel (const std::vector<RhythmSampler::Row>& rows, double maxSampleSeconds, int numVoices,
                          const RhythmSampleLoader& loader)
    : juce::AudioProcessor (BusesProperties().withOutput ("Output", juce::AudioChannelSet::stereo(), true)),
      sampler (rows, maxSampleSeconds, numVoices, loader)
{
    setPlayConfigDetails (0, 2, 44100.0, 1024);
}

MidiChannel::~MidiChannel() = default;

int MidiChannel::channelNibble (int number) noexcept
{
    return juce::jlimit (1, 16, number) - 1;
}

void MidiChannel::queue (const juce::MidiMessage& message)
{
    // The pointer is read once, so the one tested is the one used; with no collector set the
    // message is dropped.
    if (auto* target = collector.load())
    {
        auto stamped = message;
        stamped.setTimeStamp (juce::Time::getMillisecondCounterHiRes() / 1000.0);
        target->addMessageToQueue (stamped);
    }
}

void MidiChannel::noteOn (int note, int velocity)
{
    const auto n = channelNibble (channelNumber.load());
    // Channel number 10, note 60 and velocity 200 give the bytes 0x99, 60, 127. The note wraps at
    // 128 while the velocity is clamped.
    queue (juce::MidiMessage (0x90 | n, note & 0x7f, juce::jlimit (0, 127, velocity)));
}

void MidiChannel::noteOff (int note, int velocity)
{
    const auto n = channelNibble (channelNumber.load());
    queue (juce::MidiMessage (0x80 | n, note & 0x7f, juce::jlimit (0, 127, velocity)));
}

void MidiChannel::pitchWheel (int value)
{
    const auto n = channelNibble (channelNumber.load());
    // The value fills the upper seven bits of the 14-bit wheel position, so 64 gives 8192, the
    // centre.
    queue (juce::MidiMessage (0xe0 | n, 0, value & 0x7f));
}

void MidiChannel::programChange (int) {}

void MidiChannel::controlChange (int number, int value)
{
    const auto n = channelNibble (channelNumber.load());
    queue (juce::MidiMessage (0xb0 | n, number & 0x7f, value & 0x7f));
}

void MidiChannel::setChannelProperty (const juce::String&, const juce::String&) {}

void MidiChannel::allNotesOff()
{
    controlChange (123, 0);
}

void MidiChannel::prepareToPlay (double sampleRate, int)
{
    sampler.prepare (sampleRate);
}

void MidiChannel::processBlock (juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi)
{
    buffer.clear();
    const auto numSamples = buffer.getNumSamples();
    int position = 0;

    for (const auto metadata : midi)
    {
        // Renders up to each event before applying it: an event at sample 100 of 512 splits the
        // block into 0 to 99 and 100 to 511. The clamp keeps a position from going backwards or
        // past the end.
        const auto eventPosition = juce::jlimit (position, numSamples, metadata.samplePosition);
        sampler.render (buffer, position, eventPosition - position);
        position = eventPosition;
        handleMidiEvent (metadata.getMessage());
    }
    sampler.render (buffer, position, numSamples - position);
}

void MidiChannel::setStateInformation (const void* data, int sizeInBytes)
{
    // The channels keep no state; the data is read as a stored state would be, then dropped.
    juce::ignoreUnused (juce::AudioProcessor::getXmlFromBinary (data, sizeInBytes));
}

void MidiChannel::signalBeat() noexcept
{
    if (auto* event = beatEvent.load())
        event->signal();
}
} // namespace qor
