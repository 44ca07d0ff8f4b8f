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

double threadCpuSeconds()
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

    // Every layer once round the loop, recorded block by block; the record memory's pool is
    // topped up every 16 blocks, as its timer would.
    const auto loopBlocks = (int) (mixBenchLoopSeconds * looperRate / mixBenchFrames);
    const auto run = [&] (int blocks)
    {
        for (int i = 0; i < blocks; ++i)
        {
            rig.cycle();
            if (i % 16 == 15)
                looper.pollAudioThread();
        }
        looper.pollAudioThread();
    };
    for (int l = 0; l < mixBenchLayers; ++l)
    {
        looper.start();
        run (l == 0 ? loopBlocks : loopBlocks + 4);
        looper.start();
        run (4);
    }
    for (int l = 0; l < mixBenchFromFiles; ++l)
        looper.getLayers()[(size_t) l]->finishPendingWrite();
    if ((int) looper.getLayers().size() != mixBenchLayers || looper.getState() != qor::QorLooperRules::playing)
    {
        state.SkipWithError (("set-up: " + std::to_string (looper.getLayers().size()) + " layers, state "
                              + std::to_string (looper.getState()))
                                 .c_str());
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
            return;
        }

        std::atomic<bool> done { false };
        double wall = 0.0, cpu = 0.0;
        std::thread renderThread ([&]
        {
            const auto cpu0 = threadCpuSeconds();
            const auto t0 = std::chrono::steady_clock::now();
            qor::QorLooperMixExport::Hooks hooks;
            hooks.betweenBlocks = [] { std::this_thread::sleep_for (std::chrono::milliseconds (1)); };
            error = qor::QorLooperMixExport::writeMix (render, *writer, hooks);
            wall = std::chrono::duration<double> (std::chrono::steady_clock::now() - t0).count();
            cpu = threadCpuSeconds() - cpu0;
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
            return;
        }
        times.report (state, mixBenchFrames, looperRate);
        state.counters["render_wall_s"] = wall;
        state.counters["render_cpu_s"] = cpu;
        state.counters["from_file"] = (double) render.getNumFileLayers();
        state.counters["layers"] = (double) render.getNumLayers();
        state.counters["loop_s"] = (double) render.getLengthInSamples() / render.getSampleRate();
    }
}
} // namespace

BENCHMARK (looperMixExport)->Iterations (1)->Unit (benchmark::kSecond)->UseRealTime();
