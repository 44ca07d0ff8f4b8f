/*
 * Plays metronome clicks from MIDI notes, with mapNote turning the incoming note into the sample
 * of the current sound and accent for both note-on and note-off.
 */
#include "transport/rhythm/MidiChannelMetronome.h"

namespace qor
{
namespace
{
constexpr int metronomeNormalNote = 32;
} // namespace

const std::vector<RhythmSampler::Row>& MidiChannelMetronome::getClicks()
{
    // Sounds come in pairs, the even note normal and the odd one accented, which mapNote's step of
    // 2 relies on.
    static const std::vector<RhythmSampler::Row> clicks {
        { 32, 1551 }, { 33, 1557 }, { 34, 1552 }, { 35, 1558 }, { 36, 1553 }, { 37, 1559 },
        { 38, 1554 }, { 39, 1560 }, { 40, 1555 }, { 41, 1561 }, { 42, 1556 }, { 43, 1562 },
    };
    return clicks;
}

MidiChannelMetronome::MidiChannelMetronome (const RhythmSampleLoader& loader)
    : MidiChannel (getClicks(), maxSampleSeconds, numVoices, loader)
{
}

int MidiChannelMetronome::mapNote (int note) const noexcept
{
    // With sound 2, note 33 plays 37 when the accent is on and 36 when it is off.
    return (accentOn.load() ? note : metronomeNormalNote) + 2 * soundIndex.load();
}

void MidiChannelMetronome::handleMidiEvent (const juce::MidiMessage& message) noexcept
{
    if (message.isNoteOn())
    {
        signalBeat();
        sampler.noteOn (mapNote (message.getNoteNumber()), message.getFloatVelocity());
    }
    else if (message.isNoteOff())
    {
        sampler.noteOff (mapNote (message.getNoteNumber()), true);
    }
    else if (message.isAllNotesOff() || message.isAllSoundOff())
    {
        sampler.allNotesOff (true);
    }
}
} // namespace qor
