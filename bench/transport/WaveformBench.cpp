// The backing track's level overview.
// - overviewWallTime: wall time from setSource to the last level point of a 10-minute 44.1 kHz
//   stereo track held as Ogg Vorbis (the loader's in-memory copy), on the real "wf reader" thread.
// - painterRebuild: the painter's whole-track column rebuild of that track for a 1200-pixel view
//   at zoom 1 %, 30 % and 100 % (4.8 pixels per second per percent).
// Both report the median and the worst of 5 runs.
#include "transport/player/QorAudioWaveform.h"
#include "transport/player/QorAudioWaveformPainter.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <thread>
#include <vector>

namespace
{
constexpr double trackRate = 44100.0;
constexpr int trackSeconds = 600;
constexpr int runs = 5;

const juce::MemoryBlock& oggTrack()
{
    static const juce::MemoryBlock data = []
    {
        juce::MemoryBlock block;
        juce::OggVorbisAudioFormat ogg;
        std::unique_ptr<juce::AudioFormatWriter> writer (
            ogg.createWriterFor (new juce::MemoryOutputStream (block, false), trackRate, 2, 16, {}, 4));
        juce::AudioBuffer<float> buffer (2, 16384);
        juce::Random random (7);
        const auto length = (juce::int64) (trackSeconds * trackRate);
        for (juce::int64 done = 0; done < length; done += buffer.getNumSamples())
        {
            const auto n = (int) std::min ((juce::int64) buffer.getNumSamples(), length - done);
            for (int i = 0; i < n; ++i)
            {
                const auto t = (double) (done + i) / trackRate;
                const auto tone = 0.3f * (float) std::sin (2.0 * juce::MathConstants<double>::pi * 220.0 * t);
                buffer.setSample (0, i, tone + 0.05f * (random.nextFloat() - 0.5f));
                buffer.setSample (1, i, tone + 0.05f * (random.nextFloat() - 0.5f));
            }
            writer->writeFromAudioSampleBuffer (buffer, 0, n);
        }
        writer.reset();
        return block;
    }();
    return data;
}

juce::AudioFormatManager& formats()
{
    static juce::AudioFormatManager manager;
    static const bool registered = (manager.registerBasicFormats(), true);
    juce::ignoreUnused (registered);
    return manager;
}

// The benchmark has no message loop, so it watches the flag the worker sets instead of waiting
// for the posted completion call.
void waitForOverview (const qor::QorAudioWaveform& waveform)
{
    while (! waveform.isCalculationDone())
        std::this_thread::sleep_for (std::chrono::milliseconds (1));
}

void reportMedianAndWorst (benchmark::State& state, std::vector<double> values, const char* unit)
{
    std::sort (values.begin(), values.end());
    state.counters[std::string ("median_") + unit] = values[values.size() / 2];
    state.counters[std::string ("worst_") + unit] = values.back();
}

void overviewWallTime (benchmark::State& state)
{
    const auto& data = oggTrack();
    std::vector<double> seconds;
    for (auto _ : state)
    {
        qor::QorAudioWaveform waveform (formats());
        const auto start = std::chrono::steady_clock::now();
        waveform.setSource (data.getData(), (juce::int64) data.getSize());
        waitForOverview (waveform);
        seconds.push_back (std::chrono::duration<double> (std::chrono::steady_clock::now() - start).count());
        state.SetIterationTime (seconds.back());
    }
    reportMedianAndWorst (state, seconds, "s");
}

void painterRebuild (benchmark::State& state)
{
    static auto waveform = []
    {
        auto w = std::make_shared<qor::QorAudioWaveform> (formats());
        w->setSource (oggTrack().getData(), (juce::int64) oggTrack().getSize());
        waitForOverview (*w);
        return w;
    }();
    const auto pixelsPerSecond = std::max (1200.0 / trackSeconds, 4.8 * (double) state.range (0));
    qor::QorAudioWaveformPainter painter (nullptr, waveform, nullptr);

    std::vector<double> millis;
    for (auto _ : state)
    {
        const auto start = std::chrono::steady_clock::now();
        painter.setPixelsPerSecond (pixelsPerSecond);
        millis.push_back (std::chrono::duration<double, std::milli> (std::chrono::steady_clock::now() - start).count());
        state.SetIterationTime (millis.back() / 1000.0);
        benchmark::DoNotOptimize (painter.getColumn (painter.getColumnCount() - 1));
    }
    state.counters["columns"] = painter.getColumnCount();
    reportMedianAndWorst (state, millis, "ms");
}
} // namespace

BENCHMARK (overviewWallTime)->Iterations (runs)->UseManualTime()->Unit (benchmark::kMillisecond);
BENCHMARK (painterRebuild)->Arg (1)->Arg (30)->Arg (100)->Iterations (runs)->UseManualTime()->Unit (benchmark::kMillisecond);
