// The properties bubble of an effect used in every one of the 128 cells: its record built from the
// open device (each cell's chain walked, Splitter rows included, the cell read under the device's
// lock) and its content made and laid out, as a "Properties" click costs before the bubble shows.
// Each cell holds [effect, Splitter (effect | the shown type)], so the type is found only inside
// a Splitter's row. Median and worst case over 9 runs.
#include "common/ui/lookandfeel/BaseLookAndFeel.h"
#include "effects/model/QorEffectFactory.h"
#include "effects/model/QorEffectInfo.h"
#include "engine/device/QorDevice.h"
#include "engine/device/QorDeviceManager.h"
#include "engine/device/QorPresetData.h"
#include "ui/main/QorEffectProperties.h"
#include "ui/main/QorEffectPropertiesComp.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <memory>
#include <vector>

namespace
{
double propertiesBenchMax (const std::vector<double>& v)
{
    return v.empty() ? 0.0 : *std::max_element (v.begin(), v.end());
}

struct PropertiesBench
{
    PropertiesBench()
    {
        lookAndFeel.updateColourScheme();
        juce::LookAndFeel::setDefaultLookAndFeel (&lookAndFeel);
        manager->openDeviceNow();
        device = manager->getDevice();
        auto factory = device->getEffectFactory();
        std::vector<std::int32_t> types;
        for (const auto& [id, entry] : factory->getEffects())
            if (entry->visible && entry->getNumBranches() == 0 && id != 0 && id != qor::QorEffectFactory::impulseProcessorTypeId)
                types.push_back ((std::int32_t) id);
        if (types.size() < 2)
            return;
        shown = factory->createEffectFromMenuItem (types[0]);
        for (int cell = 0; cell < qor::QorEffectProperties::numCells; ++cell)
        {
            auto preset = device->createPresetData ({});
            preset->name = "Cell " + juce::String (cell);
            auto splitter = factory->createEffectFromMenuItem (qor::QorEffectFactory::splitterTypeId);
            splitter->branches[0] = { factory->createEffectFromMenuItem (types[1]) };
            splitter->branches[1] = { factory->createEffectFromMenuItem (types[0]) };
            preset->chain.items = { factory->createEffectFromMenuItem (types[1 + (size_t) cell % (types.size() - 1)]), splitter };
            device->setCellData (cell, preset, nullptr, false);
        }
    }

    ~PropertiesBench()
    {
        device.reset();
        manager.reset();
        juce::LookAndFeel::setDefaultLookAndFeel (nullptr);
    }

    cmn::BaseLookAndFeel lookAndFeel;
    std::shared_ptr<qor::QorDeviceManager> manager = std::make_shared<qor::QorDeviceManager>();
    std::shared_ptr<qor::QorDevice> device;
    std::shared_ptr<qor::QorEffectInfo> shown;
};

void BM_PropertiesOfAnEffectInEveryCell (benchmark::State& state)
{
    PropertiesBench bench;
    if (bench.shown == nullptr)
    {
        state.SkipWithError ("the catalogue has too few effects");
        return;
    }
    int rows = 0, height = 0;
    for (auto _ : state)
    {
        auto record = qor::QorEffectProperties::buildFor (bench.shown, bench.manager.get());
        qor::QorEffectPropertiesComp content (nullptr, record);
        rows = content.getNumRows();
        height = content.getHeight();
        benchmark::DoNotOptimize (rows);
    }
    state.counters["rows"] = rows;
    state.counters["height"] = height;
}
} // namespace

BENCHMARK (BM_PropertiesOfAnEffectInEveryCell)->Unit (benchmark::kMillisecond)->Repetitions (9)->ComputeStatistics ("max", propertiesBenchMax);
