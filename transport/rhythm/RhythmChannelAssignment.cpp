/*
 * Keeps the router's numbered channels and the synthesizer's rendered channels in step with a list
 * of tracks. Removal takes an entry out of both objects, while creation asks the synthesizer for a
 * channel and stores it in the router under the track's number. Creation skips a number the router
 * already held, so a stale entry has to be removed first for its track to get a new channel.
 */
#include "transport/rhythm/RhythmChannelAssignment.h"

#include <algorithm>

namespace qor::rhythm_channels
{
namespace
{
std::vector<int> heldChannels (const MidiChannelRouter& router)
{
    std::vector<int> ids;
    router.getChannelIds (ids);
    return ids;
}

void removeEntry (MidiChannelRouter& router, MidiSynthesizer& synthesizer, int number)
{
    // The synthesizer goes first because the channel is looked up in the router, which loses the
    // entry on the next line.
    synthesizer.removeChannel (router.getChannel (number));
    router.removeChannel (number);
}
} // namespace

void removeAllChannels (MidiChannelRouter& router, MidiSynthesizer& synthesizer)
{
    // The numbers are a copy, so entries can leave the router during the loop.
    for (const auto number : heldChannels (router))
        removeEntry (router, synthesizer, number);
}

void removeUnusedChannels (MidiChannelRouter& router, MidiSynthesizer& synthesizer,
                           const std::vector<std::shared_ptr<MidiTrack>>& tracks)
{
    for (const auto number : heldChannels (router))
    {
        const bool used = std::any_of (tracks.begin(), tracks.end(), [number] (const auto& t) {
            return t != nullptr && t->channelNumber == number;
        });
        if (! used || ! synthesizer.hasChannel (router.getChannel (number)))
            removeEntry (router, synthesizer, number);
    }
}

void createTrackChannels (MidiChannelRouter& router, MidiSynthesizer& synthesizer,
                          const std::vector<std::shared_ptr<MidiTrack>>& tracks)
{
    const auto heldBefore = heldChannels (router);
    auto contains = [] (const std::vector<int>& ids, int number) { return std::find (ids.begin(), ids.end(), number) != ids.end(); };

    for (const auto& track : tracks)
    {
        if (track == nullptr)
            continue;

        if (track->channelNumber < lowestChannel)
        {
            // Read again for each unnumbered track, so that a channel stored earlier in this loop
            // counts as taken: with 1 and 3 held, two such tracks get 2 and then 4.
            const auto held = heldChannels (router);
            track->channelNumber = -1;
            for (int number = lowestChannel; number <= highestChannel; ++number)
                if (! contains (held, number))
                {
                    track->channelNumber = number;
                    break;
                }
            if (track->channelNumber < lowestChannel)
                continue; // every channel is taken: this track does not play
        }

        if (! contains (heldBefore, track->channelNumber))
            if (auto channel = synthesizer.createChannel (track))
                router.setChannel (track->channelNumber, std::move (channel));
    }
}
} // namespace qor::rhythm_channels
