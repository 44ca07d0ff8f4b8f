/*
 * Fans sequencer events out to the registered receivers by turning each event type into the
 * matching receiver call. Receivers are held by shared pointer, so one stays alive at least as
 * long as it is registered here.
 */
#include "transport/rhythm/MidiTransmitter.h"

#include <algorithm>
#include <utility>

namespace qor
{
void MidiTransmitter::addReceiver (std::shared_ptr<MidiReceiver> receiver)
{
    // Null is dropped here, which lets the sending loops call through each pointer unchecked.
    // Repeats are not filtered: a receiver added twice gets each event twice.
    if (receiver != nullptr)
        receivers.push_back (std::move (receiver));
}

void MidiTransmitter::removeReceiver (const MidiReceiver* receiver)
{
    receivers.erase (std::remove_if (receivers.begin(), receivers.end(),
                                     [receiver] (const auto& r) { return r.get() == receiver; }),
                     receivers.end());
}

void MidiTransmitter::send (const MidiEvent& event) const
{
    const int channel = event.channelNumber;
    for (const auto& r : receivers)
    {
        switch (event.eventType)
        {
            case MidiEventType::Meta:
                // Ends the whole send, not just this receiver's turn, since the event is the same
                // for all of them.
                return;
            case MidiEventType::ProgramChange:
                r->programChange (channel, event.dataAt (0));
                break;
            case MidiEventType::ControlChange:
                r->controlChange (channel, event.dataAt (0), event.dataAt (1));
                break;
            case MidiEventType::PitchWheel:
                // The last value is a flag: exactly 1 counts as true, anything else as false.
                r->pitchWheel (channel, event.dataAt (0), event.dataAt (1), event.dataAt (2) == 1);
                break;
            case MidiEventType::NoteOff:
                r->noteOff (channel, event.dataAt (0), event.dataAt (1), event.dataAt (2), event.dataAt (3) == 1);
                break;
            case MidiEventType::NoteOn:
                r->noteOn (channel, event.dataAt (0), event.dataAt (1), event.dataAt (2), event.dataAt (3) == 1);
                break;
        }
    }
}

void MidiTransmitter::allNotesOff() const
{
    for (const auto& r : receivers)
        r->allNotesOff();
}

void MidiTransmitter::resetPitchWheels() const
{
    for (const auto& r : receivers)
        r->resetPitchWheels();
}
} // namespace qor
