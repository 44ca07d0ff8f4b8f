#pragma once

// The per-cycle times of an audio-cycle benchmark and their report: median and worst against
// the cycle's deadline.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <vector>

namespace qor::bench
{
class CycleTimes
{
public:
    CycleTimes() { micros.reserve (1 << 20); }

    /** Runs one cycle and keeps its time (up to the reserved count). */
    template <typename Cycle>
    void time (Cycle&& cycle)
    {
        const auto t0 = std::chrono::steady_clock::now();
        cycle();
        const auto t1 = std::chrono::steady_clock::now();
        if (micros.size() < micros.capacity())
            micros.push_back (std::chrono::duration<double, std::micro> (t1 - t0).count());
    }

    /** Sets median_us and worst_us and, for audio cycles of frames > 0, deadline_us and the
        frames processed. */
    void report (benchmark::State& state, int frames = 0, double sampleRate = 0.0)
    {
        std::sort (micros.begin(), micros.end());
        if (! micros.empty())
        {
            state.counters["median_us"] = micros[micros.size() / 2];
            state.counters["worst_us"] = micros.back();
        }
        if (frames <= 0 || sampleRate <= 0.0)
            return;
        state.counters["deadline_us"] = frames * 1.0e6 / sampleRate;
        state.SetItemsProcessed (state.iterations() * frames);
    }

private:
    std::vector<double> micros;
};
} // namespace qor::bench
