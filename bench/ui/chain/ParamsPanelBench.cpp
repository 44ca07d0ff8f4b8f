// The parameters panel of the centre editor off the desktop, at the base look-and-feel (u = 16), on
// a device manager whose device is open over a temporary data folder, the editor at 1000 x 700
// (the panel under the chain): showing an effect as a player's selection does, on a cleared
// panel, for the catalogue effect with the most visible parameters edited with the grid (one
// editor made per parameter, the header and the rows of three laid out, the name font fitted)
// and for an effect whose type has a registered test panel (a background of the gain pedal's
// picture, one editor per number, switch and list parameter; made, initialised, scaled and
// centred); and the switch between those two effects (the shown one cleared, the other built and
// laid out). Each reports its median and worst case over 9 runs.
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
#include "ui/params/QorEffectEditor.h"
#include "ui/params/QorEffectEditorRegistry.h"
#include "ui/params/QorParamEditorBase.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <memory>
#include <vector>

namespace
{
double worstOfParamsPanelRuns (const std::vector<double>& v)
{
    return v.empty() ? 0.0 : *std::max_element (v.begin(), v.end());
}

/** A picture panel of known size: the gain pedal's background, no picture buttons, and one
    editor for each number, switch and list parameter of its effect. */
class BenchTestPanel : public qor::QorEffectEditor
{
public:
    using qor::QorEffectEditor::QorEffectEditor;
    int getBackgroundImage() override { return 1213; }
    std::unique_ptr<qor::QorControlImageStrip> createControlImageStrip (int) override { return nullptr; }
    void createControls() override
    {
        for (const auto& param : effect->parameters)
        {
            if (param->type == qor::QorParamInfo::typeNumber)
                createNumEditor (param, false);
            else if (param->type == qor::QorParamInfo::typeSwitch)
                createBoolEditor (param);
            else if (param->type == qor::QorParamInfo::typeEnum)
                createEnumEditor (param);
        }
    }
};

/** Services over a temporary data folder, an open device, the centre editor built and sized off
    the desktop with a registry of its own, the grid effect with the most visible parameters and
    an effect of another type shown by the test panel. */
struct ParamsPanelBenchRig
{
    ParamsPanelBenchRig()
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

        // The effects the built-in panels leave to the grid, by their visible parameters.
        const auto& builtIn = qor::QorEffectEditorRegistry::getInstance();
        int most = -1;
        qor::QorEffectTypeId panelType = 0;
        for (const auto& [id, entry] : factory->getEffects())
        {
            if (! entry->visible || entry->getNumBranches() != 0 || id == 0 || id == qor::QorEffectFactory::impulseProcessorTypeId)
                continue;
            if (builtIn.contains (id))
            {
                panelType = panelType == 0 ? id : panelType;
                continue;
            }
            int shown = 0;
            for (const auto& param : entry->parameters)
                shown += param->invisible || qor::QorParamEditorBase::createParamEditor (param) == nullptr ? 0 : 1;
            if (shown > most)
            {
                most = shown;
                gridType = id;
            }
        }
        if (most <= 0 || panelType == 0)
            return;
        registry.add (panelType, [] (qor::QorEffectEditorOwner& owner, const std::shared_ptr<qor::QorEffectInfo>& effect) {
            return std::make_shared<BenchTestPanel> (owner, effect);
        });
        gridEffect = factory->createEffectFromMenuItem ((std::int32_t) gridType);
        panelEffect = factory->createEffectFromMenuItem ((std::int32_t) panelType);

        // The two effects in the chain, so that both indices are the chain's own.
        auto preset = device->createPresetData ({});
        preset->cellIndex = 10;
        preset->chain.items.add (gridEffect);
        preset->chain.items.add (panelEffect);
        preset->chainSelection = 0;
        centre = std::make_unique<qor::QorPresetEffectsEditor> (*manager, false, nullptr);
        centre->createComponents();
        centre->setEffectEditorRegistry (&registry);
        centre->setSize (1000, 700);
        centre->updateFromDevice (preset, qor::QorChangeFlags (qor::QorChangeFlags::paramValues | qor::QorChangeFlags::structure));
        settle();
    }

