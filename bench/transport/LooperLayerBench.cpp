// Cost of one looper layer on the audio thread: addLoopToBuffer at 128 and 512 frames, once
// playing from memory and once from its loop file (the reader thread running), with the median
// and worst block against the block's deadline; and the wall time of the write task for a
// 60-second loop at 48 kHz.
#include "bench/transport/TimedSamples.h"
#include "common/audio/AudioFormats.h"
#include "tests/engine/RecordingServices.h"
#include "transport/looper/QorLooperLayer.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <vector>

namespace
{
// Both benchmarks drive a QorLooperLayer directly, with no looper or audio device around it.
// recordBenchLayer feeds it generated noise until one loop is full; playback then pulls blocks out
// of it on the benchmark's own thread, and the write benchmark runs a write task on that same
// thread. Each benchmark declares the JUCE initialiser, services, owner, pool and layer in that
// order, so that they are destroyed in reverse and the layer is released while its owner and the
// installed services still exist.
constexpr double layerBenchRate = 48000.0;

// Takes the looper's place as the layer's owner: the loop counts as started throughout, and
// reported errors are only collected.
struct SilentOwner : qor::QorLooperLayer::Owner
{
    void reportError (const juce::String& message) override { errors.add (message); }
    void updateLayersAudibility() override {}
    bool isStarted() override { return true; }
    juce::StringArray errors;
};

/** Engine services over a temporary folder, with the program's formats and a job pool. */
struct LayerBenchServices
{
    LayerBenchServices()
    {
        folder.createDirectory();
        settings = std::make_unique<juce::PropertiesFile> (folder.getChildFile ("settings.cfg"), juce::PropertiesFile::Options());
        auto owned = std::make_unique<qor::test::RecordingEngineServices> (*settings);
        owned->appDataFolder = folder;
        cmn::registerAudioFormats (owned->getAudioFormats());
        // The raw pointer is taken here because install receives the ownership; it is usable only
        // while these services stay installed.
        services = owned.get();
        qor::QorEngineServices::install (std::move (owned));
    }
    ~LayerBenchServices()
    {
        // The services are uninstalled before their folder is deleted, and before settings, which
        // they were built on, is destroyed as a member after this body.
        qor::QorEngineServices::install (nullptr);
        folder.deleteRecursively();
    }

