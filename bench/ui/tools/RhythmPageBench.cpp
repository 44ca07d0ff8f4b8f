// The rhythm page on a transport of its own: building it (the controls made, its boxes filled and
// its first layout), switching it between the metronome and the drums (the player handed the
// pattern, the controls shown), and reading and writing its settings file. Each reports the
// median and the worst of 100 runs, in microseconds.
#include "common/audio/DeviceCallbackChain.h"
#include "transport/QorRhythmPatterns.h"
#include "transport/QorTransport.h"
#include "ui/tools/QorRhythmEditor.h"
#include "ui/tools/QorRhythmSettings.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <memory>
#include <vector>

namespace
{
constexpr int runs = 100;

/** Runs `body` 100 times, timing each, and reports the median and the worst. */
template <typename Body>
void timeRuns (benchmark::State& state, Body&& body)
{
    std::vector<double> micros;
    for (auto _ : state)
    {
        const auto start = std::chrono::steady_clock::now();
        body();
        const std::chrono::duration<double, std::micro> took = std::chrono::steady_clock::now() - start;
        micros.push_back (took.count());
        state.SetIterationTime (took.count() * 1.0e-6);
    }
    std::sort (micros.begin(), micros.end());
    state.counters["median_us"] = micros[micros.size() / 2];
    state.counters["worst_us"] = micros.back();
}

struct RhythmBench
{
    juce::CriticalSection lock;
    cmn::DeviceCallbackChain chain { lock };
    std::shared_ptr<qor::QorTransport> transport = std::make_shared<qor::QorTransport> (chain);
};

void BM_BuildRhythmPage (benchmark::State& state)
{
    RhythmBench bench;
    timeRuns (state, [&]
    {
        qor::QorRhythmEditor page ({ bench.transport, nullptr, nullptr });
        page.setBounds (0, 0, 1000, 240);
        benchmark::DoNotOptimize (page.getGrooveBox().getNumItems());
    });
}

void BM_SwitchMetronomeAndDrums (benchmark::State& state)
{
    RhythmBench bench;
    qor::QorRhythmEditor page ({ bench.transport, nullptr, nullptr });
    page.setBounds (0, 0, 1000, 240);
    int type = qor::QorRhythmEditor::drumsSelected;
    timeRuns (state, [&]
    {
        page.svgButtonClicked (type);
        type = 3 - type;
        benchmark::DoNotOptimize (page.getStyleBox().getNumItems());
    });
}

struct SettingsFile
{
    SettingsFile()
    {
        qor::QorRhythmSettings s;
        s.typeId = 2;
        s.drums = qor::QorRhythmPatterns::getPatternById (1104);
        s.save (file);
    }
    ~SettingsFile() { file.deleteFile(); }
    juce::File file = juce::File::createTempFile ("rhythm.cfg");
};

void BM_LoadRhythmCfg (benchmark::State& state)
{
    SettingsFile stored;
    timeRuns (state, [&]
    {
        qor::QorRhythmSettings s;
        benchmark::DoNotOptimize (s.load (stored.file));
    });
}

void BM_SaveRhythmCfg (benchmark::State& state)
{
    SettingsFile stored;
    qor::QorRhythmSettings s;
    s.load (stored.file);
    int bpm = 60;
    timeRuns (state, [&]
    {
        s.metronome.bpm = bpm++; // a change, so that it is written
        benchmark::DoNotOptimize (s.save (stored.file));
    });
}
} // namespace

BENCHMARK (BM_BuildRhythmPage)->Iterations (runs)->UseManualTime()->Unit (benchmark::kMicrosecond);
BENCHMARK (BM_SwitchMetronomeAndDrums)->Iterations (runs)->UseManualTime()->Unit (benchmark::kMicrosecond);
BENCHMARK (BM_LoadRhythmCfg)->Iterations (runs)->UseManualTime()->Unit (benchmark::kMicrosecond);
BENCHMARK (BM_SaveRhythmCfg)->Iterations (runs)->UseManualTime()->Unit (benchmark::kMicrosecond);
