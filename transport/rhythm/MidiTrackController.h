#pragma once

#include "transport/rhythm/MidiTrack.h"

#include <cstdint>
#include <vector>

namespace qor
{
class MidiSequencer;

/**
    The sequencer's table of tracks by MIDI channel, and the mute and solo filter the event
    player applies to every due event. Guarded by the sequencer's lock.
*/
class MidiTrackController
{
public:
    explicit MidiTrackController (MidiSequencer* owner) : sequencer (owner) {}
    virtual ~MidiTrackController() = default;

    /** Drops every track, then gives each listed channel, in order, a fresh track entry (neither
        muted nor soloed). A negative channel gets no entry. */
    void setChannels (const std::vector<int>& channels);

    /** The track of a channel, or nullptr when the channel has none. */
    MidiTrack* getTrackForChannel (int channel) noexcept;
    const std::vector<MidiTrack>& getTracks() const noexcept { return tracks; }

    /** False when the channel has no track. */
    bool setMute (int channel, bool mute);
    /** False when the channel has no track. */
    bool setSolo (int channel, bool solo);
    bool isAnySolo() const noexcept { return anySolo; }

    /** Whether an event of this channel plays: not when its track is muted and, while any track
        is soloed, only when its track is one of them. MidiEvent::noChannel always plays. */
    bool passes (int channel) const noexcept;

private:
    const MidiTrack* findTrack (int channel) const noexcept;

    MidiSequencer* sequencer;
    std::vector<MidiTrack> tracks;
    std::vector<std::int32_t> channelToTrack; // by channel number; -1 = no track
    bool anySolo = false;
};
} // namespace qor
