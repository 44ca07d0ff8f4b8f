// The Splitters' bypass switches and veils on a chain of 32 effects whose Splitters nest three
// deep (each test walks up every enclosing row): every Splitter's switches brought up to date,
// the veil test of every item, and one paint of the whole chain with row A of the outermost
// Splitter bypassed. The switches show, as with the setting on. Each reports its median and worst
// case over 9 runs.
#include "common/ui/UiServices.h"
#include "common/ui/chain/ChainSegment.h"
#include "effects/model/QorEffectFactory.h"
#include "effects/model/QorEffectInfo.h"
#include "effects/model/QorParamInfo.h"
#include "engine/device/QorDevice.h"
#include "engine/device/QorPresetData.h"
#include "ui/chain/QorChainEditor.h"
#include "ui/chain/QorChainItemComp.h"
#include "ui/chain/QorChainSegmentComp.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <memory>
#include <vector>

namespace
{
// The library passes one time per repetition, itself a mean over that repetition's iterations, so
// the result is the slowest of nine repetitions and not the slowest single pass. The empty case is
// tested first because max_element would return end(), which must not be dereferenced.
double bypassBenchMax (const std::vector<double>& v)
{
    return v.empty() ? 0.0 : *std::max_element (v.begin(), v.end());
}

/** Settings with the splitter bypass switches on, published while the bench runs. */
class BypassBenchServices : public cmn::UiServices
{
public:
    // The switch setting is stored before publish, so code that finds these services never sees
    // them without it.
    explicit BypassBenchServices (const juce::File& file)
        : settings (file, {})
    {
        settings.setValue (qor::QorChainEditor::splitterBypassSwitchKey, true);
        publish (this);
    }
    // Unpublishing happens in the destructor's body, while the settings member still exists.
    ~BypassBenchServices() override { unpublish (this); }

    juce::PropertiesFile* getSettings() override { return &settings; }
    // No question is shown and no answer given; the callback is only deleted here, so it does not
    // leak.
    void showAskUser (const juce::String&, juce::ModalComponentManager::Callback* callback, const juce::String&) const override
    {
        delete callback;
    }
    void beginBusy() override {}
    void endBusy() override {}
    juce::Component* getMainClient() const override { return nullptr; }
    juce::Component* getMainWindow() const override { return nullptr; }
    void welcomeViewShown() override {}

private:
    juce::PropertiesFile settings;
};

struct BypassBench
{
    // The services are published before the device and the editor are made, so that the switch
    // setting is in place for both. The type list must be filled before nestedPreset() runs, since
    // plain() picks from it.
    BypassBench()
    {
        folder.createDirectory();
        services = std::make_unique<BypassBenchServices> (folder.getChildFile ("settings.xml"));
        device = std::make_shared<qor::QorDevice> (nullptr, folder);
        factory = device->getEffectFactory();
        // Types with branches are left out, so the only Splitters in the chain are those
        // nestedPreset() builds through splitter().
        for (const auto& [id, entry] : factory->getEffects())
            if (entry->visible && entry->getNumBranches() == 0 && id != 0 && id != qor::QorEffectFactory::impulseProcessorTypeId)
                types.push_back ((std::int32_t) id);
        editor = std::make_unique<qor::QorChainEditor> (device, false);
        editor->initialize();
        editor->setSize (1400, 600);
        editor->updateChainFromPreset (nestedPreset());
    }

    // The editor goes before the device it was built on. The services go before the folder,
    // because a PropertiesFile writes unsaved changes when destroyed and its file lies in that
    // folder.
    ~BypassBench()
    {
        editor.reset();
        device.reset();
        services.reset();
        folder.deleteRecursively();
    }

    // The index wraps round the type list, so k may exceed its size: with 5 types, k = 7 gives
    // types[2]. The list must hold at least one type.
    std::shared_ptr<qor::QorEffectInfo> plain (int k) { return factory->createEffectFromMenuItem (types[(size_t) k % types.size()]); }

    std::shared_ptr<qor::QorEffectInfo> splitter (juce::Array<std::shared_ptr<qor::QorEffectInfo>> a,
                                                  juce::Array<std::shared_ptr<qor::QorEffectInfo>> b)
    {
        auto s = factory->createEffectFromMenuItem (qor::QorEffectFactory::splitterTypeId);
        s->resetToDefaults(); // the catalogue's entry holds both rows bypassed
        s->branches[0] = std::move (a);
        s->branches[1] = std::move (b);
        return s;
    }

