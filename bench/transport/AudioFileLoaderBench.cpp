// The backing track's loader on a 5-minute 44.1 kHz stereo 16-bit WAV written here (a tone with
// noise): wall seconds to decode, Ogg-encode, read back and digest it in one pass, as the
// loader's thread does, over 5 runs with their median and worst; the size of the copy kept in
// memory and the process's peak resident size afterwards.
#include "common/audio/AudioFormats.h"
#include "transport/player/QorAudioFile.h"

#include <benchmark/benchmark.h>

#include <sys/resource.h>

#include <algorithm>
#include <cmath>

namespace
{
/** The track, written on first use and deleted at exit. */
struct TemporaryTrack
{
    ~TemporaryTrack() { file.deleteFile(); }
    juce::File file;
};

const juce::File& fiveMinuteTrack()
{
    static const TemporaryTrack track { [] {
        auto f = juce::File::getSpecialLocation (juce::File::tempDirectory).getNonexistentChildFile ("qor_loader_bench", ".wav");
        juce::WavAudioFormat wav;
        std::unique_ptr<juce::AudioFormatWriter> writer (wav.createWriterFor (f.createOutputStream().release(), 44100.0, 2, 16, {}, 0));
        juce::AudioBuffer<float> block (2, 44100);
        juce::Random random (42);
        for (int second = 0; second < 300; ++second)
        {
            for (int i = 0; i < block.getNumSamples(); ++i)
            {
                const auto tone = 0.3f * (float) std::sin (juce::MathConstants<double>::twoPi * 220.0 * (second * 44100 + i) / 44100.0);
                block.setSample (0, i, tone + 0.05f * (random.nextFloat() - 0.5f));
                block.setSample (1, i, tone + 0.05f * (random.nextFloat() - 0.5f));
            }
            writer->writeFromAudioSampleBuffer (block, 0, block.getNumSamples());
        }
        return f;
    }() };
    return track.file;
}

double peakResidentMb()
{
    rusage usage {};
    getrusage (RUSAGE_SELF, &usage);
    return (double) usage.ru_maxrss / 1024.0;
}

void loadFiveMinuteTrack (benchmark::State& state)
{
    const auto& file = fiveMinuteTrack();
    juce::AudioFormatManager formats;
    cmn::registerAudioFormats (formats);
    size_t copyBytes = 0;
    for (auto _ : state)
    {
        qor::QorAudioFile track;
        const auto result = qor::QorAudioFile::copyFromStream (file.createInputStream(), formats, qor::QorAudioFile::defaultEncodingQuality,
                                                              file.getFullPathName(), track);
        if (result.failed())
            state.SkipWithError (result.getErrorMessage().toRawUTF8());
        copyBytes = track.data.getSize();
        benchmark::DoNotOptimize (track.md5);
    }
    state.counters["copy_mb"] = (double) copyBytes / (1024.0 * 1024.0);
    state.counters["source_mb"] = (double) file.getSize() / (1024.0 * 1024.0);
    state.counters["peak_rss_mb"] = peakResidentMb();
}

double worstOf (const std::vector<double>& v) { return *std::max_element (v.begin(), v.end()); }
} // namespace

BENCHMARK (loadFiveMinuteTrack)
    ->Iterations (1)
    ->Repetitions (5)
    ->ComputeStatistics ("worst", worstOf)
    ->UseRealTime()
    ->Unit (benchmark::kSecond);
