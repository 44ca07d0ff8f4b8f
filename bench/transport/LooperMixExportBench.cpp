// The looper's mix export: 8 layers of a 30-second loop at 48 kHz (4 playing from their loop
// files, 4 from memory) rendered into a WAV file on a thread of its own with the export's 1 ms
// pause after each block, while the looper plays on in real time; the render's wall and CPU
// seconds, and the looper's median and worst cycle meanwhile against the cycle's deadline.
#include "bench/transport/LooperBenchRig.h"
#include "bench/transport/TimedSamples.h"
#include "transport/looper/QorLooperMixExport.h"

#include <benchmark/benchmark.h>

#include <ctime>
#include <string>
#include <thread>

namespace
{
using qor::bench::looperRate;
constexpr double mixBenchLoopSeconds = 30.0;
constexpr int mixBenchLayers = 8, mixBenchFromFiles = 4, mixBenchFrames = 512;

/** Keeps a thread of the job pool busy until released. */
struct MixHoldingJob : juce::ThreadPoolJob
{
    MixHoldingJob() : juce::ThreadPoolJob ("hold") {}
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

double mixThreadCpuSeconds()
{
    timespec t {};
    clock_gettime (CLOCK_THREAD_CPUTIME_ID, &t);
    return (double) t.tv_sec + 1.0e-9 * (double) t.tv_nsec;
}

void looperMixExport (benchmark::State& state)
{
    juce::ScopedJuceInitialiser_GUI juce;
    qor::bench::LooperServices services;
    qor::bench::LooperRig rig (mixBenchFrames);
    rig.buildLooper();
    rig.startLooperDevice();
    auto& looper = *rig.looper;

    // Every layer once round the loop, recorded on the rig's device thread while the message
    // loop runs (the record memory's top-ups). The job pool's threads are held meanwhile, so that
    // every loop file's write waits in the queue; the first four are then written here and play
    // from their files, the other four stay in memory.
    MixHoldingJob holds[2];
    for (auto& h : holds)
        services.services->getJobPool()->addJob (&h, false);
    for (auto& h : holds)
        h.started.wait (10000);
    const auto releaseHolds = [&]
    {
        for (auto& h : holds)
        {
            h.release.signal();
            services.services->getJobPool()->waitForJobToFinish (&h, 10000);
        }
    };
    rig.startDevice();
    for (int l = 0; l < mixBenchLayers; ++l)
    {
        looper.start();
        rig.play (l == 0 ? mixBenchLoopSeconds : mixBenchLoopSeconds + 0.2, true);
        looper.start();
        rig.play (0.1, true);
    }
    rig.stopDevice();
    looper.pollAudioThread();
    for (int l = 0; l < mixBenchFromFiles && l < (int) looper.getLayers().size(); ++l)
        looper.getLayers()[(size_t) l]->finishPendingWrite();
    std::int64_t missing = 0;
    for (auto& l : looper.getLayers())
        missing += l->getMissingSamples();
    if ((int) looper.getLayers().size() != mixBenchLayers || looper.getState() != qor::QorLooperRules::playing || missing > 0)
    {
        state.SkipWithError (("set-up: " + std::to_string (looper.getLayers().size()) + " layers, state "
                              + std::to_string (looper.getState()) + ", " + std::to_string (missing) + " frames lost")
                                 .c_str());
        releaseHolds();
        return;
    }

    for (auto _ : state)
    {
        qor::QorLooperMixRender render (looper);
        juce::String error;
        const auto target = services.folder.getChildFile ("mix.wav");
        auto writer = qor::QorLooperMixExport::createWriter (target, render.getSampleRate(), 2,
                                                             services.services->getAudioFormats(), error);
        if (writer == nullptr)
        {
            state.SkipWithError (error.toRawUTF8());
            break;
        }

        std::atomic<bool> done { false };
        double wall = 0.0, cpu = 0.0;
        std::thread renderThread ([&]
        {
            const auto cpu0 = mixThreadCpuSeconds();
            const auto t0 = std::chrono::steady_clock::now();
            qor::QorLooperMixExport::Hooks hooks;
            hooks.betweenBlocks = [] { std::this_thread::sleep_for (std::chrono::milliseconds (1)); };
            error = qor::QorLooperMixExport::writeMix (render, *writer, hooks);
            wall = std::chrono::duration<double> (std::chrono::steady_clock::now() - t0).count();
            cpu = mixThreadCpuSeconds() - cpu0;
            done = true;
        });

        // The looper plays on in real time meanwhile.
        qor::bench::CycleTimes times;
        const auto period = std::chrono::duration<double> (mixBenchFrames / looperRate);
        auto next = std::chrono::steady_clock::now();
        while (! done.load())
        {
            times.time ([&] { rig.cycle(); });
            next += std::chrono::duration_cast<std::chrono::steady_clock::duration> (period);
            std::this_thread::sleep_until (next);
        }
        renderThread.join();
        writer.reset();
        if (error.isNotEmpty())
        {
            state.SkipWithError (error.toRawUTF8());
            break;
        }
        times.report (state, mixBenchFrames, looperRate);
        state.counters["render_wall_s"] = wall;
        state.counters["render_cpu_s"] = cpu;
        state.counters["from_file"] = (double) render.getNumFileLayers();
        state.counters["layers"] = (double) render.getNumLayers();
        state.counters["loop_s"] = (double) render.getLengthInSamples() / render.getSampleRate();
    }
    releaseHolds();
}
} // namespace

BENCHMARK (looperMixExport)->Iterations (1)->Unit (benchmark::kSecond)->UseRealTime();
