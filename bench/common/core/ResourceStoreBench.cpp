#include "common/core/ResourceStore.h"

#include <benchmark/benchmark.h>

// Inflating a resource: every load of a compressed entry inflates it anew.
static void BM_LoadResource (benchmark::State& state)
{
    const auto index = static_cast<int> (state.range (0));
    juce::MemoryBlock block;
    for (auto _ : state)
    {
        cmn::loadResource (index, block);
        benchmark::DoNotOptimize (block.getData());
    }
    state.SetBytesProcessed (state.iterations() * static_cast<int64_t> (block.getSize()));
}
BENCHMARK (BM_LoadResource)->Arg (1523)->Arg (1525)->Arg (547);

