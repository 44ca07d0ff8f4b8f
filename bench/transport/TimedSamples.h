#pragma once

#include <benchmark/benchmark.h>

#include <algorithm>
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
} // namespace qor::bench
