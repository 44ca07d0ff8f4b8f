// The application chain editor on a device over a temporary folder: a cell switch's rebuild (the
// chain read from a preset of 32 effects with nested Splitters, then laid out), the chain written
// back into a preset, the rebuild that a change of the splitter bypass setting makes (written back
// and read again), the effects palette of the largest category filled and laid out, the add menu
// of the whole catalogue built and converted, and one placement on a 32-effect chain with the
// conversion to a preset it leads to. Aim: a cell switch's rebuild well under 100 ms. Each reports its median and worst case over 9 runs.
#include "common/ui/chain/ChainBranchComp.h"
#include "common/ui/chain/ChainSegment.h"
#include "effects/model/QorEffectFactory.h"
#include "effects/model/QorEffectInfo.h"
#include "engine/QorImpulseManager.h"
#include "engine/device/QorDevice.h"
#include "engine/device/QorPresetData.h"
#include "ui/chain/QorChainEditor.h"
#include "ui/main/QorEffectsPalette.h"
#include "ui/main/QorPopupMenus.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <memory>
#include <vector>

namespace
{
double maxOf (const std::vector<double>& v)
{
    return v.empty() ? 0.0 : *std::max_element (v.begin(), v.end());
}

/** A device over its own temporary folder, its catalogue's plain effects, and a chain editor. */
struct Bench
{
    Bench()
    {
        folder.createDirectory();
        device = std::make_shared<qor::QorDevice> (nullptr, folder);
        factory = device->getEffectFactory();
        for (const auto& [id, entry] : factory->getEffects())
            if (entry->visible && entry->getNumBranches() == 0 && id != 0 && id != qor::QorEffectFactory::impulseProcessorTypeId)
                types.push_back ((std::int32_t) id);
        editor = std::make_unique<qor::QorChainEditor> (device, false);
        editor->initialize();
        editor->setSize (1400, 320);
    }

    ~Bench()
    {
        editor.reset();
        device.reset();
        folder.deleteRecursively();
    }

    std::shared_ptr<qor::QorEffectInfo> plain (int k) { return factory->createEffectFromMenuItem (types[(size_t) k % types.size()]); }

    std::shared_ptr<qor::QorEffectInfo> splitter (juce::Array<std::shared_ptr<qor::QorEffectInfo>> a,
                                                  juce::Array<std::shared_ptr<qor::QorEffectInfo>> b)
    {
        auto s = factory->createEffectFromMenuItem (qor::QorEffectFactory::splitterTypeId);
        s->branches[0] = std::move (a);
        s->branches[1] = std::move (b);
        return s;
    }

    /** 32 effects: four times [effect, Splitter (effect, effect | Splitter (effect | effect, effect)), effect]
        less one, plus two plain ones. */
    std::shared_ptr<qor::QorPresetData> largePreset()
    {
        auto preset = device->createPresetData ({});
        int k = 0;
        for (int group = 0; group < 4; ++group)
        {
            preset->chain.items.add (plain (k++));
            auto inner = splitter ({ plain (k++) }, { plain (k++), plain (k++) });
            preset->chain.items.add (splitter ({ plain (k++), plain (k++) }, { inner }));
        }
        while (qor::QorEffectInfoSet::collectEffects (preset->chain, true).size() < 32)
            preset->chain.items.add (plain (k++));
        preset->chainSelection = 5;
        return preset;
    }

