#pragma once

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <string>
#include <vector>

namespace qor::bench
{
/** Times of single runs (blocks, builds) collected in a benchmark loop and reported as the
    counters "median_<unit>" and "worst_<unit>". Holds up to a million values; the storage is
    reserved up front, so collecting allocates nothing. */
class TimedSamples
{
public:
    TimedSamples() { values.reserve (1 << 20); }

    void add (double value)
    {
        if (values.size() < values.capacity())
            values.push_back (value);
    }

    void report (benchmark::State& state, const std::string& unit)
    {
        if (values.empty())
            return;
        std::sort (values.begin(), values.end());
        state.counters["median_" + unit] = values[values.size() / 2];
        state.counters["worst_" + unit] = values.back();
    }

private:
    std::vector<double> values;
};

/** The per-cycle times of an audio-cycle benchmark, in microseconds, reported as the median and
    the worst against the cycle's deadline. */
class CycleTimes
{
public:
    /** Runs one cycle and keeps its time. */
    template <typename Cycle>
    void time (Cycle&& cycle)
    {
        const auto t0 = std::chrono::steady_clock::now();
        cycle();
        const auto t1 = std::chrono::steady_clock::now();
        micros.add (std::chrono::duration<double, std::micro> (t1 - t0).count());
    }

    /** Sets median_us and worst_us and, for audio cycles of frames > 0, deadline_us and the
        frames processed. */
    void report (benchmark::State& state, int frames = 0, double sampleRate = 0.0)
    {
        micros.report (state, "us");
        if (frames <= 0 || sampleRate <= 0.0)
            return;
        state.counters["deadline_us"] = frames * 1.0e6 / sampleRate;
        state.SetItemsProcessed (state.iterations() * frames);
    }

private:
    TimedSamples micros;
};
} // namespace qor::bench
