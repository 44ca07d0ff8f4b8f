#include "common/core/Ramp.h"

#include <benchmark/benchmark.h>

#include <vector>

// A gain ramp over a block: the per-sample path while ramping, the scalar path once settled.
static void BM_RampApplyGain (benchmark::State& state)
{
    const auto blockSize = static_cast<int> (state.range (0));
    const bool ramping = state.range (1) != 0;
    std::vector<float> block (static_cast<size_t> (blockSize), 0.5f);
    cmn::LinearRamp ramp (1.0f);
    ramp.setRampLength (1 << 30);
    for (auto _ : state)
    {
        if (ramping)
            ramp.setTarget (ramp.getTarget() > 0.5f ? 0.0f : 1.0f);
        ramp.applyGain (block.data(), blockSize);
        benchmark::DoNotOptimize (block.data());
    }
    state.SetItemsProcessed (state.iterations() * blockSize);
}
BENCHMARK (BM_RampApplyGain)->Args ({ 256, 1 })->Args ({ 256, 0 });
