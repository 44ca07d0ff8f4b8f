// The rhythm page on a transport of its own: building it (the controls made, its boxes filled and
// its first layout), switching it between the metronome and the drums (the player handed the
// pattern, the controls shown once its report came back), and reading and writing its settings
// file. Each reports the median and the worst of 100 runs, in microseconds. The round trip of a
// control change (the page applies the pattern, the player reports it, the page shows it) is
// timed over 200 changes, with and without a rebuild of the groove's track.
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
constexpr int roundTrips = 200;

/** Runs the message loop a message at a time until done() holds. */
template <typename Done>
void pumpUntil (Done&& done)
{
    auto* mm = juce::MessageManager::getInstance();
    while (! done())
        mm->runDispatchLoopUntil (0);
}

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
        const bool drums = type == qor::QorRhythmEditor::drumsSelected;
        pumpUntil ([&] { return page.getStyleBox().isVisible() == drums; });
        type = 3 - type;
    });
}

/** The accent switch: the player takes the new accent in place, no track is rebuilt. */
void BM_ControlChangeShownWithoutRebuild (benchmark::State& state)
{
    RhythmBench bench;
    qor::QorRhythmEditor page ({ bench.transport, nullptr, nullptr });
    page.setBounds (0, 0, 1000, 240);
    auto& accent = page.getAccentSwitch();
    timeRuns (state, [&]
    {
        const bool wanted = ! accent.getToggleState();
        page.buttonClicked (&accent);
        pumpUntil ([&] { return accent.getToggleState() == wanted; });
    });
}

/** A groove chosen in the groove box: the player rebuilds the track; the page shows the groove's
    tempo once the report is back. */
void BM_ControlChangeShownWithRebuild (benchmark::State& state)
{
    RhythmBench bench;
    qor::QorRhythmEditor page ({ bench.transport, nullptr, nullptr });
    page.setBounds (0, 0, 1000, 240);
    page.svgButtonClicked (qor::QorRhythmEditor::drumsSelected);
    pumpUntil ([&] { return page.getGrooveBox().isVisible(); });

    // Two grooves of the style at different tempi, so that the tempo box tells them apart.
    const auto style = qor::QorRhythmPatterns::getInstance().findCategory (page.drumsPattern.categoryId);
    std::vector<std::shared_ptr<const qor::QorRhythmPattern>> grooves { style->patterns.front() };
    for (const auto& groove : style->patterns)
        if (grooves.size() < 2 && groove->bpm != grooves.front()->bpm)
            grooves.push_back (groove);
    if (grooves.size() < 2)
    {
        state.SkipWithError ("no two grooves of the style differ in tempo");
        return;
    }

    size_t next = 0;
    timeRuns (state, [&]
    {
        const auto& groove = *grooves[next];
        next = 1 - next;
        page.getGrooveBox().setSelectedId (groove.id, juce::sendNotificationSync);
        pumpUntil ([&] { return page.getTempoSlider().getValue() == groove.bpm; });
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
BENCHMARK (BM_ControlChangeShownWithoutRebuild)->Iterations (roundTrips)->UseManualTime()->Unit (benchmark::kMicrosecond);
BENCHMARK (BM_ControlChangeShownWithRebuild)->Iterations (roundTrips)->UseManualTime()->Unit (benchmark::kMicrosecond);
BENCHMARK (BM_LoadRhythmCfg)->Iterations (runs)->UseManualTime()->Unit (benchmark::kMicrosecond);
BENCHMARK (BM_SaveRhythmCfg)->Iterations (runs)->UseManualTime()->Unit (benchmark::kMicrosecond);
