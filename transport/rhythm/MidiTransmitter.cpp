#include "transport/rhythm/MidiTransmitter.h"

#include <algorithm>
#include <utility>

namespace qor
{
void MidiTransmitter::addReceiver (std::shared_ptr<MidiReceiver> receiver)
{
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
            case MidiEventType::meta:
                return;
            case MidiEventType::programChange:
                r->programChange (channel, event.dataAt (0));
                break;
            case MidiEventType::controlChange:
                r->controlChange (channel, event.dataAt (0), event.dataAt (1));
                break;
            case MidiEventType::pitchWheel:
                r->pitchWheel (channel, event.dataAt (0), event.dataAt (1), event.dataAt (2) == 1);
                break;
            case MidiEventType::noteOff:
                r->noteOff (channel, event.dataAt (0), event.dataAt (1), event.dataAt (2), event.dataAt (3) == 1);
                break;
            case MidiEventType::noteOn:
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
