#include "common/level/LevelWatcher.h"

#include <benchmark/benchmark.h>

#include <memory>
#include <vector>

namespace
{
struct Display final : cmn::LevelWatcher::Meter
{
    void levelWatcherGone (cmn::LevelWatcher&) override {}
};

/** The audio thread's cost of one stereo 256-sample push into a started watcher. */
void pushOneBlock (benchmark::State& state)
{
    cmn::LevelWatcher watcher ("Bench");
    Display display;
    watcher.attachMeter (&display);
    juce::AudioBuffer<float> block (2, 256);
    for (int c = 0; c < 2; ++c)
        for (int i = 0; i < 256; ++i)
            block.setSample (c, i, 0.5f * (float) ((i * 7 + c) % 13) / 13.0f);
    for (auto _ : state)
        watcher.pushSamples (block);
    watcher.detachMeter (&display);
}
BENCHMARK (pushOneBlock);

/** Eight started stereo watchers fed 256-sample blocks at the pace of 44.1 kHz audio: the
    measuring thread's work shows as the wall time beyond the pushes themselves. */
void eightWatchersOneSecond (benchmark::State& state)
{
    std::vector<std::unique_ptr<cmn::LevelWatcher>> watchers;
    Display display;
    for (int i = 0; i < 8; ++i)
    {
        watchers.push_back (std::make_unique<cmn::LevelWatcher> ("Bench " + juce::String (i)));
        watchers.back()->attachMeter (&display);
    }
    juce::AudioBuffer<float> block (2, 256);
    block.clear();
    block.setSample (0, 10, 0.9f);
    juce::AudioBuffer<float> fullBlock (2, cmn::LevelWatcher::calcBlockSize);
    fullBlock.clear();
    for (auto _ : state)
    {
        for (int b = 0; b < 44100 / 256; ++b)
            for (auto& w : watchers)
                w->pushSamples (block);
        // A full block more makes sure the last watcher has one to measure, then wait for it.
        const auto target = watchers.back()->getMeasuredBlockCount() + 1;
        watchers.back()->pushSamples (fullBlock);
        watchers.back()->waitForMeasuredBlocks (target);
    }
    for (auto& w : watchers)
        w->detachMeter (&display);
}
BENCHMARK (eightWatchersOneSecond)->Unit (benchmark::kMillisecond)->UseRealTime();
} // namespace

BENCHMARK_MAIN();
