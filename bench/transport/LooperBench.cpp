// Cost of the looper on the audio thread: its device callback plus addRecordInput per cycle, at
// 128 and 512 frames, with 1, 8 and 32 layers playing (half of them from their loop files, the
// rest from memory), once only playing and once while a further layer is overdubbed; median and
// worst cycle against the cycle's deadline.
#include "bench/transport/LooperBenchRig.h"
#include "bench/transport/TimedSamples.h"

#include <benchmark/benchmark.h>

#include <string>

namespace
{
using qor::bench::looperRate;
/** The loop's length: below the record memory's chunk of one second, so that every layer's
    memory is one chunk. */
constexpr double looperBenchLoopSeconds = 0.8;

/** Keeps a thread of the job pool busy until released. */
struct HoldingJob : juce::ThreadPoolJob
{
    HoldingJob() : juce::ThreadPoolJob ("hold") {}
    JobStatus runJob() override
    {
        started.signal();
        while (! release.wait (5) && ! shouldExit())
        {
        }
        return jobHasFinished;
    }
    juce::WaitableEvent started, release;
};

/** Arguments: frames, layers, overdubbing (0 or 1). */
void looperCycle (benchmark::State& state)
{
    juce::ScopedJuceInitialiser_GUI juce; // the message loop: timers, posted calls
    const auto frames = (int) state.range (0);
    const auto numLayers = (int) state.range (1);
    const bool overdubbing = state.range (2) != 0;

    qor::bench::LooperServices services;
    qor::bench::LooperRig rig (frames);
    rig.buildLooper();
    rig.startLooperDevice();
    auto& looper = *rig.looper;
    const int withFiles = juce::jmax (1, numLayers / 2);

    // The first half of the layers: recorded, written to their loop files, and played from
    // there (their memory goes back to the pool). The first layer fixes the loop length: it is
    // recorded block by block here, so that the length is exact.
    looper.start();
    for (int n = (int) (looperBenchLoopSeconds * looperRate / frames); n > 0; --n)
        rig.cycle();
    looper.start();
    rig.cycle();
    looper.pollAudioThread();
    rig.startDevice();
    rig.play (0.1, true);
    for (int l = 1; l < withFiles; ++l)
    {
        looper.start();
        rig.play (looperBenchLoopSeconds, true); // once round the loop
        looper.start();
        rig.play (0.1, true);
    }
    const auto deadline = juce::Time::getMillisecondCounterHiRes() + 30000.0;
    const auto filesTookOver = [&]
    {
        for (auto& l : looper.getLayers())
            if (! l->isPlayingFromFile() || l->getRecording().getNumFrames() > 0)
                return false;
        return true;
    };
    while (! filesTookOver() && juce::Time::getMillisecondCounterHiRes() < deadline)
        rig.play (0.05, true);

    // The second half: recorded while both threads of the job pool are held, so that their
    // writes wait in the queue and they play from memory. The device runs slower here: the
    // record memory's pool is topped up every 100 ms.
    HoldingJob holds[2];
    for (auto& h : holds)
        services.services->getJobPool()->addJob (&h, false);
    for (auto& h : holds)
        h.started.wait (10000);
    rig.speed = 8.0;
    for (int l = withFiles; l < numLayers; ++l)
    {
        looper.start();
        rig.play (0.4, true);
        looper.start();
        rig.play (0.1, true);
    }
    rig.play (0.05, true);
    rig.stopDevice();
    // The pool's threads stay held while the cycles are timed: the queued writes wait.
    const auto releaseHolds = [&]
    {
        for (auto& h : holds)
        {
            h.release.signal();
            services.services->getJobPool()->waitForJobToFinish (&h, 10000);
        }
    };

    std::int64_t missing = 0;
    for (auto& l : looper.getLayers())
        missing += l->getMissingSamples();
    const auto layers = (int) looper.getLayers().size();
    const int fromFile = rig.countFromFile();
    if (layers != numLayers || fromFile != withFiles || missing > 0 || looper.getState() != qor::QorLooperRules::playing)
    {
        state.SkipWithError (("set-up: " + std::to_string (layers) + " layers, " + std::to_string (fromFile) + " from files, "
                              + std::to_string (missing) + " frames lost, state " + std::to_string (looper.getState())
                              + ", errors: " + services.services->errors.joinIntoString (" | ").toStdString())
                                 .c_str());
        releaseHolds();
        return;
    }
    if (overdubbing)
    {
        looper.start(); // the overdub goes on round the loop for as long as the benchmark runs
        rig.cycle();
    }

    qor::bench::CycleTimes times;
    for (auto _ : state)
        times.time ([&] { rig.cycle(); });
    times.report (state, frames, looperRate);
    state.counters["layers"] = (double) layers;
    state.counters["from_file"] = (double) rig.countFromFile();
    state.counters["overdubbing"] = looper.getRecordingLayer() != nullptr ? 1.0 : 0.0;
    releaseHolds();
}
} // namespace

BENCHMARK (looperCycle)
    ->ArgsProduct ({ { 128, 512 }, { 1, 8, 32 }, { 0, 1 } })
    ->ArgNames ({ "frames", "layers", "overdub" })
    ->Unit (benchmark::kMicrosecond);
