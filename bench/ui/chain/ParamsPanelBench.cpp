// The parameters panel of the centre editor off the desktop, at the base look-and-feel (u = 16), on
// a device manager whose device is open over a temporary data folder, the editor at 1000 x 700
// (the panel under the chain): showing an effect as a player's selection does, on a cleared
// panel, for the catalogue effect with the most visible parameters edited with the grid (one
// editor made per parameter, the header and the rows of three laid out, the name font fitted)
// and for an effect whose type has a registered test panel (a background of the gain pedal's
// picture, one editor per number, switch and list parameter; made, initialised, scaled and
// centred); and the switch between those two effects (the shown one cleared, the other built and
// laid out); and a frame of a knob being turned, on each of those two and on a built-in picture panel
// whose knobs are film strips: the knob moved one step of fifty (up and down the range) and its
// area of the editor painted, as a drag repaints it. Each reports its median and worst case over 9 runs.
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
#include "ui/params/QorParamNumControl.h"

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
        if (panelType == 0)
            return;
        // A built-in picture panel of another type, as the program shows it.
        for (const auto& [id, entry] : factory->getEffects())
            if (id != panelType && entry->visible && builtIn.contains (id) && stripType == 0)
                stripType = id;
        if (stripType != 0)
            registry.add (stripType, [&builtIn] (qor::QorEffectEditorOwner& owner, const std::shared_ptr<qor::QorEffectInfo>& effect) {
                return builtIn.make (owner, effect);
            });
        registry.add (panelType, [] (qor::QorEffectEditorOwner& owner, const std::shared_ptr<qor::QorEffectInfo>& effect) {
            return std::make_shared<BenchTestPanel> (owner, effect);
        });
        if (most > 0)
            gridEffect = factory->createEffectFromMenuItem ((std::int32_t) gridType);
        panelEffect = factory->createEffectFromMenuItem ((std::int32_t) panelType);
        if (stripType != 0)
            stripEffect = factory->createEffectFromMenuItem ((std::int32_t) stripType);

        // The effects in the chain, so that their indices are the chain's own.
        auto preset = device->createPresetData ({});
        preset->cellIndex = 10;
        for (const auto& effect : { gridEffect, panelEffect, stripEffect })
            if (effect != nullptr)
                preset->chain.items.add (effect);
        gridIndex = preset->chain.items.indexOf (gridEffect);
        panelIndex = preset->chain.items.indexOf (panelEffect);
        stripIndex = preset->chain.items.indexOf (stripEffect);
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
    qor::QorEffectTypeId gridType = 0, stripType = 0;
    std::shared_ptr<qor::QorEffectInfo> gridEffect, panelEffect, stripEffect;
    int gridIndex = -1, panelIndex = -1, stripIndex = -1;   // in the chain; -1 for an effect not found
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
    const int index = panel ? rig.panelIndex : rig.gridIndex;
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
    rig.centre->showEffectEditor (rig.gridIndex, rig.gridEffect);
    int shown = 0;
    for (auto _ : state)
    {
        shown = 1 - shown;
        rig.centre->clearEffectEditor();
        rig.centre->showEffectEditor (shown == 1 ? rig.panelIndex : rig.gridIndex, shown == 1 ? rig.panelEffect : rig.gridEffect);
        benchmark::DoNotOptimize (rig.centre->getParamEditors().data());
    }
    state.counters["grid_editors"] = (double) rig.gridEffect->parameters.size();
}

/** The first knob on show under the component, depth first; null when there is none. */
qor::QorParamNumControl* firstShownKnob (juce::Component& parent)
{
    for (auto* child : parent.getChildren())
    {
        if (! child->isVisible())
            continue;
        if (auto* knob = dynamic_cast<qor::QorParamNumControl*> (child); knob != nullptr && ! knob->getBounds().isEmpty())
            return knob;
        if (auto* inner = firstShownKnob (*child))
            return inner;
    }
    return nullptr;
}

/** Argument: 0 the grid effect, 1 the test panel's effect, 2 a built-in picture panel. One frame
    of a knob drag: the first knob moved one step of fifty, up and down the range, its area of the
    editor painted. */
void BM_ParamsPanelKnobDragFrame (benchmark::State& state)
{
    ParamsPanelBenchRig rig;
    const int which = (int) state.range (0);
    const auto& effect = which == 0 ? rig.gridEffect : which == 1 ? rig.panelEffect : rig.stripEffect;
    const int index = which == 0 ? rig.gridIndex : which == 1 ? rig.panelIndex : rig.stripIndex;
    if (rig.centre == nullptr || effect == nullptr)
    {
        state.SkipWithError ("no device, or no such effect");
        return;
    }
    rig.centre->clearEffectEditor();
    rig.centre->showEffectEditor (index, effect);
    ParamsPanelBenchRig::settle();
    auto* knob = firstShownKnob (*rig.centre);
    if (knob == nullptr)
    {
        state.SkipWithError ("no knob shown");
        return;
    }
    const auto area = rig.centre->getLocalArea (knob, knob->getLocalBounds());
    // Up and down the range, as a drag turns a knob.
    constexpr int steps = 50;
    int step = 0, direction = 1;
    for (auto _ : state)
    {
        if (step + direction < 0 || step + direction >= steps)
            direction = -direction;
        step += direction;
        knob->setValue (knob->getMinimum() + (knob->getMaximum() - knob->getMinimum()) * step / (steps - 1),
                        juce::dontSendNotification);
        auto frame = rig.centre->createComponentSnapshot (area, true);
        benchmark::DoNotOptimize (frame.getPixelData());
    }
    state.counters["knob_w"] = area.getWidth();
    state.counters["knob_h"] = area.getHeight();
}
} // namespace

BENCHMARK (BM_ParamsPanelKnobDragFrame)->Arg (0)->Arg (1)->Arg (2)->Unit (benchmark::kMicrosecond)->Repetitions (9)->ComputeStatistics ("max", worstOfParamsPanelRuns);
BENCHMARK (BM_ParamsPanelShowEffect)->Arg (0)->Arg (1)->Unit (benchmark::kMicrosecond)->Repetitions (9)->ComputeStatistics ("max", worstOfParamsPanelRuns);
BENCHMARK (BM_ParamsPanelSwitchEffects)->Unit (benchmark::kMicrosecond)->Repetitions (9)->ComputeStatistics ("max", worstOfParamsPanelRuns);
