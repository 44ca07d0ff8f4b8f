/*
 * Hands a due event to the sequencer's current transmitter; with a reset pending or no transmitter
 * set, the event is dropped, not kept for later.
 */
#include "transport/rhythm/MidiEventDispacher.h"

#include "transport/rhythm/MidiSequencer.h"
#include "transport/rhythm/MidiTransmitter.h"

namespace qor
{
void MidiEventDispacher::dispatch (const MidiEvent& event)
{
    const juce::ScopedLock sl (sequencer->getLock());
    if (sequencer->isResetRequested())
        return;
    if (const auto transmitter = sequencer->getTransmitter())
        transmitter->send (event);
}
} // namespace qor
