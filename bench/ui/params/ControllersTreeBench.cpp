// The controllers tree of the assignment window rebuilt over a preset of 24 effects (two
// splitters, eight parameters each, bindings on all eight slots), every row open, sized 600 x 400
// off the desktop: rebuildItems, updateControllerNames and the tree's layout with the row
// components of the rows in view made and filled. Every assignment refreshes the selectors, and
// reopening the window rebuilds, so the aim is well under 20 ms per rebuild. Reported per rebuild
// with the worst single run as a counter.
#include "common/ui/lookandfeel/BaseLookAndFeel.h"
#include "effects/model/QorEffectFactory.h"
#include "effects/model/QorEffectInfoSet.h"
#include "engine/device/QorDevice.h"
#include "engine/device/QorDeviceManager.h"
#include "engine/device/QorPresetData.h"
#include "tests/support/TestApp.h"
#include "ui/main/QorEditorManager.h"
#include "ui/params/QorEffectsTree.h"
#include "ui/params/QorPresetAutoComp.h"

#include <benchmark/benchmark.h>

#include <atomic>
#include <memory>
#include <vector>

namespace
{
constexpr int paramsPerEffect = 8;

/** Runs the messages posted so far (the tree lays its rows out asynchronously), waiting at most
    a millisecond at a time, so that the wall time stays close to the work. */
void flushPosted()
{
    std::atomic<bool> done { false };
    juce::MessageManager::callAsync ([&done] { done = true; });
    auto* mm = juce::MessageManager::getInstance();
    for (int i = 0; i < 5000 && ! done.load(); ++i)
        mm->runDispatchLoopUntil (1);
}

std::shared_ptr<qor::QorPresetData> makePreset (qor::QorDevice& device)
{
    auto catalogue = device.getEffectFactory();
    std::vector<qor::QorEffectTypeId> types;
    for (const auto& [id, entry] : catalogue->getEffects())
        if (entry->visible && entry->group != nullptr && entry->getNumBranches() == 0 && ! entry->alwaysOn
            && id != qor::QorEffectFactory::impulseProcessorTypeId && entry->parameters.size() >= paramsPerEffect)
            types.push_back (id);
    if (types.empty())
        return nullptr;

    int made = 0;
    const auto plain = [&] {
        auto fx = catalogue->createEffectFromMenuItem ((std::int32_t) types[(size_t) made++ % types.size()]);
        fx->parameters.resize (paramsPerEffect);
        for (auto& p : fx->parameters)
        {
            p->invisible = false;
            p->automatable = true;
        }
        return fx;
    };
    const auto splitter = [&] (int perBranch) {
        auto s = catalogue->createEffectFromMenuItem ((std::int32_t) qor::QorEffectFactory::splitterTypeId);
        for (int b = 0; b < 2; ++b)
            for (int i = 0; i < perBranch; ++i)
                s->branches[(size_t) b].add (plain());
        return s;
    };

    // 8 + (1 + 6) + 4 + (1 + 4) = 24 effects.
    auto preset = device.createPresetData ({});
    auto& items = preset->chain.items;
    for (int i = 0; i < 8; ++i)
        items.add (plain());
    items.add (splitter (3));
    for (int i = 0; i < 4; ++i)
        items.add (plain());
    items.add (splitter (2));

    const auto flat = qor::QorEffectInfoSet::collectEffects (preset->chain, true);
    for (int slot = 0; slot < 8; ++slot)
    {
        auto& fx = *flat[slot * 3];
        fx.addCtrlBinding (fx.ctrlBindings2, fx.ctrlLock2, { slot, slot % 2 == 0 ? 0 : 1 + slot % paramsPerEffect, 0.0, 1.0 });
    }
    return preset;
}

void BM_ControllersTreeRebuild (benchmark::State& state)
{
    auto app = qor::test::TestApp::create();
    cmn::BaseLookAndFeel lookAndFeel;
    juce::LookAndFeel::setDefaultLookAndFeel (&lookAndFeel);
    {
        auto manager = std::make_shared<qor::QorDeviceManager>();
        manager->openDeviceNow();
        auto device = manager->getDevice();
        auto preset = device != nullptr ? makePreset (*device) : nullptr;
        if (preset == nullptr)
        {
            state.SkipWithError ("no device or no catalogue effect with eight parameters");
        }
        else
        {
            auto screen = std::make_shared<qor::QorEditorManager> (manager);
            screen->setSize (1400, 800);
            flushPosted();
            auto tree = std::make_unique<qor::QorEffectsTree> (*screen, preset, 0, qor::QorEffectsTree::effectRow);
            tree->setBounds (0, 0, 600, 400);
            tree->setColumnWidths (195, 390);
            tree->buildItems();
            flushPosted();

            double worst = 0.0;
            for (auto _ : state)
            {
                const auto start = juce::Time::getMillisecondCounterHiRes();
                tree->getRoot()->rebuildItems();
                tree->updateControllerNames();
                flushPosted();
                worst = juce::jmax (worst, juce::Time::getMillisecondCounterHiRes() - start);
            }
            state.counters["worst_ms"] = worst;
            state.counters["rows"] = tree->getNumRowsInTree();
            tree.reset();
            screen.reset();
            flushPosted();
        }
        manager.reset();
        flushPosted();
    }
    juce::LookAndFeel::setDefaultLookAndFeel (nullptr);
    app.reset();
    cmn::AppBase::deleteAudioDeviceManager();
}
BENCHMARK (BM_ControllersTreeRebuild)->Unit (benchmark::kMillisecond);
// The controller-assignment window opened on the factory preset with the most effects, as each
// opening builds it: the binding snapshot, the tree with its preselected row, the layout and a
// first paint into an image (the row components in view made and filled). The aim is under
// 100 ms per opening, so that the window shows without a visible pause. Reported per opening
// with the worst single run as a counter.
void BM_ControllerWindowOpen (benchmark::State& state)
{
    auto app = qor::test::TestApp::create();
    cmn::BaseLookAndFeel lookAndFeel;
    juce::LookAndFeel::setDefaultLookAndFeel (&lookAndFeel);
    {
        auto manager = std::make_shared<qor::QorDeviceManager>();
        manager->openDeviceNow();
        auto device = manager->getDevice();
        std::shared_ptr<qor::QorPresetData> preset;
        int effects = 0;
        for (int cell = 0; device != nullptr && cell < 128; ++cell)
            if (auto p = device->getCell (cell))
                if (const int n = qor::QorEffectInfoSet::collectEffects (p->chain, true).size(); n > effects)
                {
                    effects = n;
                    preset = p;
                }
        if (preset == nullptr)
        {
            state.SkipWithError ("no device or no factory preset with effects");
        }
        else
        {
            auto screen = std::make_shared<qor::QorEditorManager> (manager);
            screen->setSize (1400, 800);
            flushPosted();
            const int last = effects - 1;
            double worst = 0.0;
            for (auto _ : state)
            {
                const auto start = juce::Time::getMillisecondCounterHiRes();
                auto window = std::make_unique<qor::QorPresetAutoComp> (*screen, preset->clone(), last,
                                                                        qor::QorEffectsTree::onOffRow);
                flushPosted();
                juce::Image image (juce::Image::ARGB, window->getWidth(), window->getHeight(), true,
                                   juce::SoftwareImageType());
                {
                    juce::Graphics g (image);
                    window->paintEntireComponent (g, false);
                }
                worst = juce::jmax (worst, juce::Time::getMillisecondCounterHiRes() - start);
                state.PauseTiming();
                window.reset(); // unchanged: nothing is applied
                state.ResumeTiming();
            }
            state.counters["worst_ms"] = worst;
            state.counters["effects"] = effects;
            screen.reset();
            flushPosted();
        }
        manager.reset();
        flushPosted();
    }
    juce::LookAndFeel::setDefaultLookAndFeel (nullptr);
    app.reset();
    cmn::AppBase::deleteAudioDeviceManager();
}
BENCHMARK (BM_ControllerWindowOpen)->Unit (benchmark::kMillisecond);
} // namespace
