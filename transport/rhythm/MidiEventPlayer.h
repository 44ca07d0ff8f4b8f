#pragma once

#include "transport/rhythm/MidiEvent.h"

#include <cstdint>
#include <memory>
#include <vector>

namespace qor
{
class MidiSequencer;

/**
    The sequencer's sorted event list and the scan that sends the events falling due.

    Each scan sends the events from the last scanned tick up to the tick player's position and
    remembers where it stopped, so a step costs only the events that fall due. A reset starts the
    scan over from tick 0, so the first scan after it sends every event up to the position.
    Guarded by the sequencer's lock.
*/
class MidiEventPlayer
{
public:
    explicit MidiEventPlayer (MidiSequencer* owner) : sequencer (owner) {}
    virtual ~MidiEventPlayer() = default;

    /** Appends an event numbered after those already there; the list is sorted again before it
        plays. */
    void addEvent (std::shared_ptr<MidiEvent> event);
    void clearEvents();
    const std::vector<std::shared_ptr<MidiEvent>>& getEvents() const noexcept { return events; }

    /** Puts the list in playing order (tick, channel, type, insertion number) if an event was
        added since the last sort; then restarts the scan. */
    void sortEvents();

    /** Starts the scan over from tick 0. */
    void reset() noexcept;
    /** Sends, through the sequencer's dispatcher, every event that passes the track filter from
        the last scanned tick up to the position. */
    void playDueEvents();

    std::int64_t getScanTick() const noexcept { return scanTick; }

private:
    MidiSequencer* sequencer;
    std::vector<std::shared_ptr<MidiEvent>> events;
    bool sorted = true;
    std::int64_t scanTick = 0;
    std::int64_t previousScanTick = 0;
    std::int32_t nextIndex = 0;
    std::int64_t nextIndexTick = 0;
};
} // namespace qor