    ~ParamsPanelBenchRig()
    {
        if (centre != nullptr)
            centre->clearEffectEditor();
        centre.reset();
        device.reset();
        manager.reset();
        scoped.reset();
        settings.reset();
        folder.deleteRecursively();
        juce::LookAndFeel::setDefaultLookAndFeel (nullptr);
    }

    bool isReady() const { return centre != nullptr && gridEffect != nullptr && panelEffect != nullptr; }

    /** Runs the message loop until nothing is left in it (posted layouts and repaints). */
    static void settle()
    {
        for (int i = 0; i < 20; ++i)
            juce::MessageManager::getInstance()->runDispatchLoopUntil (1);
    }

    /** What was shown: the editors made for the grid, or 1 for a picture panel. */
    double shownCount() const
    {
        return centre->getEffectEditor() != nullptr ? 1.0 : (double) centre->getParamEditors().size();
    }

    cmn::BaseLookAndFeel lookAndFeel;
    const juce::File folder { juce::File::getSpecialLocation (juce::File::tempDirectory).getNonexistentChildFile ("qor_params_panel_bench", "") };
    std::unique_ptr<juce::PropertiesFile> settings;
    std::unique_ptr<qor::test::ScopedEngineServices> scoped;
    std::shared_ptr<qor::QorDeviceManager> manager;
    std::shared_ptr<qor::QorDevice> device;
    std::shared_ptr<qor::QorEffectFactory> factory;
    qor::QorEffectEditorRegistry registry;
    qor::QorEffectTypeId gridType = 0;
    std::shared_ptr<qor::QorEffectInfo> gridEffect, panelEffect;
    std::unique_ptr<qor::QorPresetEffectsEditor> centre;
};

/** Argument: 0 the grid effect, 1 the test panel's effect; shown on a cleared panel each time. */
void BM_ParamsPanelShowEffect (benchmark::State& state)
{
    ParamsPanelBenchRig rig;
    if (! rig.isReady())
    {
        state.SkipWithError ("no device, or no grid and panel effects");
        return;
    }
    const bool panel = state.range (0) != 0;
    const auto& effect = panel ? rig.panelEffect : rig.gridEffect;
    const int index = panel ? 1 : 0;
    for (auto _ : state)
    {
        state.PauseTiming();
        rig.centre->clearEffectEditor();
        state.ResumeTiming();
        rig.centre->showEffectEditor (index, effect);
        benchmark::DoNotOptimize (rig.centre->getParamEditors().data());
    }
    state.counters["editors"] = rig.shownCount();
    state.counters["panel"] = rig.centre->getEffectEditor() != nullptr ? 1.0 : 0.0;
}

/** The selection moving between the grid effect and the test panel's: the shown one cleared, the
    other built and laid out. */
void BM_ParamsPanelSwitchEffects (benchmark::State& state)
{
    ParamsPanelBenchRig rig;
    if (! rig.isReady())
    {
        state.SkipWithError ("no device, or no grid and panel effects");
        return;
    }
    rig.centre->clearEffectEditor();
    rig.centre->showEffectEditor (0, rig.gridEffect);
    int shown = 0;
    for (auto _ : state)
    {
        shown = 1 - shown;
        rig.centre->clearEffectEditor();
        rig.centre->showEffectEditor (shown, shown == 1 ? rig.panelEffect : rig.gridEffect);
        benchmark::DoNotOptimize (rig.centre->getParamEditors().data());
    }
    state.counters["grid_editors"] = (double) rig.gridEffect->parameters.size();
}
} // namespace

BENCHMARK (BM_ParamsPanelShowEffect)->Arg (0)->Arg (1)->Unit (benchmark::kMicrosecond)->Repetitions (9)->ComputeStatistics ("max", worstOfParamsPanelRuns);
BENCHMARK (BM_ParamsPanelSwitchEffects)->Unit (benchmark::kMicrosecond)->Repetitions (9)->ComputeStatistics ("max", worstOfParamsPanelRuns);
