#pragma once

#include "transport/rhythm/MidiEvent.h"

namespace qor
{
class MidiSequencer;

/** The event player's way out: sends a due event through the sequencer's transmitter, under the
    sequencer's lock, unless a reset is pending (the receivers are about to be silenced). */
class MidiEventDispacher
{
public:
    explicit MidiEventDispacher (MidiSequencer* owner) : sequencer (owner) {}
    virtual ~MidiEventDispacher() = default;

    void dispatch (const MidiEvent& event);

private:
    MidiSequencer* sequencer;
};
} // namespace qor
