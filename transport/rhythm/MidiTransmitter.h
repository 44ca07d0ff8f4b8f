#pragma once

#include "transport/rhythm/MidiEvent.h"
#include "transport/rhythm/MidiReceiver.h"

#include <memory>
#include <vector>

namespace qor
{
/**
    The sequencer's output: hands each due event, as the receiver call its type names, to every
    receiver in the order they were added. Guarded by the sequencer's lock: receivers are added
    while the sequencer is set up and called on its updater thread.
*/
class MidiTransmitter
{
public:
    virtual ~MidiTransmitter() = default;

    void addReceiver (std::shared_ptr<MidiReceiver> receiver);
    void removeReceiver (const MidiReceiver* receiver);
    const std::vector<std::shared_ptr<MidiReceiver>>& getReceivers() const noexcept { return receivers; }

    /** Sends the event to every receiver; a meta event sends nothing. */
    void send (const MidiEvent& event) const;
    void allNotesOff() const;
    void resetPitchWheels() const;

private:
    std::vector<std::shared_ptr<MidiReceiver>> receivers;
};
} // namespace qor
