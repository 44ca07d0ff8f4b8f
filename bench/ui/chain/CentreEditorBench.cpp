// The centre editor off the desktop, at the base look-and-feel (u = 16), on a device manager whose
// device is open over a temporary data folder: following the device for a cell switch (the
// structure flags 0x1 | 0x2: the chain rebuilt from a preset of 32 effects with nested Splitters)
// and for a selection change on the same chain (0x20: the items rebound to the preset's records
// and reselected), and one layout of the editor at 1000 x 700 (the parameters under the chain)
// and at 1000 x 380 (the parameters docked in the bottom bar). The rebuild : rebind ratio is the
// two medians' quotient. The state updates (on/off, values, bindings) taken over in place on the
// same chain, against the rebuild. Each reports its median and worst case over 9 runs.
#include "common/audio/AudioFormats.h"
#include "common/ui/lookandfeel/BaseLookAndFeel.h"
#include "effects/model/QorEffectFactory.h"
#include "effects/model/QorEffectInfo.h"
#include "effects/model/QorParamInfo.h"
#include "engine/device/QorDevice.h"
#include "engine/device/QorDeviceManager.h"
#include "engine/device/QorPresetData.h"
#include "tests/engine/RecordingServices.h"
#include "ui/main/QorPresetEffectsEditor.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <memory>
#include <vector>

namespace
{
double worstOfCentreRuns (const std::vector<double>& v)
{
    return v.empty() ? 0.0 : *std::max_element (v.begin(), v.end());
}

/** Services over a temporary data folder, an open device, and the centre editor of the editor
    screen built and sized off the desktop. */
struct CentreEditorBenchRig
{
    CentreEditorBenchRig()
    {
        lookAndFeel.updateColourScheme();
        juce::LookAndFeel::setDefaultLookAndFeel (&lookAndFeel);
        folder.createDirectory();
        settings = std::make_unique<juce::PropertiesFile> (folder.getChildFile ("settings.cfg"), juce::PropertiesFile::Options());
        auto owned = std::make_unique<qor::test::RecordingEngineServices> (*settings);
        owned->appDataFolder = folder;
        cmn::registerAudioFormats (owned->getAudioFormats());
        scoped = std::make_unique<qor::test::ScopedEngineServices> (std::move (owned));
        manager = std::make_shared<qor::QorDeviceManager>();
        manager->openDeviceNow();
        device = manager->getDevice();
        if (device == nullptr)
            return;
        factory = device->getEffectFactory();
        for (const auto& [id, entry] : factory->getEffects())
            if (entry->visible && entry->getNumBranches() == 0 && id != 0 && id != qor::QorEffectFactory::impulseProcessorTypeId)
                types.push_back ((std::int32_t) id);
        centre = std::make_unique<qor::QorPresetEffectsEditor> (*manager, false, nullptr);
        centre->createComponents();
        centre->setSize (1000, 700);
    }

    ~CentreEditorBenchRig()
    {
        centre.reset();
        device.reset();
        manager.reset();
        scoped.reset();
        settings.reset();
        folder.deleteRecursively();
        juce::LookAndFeel::setDefaultLookAndFeel (nullptr);
    }

    bool isReady() const { return centre != nullptr && centre->getChainEditor() != nullptr && ! types.empty(); }

    std::shared_ptr<qor::QorEffectInfo> plain (int k) { return factory->createEffectFromMenuItem (types[(size_t) k % types.size()]); }

    std::shared_ptr<qor::QorEffectInfo> splitter (juce::Array<std::shared_ptr<qor::QorEffectInfo>> a,
                                                  juce::Array<std::shared_ptr<qor::QorEffectInfo>> b)
    {
        auto s = factory->createEffectFromMenuItem (qor::QorEffectFactory::splitterTypeId);
        s->branches[0] = std::move (a);
        s->branches[1] = std::move (b);
        return s;
    }

    /** 32 effects: four times [effect, Splitter (effect, effect | Splitter (effect | effect, effect))],
        then plain ones, in that cell with that selection. */
    std::shared_ptr<qor::QorPresetData> largePreset (int cell, int selection)
    {
        auto preset = device->createPresetData ({});
        preset->cellIndex = cell;
        int k = 0;
        for (int group = 0; group < 4; ++group)
        {
            preset->chain.items.add (plain (k++));
            auto inner = splitter ({ plain (k++) }, { plain (k++), plain (k++) });
            preset->chain.items.add (splitter ({ plain (k++), plain (k++) }, { inner }));
        }
        while (qor::QorEffectInfoSet::collectEffects (preset->chain, true).size() < 32)
            preset->chain.items.add (plain (k++));
        preset->chainSelection = selection;
        return preset;
    }

    /** Runs the message loop until nothing is left in it (the posted docking switch). */
    static void settle()
    {
        for (int i = 0; i < 20; ++i)
            juce::MessageManager::getInstance()->runDispatchLoopUntil (1);
    }

