// The rhythm player's start: the time from start() on the message thread to the first note-on of
// the default click track reaching the sequencer's receivers (the router and, beside it, this
// benchmark's receiver), on the real clock and the real threads. Reports the median and the worst
// of 50 starts in milliseconds. Then its device callback at 64, 128 and 256 frames with the
// groove's 64 drum voices ringing and the reverb on, against the block's deadline.
#include "bench/transport/TimedSamples.h"
#include "tests/support/FakeAudioIODevice.h"
#include "transport/QorRhythmPatterns.h"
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

void rhythmCallback (benchmark::State& state)
{
    const int frames = static_cast<int> (state.range (0));
    constexpr double rate = 48000.0;
    auto player = std::make_shared<qor::QorRhythmPlayer> (nullptr);
    auto groove = *qor::QorRhythmPatterns::getDefaultDrumsPattern();
    groove.reverb = 0.5f;
    player->setPattern (groove);
    player->start();
    player->stop(); // the channel stays rendered; the voices below ring without the sequencer

    qor::test::FakeAudioIODevice device ({ .sampleRate = rate, .blockSize = frames });
    device.openWith (0, 2);
    device.start (player.get());
    auto drums = player->getDrumsChannel();
    const auto& kit = qor::MidiChannelDrums::getKit();
    for (int i = 0; i < qor::MidiChannelDrums::numVoices; ++i)
        drums->noteOn (kit[(size_t) i % kit.size()].note, 100);

    qor::bench::CycleTimes cycles;
    for (auto _ : state)
        cycles.time ([&] { device.pump (frames); });
    cycles.report (state, frames, rate);
    device.stop();
}

BENCHMARK (rhythmCallback)->Arg (64)->Arg (128)->Arg (256)->Iterations (3000);
BENCHMARK (startToFirstNote)->Iterations (50)->UseRealTime()->Unit (benchmark::kMillisecond);
} // namespace
