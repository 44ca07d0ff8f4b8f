#pragma once

#include "transport/rhythm/MidiEvent.h"

#include <juce_core/juce_core.h>

#include <cstdint>
#include <functional>
#include <memory>

namespace qor
{
class MidiEventDispacher;
class MidiEventPlayer;
class MidiTickPlayer;
class MidiTrackController;
class MidiTransmitter;

/**
    A small real-time MIDI sequencer: a sorted list of events in ticks (960 per quarter note),
    played against the clock by its own thread "SequencerUpdater" in steps of 1 ms, looping from
    the end of the list back to the loop-start tick without a gap.

    Each step advances the tick player, sends the due events through the transmitter and, at the
    loop end, wraps to the loop start, carrying the overshoot into the next loop's timing and
    sending the loop start's events in the same step. Once playing goes false the updater
    silences the receivers once and ends by itself.

    Locks: the owner's lock comes before the sequencer's lock, which comes before the tick
    player's. The updater holds the sequencer's lock for the whole of a step, and receivers are
    called with it held; they must not block. The owner sets playing, the loop start, the reset
    request and the position under the sequencer's lock, then starts the updater.

    For tests, the tick player's clock is injectable, the updater's start, step and end can be
    called without the thread, and the real-time thread start can be replaced.
*/
class MidiSequencer : public std::enable_shared_from_this<MidiSequencer>
{
public:
    static constexpr std::int64_t defaultLoopStartTick = 960;
    static constexpr int updaterStepMs = 1;
    static constexpr int realtimePriority = 8;

    /** Starts a thread with real-time priority; false when the system refuses. */
    using RealtimeStarter = std::function<bool (juce::Thread&)>;

    /** The 1 ms thread: runs the sequencer's updater start, steps and end. */
    class SequencerUpdater : public juce::Thread
    {
    public:
        explicit SequencerUpdater (MidiSequencer* owner);
        ~SequencerUpdater() override;
        void run() override;

    private:
        MidiSequencer* sequencer;
    };

    /** clock: milliseconds of a monotonic clock for the tick player; empty for the real one. */
    explicit MidiSequencer (std::function<double()> clock = {});
    /** Stops the updater (waiting at most 1000 ms) before the members go. */
    virtual ~MidiSequencer();

    juce::CriticalSection& getLock() noexcept { return lock; }

    /** playing := false; the updater then silences the receivers and ends. */
    void stop();                                         // [any]
    void setPlaying (bool shouldPlay);                   // [any]
    bool isPlaying() const;                              // [any]
    /** Appends the event (numbered in insertion order) and raises the end tick to its tick. */
    void addEvent (std::shared_ptr<MidiEvent> event);    // [any]
    /** Every receiver's allNotesOff, then every receiver's resetPitchWheels. */
    void sendAllNotesOff();                              // [any]

    /** Asks the updater to silence the receivers and restart the event scan at its next step;
        set together with a new position. */
    void requestReset();                                 // [any]
    bool isResetRequested() const;                       // [any]
    void setLoopStartTick (std::int64_t tick);           // [any]
    std::int64_t getLoopStartTick() const;               // [any]

    void setTransmitter (std::shared_ptr<MidiTransmitter> transmitter);
    const std::shared_ptr<MidiTransmitter>& getTransmitter() const noexcept { return transmitter; }
    MidiTickPlayer& getTickPlayer() const noexcept { return *tickPlayer; }
    MidiEventPlayer& getEventPlayer() const noexcept { return *eventPlayer; }
    MidiEventDispacher& getDispatcher() const noexcept { return *dispatcher; }
    MidiTrackController& getTrackController() const noexcept { return *trackController; }

    /** Starts the updater thread at real-time priority 8 or, where that is refused, as an ordinary
        thread at the highest priority. An updater that is still stepping goes on (it sees playing
        at its next step). False only when no thread could be started. */
    bool startUpdater();                                 // [any]
    /** True while an updater thread runs. */
    bool isUpdaterRunning() const;
    /** Waits until the updater thread has ended; false when it still runs after timeoutMs. Call
        it without holding the sequencer's lock. */
    bool waitForUpdaterToEnd (int timeoutMs) const;
    /** Whether the last start of the updater got real-time priority. */
    bool isUpdaterRealtime() const;
    /** Replaces the real-time start (tests force a refusal with it). */
    void setRealtimeStarter (RealtimeStarter starter);

    // The updater's work, which its thread runs; tests call them directly on a simulated clock.
    /** Sorts the events and starts the tick player's timing. */
    void updaterStart();
    /** One step, under the sequencer's lock: the reset request, the clock, the due events, the
        loop wrap; once not playing, the silencing. False when the updater should end. */
    bool updaterStep();
    /** The tick player stops timing. */
    void updaterEnd();

private:
    void playOneStep();

    juce::CriticalSection lock;
    bool resetRequest = false;
    bool playing = false;
    bool silenced = true;
    std::int64_t loopStartTick = defaultLoopStartTick;
    /** True from a thread start until its updater decides, under the lock, to end. */
    bool updaterActive = false;
    bool updaterRealtime = false;

    std::shared_ptr<MidiTransmitter> transmitter;
    std::shared_ptr<MidiTickPlayer> tickPlayer;
    std::shared_ptr<MidiEventPlayer> eventPlayer;
    std::shared_ptr<MidiEventDispacher> dispatcher;
    std::shared_ptr<MidiTrackController> trackController;
    RealtimeStarter realtimeStarter;
    SequencerUpdater updater;
};
} // namespace qor
