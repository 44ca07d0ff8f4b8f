// Cost of the tube preamp at 44100 Hz: a second of audio in 64- and 256-sample blocks with each
// tone stack alone (median and worst block as counters), and the time of one rebuild (blocks
// built, tube tables loaded, list prepared and installed). The single-tube schematics: a second of
// audio with tone stacks 1 and 2, and each schematic's loudness at the effect's defaults on the
// plucked-string signal (RMS and peak in dB as counters). The same for the master-volume, the
// feedback and the push-pull schematics, and the time to build and prepare one feedback and one
// push-pull schematic.
#include "effects/preamp/QorTubePreamp.h"

#include "tests/support/PluckedString.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <random>
#include <vector>

namespace
{
constexpr double preampBenchRate = 44100.0;

std::vector<float> preampBenchNoise()
{
    std::mt19937 rng (11);
    std::uniform_real_distribution<float> dist (-0.5f, 0.5f);
    std::vector<float> x ((size_t) preampBenchRate);
    for (auto& v : x)
        v = dist (rng);
    return x;
}

/** A second of noise through the preamp with a schematic and a tone stack (0 for none) in blocks,
    each block timed: the median and the worst block as counters. */
void timeSecondInBlocks (benchmark::State& state, int schematic, int toneStack, int blockSize)
{
    qor::QorTubePreamp preamp (preampBenchRate);
    preamp.setParameter (qor::QorTubePreamp::Schematic, (float) schematic);
    preamp.setParameter (qor::QorTubePreamp::ToneStack, (float) toneStack);
    preamp.prepare (blockSize, preampBenchRate);

    const auto x = preampBenchNoise();
    std::vector<float> y (x.size());
    std::vector<double> blockSeconds;
    blockSeconds.reserve (x.size() / (size_t) blockSize + 1);
    double worst = 0.0;
    for (auto _ : state)
    {
        blockSeconds.clear();
        for (size_t start = 0; start < x.size(); start += (size_t) blockSize)
        {
            const int n = (int) std::min ((size_t) blockSize, x.size() - start);
            const float* in[] = { x.data() + start, x.data() + start, nullptr };
            float* out[] = { y.data() + start, nullptr };
            const auto t0 = std::chrono::steady_clock::now();
            preamp.process (nullptr, in, out, n);
            blockSeconds.push_back (std::chrono::duration<double> (std::chrono::steady_clock::now() - t0).count());
        }
        benchmark::DoNotOptimize (y.data());
        worst = std::max (worst, *std::max_element (blockSeconds.begin(), blockSeconds.end()));
    }
    std::sort (blockSeconds.begin(), blockSeconds.end());
    state.counters["median_block_us"] = 1.0e6 * blockSeconds[blockSeconds.size() / 2];
    state.counters["worst_block_us"] = 1.0e6 * worst;
}

void toneStackSecond (benchmark::State& state)
{
    timeSecondInBlocks (state, 0, (int) state.range (0), (int) state.range (1));
}
BENCHMARK (toneStackSecond)
    ->ArgsProduct ({ benchmark::CreateDenseRange (1, qor::QorTubePreamp::numToneStacks, 1), { 64, 256 } })
    ->ArgNames ({ "stack", "block" })
    ->Unit (benchmark::kMillisecond);

void schematicSecond (benchmark::State& state)
{
    timeSecondInBlocks (state, (int) state.range (0), (int) state.range (1), (int) state.range (2));
}
BENCHMARK (schematicSecond)
    ->ArgsProduct ({ benchmark::CreateDenseRange (1, 6, 1), { 1, 2 }, { 64, 256 } })
    ->ArgNames ({ "schematic", "stack", "block" })
    ->Unit (benchmark::kMillisecond);
// The master-volume schematics.
BENCHMARK (schematicSecond)
    ->ArgsProduct ({ benchmark::CreateDenseRange (11, 14, 1), { 1, 2 }, { 64, 256 } })
    ->ArgNames ({ "schematic", "stack", "block" })
    ->Unit (benchmark::kMillisecond);
// The feedback and the push-pull schematics.
BENCHMARK (schematicSecond)
    ->ArgsProduct ({ { 7, 8, 9, 10, 15, 16, 17, 18 }, { 1, 2 }, { 64, 256 } })
    ->ArgNames ({ "schematic", "stack", "block" })
    ->Unit (benchmark::kMillisecond);

/** Loudness of a schematic alone at the effect's defaults: two seconds of plucked strings at a
    peak of 0.5, the last second measured. */
void schematicLoudness (benchmark::State& state)
{
    const int schematic = (int) state.range (0);
    const int length = 2 * (int) preampBenchRate;
    const auto x = qor::test::PluckedString::generate (preampBenchRate, length, 0.5f);
    std::vector<float> y (x.size());
    for (auto _ : state)
    {
        qor::QorTubePreamp preamp (preampBenchRate);
        preamp.setParameter (qor::QorTubePreamp::Schematic, (float) schematic);
        preamp.prepare (256, preampBenchRate);
        for (size_t start = 0; start < x.size(); start += 256)
        {
            const int n = (int) std::min ((size_t) 256, x.size() - start);
            const float* in[] = { x.data() + start, x.data() + start, nullptr };
            float* out[] = { y.data() + start, nullptr };
            preamp.process (nullptr, in, out, n);
        }
        benchmark::DoNotOptimize (y.data());
    }
    double sum = 0.0, peak = 0.0;
    for (size_t i = y.size() / 2; i < y.size(); ++i)
    {
        sum += (double) y[i] * y[i];
        peak = std::max (peak, (double) std::abs (y[i]));
    }
    state.counters["rms_db"] = 10.0 * std::log10 (sum / (double) (y.size() - y.size() / 2) + 1.0e-30);
    state.counters["peak_db"] = 20.0 * std::log10 (peak + 1.0e-15);
}
BENCHMARK (schematicLoudness)->DenseRange (1, 6, 1)->ArgName ("schematic")->Unit (benchmark::kMillisecond);
// The master-volume schematics.
BENCHMARK (schematicLoudness)->DenseRange (11, 14, 1)->ArgName ("schematic")->Unit (benchmark::kMillisecond);
// The feedback and the push-pull schematics.
BENCHMARK (schematicLoudness)->DenseRange (7, 10, 1)->ArgName ("schematic")->Unit (benchmark::kMillisecond);
BENCHMARK (schematicLoudness)->DenseRange (15, 18, 1)->ArgName ("schematic")->Unit (benchmark::kMillisecond);

void preampRebuild (benchmark::State& state)
{
    qor::QorTubePreamp preamp (preampBenchRate);
    preamp.setParameter (qor::QorTubePreamp::ToneStack, 2.0f);
    preamp.prepare (256, preampBenchRate);
    for (auto _ : state)
        preamp.rebuildDspChain (false);
}
BENCHMARK (preampRebuild)->Unit (benchmark::kMicrosecond);

/** The chain-update thread's share of a schematic change: the builder makes the schematic (its
    holders load their tables; the feedback and push-pull schematics also allocate the bias-shift
    ring) and prepare sets its coefficients and clears its state. */
void schematicRebuildAndPrepare (benchmark::State& state)
{
    const int schematic = (int) state.range (0);
    qor::QorTubePreamp preamp (preampBenchRate);
    for (auto _ : state)
    {
        auto dsp = qor::QorTubePreamp::makeSchematic (preamp, schematic);
        dsp->prepare (256, preampBenchRate);
        benchmark::DoNotOptimize (dsp.get());
    }
}
// One feedback and one push-pull schematic.
BENCHMARK (schematicRebuildAndPrepare)->Arg (7)->Arg (15)->ArgName ("schematic")->Unit (benchmark::kMicrosecond);
} // namespace

BENCHMARK_MAIN();
