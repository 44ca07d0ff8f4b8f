#pragma once

// The per-block timing the transport benchmarks report: the median and the worst block, in
// microseconds, beside the block's deadline.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <vector>

namespace qor::bench
{
inline void reportBlockTimes (benchmark::State& state, std::vector<double>& micros, int frames, double rate)
{
    std::sort (micros.begin(), micros.end());
    if (! micros.empty())
    {
        state.counters["median_us"] = micros[micros.size() / 2];
        state.counters["worst_us"] = micros.back();
    }
    state.counters["deadline_us"] = frames * 1.0e6 / rate;
    state.SetItemsProcessed (state.iterations() * frames);
}
} // namespace qor::bench
