/*
 * Forwards channel-numbered messages to the matching channel while the set of channels may change.
 * Readers take the published map through current() and use it without a lock; find() serves the
 * single-channel calls, and the two calls meant for every channel walk the whole map. Writers
 * alter a copy and hand it to publish(), so a reader sees the map before or after a change, not
 * halfway.
 */
#include "transport/rhythm/MidiChannelRouter.h"

namespace qor
{
std::shared_ptr<const MidiChannelRouter::ChannelMap> MidiChannelRouter::current() const
{
    const std::lock_guard<std::mutex> guard (mapLock);
    return channelsByNumber;
}

void MidiChannelRouter::publish (std::shared_ptr<const ChannelMap> map)
{
    {
        const std::lock_guard<std::mutex> guard (mapLock);
        // Swapping leaves the old map in the parameter; an assignment would release it with
        // mapLock still held.
        channelsByNumber.swap (map);
    }
    // The old map goes here, outside the exchange (or with the last call still walking it).
}

std::shared_ptr<MidiChannel> MidiChannelRouter::find (int number) const
{
    const auto map = current();
    const auto it = map->find (number);
    // A missing number and a stored null look the same to callers. The returned pointer keeps the
    // channel alive once the map is dropped.
    return it != map->end() ? it->second : nullptr;
}

void MidiChannelRouter::allNotesOff()
{
    const auto map = current();
    for (const auto& [number, channel] : *map)
        if (channel != nullptr)
            channel->allNotesOff();
}

void MidiChannelRouter::noteOn (int channel, int note, int velocity, int, bool)
{
    if (const auto c = find (channel))
        c->noteOn (note, velocity);
}

void MidiChannelRouter::noteOff (int channel, int note, int velocity, int, bool)
{
    if (const auto c = find (channel))
        c->noteOff (note, velocity);
}

void MidiChannelRouter::programChange (int channel, int program)
{
    if (const auto c = find (channel))
        c->programChange (program);
}

void MidiChannelRouter::controlChange (int channel, int number, int value)
{
    if (const auto c = find (channel))
        c->controlChange (number, value);
}

void MidiChannelRouter::pitchWheel (int channel, int value, int, bool)
{
    if (const auto c = find (channel))
        c->pitchWheel (value);
}

void MidiChannelRouter::setChannelProperty (int channel, const juce::String& name, const juce::String& value)
{
    if (const auto c = find (channel))
        c->setChannelProperty (name, value);
}

void MidiChannelRouter::resetPitchWheels()
{
    const auto map = current();
    for (const auto& [number, channel] : *map)
        if (channel != nullptr)
            channel->pitchWheel (64);
}

void MidiChannelRouter::getChannelIds (std::vector<int>& ids) const
{
    const auto map = current();
    for (const auto& entry : *map)
        ids.push_back (entry.first);
}

void MidiChannelRouter::setChannel (int number, std::shared_ptr<MidiChannel> channel)
{
    // Changes wait for each other; a call on the updater waits only for the exchange.
    const std::lock_guard<std::mutex> change (changeLock);
    // The copy must be made under changeLock: if two threads both copied {1} and added 2 and 3,
    // the later publish would lose the other's entry.
    auto changed = std::make_shared<ChannelMap> (*current());
    (*changed)[number] = std::move (channel);
    publish (std::move (changed));
}

void MidiChannelRouter::removeChannel (int number)
{
    const std::lock_guard<std::mutex> change (changeLock);
    auto changed = std::make_shared<ChannelMap> (*current());
    // An unknown number leaves the published map in place and the copy is discarded.
    if (changed->erase (number) > 0)
        publish (std::move (changed));
}

std::shared_ptr<MidiChannel> MidiChannelRouter::getChannel (int number) const
{
    return find (number);
}
} // namespace qor
