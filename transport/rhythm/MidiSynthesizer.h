#pragma once

#include "transport/rhythm/MidiChannel.h"
#include "transport/rhythm/MidiTrack.h"

#include <memory>

namespace qor
{
/**
    What renders the rhythm player's channels: the player itself (it renders them in its device
    callback), or a recording stand-in in tests. Called on the message thread.
*/
class MidiSynthesizer
{
public:
    virtual ~MidiSynthesizer() = default;

    /** Joins the audio device. */
    virtual void attach() = 0;
    /** Leaves the audio device. */
    virtual void detach() = 0;
    virtual bool isReady() = 0;
    /** The channel that plays the track, configured for it and rendered from now on; empty for
        an empty track. */
    virtual std::shared_ptr<MidiChannel> createChannel (std::shared_ptr<MidiTrack> track) = 0;
    /** Stops rendering the channel and releases its resources. */
    virtual void removeChannel (std::shared_ptr<MidiChannel> channel) = 0;
    virtual bool hasChannel (std::shared_ptr<MidiChannel> channel) = 0;
};

/** How the player plays: loop is set by every start (playback repeats the track until stopped). */
struct MidiPlayerMode
{
    bool loop = false;
};
} // namespace qor
