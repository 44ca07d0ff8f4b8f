// Cost of the graphic equalisers at 44100 Hz: a second of audio through the guitar equaliser
// (every band boosted or cut, so every filter runs) and through the rack equaliser, with the
// median and the worst block time; and the time to build one guitar-equaliser bank, the work a
// band change does off the audio thread.
#include "effects/stomps/eq/QorGraphEqGuitar.h"
#include "effects/stomps/eq/QorGraphEqRack.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <memory>
#include <random>
#include <vector>

namespace
{
constexpr double kRate = 44100.0;

void runSecond (benchmark::State& state, qor::QorEffectDsp& model, int blockSize)
{
    std::mt19937 rng (7);
    std::uniform_real_distribution<float> dist (-0.3f, 0.3f);
    std::vector<float> left ((size_t) kRate), right ((size_t) kRate);
    for (size_t i = 0; i < left.size(); ++i)
    {
        left[i] = dist (rng);
        right[i] = dist (rng);
    }
    std::vector<float> outL (left.size()), outR (left.size());
    std::vector<double> blockSeconds;
    blockSeconds.reserve (left.size() / (size_t) blockSize + 1);
    double worst = 0.0;
    std::vector<double> medians;

    for (auto _ : state)
    {
        blockSeconds.clear();
        for (size_t start = 0; start < left.size(); start += (size_t) blockSize)
        {
            const int n = (int) std::min ((size_t) blockSize, left.size() - start);
            const float* in[] = { left.data() + start, right.data() + start, left.data() + start };
            float* out[] = { outL.data() + start, outR.data() + start };
            const auto t0 = std::chrono::steady_clock::now();
            model.process (nullptr, in, out, n);
            blockSeconds.push_back (std::chrono::duration<double> (std::chrono::steady_clock::now() - t0).count());
        }
        benchmark::DoNotOptimize (outL.data());
        benchmark::DoNotOptimize (outR.data());
        std::sort (blockSeconds.begin(), blockSeconds.end());
        medians.push_back (blockSeconds[blockSeconds.size() / 2]);
        worst = std::max (worst, blockSeconds.back());
    }
    std::sort (medians.begin(), medians.end());
    state.counters["median_block_us"] = medians.empty() ? 0.0 : medians[medians.size() / 2] * 1.0e6;
    state.counters["worst_block_us"] = worst * 1.0e6;
    state.counters["realTimeFactor"] = benchmark::Counter ((double) state.iterations(), benchmark::Counter::kIsRate);
}

void BM_GuitarEqSecondOfAudio (benchmark::State& state)
{
    const int blockSize = (int) state.range (0);
    qor::QorGraphEqGuitar model (kRate);
    for (int band = 0; band < qor::QorGraphEqBase::numBands; ++band)
        model.setParameter (band, band % 2 == 0 ? 27.0f : 4.0f);
    model.prepare (blockSize, kRate);
    runSecond (state, model, blockSize);
}

void BM_RackEqSecondOfAudio (benchmark::State& state)
{
    const int blockSize = (int) state.range (0);
    qor::QorGraphEqRack model (kRate);
    model.prepare (blockSize, kRate);
    for (int band = 0; band < 10; ++band)
        model.setParameter (band, (float) (band * 3));
    runSecond (state, model, blockSize);
}

void BM_GuitarEqBankRebuild (benchmark::State& state)
{
    // The same steps a band change takes: a fresh bank with every band active, designed and
    // prepared at the model's rate.
    qor::QorGraphEqGuitar model (kRate);
    model.prepare (256, kRate);
    const auto& bands = qor::QorGraphEqGuitar::kBands;
    for (auto _ : state)
    {
        auto block = std::make_shared<qor::QorEffectDspChain::DspEq> (&model);
        block->getProcessor().setSampleRate (kRate);
        for (int i = 0; i < qor::QorGraphEqBase::numBands; ++i)
            model.addBand (*block, i, bands[(size_t) i].frequency, bands[(size_t) i].frequency / bands[(size_t) i].bandwidth, 6.0f);
        block->prepare (256, kRate);
        benchmark::DoNotOptimize (block.get());
    }
}

BENCHMARK (BM_GuitarEqSecondOfAudio)->Arg (64)->Arg (256)->Unit (benchmark::kMillisecond);
BENCHMARK (BM_RackEqSecondOfAudio)->Arg (64)->Arg (256)->Unit (benchmark::kMillisecond);
BENCHMARK (BM_GuitarEqBankRebuild)->Unit (benchmark::kMicrosecond);
} // namespace

BENCHMARK_MAIN();
