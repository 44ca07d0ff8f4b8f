/*
 * Measures how much audio the wave shaper, the channel resampler and the two filter cores process
 * per unit of CPU time. Each benchmark builds its processor and a fixed noise block before the
 * timed loop, so set-up is not counted and the processor's state carries on from one iteration to
 * the next. The loop feeds that same block again and again, and the samples handled per iteration
 * then become the "realtime" counter. The two filter cores share one timed loop; the shaper and
 * the resampler have their own because they overwrite their input.
 */
#include "common/dsp/ChannelResampler.h"
#include "common/dsp/FilterOverdrive.h"
#include "common/dsp/FilterStomp.h"
#include "common/dsp/WaveShaper.h"

#include <benchmark/benchmark.h>

#include <random>
#include <vector>

namespace
{
constexpr float sampleRate = 44100.0f;

std::vector<float> noise (int numSamples, unsigned seed)
{
    // The fixed seed gives the same samples on each run, so timings stay comparable; callers pass
    // different seeds to get unlike channels.
    std::mt19937 rng (seed);
    std::uniform_real_distribution<float> dist (-0.5f, 0.5f);
    std::vector<float> v ((size_t) numSamples);
    for (auto& x : v)
        x = dist (rng);
    return v;
}

// Seconds of audio processed per second of CPU.
void setRealTimeFactor (benchmark::State& state, double samplesPerIteration, double rate)
{
    // The library multiplies this value by the iteration count and divides by the elapsed time. A
    // 128-sample block at 44100 Hz is about 2.9 ms of audio, so an iteration taking 29 us reads as
    // about 100.
    state.counters["realtime"] = benchmark::Counter (samplesPerIteration / rate, benchmark::Counter::kIsIterationInvariantRate);
}
} // namespace

// One 128-sample block through the wave shaper; argument: oversampling type 0..4 (x1..x12).
static void BM_WaveShaperBlock (benchmark::State& state)
{
    constexpr int block = 128;
    cmn::WaveShaper shaper (static_cast<int> (state.range (0)), sampleRate);
    shaper.prepare (block);
    juce::SmoothedValue<float> drive;
    // Current and target value are equal, so the drive does not ramp during the measurement.
    drive.setCurrentAndTargetValue (0.6f);
    const auto input = noise (block, 1);
    std::vector<float> data (input);
    for (auto _ : state)
    {
        // The shaper works in place; without this refill each iteration would shape the previous
        // output again. The copy is part of the measured time.
        std::copy (input.begin(), input.end(), data.begin());
        shaper.process (data.data(), block, 0, drive, true);
        benchmark::DoNotOptimize (data.data());
    }
    setRealTimeFactor (state, block, sampleRate);
}
BENCHMARK (BM_WaveShaperBlock)->DenseRange (0, 4);

// One second of 48 kHz audio to 44.1 kHz and back; argument: device block length.
static void BM_ChannelResamplerRoundTrip (benchmark::State& state)
{
    const int block = static_cast<int> (state.range (0));
    constexpr double deviceRate = 48000.0;
    cmn::ChannelResampler resampler (44100.0, 32);
    resampler.prepare (block, deviceRate);
    const auto input = noise (block, 2);
    std::vector<float> data (input);
    // Whole blocks only: 256 gives 187 blocks, or 47872 samples, which is why the counter below
    // takes the product and not the device rate.
    const int blocksPerSecond = static_cast<int> (deviceRate) / block;
    for (auto _ : state)
        for (int b = 0; b < blocksPerSecond; ++b)
        {
            std::copy (input.begin(), input.end(), data.begin());
            // 64 device samples correspond to 58.8 internal ones, so the count comes from the call
            // and is handed on to the way back.
            const int m = resampler.processToInternal (data.data(), block);
            resampler.processToDevice (data.data(), block, m);
            benchmark::DoNotOptimize (data.data());
        }
    setRealTimeFactor (state, blocksPerSecond * block, deviceRate);
}
BENCHMARK (BM_ChannelResamplerRoundTrip)->Arg (64)->Arg (256);

template <typename Core>
static void runCoreForOneSecond (benchmark::State& state, Core& core)
{
    // The core must have been built for this same block length, as both callers do from argument
    // 0.
    const int block = static_cast<int> (state.range (0));
    const auto inL = noise (block, 3), inR = noise (block, 4);
    std::vector<float> outL ((size_t) block), outR ((size_t) block);
    const int blocksPerSecond = static_cast<int> (sampleRate) / block;
    for (auto _ : state)
        for (int b = 0; b < blocksPerSecond; ++b)
        {
            // Input and output are separate buffers, so the noise needs no refill between blocks.
            core.process (inL.data(), inR.data(), outL.data(), outR.data(), block);
            benchmark::DoNotOptimize (outL.data());
        }
    setRealTimeFactor (state, blocksPerSecond * block, sampleRate);
}

// One second of stereo audio through the overdrive core (program 2 with stereo and sub-octave on).
static void BM_FilterOverdriveSecond (benchmark::State& state)
{
    cmn::FilterOverdrive core (static_cast<int> (state.range (0)), sampleRate);
    core.setParameter (cmn::FilterOverdrive::stereoParam, 1);
    core.setParameter (cmn::FilterOverdrive::octaveParam, 64);
    runCoreForOneSecond (state, core);
}
BENCHMARK (BM_FilterOverdriveSecond)->Arg (64)->Arg (256);

// One second of stereo audio through the stomp core; arguments: block length, pedal model.
static void BM_FilterStompSecond (benchmark::State& state)
{
    cmn::FilterStomp core (static_cast<int> (state.range (0)), sampleRate);
    core.setParameter (cmn::FilterStomp::modelParam, static_cast<int> (state.range (1)));
    runCoreForOneSecond (state, core);
}
// Each block length runs with each listed model, 12 runs in all.
BENCHMARK (BM_FilterStompSecond)->ArgsProduct ({ { 64, 256 }, { 0, 1, 2, 4, 5, 7 } });

BENCHMARK_MAIN();
