// Cost of the looper on the audio thread: its device callback plus addRecordInput per cycle, at
// 128 and 512 frames, with 1, 8 and 32 layers playing (half of them from their loop files, the
// rest from memory), once only playing and once while a further layer is overdubbed; median and
// worst cycle against the cycle's deadline.
#include "bench/transport/TimedSamples.h"
#include "common/audio/AudioFormats.h"
#include "tests/engine/RecordingServices.h"
#include "tests/support/FakeAudioIODevice.h"
#include "transport/looper/QorLooper.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <memory>

namespace
{
constexpr double looperBenchRate = 48000.0;

/** Engine services over a temporary folder (the loop files go there), with a job pool. */
struct LooperBenchServices
{
    LooperBenchServices()
    {
        folder.createDirectory();
        settings = std::make_unique<juce::PropertiesFile> (folder.getChildFile ("settings.cfg"), juce::PropertiesFile::Options());
        auto owned = std::make_unique<qor::test::RecordingEngineServices> (*settings);
        owned->appDataFolder = folder;
        cmn::registerAudioFormats (owned->getAudioFormats());
        qor::QorEngineServices::install (std::move (owned));
    }
    ~LooperBenchServices()
    {
        qor::QorEngineServices::install (nullptr);
        folder.deleteRecursively();
    }

    juce::File folder = juce::File::getSpecialLocation (juce::File::tempDirectory).getNonexistentChildFile ("qor_looper_bench", "");
    std::unique_ptr<juce::PropertiesFile> settings;
};

/** A looper on a fake device, cycled as the device manager cycles it, with a noise input. */
struct BenchLooper
{
    explicit BenchLooper (int frames)
        : device (qor::test::FakeDeviceShape { .sampleRate = looperBenchRate, .blockSize = frames }), block (frames)
    {
        device.openWith (2, 2);
        looper.audioDeviceAboutToStart (&device);
        juce::Random random (7);
        for (int c = 0; c < 2; ++c)
            for (int i = 0; i < 8192; ++i)
                noise.setSample (c, i, 0.2f * (random.nextFloat() - 0.5f));
    }
    ~BenchLooper() { looper.audioDeviceStopped(); }

    void cycle()
    {
        looper.audioDeviceIOCallbackWithContext (noise.getArrayOfReadPointers(), 2, out.getArrayOfWritePointers(), 2, block, {});
        for (int c = 0; c < 2; ++c)
            processed.copyFrom (c, 0, noise, c, 0, block);
        juce::AudioBuffer<float> view (processed.getArrayOfWritePointers(), 2, block);
        looper.addRecordInput (view);
    }
    void cycles (double seconds)
    {
        for (int n = (int) (seconds * looperBenchRate / block); n > 0; --n)
            cycle();
    }

    qor::QorLooper looper { nullptr };
    qor::test::FakeAudioIODevice device;
    const int block;
    juce::AudioBuffer<float> noise { 2, 8192 }, processed { 2, 8192 }, out { 2, 8192 };
};

void pump (int ms)
{
    juce::MessageManager::getInstance()->runDispatchLoopUntil (ms);
}

/** Arguments: frames, layers, overdubbing (0 or 1). */
void looperCycle (benchmark::State& state)
{
    const auto frames = (int) state.range (0);
    const auto numLayers = (int) state.range (1);
    const bool overdubbing = state.range (2) != 0;

    LooperBenchServices services;
    BenchLooper rig (frames);
    auto& looper = rig.looper;

    // A 2-second loop; the first half of the layers get their loop files, the rest are recorded
    // while the loop folder is unknown and stay in memory (the "from_file" counter tells how many
    // play from their files).
    const int withFiles = juce::jmax (1, numLayers / 2);
    looper.start();
    rig.cycles (2.0);
    looper.start();
    rig.cycle();
    looper.pollAudioThread(); // the ended recording joins the list
    pump (20);
    for (int l = 1; l < numLayers; ++l)
    {
        if (l == withFiles)
            looper.loopsFolder = "/nonexistent/qor-looper-bench"; // no folder: no loop file
        looper.start();
        rig.cycles (2.0);
        looper.start();
        rig.cycle();
        looper.pollAudioThread();
        if (l < withFiles)
            pump (20);
    }
    // Until the written layers play from their files.
    for (int wait = 0; wait < 600; ++wait)
    {
        int fromFile = 0;
        for (auto& l : looper.getLayers())
            fromFile += l->isPlayingFromFile() ? 1 : 0;
        if (fromFile >= withFiles || numLayers == 1)
            break;
        rig.cycles (0.05);
        looper.pollAudioThread();
        pump (10);
    }
    if (overdubbing)
    {
        looper.start();
        rig.cycle();
    }

    qor::bench::CycleTimes times;
    int sinceRestart = 0;
    for (auto _ : state)
    {
        times.time ([&] { rig.cycle(); });
        // An overdub is one loop long: start a fresh one before it wraps for long.
        if (overdubbing && (sinceRestart += frames) > (int) (1.8 * looperBenchRate))
        {
            state.PauseTiming();
            looper.start();
            looper.removeLayer (looper.getLayers().back());
            looper.start();
            rig.cycle();
            looper.pollAudioThread();
            sinceRestart = 0;
            state.ResumeTiming();
        }
    }
    times.report (state, frames, looperBenchRate);
    int fromFile = 0;
    for (auto& l : looper.getLayers())
        fromFile += l->isPlayingFromFile() ? 1 : 0;
    state.counters["layers"] = (double) looper.getLayers().size();
    state.counters["from_file"] = (double) fromFile;
}
} // namespace

BENCHMARK (looperCycle)
    ->ArgsProduct ({ { 128, 512 }, { 1, 8, 32 }, { 0, 1 } })
    ->ArgNames ({ "frames", "layers", "overdub" })
    ->Unit (benchmark::kMicrosecond);
