// Impulse import: the whole conversion of a 10 s file (decode, resample to 44.1 kHz, FLAC
// encode, read back). Each benchmark runs several repetitions and reports the median and the
// worst (max) of them.
#include "engine/QorImpulseConvertor.h"

#include "common/audio/AudioFormats.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>

namespace
{
/** A 10 s WAV of a decaying noise burst, as a room impulse would look, written once per run. */
juce::File makeSource (int rate, int channels)
{
    juce::AudioFormatManager formats;
    cmn::registerAudioFormats (formats);
    const auto file = juce::File::getSpecialLocation (juce::File::tempDirectory)
                          .getNonexistentChildFile ("impulse_bench", ".wav");

    juce::AudioBuffer<float> audio (channels, rate * 10);
    juce::Random random (7);
    for (int ch = 0; ch < channels; ++ch)
        for (int i = 0; i < audio.getNumSamples(); ++i)
            audio.setSample (ch, i, (random.nextFloat() - 0.5f) * (float) std::exp (-3.0 * i / rate));

    juce::WavAudioFormat wav;
    std::unique_ptr<juce::AudioFormatWriter> writer (
        wav.createWriterFor (new juce::FileOutputStream (file), rate, (unsigned) channels, 24, {}, 0));
    writer->writeFromAudioSampleBuffer (audio, 0, audio.getNumSamples());
    return file;
}

void convertImpulse (benchmark::State& state)
{
    const int rate = (int) state.range (0);
    const int channels = (int) state.range (1);
    const auto file = makeSource (rate, channels);
    juce::AudioFormatManager formats;
    cmn::registerAudioFormats (formats);

    for (auto _ : state)
    {
        qor::QorImpulseConvertor convertor (0, file.getFullPathName(), &formats);
        const bool ok = convertor.convert();
        benchmark::DoNotOptimize (ok);
        if (! ok)
            state.SkipWithError ("conversion failed");
    }
    file.deleteFile();
}

// 96 kHz stereo goes through the table resampler, 44101 Hz through the general one.
BENCHMARK (convertImpulse)
    ->Args ({ 96000, 2 })
    ->Args ({ 44101, 2 })
    ->Args ({ 44101, 1 })
    ->Unit (benchmark::kMillisecond)
    ->Iterations (1)
    ->Repetitions (5)
    ->ComputeStatistics ("max", [] (const std::vector<double>& v) { return *std::max_element (v.begin(), v.end()); })
    ->DisplayAggregatesOnly (true);
} // namespace

BENCHMARK_MAIN();
