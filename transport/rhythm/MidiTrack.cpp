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
        MidiTrack copy (other);
        *this = std::move (copy);
    }
    return *this;
}
} // namespace qor
