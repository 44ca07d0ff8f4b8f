/*
 * Runs playback on a thread that shares lock-guarded state with its callers. The thread calls
 * updaterStart(), then updaterStep() until it returns false, then updaterEnd(). A playing step
 * first moves the tick player's position, then has the event player scan up to it, and due events
 * leave through the dispatcher and the transmitter. Callers only set flags, add events or start
 * the thread; the next step picks the changes up.
 */
#include "transport/rhythm/MidiSequencer.h"

#include "transport/rhythm/MidiEventDispacher.h"
#include "transport/rhythm/MidiEventPlayer.h"
#include "transport/rhythm/MidiTickPlayer.h"
#include "transport/rhythm/MidiTrackController.h"
#include "transport/rhythm/MidiTransmitter.h"

#include <utility>

namespace qor
{
namespace
{
constexpr int updaterStopTimeoutMs = 1000;

bool startAtRealtimePriority (juce::Thread& thread)
{
    juce::Thread::RealtimeOptions options;
    options.priority = MidiSequencer::realtimePriority;
    return thread.startRealtimeThread (options);
}
} // namespace

MidiSequencer::SequencerUpdater::SequencerUpdater (MidiSequencer* owner)
    : juce::Thread ("SequencerUpdater"), sequencer (owner)
{
}

MidiSequencer::SequencerUpdater::~SequencerUpdater()
{
    stopThread (updaterStopTimeoutMs);
}

void MidiSequencer::SequencerUpdater::run()
{
    sequencer->updaterStart();
    // The wait comes on top of the step's own run time, but no drift builds up because the
    // position is computed from the clock, not from a count of steps.
    while (! threadShouldExit() && sequencer->updaterStep())
        wait (updaterStepMs);
    sequencer->updaterEnd();
}

MidiSequencer::MidiSequencer (std::function<double()> clock)
    : transmitter (std::make_shared<MidiTransmitter>()),
      tickPlayer (std::make_shared<MidiTickPlayer> (std::move (clock))),
      eventPlayer (std::make_shared<MidiEventPlayer> (this)),
      dispatcher (std::make_shared<MidiEventDispacher> (this)),
      trackController (std::make_shared<MidiTrackController> (this)),
      realtimeStarter (startAtRealtimePriority),
      updater (this)
{
}

MidiSequencer::~MidiSequencer()
{
    // The updater checks its exit request every step, so this never needs the forced kill.
    updater.stopThread (updaterStopTimeoutMs);
}

void MidiSequencer::stop()
{
    setPlaying (false);
}

void MidiSequencer::setPlaying (bool shouldPlay)
{
    const juce::ScopedLock sl (lock);
    playing = shouldPlay;
}

bool MidiSequencer::isPlaying() const
{
    const juce::ScopedLock sl (lock);
    return playing;
}

void MidiSequencer::addEvent (std::shared_ptr<MidiEvent> event)
{
    if (event == nullptr)
        return;
    const juce::ScopedLock sl (lock);
    // The tick is read here because the move below empties the pointer.
    tickPlayer->extendEndTick (event->tick);
    eventPlayer->addEvent (std::move (event));
}

void MidiSequencer::sendAllNotesOff()
{
    // JUCE's CriticalSection is re-entrant, so a step that already holds the lock can call this.
    const juce::ScopedLock sl (lock);
    if (transmitter == nullptr)
        return;
    transmitter->allNotesOff();
    transmitter->resetPitchWheels();
}

void MidiSequencer::requestReset()
{
    const juce::ScopedLock sl (lock);
    resetRequest = true;
}

bool MidiSequencer::isResetRequested() const
{
    const juce::ScopedLock sl (lock);
    return resetRequest;
}

void MidiSequencer::setLoopStartTick (std::int64_t tick)
{
    const juce::ScopedLock sl (lock);
    loopStartTick = tick;
}

std::int64_t MidiSequencer::getLoopStartTick() const
{
    const juce::ScopedLock sl (lock);
    return loopStartTick;
}

void MidiSequencer::setTransmitter (std::shared_ptr<MidiTransmitter> t)
{
    const juce::ScopedLock sl (lock);
    transmitter = std::move (t);
}

void MidiSequencer::setRealtimeStarter (RealtimeStarter starter)
{
    const juce::ScopedLock sl (lock);
    // An empty function would throw when startUpdater() calls it, so it selects the default start
    // instead.
    realtimeStarter = starter ? std::move (starter) : RealtimeStarter (startAtRealtimePriority);
}

bool MidiSequencer::startUpdater()
{
    const juce::ScopedLock sl (lock);
    // Both checks count: a thread may still be running after its last step cleared updaterActive,
    // and the flag stays set if the thread left on an exit request.
    if (updaterActive && updater.isThreadRunning())
        return true;

    // An updater that already decided to end touches only the tick player's lock on its way out,
    // so it can be waited for here.
    updater.waitForThreadToExit (updaterStopTimeoutMs);
    // The new thread's updaterStart() waits for the lock held here, so updaterActive is set before
    // a first step could clear it.
    updaterRealtime = realtimeStarter (updater);
    // Without a real-time limit Linux refuses real-time scheduling to an ordinary user; the
    // updater then runs as the highest ordinary thread rather than not at all.
    updaterActive = updaterRealtime || updater.startThread (juce::Thread::Priority::highest);
    return updaterActive;
}

bool MidiSequencer::isUpdaterRunning() const
{
    return updater.isThreadRunning();
}

bool MidiSequencer::waitForUpdaterToEnd (int timeoutMs) const
{
    return updater.waitForThreadToExit (timeoutMs);
}

bool MidiSequencer::isUpdaterRealtime() const
{
    const juce::ScopedLock sl (lock);
    return updaterRealtime;
}

void MidiSequencer::updaterStart()
{
    const juce::ScopedLock sl (lock);
    // Sorting comes first because begin() reads the clock; the time it takes is then not counted
    // as playback.
    eventPlayer->sortEvents();
    tickPlayer->begin();
}

bool MidiSequencer::updaterStep()
{
    const juce::ScopedLock sl (lock);
    if (playing)
    {
        playOneStep();
        return true;
    }
    // The flag starts true, so an updater that ends without having played sends nothing. A reset
    // still pending here stays pending for the next playing step.
    if (! silenced)
    {
        silenced = true;
        sendAllNotesOff();
    }
    // Cleared under the same lock as the check of playing: a later startUpdater() sees it and
    // starts a new thread instead of trusting this one.
    updaterActive = false;
    return false;
}

void MidiSequencer::playOneStep()
{
    if (resetRequest)
    {
        sendAllNotesOff();
        // Must be cleared before the scan below, as the dispatcher drops events while a reset is
        // pending.
        resetRequest = false;
        eventPlayer->sortEvents();
        // sortEvents() restarts the scan only when it really sorted, so an unchanged list needs
        // this call.
        eventPlayer->reset();
    }
    silenced = false;

    tickPlayer->advance();
    eventPlayer->playDueEvents();
    if (tickPlayer->isAtLoopEnd())
    {
        // The time overshot goes into the next loop's length: from tick 960 to 4800 at an
        // effective tempo of 120 is 2000 ms, so an overshoot of 0.4 ms leaves 1999.6 ms.
        tickPlayer->wrapTo (loopStartTick);
        // Otherwise the scan would resume past the last event and the new loop would send nothing.
        eventPlayer->reset();
        tickPlayer->advance();
        eventPlayer->playDueEvents();
    }
}

// Must not take the sequencer's lock: startUpdater() may hold it while waiting for this thread to
// exit.
void MidiSequencer::updaterEnd()
{
    tickPlayer->end();
}
} // namespace qor
