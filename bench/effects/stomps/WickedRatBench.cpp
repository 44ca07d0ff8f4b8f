// Cost of the WickedRat at 44100 Hz: a second of audio in 64- and 256-sample blocks with the
// median and worst block time and the heap one prepared instance holds; the worst block while
// another thread sweeps Drive 100 times a second of audio (each change builds an engine and
// hands it over with a crossfade); and the time to build and prepare one engine.
#include "effects/stomps/drive/QorWickedRat.h"

#include <benchmark/benchmark.h>

#include <malloc.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <memory>
#include <random>
#include <thread>
#include <vector>

namespace
{
constexpr double kRate = 44100.0;

std::vector<float> noiseSecond()
{
    std::mt19937 rng (7);
    std::uniform_real_distribution<float> dist (-0.5f, 0.5f);
    std::vector<float> x ((size_t) kRate);
    for (auto& v : x)
        v = dist (rng);
    return x;
}

struct BlockTimes
{
    std::vector<double> seconds;

    void report (benchmark::State& state, std::vector<double>& medians, double& worst)
    {
        std::sort (seconds.begin(), seconds.end());
        if (seconds.empty())
            return;
        medians.push_back (seconds[seconds.size() / 2]);
        worst = std::max (worst, seconds.back());
        (void) state;
    }
};

/** Plays one second; onBlock runs after every block (the sweep's pacing). */
template <typename OnBlock>
void playSecond (qor::QorEffectDsp& model, const std::vector<float>& x, std::vector<float>& y, int blockSize,
                 BlockTimes& times, OnBlock&& onBlock)
{
    times.seconds.clear();
    for (size_t start = 0; start < x.size(); start += (size_t) blockSize)
    {
        const int n = (int) std::min ((size_t) blockSize, x.size() - start);
        const float* in[] = { x.data() + start, x.data() + start, x.data() + start };
        float* out[] = { y.data() + start, nullptr };
        const auto t0 = std::chrono::steady_clock::now();
        model.process (nullptr, in, out, n);
        times.seconds.push_back (std::chrono::duration<double> (std::chrono::steady_clock::now() - t0).count());
        onBlock();
    }
    benchmark::DoNotOptimize (y.data());
}

void finish (benchmark::State& state, std::vector<double>& medians, double worst)
{
    std::sort (medians.begin(), medians.end());
    state.counters["median_block_us"] = medians.empty() ? 0.0 : medians[medians.size() / 2] * 1.0e6;
    state.counters["worst_block_us"] = worst * 1.0e6;
}

void BM_WickedRatSecondOfAudio (benchmark::State& state)
{
    const int blockSize = (int) state.range (0);
    const auto before = mallinfo2().uordblks;
    auto model = std::make_unique<qor::QorWickedRat> (kRate);
    model->setParameter (qor::QorWickedRat::Drive, 70.0f);
    model->prepare (blockSize, kRate);
    const auto heapBytes = (double) (mallinfo2().uordblks - before);

    const auto x = noiseSecond();
    std::vector<float> y (x.size());
    BlockTimes times;
    times.seconds.reserve (x.size());
    std::vector<double> medians;
    double worst = 0.0;
    for (auto _ : state)
    {
        playSecond (*model, x, y, blockSize, times, [] {});
        times.report (state, medians, worst);
    }
    finish (state, medians, worst);
    state.counters["heap_bytes_per_instance"] = heapBytes;
    state.counters["realTimeFactor"] = benchmark::Counter ((double) state.iterations(), benchmark::Counter::kIsRate);
}

void BM_WickedRatWorstBlockWhileDriveSweeps (benchmark::State& state)
{
    const int blockSize = (int) state.range (0);
    qor::QorWickedRat model (kRate);
    model.prepare (blockSize, kRate);
    const auto x = noiseSecond();
    std::vector<float> y (x.size());
    BlockTimes times;
    times.seconds.reserve (x.size());
    std::vector<double> medians;
    double worst = 0.0;

    // One Drive change per 10 ms of audio played, made by another thread.
    const long blocksPerChange = std::max (1L, (long) (0.01 * kRate) / blockSize);
    std::atomic<long> played { 0 };
    std::atomic<bool> stop { false };
    std::thread writer ([&] {
        long next = blocksPerChange;
        int k = 0;
        while (! stop.load())
        {
            if (played.load() >= next)
            {
                model.setParameter (qor::QorWickedRat::Drive, (float) (k++ % 101));
                next += blocksPerChange;
            }
            else
                std::this_thread::yield();
        }
    });

    for (auto _ : state)
    {
        playSecond (model, x, y, blockSize, times, [&] { played.fetch_add (1); });
        times.report (state, medians, worst);
    }
    stop.store (true);
    writer.join();
    finish (state, medians, worst);
    state.counters["engines_built"] = (double) model.getEnginesBuilt();
}

void BM_StompEngineBuildAndPrepare (benchmark::State& state)
{
    // The work one Drive or Tone change does off the audio thread.
    for (auto _ : state)
    {
        auto dsp = qor::QorWickedRat::makeEngine (nullptr, 60.0f, 40.0f);
        dsp->prepare (256, kRate);
        benchmark::DoNotOptimize (dsp.get());
    }
}

BENCHMARK (BM_WickedRatSecondOfAudio)->Arg (64)->Arg (256)->Unit (benchmark::kMillisecond);
BENCHMARK (BM_WickedRatWorstBlockWhileDriveSweeps)->Arg (64)->Arg (256)->Unit (benchmark::kMillisecond);
BENCHMARK (BM_StompEngineBuildAndPrepare)->Unit (benchmark::kMicrosecond);
} // namespace

BENCHMARK_MAIN();
