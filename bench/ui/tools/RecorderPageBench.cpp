// The ideas recorder's tool page off the desktop, at the base look-and-feel (u = 16): building the
// page with its settings sheet and laying it out, and the relayout that a look-and-feel change
// sets off (the page's metrics and every sheet page measured again). Median and worst of 20.
#include "common/audio/DeviceCallbackChain.h"
#include "common/ui/lookandfeel/BaseLookAndFeel.h"
#include "transport/QorTransport.h"
#include "ui/tools/QorRecorderEditor.h"
#include "ui/tools/QorRecorderSheet.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <memory>
#include <vector>

namespace
{
double worstOfRecorderRuns (const std::vector<double>& v)
{
    return v.empty() ? 0.0 : *std::max_element (v.begin(), v.end());
}

/** A transport with its recorder and the base look-and-feel as the default. */
struct RecorderPageFixture
{
    RecorderPageFixture()
    {
        lookAndFeel.updateColourScheme();
        juce::LookAndFeel::setDefaultLookAndFeel (&lookAndFeel);
    }
    ~RecorderPageFixture() { juce::LookAndFeel::setDefaultLookAndFeel (nullptr); }

    cmn::BaseLookAndFeel lookAndFeel;
    juce::CriticalSection lock;
    cmn::DeviceCallbackChain chain { lock };
    std::shared_ptr<qor::QorTransport> transport = std::make_shared<qor::QorTransport> (chain);
};

void BM_RecorderPageBuildAndLayout (benchmark::State& state)
{
    RecorderPageFixture f;
    for (auto _ : state)
    {
        qor::QorRecorderEditor page (qor::QorToolsEditor::Services { f.transport, nullptr, nullptr });
        page.setBounds (0, 0, 1400, 220);
        benchmark::DoNotOptimize (page.getSettingsFrame());
    }
}
BENCHMARK (BM_RecorderPageBuildAndLayout)
    ->Unit (benchmark::kMillisecond)
    ->Repetitions (20)
    ->ComputeStatistics ("max", worstOfRecorderRuns);

void BM_RecorderPageRelayout (benchmark::State& state)
{
    RecorderPageFixture f;
    qor::QorRecorderEditor page (qor::QorToolsEditor::Services { f.transport, nullptr, nullptr });
    page.setBounds (0, 0, 1400, 220);
    for (auto _ : state)
    {
        page.sendLookAndFeelChange();
        benchmark::DoNotOptimize (page.getSheet()->getContentWidth());
    }
}
BENCHMARK (BM_RecorderPageRelayout)
    ->Unit (benchmark::kMicrosecond)
    ->Repetitions (20)
    ->ComputeStatistics ("max", worstOfRecorderRuns);
} // namespace
