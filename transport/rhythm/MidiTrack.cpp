/*
 * Gives a rhythm track value semantics over the messages it owns, and writes its accented clicks.
 */
#include "transport/rhythm/MidiTrack.h"

namespace qor
{
MidiTrack::MidiTrack (const MidiTrack& other)
    : trackType (other.trackType),
      channelNumber (other.channelNumber),
      solo (other.solo),
      mute (other.mute),
      properties (other.properties),
      velocityMin (other.velocityMin),
      velocityMax (other.velocityMax)
{
    for (const auto* m : other.messages)
        messages.add (new juce::MidiMessage (*m));
}

MidiTrack& MidiTrack::operator= (const MidiTrack& other)
{
    if (this != &other)
    {
        // The copy is complete before anything here changes; the move then hands its messages
        // over, so the old ones are freed and the two tracks share no message.
        MidiTrack copy (other);
        *this = std::move (copy);
    }
    return *this;
}

void MidiTrack::addAccentClick (std::int64_t tick, std::int64_t length)
{
    constexpr int accentNote = 33, clickVelocity = 116;
    messages.add (new juce::MidiMessage (0x9e, accentNote, clickVelocity, static_cast<double> (tick)));
    if (length > 0)
        messages.add (new juce::MidiMessage (0x8e, accentNote, clickVelocity, static_cast<double> (tick + length)));
}
} // namespace qor