    juce::File folder = juce::File::createTempFile ("qor-chain-bench");
    std::shared_ptr<qor::QorDevice> device;
    std::shared_ptr<qor::QorEffectFactory> factory;
    std::vector<std::int32_t> types;
    std::unique_ptr<qor::QorChainEditor> editor;
};

void BM_CellSwitchRebuild (benchmark::State& state)
{
    Bench bench;
    for (auto _ : state)
    {
        state.PauseTiming();
        auto preset = bench.largePreset(); // a new copy, as each cell switch brings
        state.ResumeTiming();
        bench.editor->updateChainFromPreset (preset);
        benchmark::DoNotOptimize (bench.editor->rootSegment->getWidth());
    }
    state.counters["items"] = (double) bench.editor->getSelectableItems().size();
}

void BM_WriteChainToPreset (benchmark::State& state)
{
    Bench bench;
    bench.editor->updateChainFromPreset (bench.largePreset());
    for (auto _ : state)
    {
        auto written = bench.device->createPresetData ({});
        bench.editor->updatePresetFromChain (written);
        benchmark::DoNotOptimize (written->chain.items.size());
    }
}

void BM_SettingRebuild (benchmark::State& state)
{
    // What a change of the splitter bypass setting runs: the chain into a new preset and back.
    Bench bench;
    bench.editor->updateChainFromPreset (bench.largePreset());
    for (auto _ : state)
    {
        auto copy = std::make_shared<qor::QorPresetData>();
        bench.editor->updatePresetFromChain (copy);
        bench.editor->updateChainFromPreset (copy);
        benchmark::DoNotOptimize (bench.editor->rootSegment->getWidth());
    }
}

void BM_LargestCategoryPalette (benchmark::State& state)
{
    Bench bench;
    juce::Array<std::int32_t> categories;
    bench.factory->getCategoryIds (categories);
    int largest = 0, size = -1;
    for (const auto id : categories)
    {
        juce::Array<std::int32_t> ids;
        bench.factory->getCategoryEffectIds (id, ids);
        if (ids.size() > size)
        {
            size = ids.size();
            largest = id;
        }
    }
    for (auto _ : state)
    {
        qor::QorEffectsPalette palette ([&bench] (int typeId) { return bench.editor->createItem (typeId, true); }, bench.factory, largest);
        palette.fill();
        palette.setSize (260, 700);
        benchmark::DoNotOptimize (palette.getEntries().size());
    }
    state.counters["entries"] = size;
}
void BM_AddMenu (benchmark::State& state)
{
    // The whole catalogue's effects menu with favourites, recently used and the impulse slots,
    // behind a Paste entry, converted to a popup menu: what a click on a row's plus builds.
    Bench bench;
    for (int k = 0; k < 8; ++k)
    {
        bench.factory->setEffectRank (bench.types[(size_t) k], 1 + k % 5);
        bench.factory->addRecentlyUsedEffect (bench.types[(size_t) (k + 8) % bench.types.size()]);
    }
    bench.editor->clipboardEffect = bench.plain (3);
    // Every impulse slot filled: the first built-in impulse copied into the slots after the
    // built-in ones.
    auto store = bench.device->getImpulseManager();
    if (auto impulse = store->getImpulse (0))
        for (int slot = 0; slot < 100; ++slot)
            if (store->getImpulseSlotSize (slot) == 0)
                store->setImpulse (slot, impulse);
    for (auto _ : state)
    {
        auto menu = bench.editor->createAddMenu();
        benchmark::DoNotOptimize (menu.getNumItems());
    }
    qor::QorMenuModel model;
    bench.factory->fillEffectsMenu (model, -1);
    juce::PopupMenu whole;
    qor::QorPopupMenus::appendMenuModel (whole, model);
    int entries = 0;
    for (juce::PopupMenu::MenuItemIterator it (whole, true); it.next();)
        ++entries;
    state.counters["entries"] = entries;
    int slots = 0;
    for (int slot = 0; slot < 100; ++slot)
        slots += store->getImpulseSlotSize (slot) != 0 ? 1 : 0;
    state.counters["slots"] = slots;
}

void BM_ItemPlacedWithConversion (benchmark::State& state)
{
    // One placement after a move within a 32-effect chain (selection, re-indexing, the posted
    // notice) and the chain-to-preset conversion the editor screen then runs.
    Bench bench;
    bench.editor->updateChainFromPreset (bench.largePreset());
    auto* row = bench.editor->rootSegment->getBranches()[0];
    for (auto _ : state)
    {
        const auto item = row->getItems().getLast();
        bench.editor->itemPlaced (item, row, row->getItems().size() - 1, row, row->getItems().size() - 1);
        auto written = bench.device->createPresetData ({});
        bench.editor->updatePresetFromChain (written);
        benchmark::DoNotOptimize (written->chain.items.size());
    }
}
} // namespace

BENCHMARK (BM_CellSwitchRebuild)->Unit (benchmark::kMillisecond)->Repetitions (9)->ComputeStatistics ("max", maxOf);
BENCHMARK (BM_WriteChainToPreset)->Unit (benchmark::kMillisecond)->Repetitions (9)->ComputeStatistics ("max", maxOf);
BENCHMARK (BM_SettingRebuild)->Unit (benchmark::kMillisecond)->Repetitions (9)->ComputeStatistics ("max", maxOf);
BENCHMARK (BM_LargestCategoryPalette)->Unit (benchmark::kMillisecond)->Repetitions (9)->ComputeStatistics ("max", maxOf);
BENCHMARK (BM_AddMenu)->Unit (benchmark::kMillisecond)->Repetitions (9)->ComputeStatistics ("max", maxOf);
BENCHMARK (BM_ItemPlacedWithConversion)->Unit (benchmark::kMillisecond)->Repetitions (9)->ComputeStatistics ("max", maxOf);
