// The ideas recorder's history window off the desktop, at the base look-and-feel: opening it on a
// history of 500 generated recordings spread over two years (the tree built under its date
// labels, the newest recording's information read from its file) and closing it. Median and
// worst of 10.
#include "common/ui/lookandfeel/BaseLookAndFeel.h"
#include "transport/recorder/BaseRecorder.h"
#include "ui/main/BaseRecorderHistoryComp.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <memory>
#include <vector>

namespace
{
constexpr int numRecordings = 500;

double worstOfHistoryRuns (const std::vector<double>& v)
{
    return v.empty() ? 0.0 : *std::max_element (v.begin(), v.end());
}

/** Keeps its list in memory. */
class BenchHistory : public cmn::BaseRecorderHistory
{
public:
    bool load() override { return false; }
    bool save() override
    {
        setModified (false);
        return true;
    }
};

class BenchRecorder : public cmn::BaseRecorder
{
public:
    using cmn::BaseRecorder::BaseRecorder;

protected:
    void startBackingTrackPlayback (int) override {}
    void stopAnyPlayback (int) override {}
    void showHistory() override {}
    void revealFile (const juce::File&) override {}
    void openFile (const juce::File&) override {}
};

class BenchHistoryComp : public cmn::BaseRecorderHistoryComp
{
public:
    using cmn::BaseRecorderHistoryComp::BaseRecorderHistoryComp;
    bool revealRecording (const juce::File&) override { return false; }
};

/** 500 one-second WAVs, one every 35 hours back from now, in a temporary folder. */
struct HistoryBenchFixture
{
    HistoryBenchFixture()
    {
        lookAndFeel.updateColourScheme();
        juce::LookAndFeel::setDefaultLookAndFeel (&lookAndFeel);
        folder.createDirectory();
        juce::WavAudioFormat wav;
        juce::AudioBuffer<float> second (1, 44100);
        second.clear();
        const auto now = juce::Time::currentTimeMillis();
        for (int i = numRecordings; --i >= 0;)
        {
            const auto file = folder.getChildFile ("Recording " + juce::String (i) + ".wav");
            std::unique_ptr<juce::OutputStream> stream (file.createOutputStream());
            std::unique_ptr<juce::AudioFormatWriter> writer (wav.createWriterFor (stream.get(), 44100.0, 1, 16, {}, 0));
            stream.release();
            writer->writeFromAudioSampleBuffer (second, 0, second.getNumSamples());
            history->addOrUpdate (file, now - (juce::int64) i * 35 * 3600 * 1000);
        }
    }
    ~HistoryBenchFixture()
    {
        juce::LookAndFeel::setDefaultLookAndFeel (nullptr);
        folder.deleteRecursively();
    }

    cmn::BaseLookAndFeel lookAndFeel;
    juce::File folder = juce::File::getSpecialLocation (juce::File::tempDirectory).getNonexistentChildFile ("history-bench", "");
    std::shared_ptr<BenchHistory> history = std::make_shared<BenchHistory>();
    std::shared_ptr<BenchRecorder> recorder = std::make_shared<BenchRecorder> (nullptr, history);
};

void BM_RecorderHistoryOpenAndClose (benchmark::State& state)
{
    HistoryBenchFixture f;
    for (auto _ : state)
    {
        BenchHistoryComp window (f.recorder, nullptr);
        window.setSize (560, 440);
        benchmark::DoNotOptimize (window.getSelectedFile());
    }
    state.counters["groups"] = (double) BenchHistoryComp (f.recorder, nullptr).getTree().getRootItem()->getNumSubItems();
}
BENCHMARK (BM_RecorderHistoryOpenAndClose)
    ->Unit (benchmark::kMillisecond)
    ->Repetitions (10)
    ->ComputeStatistics ("max", worstOfHistoryRuns);
} // namespace