    cmn::BaseLookAndFeel lookAndFeel;
    const juce::File folder { juce::File::getSpecialLocation (juce::File::tempDirectory).getNonexistentChildFile ("qor_centre_editor_bench", "") };
    std::unique_ptr<juce::PropertiesFile> settings;
    std::unique_ptr<qor::test::ScopedEngineServices> scoped;
    std::shared_ptr<qor::QorDeviceManager> manager;
    std::shared_ptr<qor::QorDevice> device;
    std::shared_ptr<qor::QorEffectFactory> factory;
    std::vector<std::int32_t> types;
    std::unique_ptr<qor::QorPresetEffectsEditor> centre;
};

void BM_CentreCellSwitchRebuild (benchmark::State& state)
{
    CentreEditorBenchRig rig;
    if (! rig.isReady())
    {
        state.SkipWithError ("no device");
        return;
    }
    int cell = 10;
    for (auto _ : state)
    {
        state.PauseTiming();
        cell = cell == 10 ? 11 : 10; // every update is a switch to another cell
        auto preset = rig.largePreset (cell, 17);
        state.ResumeTiming();
        rig.centre->updateFromDevice (preset, qor::QorChangeFlags (qor::QorChangeFlags::paramValues | qor::QorChangeFlags::structure));
        benchmark::DoNotOptimize (rig.centre->getShownEffectIndex());
    }
    state.counters["items"] = (double) rig.centre->getChainItems().size();
}

void BM_CentreSelectionRebind (benchmark::State& state)
{
    CentreEditorBenchRig rig;
    if (! rig.isReady())
    {
        state.SkipWithError ("no device");
        return;
    }
    rig.centre->updateFromDevice (rig.largePreset (10, 0), qor::QorChangeFlags (qor::QorChangeFlags::paramValues | qor::QorChangeFlags::structure));
    int selection = 0;
    for (auto _ : state)
    {
        state.PauseTiming();
        selection = (selection + 7) % 32;
        auto preset = rig.largePreset (10, selection); // new records, as the device's copy brings
        state.ResumeTiming();
        rig.centre->updateFromDevice (preset, qor::QorChangeFlags (qor::QorChangeFlags::selection));
        benchmark::DoNotOptimize (rig.centre->getShownEffectIndex());
    }
    state.counters["items"] = (double) rig.centre->getChainItems().size();
}

/** Argument: the state flags (0x4 on/off, 0x10 values with every item's record refreshed, 0x400
    bindings); each update alternates between two device copies of the same 32-effect chain that
    differ in every effect's switch and first parameter, so that every item has work to do. Its
    ratio to a rebuild is its median over BM_CentreCellSwitchRebuild's. */
void BM_CentreEffectStates (benchmark::State& state)
{
    CentreEditorBenchRig rig;
    if (! rig.isReady())
    {
        state.SkipWithError ("no device");
        return;
    }
    rig.centre->updateFromDevice (rig.largePreset (10, 17), qor::QorChangeFlags (qor::QorChangeFlags::paramValues | qor::QorChangeFlags::structure));
    std::shared_ptr<qor::QorPresetData> copies[2] = { rig.largePreset (10, 17), rig.largePreset (10, 17) };
    // The bindings are read from the device's edited preset: the same chain there.
    rig.device->setCellData (10, rig.largePreset (10, 17), nullptr, false);
    rig.device->setCurrentCell (10, nullptr);
    for (const auto& fx : qor::QorEffectInfoSet::collectEffects (copies[1]->chain, true))
    {
        fx->on = fx->on > 0.5f ? 0.0f : 1.0f;
        if (auto* p = fx->getParameter (0); p != nullptr && p->type != qor::QorParamInfo::typeMemoryBlock)
            p->value = p->getRoundedValue() == 0 ? 1 : 0;
    }
    const qor::QorChangeFlags flags ((std::uint16_t) state.range (0));
    int turn = 0;
    for (auto _ : state)
    {
        turn = 1 - turn;
        rig.centre->updateEffectStates (copies[turn], flags);
        benchmark::DoNotOptimize (rig.centre->getShownEffectIndex());
    }
    state.counters["items"] = (double) rig.centre->getChainItems().size();
}

/** Argument: the editor's height (700: the parameters under the chain; 380: docked). */
void BM_CentreLayout (benchmark::State& state)
{
    CentreEditorBenchRig rig;
    if (! rig.isReady())
    {
        state.SkipWithError ("no device");
        return;
    }
    const int height = (int) state.range (0);
    rig.centre->updateFromDevice (rig.largePreset (10, 17), qor::QorChangeFlags (qor::QorChangeFlags::paramValues | qor::QorChangeFlags::structure));
    rig.centre->setSize (1000, height);
    CentreEditorBenchRig::settle();
    if (rig.centre->isParamsDocked() != (height == 380))
    {
        state.SkipWithError ("the parameters panel is not where the height puts it");
        return;
    }
    for (auto _ : state)
    {
        rig.centre->resized();
        benchmark::DoNotOptimize (rig.centre->getChainArea());
    }
    state.counters["docked"] = rig.centre->isParamsDocked() ? 1.0 : 0.0;
}
} // namespace

BENCHMARK (BM_CentreCellSwitchRebuild)->Unit (benchmark::kMillisecond)->Repetitions (9)->ComputeStatistics ("max", worstOfCentreRuns);
BENCHMARK (BM_CentreSelectionRebind)->Unit (benchmark::kMicrosecond)->Repetitions (9)->ComputeStatistics ("max", worstOfCentreRuns);
BENCHMARK (BM_CentreEffectStates)->Arg (0x4)->Arg (0x10)->Arg (0x400)->Unit (benchmark::kMicrosecond)->Repetitions (9)->ComputeStatistics ("max", worstOfCentreRuns);
BENCHMARK (BM_CentreLayout)->Arg (700)->Arg (380)->Unit (benchmark::kMicrosecond)->Repetitions (9)->ComputeStatistics ("max", worstOfCentreRuns);