    /** Twice [effect, S1 (effect, S2 (effect, S3 (effect | effect) | effect) | effect)], eleven
        effects each, then plain effects up to 32; row A of the first S1 bypassed. */
    std::shared_ptr<qor::QorPresetData> nestedPreset()
    {
        auto preset = device->createPresetData ({});
        int k = 0;
        // Splitters are built from the innermost outwards, as each takes its finished inner one in
        // row A. A group uses seven plain effects beside its three Splitters: k runs from 0 to 6,
        // then from 7 to 13.
        for (int group = 0; group < 2; ++group)
        {
            preset->chain.items.add (plain (k++));
            auto s3 = splitter ({ plain (k++) }, { plain (k++) });
            auto s2 = splitter ({ plain (k++), s3 }, { plain (k++) });
            auto s1 = splitter ({ plain (k++), s2 }, { plain (k++) });
            // Row A of this S1 holds five plain effects, S2 and S3, while its row B and the second
            // group stay outside the bypassed row.
            if (group == 0)
                s1->getParameter (0)->value = 1.0;
            preset->chain.items.add (s1);
        }
        // The chain is counted anew before each addition, so the filling follows the real total.
        while (qor::QorEffectInfoSet::collectEffects (preset->chain, true).size() < 32)
            preset->chain.items.add (plain (k++));
        return preset;
    }

    // createTempFile only picks an unused name; the constructor makes the directory.
    juce::File folder = juce::File::createTempFile ("qor-bypass-bench");
    std::unique_ptr<BypassBenchServices> services;
    std::shared_ptr<qor::QorDevice> device;
    std::shared_ptr<qor::QorEffectFactory> factory;
    std::vector<std::int32_t> types;
    std::unique_ptr<qor::QorChainEditor> editor;
};

void BM_UpdateBypassButtons (benchmark::State& state)
{
    BypassBench bench;
    int shown = 0;
    for (auto _ : state)
        bench.editor->updateBypassButtons();
    // Counted after the timed loop, from the state its last update left.
    for (const auto& item : bench.editor->getSelectableItems())
        if (auto* segment = dynamic_cast<qor::QorChainSegmentComp*> (item.get()))
            for (int row = 0; row < 2; ++row)
                shown += segment->getBypassButton (row) != nullptr && segment->getBypassButton (row)->isVisible() ? 1 : 0;
    state.counters["effects"] = (double) bench.editor->getSelectableItems().size();
    state.counters["switches shown"] = shown;
}

void BM_VeilTestOfEveryItem (benchmark::State& state)
{
    BypassBench bench;
    // The list is fetched once, outside the timed loop.
    const auto items = bench.editor->getSelectableItems();
    int veiled = 0;
    for (auto _ : state)
    {
        // Reset in each pass, so the counter reports one pass and not the sum of them.
        veiled = 0;
        for (const auto& item : items)
            if (auto* effectItem = dynamic_cast<qor::QorChainItemComp*> (item.get()))
                veiled += effectItem->isVeiled() ? 1 : 0;
        benchmark::DoNotOptimize (veiled);
    }
    state.counters["veiled"] = veiled;
}

void BM_PaintBypassedChain (benchmark::State& state)
{
    BypassBench bench;
    auto& root = *bench.editor->rootSegment;
    // The image has the root segment's full size, so none of the chain is clipped away.
    juce::Image image (juce::Image::ARGB, root.getWidth(), root.getHeight(), true);
    for (auto _ : state)
    {
        juce::Graphics g (image);
        // Paints the segment and its children straight into the image, with no window needed;
        // false keeps the component's own alpha in effect.
        root.paintEntireComponent (g, false);
    }
    state.counters["width"] = root.getWidth();
    state.counters["height"] = root.getHeight();
}
} // namespace

BENCHMARK (BM_UpdateBypassButtons)->Unit (benchmark::kMicrosecond)->Repetitions (9)->ComputeStatistics ("max", bypassBenchMax);
BENCHMARK (BM_VeilTestOfEveryItem)->Unit (benchmark::kMicrosecond)->Repetitions (9)->ComputeStatistics ("max", bypassBenchMax);
BENCHMARK (BM_PaintBypassedChain)->Unit (benchmark::kMillisecond)->Repetitions (9)->ComputeStatistics ("max", bypassBenchMax);
