// Cost of one tuner frame: the analysis runs once per 4096 analysis samples (93 ms at 44.1 kHz),
// so the time per frame over 93 ms is the tuner thread's share of one core.
#include "common/tuner/PitchCalculator.h"
#include "common/tuner/TunerDecimator.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <numbers>
#include <vector>

namespace
{
std::vector<float> guitarTone (double f, double rate, int n)
{
    std::vector<float> x ((size_t) n);
    for (int i = 0; i < n; ++i)
        for (int k = 1; k <= 8; ++k)
            x[(size_t) i] += (float) (0.4 / (k * k) * std::sin (2.0 * std::numbers::pi * k * f * i / rate + 0.37 * k));
    return x;
}

// The frame's share of one core: seconds of CPU per second of audio.
void setLoad (benchmark::State& state, double frameSeconds)
{
    state.counters["core_share"] = benchmark::Counter (frameSeconds, benchmark::Counter::kIsIterationInvariantRate
                                                                             | benchmark::Counter::kInvert);
}
} // namespace

// One frame at a device rate: argument 0 is the rate in Hz (44100: no decimation, 96000: by 2,
// 192000: by 4). The decimation is part of the time, as on the tuner thread.
static void BM_TunerFrame (benchmark::State& state)
{
    const double rate = (double) state.range (0);
    const int factor = cmn::TunerDecimator::factorForRate (rate);
    const int n = cmn::PitchCalculator::frameSize * factor;
    cmn::TunerDecimator decimator;
    decimator.prepare (rate, n);
    cmn::PitchCalculator calculator ((float) (rate / factor));
    const auto tables = cmn::PitchCalculator::makeNoteTables (440.0f);
    const auto input = guitarTone (82.41, rate, n);
    std::vector<float> frame ((size_t) cmn::PitchCalculator::frameSize);
    for (auto _ : state)
    {
        decimator.process (input.data(), n, frame.data());
        auto result = calculator.analyse (frame.data(), tables);
        benchmark::DoNotOptimize (result);
    }
    setLoad (state, (double) n / rate);
}
BENCHMARK (BM_TunerFrame)->Arg (44100)->Arg (96000)->Arg (192000)->Unit (benchmark::kMicrosecond)
    ->Repetitions (5)->ReportAggregatesOnly (false)->ComputeStatistics ("max", [] (const std::vector<double>& v) {
        double worst = 0.0;
        for (double x : v)
            worst = std::max (worst, x);
        return worst;
    });

// A frame a note starts in a quarter of the way through, after a quieter string: the onset is
// found and the part after it analysed again, the dearest frame there is. At 44.1 kHz.
static void BM_TunerOnsetFrame (benchmark::State& state)
{
    const double rate = 44100.0;
    const int n = cmn::PitchCalculator::frameSize;
    const int onset = n / 4;
    const auto before = guitarTone (110.0, rate, n), after = guitarTone (82.41, rate, n);
    std::vector<float> frame ((size_t) n);
    for (int i = 0; i < n; ++i)
        frame[(size_t) i] = i < onset ? 0.25f * before[(size_t) i] : after[(size_t) (i - onset)];
    cmn::PitchCalculator calculator ((float) rate);
    const auto tables = cmn::PitchCalculator::makeNoteTables (440.0f);
    calculator.analyse (frame.data(), tables);
    if (calculator.getOnset() == 0)
        state.SkipWithError ("no onset found: this measures the frame without one");
    for (auto _ : state)
    {
        auto result = calculator.analyse (frame.data(), tables);
        benchmark::DoNotOptimize (result);
    }
    setLoad (state, (double) n / rate);
}
BENCHMARK (BM_TunerOnsetFrame)->Unit (benchmark::kMicrosecond)->Repetitions (5)->ReportAggregatesOnly (false);

BENCHMARK_MAIN();
