// The rhythm player's track building: every groove of the library built from its MIDI resource
// (resource loading included), and the longest click track a pattern of 8 bars makes (32 beats a
// bar, 256 clicks). Reports the median and the worst build in microseconds.
#include "bench/transport/TimedSamples.h"
#include "transport/QorRhythmPatterns.h"
#include "transport/rhythm/RhythmTracks.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <vector>

namespace
{
template <typename Build>
void timeBuilds (benchmark::State& state, Build&& build)
{
    qor::bench::TimedSamples micros;
    for (auto _ : state)
    {
        const auto t0 = std::chrono::steady_clock::now();
        auto track = build();
        const auto t1 = std::chrono::steady_clock::now();
        benchmark::DoNotOptimize (track.get());
        micros.add (std::chrono::duration<double, std::micro> (t1 - t0).count());
    }
    micros.report (state, "us");
}

void grooveTracks (benchmark::State& state)
{
    std::vector<qor::QorRhythmPattern> grooves;
    for (const auto& type : qor::QorRhythmPatterns::getInstance().getTypes())
        for (const auto& category : type->categories)
            for (const auto& pattern : category->patterns)
                if (pattern->typeId == qor::QorRhythmPattern::drumsType)
                    grooves.push_back (*pattern);
    size_t next = 0;
    timeBuilds (state, [&] { return qor::rhythm_tracks::buildPatternTrack (grooves[next++ % grooves.size()]); });
    state.counters["grooves"] = static_cast<double> (grooves.size());
}

void longestClickTrack (benchmark::State& state)
{
    timeBuilds (state, [] { return qor::rhythm_tracks::buildClickTrack (32, 4, 8); });
}

BENCHMARK (grooveTracks)->Iterations (99 * 20);
BENCHMARK (longestClickTrack)->Iterations (2000);
} // namespace
