// The looper's own construction and destruction, as the transport builds and deletes it: built
// from a "looper.cfg" of 32 layers of 30 s at 48 kHz (reading the file, opening every loop file,
// then priming every layer's reader when the device starts), and deleted with 4 layers whose loop
// files are still waiting for their background write (written first, then "looper.cfg"). Wall
// time of each, median and worst of 5.
#include "bench/transport/LooperBenchRig.h"
#include "bench/transport/TimedSamples.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <string>

namespace
{
using qor::bench::looperRate;
constexpr int configLayers = 32;
constexpr double configLayerSeconds = 30.0;

/** 32 loop files of 30 s of 16-bit stereo noise in "LooperFiles" and a "looper.cfg" that lists
    them, as the looper writes them. */
void writeThirtyTwoLayers (const juce::File& dataFolder)
{
    const auto loops = dataFolder.getChildFile ("LooperFiles");
    loops.createDirectory();
    const int frames = (int) (configLayerSeconds * looperRate);
    juce::AudioBuffer<float> audio (2, frames);
    juce::Random random (3);
    for (int c = 0; c < 2; ++c)
        for (int i = 0; i < frames; ++i)
            audio.setSample (c, i, 0.2f * (random.nextFloat() - 0.5f));

    juce::XmlElement list ("looper.layers");
    for (int l = 0; l < configLayers; ++l)
    {
        const auto file = loops.getChildFile ("loop_" + juce::String::toHexString (0x1000 + l) + "ab.aiff");
        juce::WavAudioFormat wav;
        std::unique_ptr<juce::OutputStream> stream (file.createOutputStream());
        std::unique_ptr<juce::AudioFormatWriter> writer (wav.createWriterFor (stream.get(), looperRate, 2, 16, {}, 0));
        if (writer != nullptr)
        {
            stream.release();
            writer->writeFromAudioSampleBuffer (audio, 0, frames);
        }
        auto* e = list.createNewChildElement ("layer");
        e->setAttribute ("name", juce::String (l + 1));
        e->setAttribute ("file", file.getFullPathName());
        e->setAttribute ("colour", "ff65cc27");
        e->setAttribute ("level", 0.0);
        e->setAttribute ("pan", 0.0);
        e->setAttribute ("mute", 0);
        e->setAttribute ("solo", 0);
    }
    juce::PropertiesFile::Options options;
    options.storageFormat = juce::PropertiesFile::storeAsXML;
    juce::PropertiesFile config (dataFolder.getChildFile ("looper.cfg"), options);
    config.setValue ("looper.loop.len", configLayerSeconds);
    config.setValue ("looper.layers", &list);
    config.save();
}

double millisSince (std::chrono::steady_clock::time_point t0)
{
    return std::chrono::duration<double, std::milli> (std::chrono::steady_clock::now() - t0).count();
}

void looperConstruction (benchmark::State& state)
{
    juce::ScopedJuceInitialiser_GUI juce; // the message loop: timers, posted calls
    qor::bench::LooperServices services;
    writeThirtyTwoLayers (services.folder);

    qor::bench::TimedSamples build, prime, total;
    for (auto _ : state)
    {
        qor::bench::LooperRig rig (512);
        const auto t0 = std::chrono::steady_clock::now();
        rig.buildLooper();
        const auto built = millisSince (t0);
        const auto t1 = std::chrono::steady_clock::now();
        rig.startLooperDevice();
        const auto primed = millisSince (t1);
        state.SetIterationTime ((built + primed) / 1000.0);
        build.add (built);
        prime.add (primed);
        total.add (built + primed);

        if (rig.looper->getLayers().size() != (size_t) configLayers)
        {
            state.SkipWithError (("restored " + std::to_string (rig.looper->getLayers().size()) + " layers").c_str());
            break;
        }
        rig.destroyLooper(); // writes "looper.cfg" again with the same layers
        juce::MessageManager::getInstance()->runDispatchLoopUntil (5);
    }
    build.report (state, "read_ms");
    prime.report (state, "prime_ms");
    total.report (state, "ms");
}

void looperDestruction (benchmark::State& state)
{
    juce::ScopedJuceInitialiser_GUI juce; // the message loop: timers, posted calls
    qor::bench::TimedSamples writes;
    for (auto _ : state)
    {
        qor::bench::LooperServices services;
        qor::bench::LooperRig rig (512);
        rig.buildLooper();
        rig.startLooperDevice();
        auto& looper = *rig.looper;

        // A first layer of 30 s, then three overdubs, one loop long each; the message loop is not
        // pumped after the first one ends, so that none of the four writes has started.
        rig.startDevice();
        looper.start();
        rig.play (configLayerSeconds, true);
        looper.start();
        rig.play (0.05, false);
        // The chunk pool's top-up (every 100 ms) refills it for the overdubs; the first layer's
        // write waits for half a second from its end, counted on the clock.
        const auto refillUntil = juce::Time::getMillisecondCounterHiRes() + 150.0;
        while (juce::Time::getMillisecondCounterHiRes() < refillUntil)
            juce::MessageManager::getInstance()->runDispatchLoopUntil (10);
        for (int l = 1; l < 4; ++l)
        {
            looper.start();
            rig.play (0.05, false);
            looper.start();
            rig.play (0.05, false);
        }
        rig.stopDevice();
        int pending = 0;
        for (auto& l : looper.getLayers())
            pending += l->getWriteTask() != nullptr && ! l->getWriteTask()->hasRun() ? 1 : 0;
        if (pending != 4)
        {
            state.SkipWithError (("pending writes: " + std::to_string (pending)).c_str());
            break;
        }

        const auto t0 = std::chrono::steady_clock::now();
        rig.destroyLooper();
        const auto took = millisSince (t0);
        state.SetIterationTime (took / 1000.0);
        writes.add (took);
    }
    writes.report (state, "ms");
    state.counters["pending_writes"] = 4;
}
} // namespace

BENCHMARK (looperConstruction)->Iterations (5)->UseManualTime()->Unit (benchmark::kMillisecond);
BENCHMARK (looperDestruction)->Iterations (5)->UseManualTime()->Unit (benchmark::kMillisecond);
