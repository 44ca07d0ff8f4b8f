// The exported text of the factory presets (what Ctrl+C, Cut and the settings copy put on the
// clipboard) with every value written by its parameter editor, each editor built and dropped:
// the preset with the most parameters, and all 128 presets (time per preset). Aim: Ctrl+C stays
// well under 50 ms for the largest preset. BM_PresetTextExportStoredSteps is the baseline: the
// same texts with the stored steps written as they are (no editors);
// BM_PresetTextExportLargestDecodingEach builds the editors without holding the controls'
// pictures across the export, so each decodes them again.
#include "common/core/ResourceStore.h"
#include "engine/QorFileManager.h"
#include "engine/device/QorDeviceManager.h"
#include "ui/main/QorPresetTextExport.h"
#include "ui/params/QorParamEditorBase.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <memory>
#include <vector>

namespace
{
constexpr int numFactoryPresets = 128;
constexpr int firstFactoryResource = 1286; // factory preset 1 (01A)

double maxOfExport (const std::vector<double>& v)
{
    return v.empty() ? 0.0 : *std::max_element (v.begin(), v.end());
}

/** The device manager, opened once, and the 128 factory presets read through its device. */
struct FactoryPresets
{
    FactoryPresets()
    {
        manager->openDeviceNow();
        auto device = manager->getDevice();
        if (device == nullptr)
            return;
        for (int number = 1; number <= numFactoryPresets; ++number)
        {
            juce::MemoryBlock block;
            if (! cmn::loadResource (firstFactoryResource - 1 + number, block))
                continue;
            juce::MemoryInputStream in (block, false);
            qor::QorPresetInfoList records;
            if (device->getFileManager()->readPresetsStream (&in, records, "factory.vndvo").failed() || records.empty())
                continue;
            presets.push_back (device->createPresetData (records.front()->rawData));
        }
    }

    static int countParameters (const qor::QorPresetData& preset)
    {
        int n = 0;
        for (const auto& effect : qor::QorEffectInfoSet::collectEffects (preset.chain, true))
            n += effect != nullptr ? (int) effect->parameters.size() : 0;
        return n;
    }

    std::shared_ptr<qor::QorPresetData> largest() const
    {
        const auto it = std::max_element (presets.begin(), presets.end(), [] (const auto& a, const auto& b) {
            return countParameters (*a) < countParameters (*b);
        });
        return it != presets.end() ? *it : nullptr;
    }

    std::shared_ptr<qor::QorDeviceManager> manager = std::make_shared<qor::QorDeviceManager>();
    std::vector<std::shared_ptr<qor::QorPresetData>> presets;
};

FactoryPresets& factoryPresets()
{
    static FactoryPresets presets;
    return presets;
}

enum class Mode
{
    storedSteps,  // no editors: the stored steps as they are
    editorsEach,  // an editor per value, each decoding the controls' pictures again
    editorsShared // the program's provider: the pictures held for the whole export
};

void exportPresets (benchmark::State& state, Mode mode, bool all)
{
    auto& factory = factoryPresets();
    if (factory.presets.size() != numFactoryPresets)
    {
        state.SkipWithError ("the factory presets did not load");
        return;
    }
    qor::QorPresetTextExport exporter (factory.manager.get());
    if (mode != Mode::storedSteps)
        exporter.setValueTextProvider (mode == Mode::editorsEach ? &qor::QorParamEditorBase::getEditorValueText
                                                                 : qor::QorParamEditorBase::makeValueTextProvider());
    std::vector<std::shared_ptr<qor::QorPresetData>> presets;
    if (all)
        presets = factory.presets;
    else
        presets.push_back (factory.largest());

    for (auto _ : state)
        for (size_t i = 0; i < presets.size(); ++i)
            benchmark::DoNotOptimize (exporter.exportPresetAsText ((int) i, presets[i]).length());
    state.counters["preset_time"] = benchmark::Counter ((double) state.iterations() * (double) presets.size(),
                                                        benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
    if (! all)
        state.counters["parameters"] = FactoryPresets::countParameters (*presets.front());
}

void BM_PresetTextExportLargest (benchmark::State& state) { exportPresets (state, Mode::editorsShared, false); }
void BM_PresetTextExportLargestDecodingEach (benchmark::State& state) { exportPresets (state, Mode::editorsEach, false); }
void BM_PresetTextExportAll (benchmark::State& state) { exportPresets (state, Mode::editorsShared, true); }
void BM_PresetTextExportStoredSteps (benchmark::State& state) { exportPresets (state, Mode::storedSteps, true); }

BENCHMARK (BM_PresetTextExportLargest)->Unit (benchmark::kMillisecond)->Repetitions (9)->ComputeStatistics ("max", maxOfExport);
BENCHMARK (BM_PresetTextExportLargestDecodingEach)->Unit (benchmark::kMillisecond)->Repetitions (9)->ComputeStatistics ("max", maxOfExport);
BENCHMARK (BM_PresetTextExportAll)->Unit (benchmark::kMillisecond)->Repetitions (5)->ComputeStatistics ("max", maxOfExport);
BENCHMARK (BM_PresetTextExportStoredSteps)->Unit (benchmark::kMillisecond)->Repetitions (5)->ComputeStatistics ("max", maxOfExport);
} // namespace
