// Cost of writing and reading a preset's effect chain in its byte form, and of building the
// built-in catalogue (done once when the device starts).
#include "effects/model/QorEffectFactory.h"
#include "effects/model/QorEffectInfoSet.h"

#include <benchmark/benchmark.h>

namespace
{
// The factory is built on the first call and then shared. Both chain benchmarks reach it through
// typicalChain before their loops start, so its construction is not timed.
const std::shared_ptr<qor::QorEffectFactory>& catalogue()
{
    static const auto factory = std::make_shared<qor::QorEffectFactory> (nullptr);
    return factory;
}

// A typical chain: every catalogued effect once, with a splitter holding two of them.
juce::MemoryBlock typicalChain (int& numRecords)
{
    juce::MemoryOutputStream out;
    // The bytes carry no count written here, so the caller needs this number to know how many
    // records to read back.
    numRecords = 0;
    for (const auto& [id, entry] : catalogue()->getEffects())
    {
        // A clone is edited because the catalogue's own entry is shared and must keep its state.
        auto fx = qor::QorEffectInfo::clone (*entry);
        fx->resetToDefaults();
        if (id == qor::effectTypeIds::splitter)
        {
            // These two records belong to the splitter and are not added to numRecords, which
            // counts top-level records only. Both ids must be in the catalogue, as the results are
            // dereferenced.
            fx->branches[0].add (qor::QorEffectInfo::clone (*catalogue()->getEffect (0x000B0200)));
            fx->branches[1].add (qor::QorEffectInfo::clone (*catalogue()->getEffect (0x00270000)));
        }
        fx->writeToStream (out);
        ++numRecords;
    }
    return out.getMemoryBlock();
}

void BM_ReadChain (benchmark::State& state)
{
    int numRecords = 0;
    const auto bytes = typicalChain (numRecords);
    for (auto _ : state)
    {
        // A new stream starts at the first byte on each pass; false makes it read bytes in place,
        // without a copy.
        juce::MemoryInputStream in (bytes, false);
        for (int i = 0; i < numRecords; ++i)
            benchmark::DoNotOptimize (qor::QorEffectInfo::readFromStream (catalogue(), in, 2));
    }
    state.SetBytesProcessed ((int64_t) state.iterations() * (int64_t) bytes.getSize());
}
BENCHMARK (BM_ReadChain);

void BM_WriteChain (benchmark::State& state)
{
    int numRecords = 0;
    const auto bytes = typicalChain (numRecords);
    juce::MemoryInputStream in (bytes, false);
    qor::QorEffectInfoSet chain;
    for (int i = 0; i < numRecords; ++i)
        chain.items.add (qor::QorEffectInfo::readFromStream (catalogue(), in, 2));
    for (auto _ : state)
    {
        // Reserving the known final size keeps buffer growth out of the measured time.
        juce::MemoryOutputStream out (bytes.getSize());
        for (const auto& fx : chain.items)
            fx->writeToStream (out);
        benchmark::DoNotOptimize (out.getData());
    }
}
BENCHMARK (BM_WriteChain);

void BM_BuildBuiltInCatalogue (benchmark::State& state)
{
    // Constructs a separate factory on each pass, not the shared one from catalogue(), and its
    // destruction is timed too.
    for (auto _ : state)
        benchmark::DoNotOptimize (qor::QorEffectFactory (nullptr).getEffects().size());
}
BENCHMARK (BM_BuildBuiltInCatalogue);
} // namespace

BENCHMARK_MAIN();
