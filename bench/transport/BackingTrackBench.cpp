// The backing track's rate conversion and read-ahead.
// - resampler: CPU seconds per second of stereo audio at the ratios a player meets (a 48 kHz
//   track on 44.1 kHz and back, half and double rate), 512-frame output blocks.
// - audioThreadRead: an audio-thread consumer of the read-ahead stage, called at the pace of a
//   44.1 kHz device for 60 s while the data thread decodes an Ogg Vorbis copy of the track:
//   median and worst read against the deadline (frames / rate), and the blocks that missed.
// - stretcherMargin: the time stretcher at 20 %, 50 % and 200 % on a real data thread (reading
//   the read-ahead stage over an in-memory track), with simulated callbacks of 128 and 512
//   frames at the device's pace for 60 s: the blocks its rings could not fill after start-up.
#include "transport/player/AudioDataBuffering.h"
#include "transport/player/AudioDataResampler.h"
#include "transport/player/AudioTimeStretcher.h"

#include <benchmark/benchmark.h>
#include <juce_audio_formats/juce_audio_formats.h>

#include <algorithm>
#include <chrono>
#include <memory>
#include <thread>
#include <vector>

namespace
{
constexpr double deviceRate = 44100.0;

juce::AudioBuffer<float> makeTrack (int numSamples, double rate)
{
    juce::AudioBuffer<float> track (2, numSamples);
    juce::Random random (42);
    for (int i = 0; i < numSamples; ++i)
    {
        const auto t = i / rate;
        const auto tone = 0.3f * (float) std::sin (2.0 * juce::MathConstants<double>::pi * 440.0 * t);
        track.setSample (0, i, tone + 0.1f * (random.nextFloat() - 0.5f));
        track.setSample (1, i, tone + 0.1f * (random.nextFloat() - 0.5f));
    }
    return track;
}

void resamplerCost (benchmark::State& state)
{
    static const double ratios[] = { 48000.0 / 44100.0, 44100.0 / 48000.0, 0.5, 2.0 };
    const double ratio = ratios[state.range (0)];
    const int frames = 512;

    auto track = makeTrack (10 * 48000, 48000.0);
    juce::MemoryAudioSource source (track, false, true);
    cmn::AudioDataResampler resampler (&source, 2);
    resampler.setResamplingRatio (ratio);
    resampler.prepareToPlay (frames, deviceRate);
    juce::AudioBuffer<float> out (2, frames);

    for (auto _ : state)
    {
        resampler.getNextAudioBlock (juce::AudioSourceChannelInfo (out));
        benchmark::DoNotOptimize (out.getReadPointer (0)[frames - 1]);
    }
    const double audioSeconds = (double) state.iterations() * frames / deviceRate;
    state.counters["cpu_s_per_audio_s"] = benchmark::Counter (audioSeconds, benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
    state.SetLabel ("ratio " + std::to_string (ratio));
}

/** Runs the benchmark's iterations as device callbacks of the given frames at the device's
    pace, calling callback once per iteration. */
template <typename Callback>
void atDevicePace (benchmark::State& state, int frames, Callback&& callback)
{
    const auto period = std::chrono::duration<double> (frames / deviceRate);
    auto due = std::chrono::steady_clock::now();
    for (auto _ : state)
    {
        due += std::chrono::duration_cast<std::chrono::steady_clock::duration> (period);
        std::this_thread::sleep_until (due);
        callback();
    }
}

std::unique_ptr<juce::MemoryBlock> encodeOgg (const juce::AudioBuffer<float>& track, double rate)
{
    auto bytes = std::make_unique<juce::MemoryBlock>();
    juce::OggVorbisAudioFormat format;
    std::unique_ptr<juce::AudioFormatWriter> writer (
        format.createWriterFor (new juce::MemoryOutputStream (*bytes, false), rate, 2, 16, {}, 5));
    writer->writeFromAudioSampleBuffer (track, 0, track.getNumSamples());
    return bytes;
}

void audioThreadRead (benchmark::State& state)
{
    const int frames = (int) state.range (0);
    const auto track = makeTrack (70 * (int) deviceRate, deviceRate);
    const auto ogg = encodeOgg (track, deviceRate);

    juce::OggVorbisAudioFormat format;
    auto* reader = format.createReaderFor (new juce::MemoryInputStream (*ogg, false), true);
    juce::AudioFormatReaderSource decoder (reader, true);

    cmn::AppTimeSliceThread thread ("audio data thread");
    thread.startThread();
    cmn::AudioDataBuffering stage (&decoder, &thread, 32768, 2);
    stage.prepareToPlay (frames, deviceRate);
    stage.setConsumer (cmn::AudioDataConsumer::AudioThread);

    juce::AudioBuffer<float> out (2, frames);
    std::vector<double> micros;
    micros.reserve ((size_t) state.max_iterations);
    atDevicePace (state, frames, [&]
    {
        const auto t0 = std::chrono::steady_clock::now();
        stage.getNextAudioBlock (juce::AudioSourceChannelInfo (out));
        const auto t1 = std::chrono::steady_clock::now();
        micros.push_back (std::chrono::duration<double, std::micro> (t1 - t0).count());
    });
    thread.stopThread (2000);

    std::sort (micros.begin(), micros.end());
    state.counters["median_us"] = micros[micros.size() / 2];
    state.counters["worst_us"] = micros.back();
    state.counters["deadline_us"] = 1.0e6 * frames / deviceRate;
    state.counters["misses"] = (double) stage.getNumMisses();
    state.counters["played_s"] = (double) stage.getNextReadPosition() / deviceRate;
}

void stretcherMargin (benchmark::State& state)
{
    static const double playbackRates[] = { 0.2, 0.5, 2.0 };
    const int frames = (int) state.range (0);
    const double playbackRate = playbackRates[state.range (1)];

    auto track = makeTrack (200 * (int) deviceRate, deviceRate); // enough for 60 s at double speed
    juce::MemoryAudioSource memory (track, false);
    cmn::AppTimeSliceThread thread ("audio data thread");
    thread.startThread();
    cmn::AudioDataBuffering stage (&memory, &thread, 32768, 2);
    stage.prepareToPlay (frames, deviceRate);
    stage.setConsumer (cmn::AudioDataConsumer::DataThread);
    cmn::AudioTimeStretcher stretcher (&stage, &thread, frames, 2, playbackRate, deviceRate);

    juce::AudioBuffer<float> out (2, frames);
    int shortBlocks = 0;
    atDevicePace (state, frames, [&]
    {
        if (stretcher.read (out, 0, frames) < frames)
            ++shortBlocks;
    });
    state.counters["short_blocks"] = shortBlocks;
    state.SetLabel ("rate " + std::to_string (playbackRate));
}
} // namespace

BENCHMARK (resamplerCost)->DenseRange (0, 3)->Unit (benchmark::kMicrosecond);
// 60 s of callbacks at the device's pace.
BENCHMARK (audioThreadRead)->Arg (128)->Iterations ((int) (60 * deviceRate / 128))->Unit (benchmark::kMicrosecond);
BENCHMARK (audioThreadRead)->Arg (512)->Iterations ((int) (60 * deviceRate / 512))->Unit (benchmark::kMicrosecond);
// 60 s of callbacks at the device's pace for each block size and rate.
BENCHMARK (stretcherMargin)->Args ({ 128, 0 })->Args ({ 128, 1 })->Args ({ 128, 2 })->Iterations ((int) (60 * deviceRate / 128))->Unit (benchmark::kMicrosecond);
BENCHMARK (stretcherMargin)->Args ({ 512, 0 })->Args ({ 512, 1 })->Args ({ 512, 2 })->Iterations ((int) (60 * deviceRate / 512))->Unit (benchmark::kMicrosecond);
