#pragma once

#include "transport/rhythm/MidiReceiver.h"
#include "transport/rhythm/MidiSequencer.h"
#include "transport/rhythm/MidiTickPlayer.h"
#include "transport/rhythm/MidiTransmitter.h"

#include <juce_core/juce_core.h>

#include <memory>
#include <string>
#include <vector>

namespace qor::test
{
/** A clock the test moves by hand, in milliseconds. */
struct SimulatedClock
{
    std::shared_ptr<double> nowMs = std::make_shared<double> (1000.0);

    std::function<double()> function() const
    {
        return [now = nowMs] { return *now; };
    }
    void set (double ms) { *nowMs = ms; }
    double get() const { return *nowMs; }
};

/** Records every call it gets as a line of text with the clock time it arrived. Receivers made
    with another's journal write into the same one, so the order across receivers shows. Safe to
    read from another thread while the updater sends. */
class RecordingReceiver : public MidiReceiver
{
public:
    struct Entry
    {
        std::string text;
        double ms = 0.0;
    };

    struct Journal
    {
        juce::CriticalSection lock;
        std::vector<Entry> entries;
        size_t signalCount = 0;
        juce::WaitableEvent* signalEvent = nullptr;
    };

    explicit RecordingReceiver (std::function<double()> clock, std::string name = {},
                                std::shared_ptr<Journal> shared = std::make_shared<Journal>())
        : clockFn (std::move (clock)), prefix (std::move (name)), journal (std::move (shared))
    {
    }

    void allNotesOff() override { add ("allNotesOff"); }
    void noteOn (int channel, int note, int velocity, int, bool) override
    {
        add ("on " + std::to_string (channel) + " " + std::to_string (note) + " " + std::to_string (velocity));
    }
    void noteOff (int channel, int note, int, int, bool) override
    {
        add ("off " + std::to_string (channel) + " " + std::to_string (note));
    }
    void programChange (int channel, int program) override
    {
        add ("program " + std::to_string (channel) + " " + std::to_string (program));
    }
    void controlChange (int channel, int number, int value) override
    {
        add ("cc " + std::to_string (channel) + " " + std::to_string (number) + " " + std::to_string (value));
    }
    void pitchWheel (int channel, int value, int, bool) override
    {
        add ("wheel " + std::to_string (channel) + " " + std::to_string (value));
    }
    void setChannelProperty (int channel, const juce::String& name, const juce::String&) override
    {
        add ("property " + std::to_string (channel) + " " + name.toStdString());
    }
    void resetPitchWheels() override { add ("resetPitchWheels"); }

    const std::shared_ptr<Journal>& getJournal() const noexcept { return journal; }

    std::vector<Entry> entries() const
    {
        const juce::ScopedLock sl (journal->lock);
        return journal->entries;
    }
    std::vector<std::string> texts() const
    {
        std::vector<std::string> out;
        for (const auto& e : entries())
            out.push_back (e.text);
        return out;
    }
    void clear()
    {
        const juce::ScopedLock sl (journal->lock);
        journal->entries.clear();
    }
    /** The event is signalled once the journal holds this many entries. */
    void signalAt (size_t count, juce::WaitableEvent* event)
    {
        const juce::ScopedLock sl (journal->lock);
        journal->signalCount = count;
        journal->signalEvent = event;
    }

private:
    void add (std::string text)
    {
        const juce::ScopedLock sl (journal->lock);
        journal->entries.push_back ({ prefix + text, clockFn() });
        if (journal->signalEvent != nullptr && journal->entries.size() >= journal->signalCount)
            journal->signalEvent->signal();
    }

    std::function<double()> clockFn;
    std::string prefix;
    std::shared_ptr<Journal> journal;
};

/** Starts playback the way the rhythm player does: loop start and position at tick 960, playing,
    reset requested. */
inline void startPlaying (MidiSequencer& sequencer, std::int64_t startTick = MidiSequencer::defaultLoopStartTick)
{
    const juce::ScopedLock sl (sequencer.getLock());
    sequencer.setLoopStartTick (startTick);
    sequencer.setPlaying (true);
    sequencer.requestReset();
    sequencer.getTickPlayer().setPosition (startTick);
}

inline std::shared_ptr<MidiEvent> noteOnAt (std::int64_t tick, int note, std::uint16_t channel = 1, int velocity = 100)
{
    return std::make_shared<MidiEvent> (MidiEvent::note (tick, channel, true, note, velocity));
}
} // namespace qor::test
