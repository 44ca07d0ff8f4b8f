// The rhythm player's start: the time from start() on the message thread to the first note-on of
// the default click track reaching the sequencer's receivers (the router and, beside it, this
// benchmark's receiver), on the real clock and the real threads. Reports the median and the worst
// of 50 starts in milliseconds.
#include "bench/transport/TimedSamples.h"
#include "transport/rhythm/QorRhythmPlayer.h"

#include <benchmark/benchmark.h>

#include <atomic>
#include <chrono>
#include <memory>

namespace
{
/** Signals the first note-on it receives after being armed. */
class FirstNoteReceiver : public qor::MidiReceiver
{
public:
    void arm()
    {
        seen = false;
        note.reset();
    }
    bool waitForNote (int timeoutMs) { return note.wait (timeoutMs); }

    void noteOn (int, int, int, int, bool) override
    {
        if (! seen.exchange (true))
            note.signal();
    }
    void allNotesOff() override {}
    void noteOff (int, int, int, int, bool) override {}
    void programChange (int, int) override {}
    void controlChange (int, int, int) override {}
    void pitchWheel (int, int, int, bool) override {}
    void setChannelProperty (int, const juce::String&, const juce::String&) override {}
    void resetPitchWheels() override {}

private:
    std::atomic<bool> seen { false };
    juce::WaitableEvent note;
};

void startToFirstNote (benchmark::State& state)
{
    auto player = std::make_shared<qor::QorRhythmPlayer> (nullptr);
    auto receiver = std::make_shared<FirstNoteReceiver>();
    {
        const auto sequencer = player->getSequencer();
        const juce::ScopedLock sl (sequencer->getLock());
        player->getMidiTransmitter()->addReceiver (receiver);
    }

    qor::bench::TimedSamples millis;
    int missed = 0;
    for (auto _ : state)
    {
        receiver->arm();
        const auto t0 = std::chrono::steady_clock::now();
        player->start();
        const bool arrived = receiver->waitForNote (1000);
        const auto t1 = std::chrono::steady_clock::now();
        if (arrived)
            millis.add (std::chrono::duration<double, std::milli> (t1 - t0).count());
        else
            ++missed;

        state.PauseTiming();
        player->stop();
        while (player->isPassRunning())
            juce::Thread::sleep (1);
        state.ResumeTiming();
    }
    millis.report (state, "ms");
    state.counters["missed"] = missed;
}

BENCHMARK (startToFirstNote)->Iterations (50)->UseRealTime()->Unit (benchmark::kMillisecond);
} // namespace
