/*
 * Keeps the event list in order and sends what falls due between two scans. Adding only marks the
 * list unsorted, so sortEvents() has to run before playDueEvents() relies on the order. The scan's
 * place is an index paired with the tick it was taken at.
 */
#include "transport/rhythm/MidiEventPlayer.h"

#include "transport/rhythm/MidiEventDispacher.h"
#include "transport/rhythm/MidiSequencer.h"
#include "transport/rhythm/MidiTickPlayer.h"
#include "transport/rhythm/MidiTrackController.h"

#include <algorithm>
#include <utility>

namespace qor
{
void MidiEventPlayer::addEvent (std::shared_ptr<MidiEvent> event)
{
    if (event == nullptr)
        return;
    event->sequenceNumber = (std::int32_t) events.size();
    events.push_back (std::move (event));
    sorted = false;
}

void MidiEventPlayer::clearEvents()
{
    events.clear();
    sorted = true;
    reset();
}

void MidiEventPlayer::sortEvents()
{
    if (sorted)
        return;
    std::sort (events.begin(), events.end(),
               [] (const auto& a, const auto& b) { return MidiEvent::comesBefore (*a, *b); });
    sorted = true;
    // Sorting moves events to other indices, so the remembered one would point at the wrong event.
    reset();
}

void MidiEventPlayer::reset() noexcept
{
    nextIndex = 0;
    nextIndexTick = 0;
    scanTick = 0;
}

void MidiEventPlayer::playDueEvents()
{
    const juce::ScopedLock sl (sequencer->getLock());
    const size_t first = scanTick == nextIndexTick ? (size_t) nextIndex : 0;
    previousScanTick = scanTick;
    scanTick = sequencer->getTickPlayer().getPosition();

    auto& tracks = sequencer->getTrackController();
    auto& dispatcher = sequencer->getDispatcher();
    for (size_t i = first; i < events.size(); ++i)
    {
        const auto& event = *events[i];
        // The first later event ends the scan. With events at 0, 480 and 960, position 500 sends
        // two and stores index 2; a scan at 960 resumes there and sends the third.
        if (scanTick < event.tick)
        {
            nextIndex = (std::int32_t) i;
            nextIndexTick = scanTick;
            return;
        }
        if (event.tick >= previousScanTick && tracks.passes (event.channelNumber))
            dispatcher.dispatch (event);
    }
    // Every event is behind the scan: the next scan resumes past the end instead of going over
    // the whole list again and sending the events of this tick a second time.
    nextIndex = (std::int32_t) events.size();
    nextIndexTick = scanTick;
}
} // namespace qor
