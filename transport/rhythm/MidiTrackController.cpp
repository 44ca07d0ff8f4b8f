/*
 * Keeps the mute and solo state of the listed MIDI channels and decides from it whether an event
 * may sound. A table indexed by channel number leads to the entry in the track list, and lookups
 * go through one bounds-checked step.
 */
#include "transport/rhythm/MidiTrackController.h"

#include "transport/rhythm/MidiEvent.h"

#include <algorithm>

namespace qor
{
void MidiTrackController::setChannels (const std::vector<int>& channels)
{
    tracks.clear();
    anySolo = false;
    const int largest = channels.empty() ? -1 : *std::max_element (channels.begin(), channels.end());
    // Sized by the largest channel: {9, 3} gives ten slots, with slot 9 holding 0 and slot 3
    // holding 1. An empty or all-negative list gives an empty table.
    channelToTrack.assign ((size_t) std::max (largest + 1, 0), -1);
    for (const int channel : channels)
    {
        if (channel < 0)
            continue;
        channelToTrack[(size_t) channel] = (std::int32_t) tracks.size();
        auto& track = tracks.emplace_back();
        track.channelNumber = channel;
    }
}

const MidiTrack* MidiTrackController::findTrack (int channel) const noexcept
{
    if (channel < 0 || channel >= (int) channelToTrack.size())
        return nullptr;
    const auto index = channelToTrack[(size_t) channel];
    return index < 0 ? nullptr : &tracks[(size_t) index];
}

MidiTrack* MidiTrackController::getTrackForChannel (int channel) noexcept
{
    return const_cast<MidiTrack*> (findTrack (channel));
}

bool MidiTrackController::setMute (int channel, bool mute)
{
    auto* track = getTrackForChannel (channel);
    if (track == nullptr)
        return false;
    track->mute = mute;
    return true;
}

bool MidiTrackController::setSolo (int channel, bool solo)
{
    auto* track = getTrackForChannel (channel);
    if (track == nullptr)
        return false;
    track->solo = solo;
    // Worked out again over all tracks, because clearing one solo must leave the filter on while
    // another track is still soloed.
    anySolo = std::any_of (tracks.begin(), tracks.end(), [] (const MidiTrack& t) { return t.solo; });
    return true;
}

bool MidiTrackController::passes (int channel) const noexcept
{
    if (channel == MidiEvent::noChannel)
        return true;
    const auto* track = findTrack (channel);
    if (track != nullptr && track->mute)
        return false;
    return ! anySolo || (track != nullptr && track->solo);
}
} // namespace qor