    juce::File folder = juce::File::getSpecialLocation (juce::File::tempDirectory).getNonexistentChildFile ("qor_layer_bench", "");
    std::unique_ptr<juce::PropertiesFile> settings;
    qor::test::RecordingEngineServices* services = nullptr;
};

/** A layer recorded with seconds of noise, one loop long, finished with a write task for path. */
std::shared_ptr<qor::QorLooperLayer> recordBenchLayer (SilentOwner& owner, std::shared_ptr<qor::QorRecordChunkPool> pool,
                                                       int frames, int seconds, const juce::String& path)
{
    auto layer = std::make_shared<qor::QorLooperLayer> (owner, juce::String());
    layer->prepareToPlay (frames, layerBenchRate);
    qor::QorLooperLayer::RecordingSetup setup;
    setup.pool = pool;
    setup.loopLength = (std::int64_t) seconds * (std::int64_t) layerBenchRate;
    setup.sampleRate = layerBenchRate;
    setup.targetFile = path;
    layer->beginRecording (setup);

    // The fixed seed gives every run the same noise, so encoding and mixing work on identical
    // samples.
    juce::Random random (1);
    std::vector<float> left (4800), right (4800);
    const float* channels[] { left.data(), right.data() };
    // Blocks are 0.1 s long and divide whole seconds evenly: 10 s is 480,000 frames or 100 blocks,
    // so the last one ends exactly at the loop length.
    for (std::int64_t done = 0; done < setup.loopLength; done += 4800)
    {
        for (size_t i = 0; i < left.size(); ++i)
        {
            left[i] = random.nextFloat() - 0.5f;
            right[i] = random.nextFloat() - 0.5f;
        }
        layer->appendInputData (channels, 4800);
        // The message loop is not pumped while recording, so the pool is refilled by hand after
        // each block.
        pool->topUp();
    }
    layer->finishRecording (0);
    return layer;
}

void layerPlayback (benchmark::State& state, bool fromFile)
{
    const int frames = (int) state.range (0);
    juce::ScopedJuceInitialiser_GUI juce;
    LayerBenchServices services;
    SilentOwner owner;
    auto pool = std::make_shared<qor::QorRecordChunkPool>();
    pool->prepare (2, (int) layerBenchRate, 4);
    const auto path = services.folder.getChildFile ("loop_bench.aiff").getFullPathName();
    auto layer = recordBenchLayer (owner, pool, frames, 10, fromFile ? path : juce::String());
    if (fromFile)
    {
        // Messages are dispatched in short slices during the wait, so that work posted to this
        // thread can go on until the write has run.
        while (! layer->getWriteTask()->hasRun())
            juce::MessageManager::getInstance()->runDispatchLoopUntil (5);
    }

    std::vector<float> left ((size_t) frames), right ((size_t) frames);
    float* outputs[] { left.data(), right.data() };
    const auto loop = layer->getLoopLength();
    std::int64_t position = 0;
    // Plays one block and wraps at the loop's end. With 480,000 frames and blocks of 512, the
    // block at 479,744 plays 256 frames, then 256 more from time 0, and the position becomes 256.
    // Blocks of 128 fit 3,750 times and never split.
    const auto playBlock = [&]
    {
        const auto n = (int) std::min<std::int64_t> (frames, loop - position);
        layer->addLoopToBuffer (outputs, 2, n, true, (double) position / layerBenchRate);
        if (n < frames)
            layer->addLoopToBuffer (outputs, 2, frames - n, true, 0.0);
        position = (position + frames) % loop;
    };
    // A finished write does not yet mean playback from the file, so blocks are played, with a
    // reader pass awaited after each, until the layer has switched; the count bounds the attempts.
    if (fromFile)
        for (int i = 0; i < 100000 && ! layer->isPlayingFromFile(); ++i)
        {
            playBlock();
            layer->getReader()->waitForReaderPass (100);
        }
    // An error set before the timed loop makes the library skip its iterations, so memory playback
    // is not measured under the file's name.
    if (fromFile && ! layer->isPlayingFromFile())
        state.SkipWithError ("the file never took over");

    qor::bench::CycleTimes times;
    for (auto _ : state)
    {
        times.time (playBlock);
        benchmark::DoNotOptimize (left.data());
    }

    times.report (state, frames, layerBenchRate);
}

void layerFromMemory (benchmark::State& state) { layerPlayback (state, false); }
void layerFromFile (benchmark::State& state) { layerPlayback (state, true); }

/** The write task's job alone, for a 60-second loop: encoding and the safe write. */
void layerWriteTask (benchmark::State& state)
{
    juce::ScopedJuceInitialiser_GUI juce;
    LayerBenchServices services;
    SilentOwner owner;
    auto pool = std::make_shared<qor::QorRecordChunkPool>();
    pool->prepare (2, (int) layerBenchRate, 4);
    const auto file = services.folder.getChildFile ("loop_write.aiff");
    auto layer = recordBenchLayer (owner, pool, 512, 60, file.getFullPathName());

    for (auto _ : state)
    {
        state.PauseTiming();
        // Deleting the old file and building a new task stay outside the timing, and every
        // iteration writes to a path with no file.
        file.deleteFile();
        qor::QorLooperLayer::WriteToFileTask task (owner, *layer, file.getFullPathName());
        state.ResumeTiming();
        // Called directly rather than through the job pool, so no queueing time is counted.
        task.runJob();
    }
    state.counters["loop_s"] = 60;
}

BENCHMARK (layerFromMemory)->Arg (128)->Arg (512);
BENCHMARK (layerFromFile)->Arg (128)->Arg (512);
BENCHMARK (layerWriteTask)->Unit (benchmark::kMillisecond)->Iterations (5);
} // namespace
