#include "common/ui/lookandfeel/ResourceImage.h"

#include <benchmark/benchmark.h>

// The first holder of a panel picture decodes it from the pack; a second holder of the same number
// only shares the cached image. Pictures: a pedal's background (1213) and the largest one (1156),
// a 65-frame knob strip (1215), the largest knob strip (1112, 152 x 9880) and the tallest strip
// (1245, the volume treadle).
static void BM_PanelArtDecode (benchmark::State& state)
{
    const auto number = static_cast<int> (state.range (0));
    int64_t decodedBytes = 0;
    for (auto _ : state)
    {
        const cmn::ResourceImage first (number);
        decodedBytes = (int64_t) first.getImage().getWidth() * first.getImage().getHeight() * 4;
        benchmark::DoNotOptimize (first.getImage().getWidth());
    }
    state.counters["decodedBytes"] = (double) decodedBytes;
    state.SetBytesProcessed (state.iterations() * decodedBytes);
}
BENCHMARK (BM_PanelArtDecode)->Arg (1213)->Arg (1156)->Arg (1215)->Arg (1112)->Arg (1245)->Unit (benchmark::kMicrosecond);

static void BM_PanelArtSecondHolder (benchmark::State& state)
{
    const auto number = static_cast<int> (state.range (0));
    const cmn::ResourceImage first (number);
    for (auto _ : state)
    {
        const cmn::ResourceImage second (number);
        benchmark::DoNotOptimize (second.getImage().getWidth());
    }
}
BENCHMARK (BM_PanelArtSecondHolder)->Arg (1213)->Arg (1156)->Arg (1215)->Arg (1112)->Arg (1245);
