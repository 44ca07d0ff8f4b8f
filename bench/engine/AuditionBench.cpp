// Cost of the audition's share of the device manager's block: recording, playing from memory, and
// playing from its file with the "loop reader" thread running. Every block is timed on its own;
// the median and the worst block are reported against the block's deadline.
#include "common/audio/AudioFormats.h"
#include "engine/device/QorDeviceManager.h"
#include "tests/engine/RecordingServices.h"
#include "tests/support/TestAudioDriver.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <vector>

namespace
{
// Passed to the benchmark as its second integer argument and cast back there.
enum Mode
{
    recordingMode,
    memoryMode,
    fileMode
};

void auditionBlock (benchmark::State& state)
{
    const int blockSize = (int) state.range (0);
    const auto mode = (Mode) state.range (1);
    constexpr double rate = 48000.0;

    // The message manager must exist before the dispatch loop below can run, and must outlive
    // everything declared after it.
    juce::ScopedJuceInitialiser_GUI juce;
    const auto folder = juce::File::getSpecialLocation (juce::File::tempDirectory).getNonexistentChildFile ("qor_audition_bench", "");
    folder.createDirectory();
    juce::PropertiesFile::Options options;
    options.applicationName = "audition_bench";
    juce::PropertiesFile settings (folder.getChildFile ("settings.cfg"), options);
    auto services = std::make_unique<qor::test::RecordingEngineServices> (settings);
    services->appDataFolder = folder;
    cmn::registerAudioFormats (services->getAudioFormats());
    const qor::test::ScopedEngineServices scoped (std::move (services));

    {
        // The inner scope destroys the driver and the manager before the engine services go away
        // and before the folder is deleted.
        auto manager = std::make_shared<qor::QorDeviceManager>();
        qor::test::TestAudioDriver driver (*manager, rate, blockSize);
        driver.start();
        auto& audition = manager->getAudition();

        juce::AudioBuffer<float> block (2, blockSize);
        juce::Random random (1);
        // Refills the block with fresh noise before each call, since processBlock may have
        // overwritten it. In the timed loop it runs outside t0 and t1, so the counters exclude it
        // while the benchmark's own time column includes it.
        const auto fill = [&]
        {
            for (int c = 0; c < 2; ++c)
                for (int i = 0; i < blockSize; ++i)
                    block.setSample (c, i, random.nextFloat() - 0.5f);
        };

        // Every mode starts by recording, because the playback modes play what was recorded here.
        audition.startRecording();
        if (mode != recordingMode)
        {
            // A three-second phrase, played from memory or, once written and read back, from its file.
            for (int done = 0; done < 3 * (int) rate; done += blockSize)
            {
                fill();
                audition.processBlock (block, 0);
                // The pool is topped up by hand after each block, as this loop does not wait for
                // real time. Three seconds are 144000 samples: 1125 blocks of 128, or 282 of 512.
                audition.getChunkPool()->topUp();
            }
            audition.startPlayback();
            if (mode == fileMode)
            {
                const auto loop = audition.getLoop();
                // Blocks keep flowing and messages are dispatched for about a millisecond per turn
                // until the loop reports that it plays from its file, so no block played from
                // memory enters the file figures.
                while (! loop->isPlayingFromFile())
                {
                    audition.processBlock (block, 0);
                    juce::MessageManager::getInstance()->runDispatchLoopUntil (1);
                }
            }
        }

        std::vector<double> micros;
        // Room for 65536 entries exceeds the 20000 iterations, so the vector never reallocates
        // during the run.
        micros.reserve (1 << 16);
        for (auto _ : state)
        {
            fill();
            const auto t0 = std::chrono::steady_clock::now();
            audition.processBlock (block, 0);
            const auto t1 = std::chrono::steady_clock::now();
            micros.push_back (std::chrono::duration<double, std::micro> (t1 - t0).count());
            // While recording, the pool is refilled every 64 blocks, with the benchmark's clock
            // stopped; the block's own time has already been stored.
            if (mode == recordingMode && micros.size() % 64 == 0)
            {
                state.PauseTiming();
                audition.getChunkPool()->topUp();
                state.ResumeTiming();
            }
        }
        // Sorting puts the median at the middle index and the worst block last; with 20000 entries
        // the median is the one at index 10000.
        std::sort (micros.begin(), micros.end());
        // A block of 128 samples at 48000 Hz lasts 2666.7 microseconds. A worst_of_deadline above
        // 1 means that a block took longer than the audio it holds.
        const double deadline = blockSize * 1.0e6 / rate;
        state.counters["median_us"] = micros[micros.size() / 2];
        state.counters["worst_us"] = micros.back();
        state.counters["worst_of_deadline"] = micros.back() / deadline;
        state.SetItemsProcessed (state.iterations() * blockSize);
        // The audition stops before the driver, while the manager that owns it is still alive.
        audition.stop();
        driver.stop();
    }
    folder.deleteRecursively();
}
BENCHMARK (auditionBlock)
    ->ArgNames ({ "block", "mode" })
    ->Args ({ 128, recordingMode })
    ->Args ({ 512, recordingMode })
    ->Args ({ 128, memoryMode })
    ->Args ({ 512, memoryMode })
    ->Args ({ 128, fileMode })
    ->Args ({ 512, fileMode })
    ->Iterations (20000); // a recording keeps every block: a bounded run keeps its memory bounded
} // namespace
