/*
 * Builds event records and defines their playing order; the two factories fill in the data bytes
 * that go with each type.
 */
#include "transport/rhythm/MidiEvent.h"

#include <tuple>
#include <utility>

namespace qor
{
MidiEvent::MidiEvent (std::int64_t t, std::uint16_t channel, MidiEventType type, std::vector<std::uint8_t> bytes)
    : channelNumber (channel), tick (t), eventType (type), data (std::move (bytes))
{
}

MidiEvent MidiEvent::note (std::int64_t t, std::uint16_t channel, bool on, int noteNumber, int velocity)
{
    // The casts keep the low 8 bits, so a velocity of 256 would become 0.
    return { t, channel, on ? MidiEventType::NoteOn : MidiEventType::NoteOff,
             { (std::uint8_t) noteNumber, (std::uint8_t) velocity, 255, 0 } };
}

MidiEvent MidiEvent::endOfTrack (std::int64_t t, std::uint16_t channel)
{
    return { t, channel, MidiEventType::Meta, { 0xFF, 0x2F, 0x00 } };
}

bool MidiEvent::comesBefore (const MidiEvent& a, const MidiEvent& b) noexcept
{
    // The insertion number breaks the last ties, so an unstable sort still gives a repeatable
    // order.
    return std::tie (a.tick, a.channelNumber, a.eventType, a.sequenceNumber)
         < std::tie (b.tick, b.channelNumber, b.eventType, b.sequenceNumber);
}
} // namespace qor
