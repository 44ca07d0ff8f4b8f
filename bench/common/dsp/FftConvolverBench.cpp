#include "common/dsp/FftConvolver.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <random>
#include <vector>

namespace
{
constexpr double sampleRate = 44100.0;

// Cost of convolving one second of audio with an impulse of range(0) milliseconds in host
// blocks of range(1) samples. Besides the mean time per second of audio, reports the median and
// the worst single call against the block's deadline: the tail products make the first call of
// every partition the expensive one.
void BM_FftConvolverSecond (benchmark::State& state)
{
    const auto impulseMs = static_cast<int> (state.range (0));
    const auto block = static_cast<int> (state.range (1));
    const auto impulseLength = static_cast<size_t> (sampleRate * impulseMs / 1000.0);

    std::mt19937 rng (42);
    std::uniform_real_distribution<float> dist (-1.0f, 1.0f);
    std::vector<float> h (impulseLength);

    for (size_t i = 0; i < h.size(); ++i)
        h[i] = dist (rng) * std::exp (-5.0f * static_cast<float> (i) / static_cast<float> (h.size()));

    cmn::FftConvolver conv;
    conv.init (block, h.data(), h.size());

    const int blocksPerSecond = static_cast<int> (sampleRate) / block;
    std::vector<float> input (static_cast<size_t> (block)), output (static_cast<size_t> (block));

    for (auto& v : input)
        v = dist (rng);

    std::vector<double> callSeconds;
    callSeconds.reserve (static_cast<size_t> (blocksPerSecond));
    double worst = 0.0;
    std::vector<double> medians;

    for (auto _ : state)
    {
        callSeconds.clear();

        for (int i = 0; i < blocksPerSecond; ++i)
        {
            const auto start = std::chrono::steady_clock::now();
            conv.process (input.data(), output.data(), block);
            const auto end = std::chrono::steady_clock::now();
            callSeconds.push_back (std::chrono::duration<double> (end - start).count());
        }

        benchmark::DoNotOptimize (output.data());
        std::sort (callSeconds.begin(), callSeconds.end());
        worst = std::max (worst, callSeconds.back());
        medians.push_back (callSeconds[callSeconds.size() / 2]);
    }

    std::sort (medians.begin(), medians.end());
    const double deadline = block / sampleRate;
    state.counters["median_call_us"] = medians[medians.size() / 2] * 1.0e6;
    state.counters["worst_call_us"] = worst * 1.0e6;
    state.counters["deadline_us"] = deadline * 1.0e6;
    state.counters["worst_of_deadline"] = worst / deadline;
    state.counters["audio_seconds_per_second"] =
        benchmark::Counter (static_cast<double> (state.iterations()), benchmark::Counter::kIsRate);
}
} // namespace

BENCHMARK (BM_FftConvolverSecond)
    ->ArgsProduct ({ { 100, 500, 2000, 10000 }, { 16, 64, 256, 1024 } })
    ->ArgNames ({ "impulse_ms", "block" })
    ->Unit (benchmark::kMillisecond);

BENCHMARK_MAIN();
