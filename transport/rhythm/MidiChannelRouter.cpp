#include "transport/rhythm/MidiChannelRouter.h"

namespace qor
{
MidiChannel* MidiChannelRouter::find (int number) const noexcept
{
    const auto it = channelsByNumber.find (number);
    return it != channelsByNumber.end() ? it->second.get() : nullptr;
}

void MidiChannelRouter::allNotesOff()
{
    for (const auto& [number, channel] : channelsByNumber)
        if (channel != nullptr)
            channel->allNotesOff();
}

void MidiChannelRouter::noteOn (int channel, int note, int velocity, int, bool)
{
    if (auto* c = find (channel))
        c->noteOn (note, velocity);
}

void MidiChannelRouter::noteOff (int channel, int note, int velocity, int, bool)
{
    if (auto* c = find (channel))
        c->noteOff (note, velocity);
}

void MidiChannelRouter::programChange (int channel, int program)
{
    if (auto* c = find (channel))
        c->programChange (program);
}

void MidiChannelRouter::controlChange (int channel, int number, int value)
{
    if (auto* c = find (channel))
        c->controlChange (number, value);
}

void MidiChannelRouter::pitchWheel (int channel, int value, int, bool)
{
    if (auto* c = find (channel))
        c->pitchWheel (value);
}

void MidiChannelRouter::setChannelProperty (int channel, const juce::String& name, const juce::String& value)
{
    if (auto* c = find (channel))
        c->setChannelProperty (name, value);
}

void MidiChannelRouter::resetPitchWheels()
{
    for (const auto& entry : channelsByNumber)
        pitchWheel (entry.first, 64, -1, false);
}

void MidiChannelRouter::getChannelIds (std::vector<int>& ids) const
{
    for (const auto& entry : channelsByNumber)
        ids.push_back (entry.first);
}

void MidiChannelRouter::setChannel (int number, std::shared_ptr<MidiChannel> channel)
{
    channelsByNumber[number] = std::move (channel);
}

void MidiChannelRouter::removeChannel (int number)
{
    channelsByNumber.erase (number);
}

std::shared_ptr<MidiChannel> MidiChannelRouter::getChannel (int number) const
{
    const auto it = channelsByNumber.find (number);
    return it != channelsByNumber.end() ? it->second : nullptr;
}
} // namespace qor
