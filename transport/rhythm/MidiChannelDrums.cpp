/*
 * Plays a drum kit from MIDI notes, choosing the sample and the loudness of each hit as it is
 * rendered. The player's settings arrive through atomics that the audio thread reads per hit, so a
 * change counts from the next note-on and leaves ringing voices as they are.
 */
#include "transport/rhythm/MidiChannelDrums.h"

namespace qor
{
namespace
{
constexpr int drumsKickNote = 36;
constexpr int drumsAlternateKickNote = 10;
constexpr int drumsStickNote = 60;  // what notes 30 to 33 play
constexpr int drumsStickVelocity = 10;
} // namespace

const std::vector<RhythmSampler::Row>& MidiChannelDrums::getKit()
{
    // Built on the first call and kept, so the reference stays valid while the base constructor
    // loads the sounds, before this class's own members exist.
    static const std::vector<RhythmSampler::Row> kit {
        { 36, 201 }, { 10, 202 }, { 37, 209 }, { 38, 206 }, { 41, 212 }, { 42, 213 }, { 43, 211 }, { 44, 208 },
        { 75, 214 }, { 39, 210 }, { 40, 207 }, { 48, 194 }, { 49, 191 }, { 50, 190 }, { 51, 193 }, { 52, 192 },
        { 53, 189 }, { 54, 196 }, { 55, 197 }, { 56, 199 }, { 57, 200 }, { 58, 198 }, { 59, 195 }, { 71, 215 },
        { 72, 216 }, { 69, 217 }, { 70, 218 }, { 67, 219 }, { 68, 220 }, { 65, 221 }, { 66, 222 }, { 77, 183 },
        { 79, 184 }, { 81, 185 }, { 60, 205 }, { 61, 203 }, { 62, 204 }, { 47, 186 }, { 73, 187 }, { 74, 188 },
    };
    return kit;
}

MidiChannelDrums::MidiChannelDrums (const RhythmSampleLoader& loader)
    : MidiChannel (getKit(), maxSampleSeconds, numVoices, loader)
{
}

void MidiChannelDrums::setVelocityRange (int minimum, int maximum) noexcept
{
    velocityMin.store (minimum);
    velocityMax.store (maximum);
}

// With a span of 0 to 100, velocity 50 gives 1 / 100 x 50 x 4 = 2.0. The result isn't clamped:
// full velocity over the default span gives 4.0.
float MidiChannelDrums::voiceGain (int velocity, int velocityMinimum, int velocityMaximum) noexcept
{
    // A track whose note-ons all have velocity 0 has a span of 0: divide by at least 1.
    return (1.0f - static_cast<float> (velocityMinimum) / 127.0f) / static_cast<float> (juce::jmax (1, velocityMaximum))
         * static_cast<float> (velocity) * 4.0f;
}

void MidiChannelDrums::handleMidiEvent (const juce::MidiMessage& message) noexcept
{
    // JUCE reports a note-on of velocity 0 as a note-off, so such a message goes to the second
    // branch and signals no beat.
    if (message.isNoteOn())
    {
        auto note = message.getNoteNumber();
        auto velocity = static_cast<int> (message.getVelocity());
        // The kit has no rows for these four notes. Note 31 at velocity 100 becomes note 60 at
        // velocity 10, a gain of about 0.31 over the default span.
        if (note >= 30 && note <= 33)
        {
            note = drumsStickNote;
            velocity = drumsStickVelocity;
        }
        else if (note == drumsKickNote && alternateKick.load() != 0)
        {
            note = drumsAlternateKickNote;
        }
        signalBeat();
        sampler.noteOn (note, voiceGain (velocity, velocityMin.load(), velocityMax.load()));
    }
    else if (message.isNoteOff())
    {
        sampler.noteOff (message.getNoteNumber(), true);
    }
    // Everything else, control changes 120 and 123 included, leaves the voices alone: the
    // sampler's voices take no controller, pitch wheel or pressure.
}
} // namespace qor
