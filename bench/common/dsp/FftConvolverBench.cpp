#include "common/dsp/FftConvolver.h"
#include "common/dsp/TwoStageConvolver.h"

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
// every partition the expensive one. Run for the uniform convolver and for the two-stage one the
// convolution block uses (whose worst call should stay within twice its median).
template <typename Convolver>
void convolverSecond (benchmark::State& state)
{
    const auto impulseMs = static_cast<int> (state.range (0));
    const auto block = static_cast<int> (state.range (1));
    const auto impulseLength = static_cast<size_t> (sampleRate * impulseMs / 1000.0);

    std::mt19937 rng (42);
    std::uniform_real_distribution<float> dist (-1.0f, 1.0f);
    std::vector<float> h (impulseLength);

    for (size_t i = 0; i < h.size(); ++i)
        h[i] = dist (rng) * std::exp (-5.0f * static_cast<float> (i) / static_cast<float> (h.size()));

    Convolver conv;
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
    state.counters["worst_of_median"] = worst / medians[medians.size() / 2];
    state.counters["audio_seconds_per_second"] =
        benchmark::Counter (static_cast<double> (state.iterations()), benchmark::Counter::kIsRate);
}

// The spread of block costs over two seconds of audio: every block runs on three identical
// convolvers and the fastest of the three counts, so that a preemption does not pass for a slow
// block. worst_of_median is the slowest block against the median block; a large partition that
// comes due in one block shows up there.
/** Blocks after which the convolver's work repeats: one tail partition for the two-stage
    convolver, one partition for the uniform one. */
size_t spreadPeriod (const cmn::TwoStageConvolver& c, int block)
{
    const auto& tail = c.getTail();
    return tail.isActive() ? std::max<size_t> (1, tail.getPartitionLength() / (size_t) block) : 1;
}

size_t spreadPeriod (const cmn::FftConvolver& c, int block)
{
    return std::max<size_t> (1, c.getPartitionLength() / (size_t) block);
}

template <typename Convolver>
void blockSpread (benchmark::State& state)
{
    const auto impulseMs = static_cast<int> (state.range (0));
    const auto block = static_cast<int> (state.range (1));
    const auto impulseLength = static_cast<size_t> (sampleRate * impulseMs / 1000.0);

    std::mt19937 rng (42);
    std::uniform_real_distribution<float> dist (-1.0f, 1.0f);
    std::vector<float> h (impulseLength);

    for (size_t i = 0; i < h.size(); ++i)
        h[i] = dist (rng) * std::exp (-5.0f * static_cast<float> (i) / static_cast<float> (h.size()));

    constexpr int copies = 3;
    Convolver conv[copies];

    for (auto& c : conv)
        c.init (block, h.data(), h.size());

    const int blocks = 2 * static_cast<int> (sampleRate) / block;
    std::vector<float> input (static_cast<size_t> (block)), output (static_cast<size_t> (block));

    for (auto& v : input)
        v = dist (rng);

    std::vector<double> fastest (static_cast<size_t> (blocks));
    double worstRatio = 0.0, median = 0.0, worst = 0.0, worstStepRatio = 0.0;
    const auto period = spreadPeriod (conv[0], block);

    for (auto _ : state)
    {
        for (int i = 0; i < blocks; ++i)
        {
            double best = 1.0e9;

            for (auto& c : conv)
            {
                const auto start = std::chrono::steady_clock::now();
                c.process (input.data(), output.data(), block);
                const auto end = std::chrono::steady_clock::now();
                best = std::min (best, std::chrono::duration<double> (end - start).count());
            }

            fastest[static_cast<size_t> (i)] = best;
        }

        benchmark::DoNotOptimize (output.data());

        // Each block position within the period, over all periods: its median is what that
        // step of the schedule costs, free of the odd preempted block.
        double costliestStep = 0.0;
        for (size_t phase = 0; phase < period; ++phase)
        {
            std::vector<double> atPhase;
            for (auto i = phase; i < fastest.size(); i += period)
                atPhase.push_back (fastest[i]);
            std::nth_element (atPhase.begin(), atPhase.begin() + (std::ptrdiff_t) (atPhase.size() / 2), atPhase.end());
            costliestStep = std::max (costliestStep, atPhase[atPhase.size() / 2]);
        }

        std::sort (fastest.begin(), fastest.end());
        const auto m = fastest[fastest.size() / 2];
        worstStepRatio = std::max (worstStepRatio, costliestStep / m);

        if (fastest.back() / m > worstRatio)
        {
            worstRatio = fastest.back() / m;
            median = m;
            worst = fastest.back();
        }
    }

    state.counters["median_block_us"] = median * 1.0e6;
    state.counters["worst_block_us"] = worst * 1.0e6;
    state.counters["worst_of_median"] = worstRatio;
    state.counters["costliest_step_of_median"] = worstStepRatio;
}

void BM_TwoStageConvolverSpread (benchmark::State& state)
{
    blockSpread<cmn::TwoStageConvolver> (state);
}

// The uniform convolver has no large partition to come due: its worst block over its median is
// what this machine's timer and interruptions give a spike-free convolver, the floor the
// two-stage figures are read against.
void BM_FftConvolverSpread (benchmark::State& state)
{
    blockSpread<cmn::FftConvolver> (state);
}

void BM_FftConvolverSecond (benchmark::State& state)
{
    convolverSecond<cmn::FftConvolver> (state);
}

void BM_TwoStageConvolverSecond (benchmark::State& state)
{
    convolverSecond<cmn::TwoStageConvolver> (state);
}
} // namespace

BENCHMARK (BM_TwoStageConvolverSecond)
    ->ArgsProduct ({ { 100, 2000, 10000 }, { 32, 64, 256, 1024 } })
    ->ArgNames ({ "impulse_ms", "block" })
    ->Unit (benchmark::kMillisecond);

BENCHMARK (BM_TwoStageConvolverSpread)
    ->ArgsProduct ({ { 2000, 10000 }, { 32, 64, 256, 1024 } })
    ->ArgNames ({ "impulse_ms", "block" })
    ->Iterations (3)
    ->Unit (benchmark::kMillisecond);

BENCHMARK (BM_FftConvolverSpread)
    ->ArgsProduct ({ { 2000 }, { 32, 64 } })
    ->ArgNames ({ "impulse_ms", "block" })
    ->Iterations (3)
    ->Unit (benchmark::kMillisecond);

BENCHMARK (BM_FftConvolverSecond)
    ->ArgsProduct ({ { 100, 500, 2000, 10000 }, { 16, 64, 256, 1024 } })
    ->ArgNames ({ "impulse_ms", "block" })
    ->Unit (benchmark::kMillisecond);

BENCHMARK_MAIN();
