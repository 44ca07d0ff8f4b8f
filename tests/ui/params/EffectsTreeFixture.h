#pragma once

// A controllers tree on a real editor screen whose device is open, over a working copy made of
// catalogue effects: a plain effect, a splitter whose branches hold an always-on effect and the
// impulse processor (its impulse is a memory-block parameter), and a second plain effect, with
// bindings on several slots of the list MIDI controllers drive.

#include "effects/model/QorEffectFactory.h"
#include "effects/model/QorEffectInfo.h"
#include "effects/model/QorEffectInfoSet.h"
#include "engine/device/QorPresetData.h"
#include "tests/support/MessagePump.h"
#include "tests/ui/main/EditorScreenFixture.h"
#include "ui/main/QorEditorManager.h"
#include "ui/params/QorEffectsTree.h"
#include "ui/params/QorEffectsTreeControllerSelector.h"

#include <algorithm>
#include <ostream>
#include <memory>
#include <vector>

namespace qor
{
inline void PrintTo (const QorCtrlBinding& b, std::ostream* os)
{
    *os << "{" << b.slot << ", " << b.target << ", " << b.minimum << ", " << b.maximum << "}";
}
} // namespace qor

namespace qor::test
{
class EffectsTreeFixture : public EditorScreenFixture
{
public:
    // Flattened positions of the fixture's effects.
    static constexpr int plainA = 0, splitter = 1, alwaysOn = 2, impulse = 3, plainD = 4;

    void SetUp() override
    {
        EditorScreenFixture::SetUp();
        catalogue = device->getEffectFactory();
        ASSERT_NE (catalogue, nullptr);
        for (const auto& [id, entry] : catalogue->getEffects())
        {
            if (! entry->visible || entry->group == nullptr || entry->getNumBranches() != 0 || id == 0
                || id == QorEffectFactory::impulseProcessorTypeId)
                continue;
            const bool plainParams = entry->parameters.size() >= 4
                                     && std::none_of (entry->parameters.begin(), entry->parameters.end(), [] (const auto& p) {
                                            return p->type == QorParamInfo::typeMemoryBlock || p->invisible || ! p->automatable;
                                        });
            if (! entry->alwaysOn && plainParams)
                plainTypes.push_back (id);
        }
        ASSERT_GE (plainTypes.size(), 3u);
    }

    void TearDown() override
    {
        tree.reset();
        screen.reset();
        flushMessages();
        EditorScreenFixture::TearDown();
    }

    std::shared_ptr<QorEffectInfo> make (QorEffectTypeId id) const
    {
        auto fx = catalogue->createEffectFromMenuItem ((std::int32_t) id);
        EXPECT_NE (fx, nullptr);
        fx->on = 1.0f;
        return fx;
    }

    /** The fixture's working copy; A's parameter 1 is invisible and its parameter 2 may not be
        bound. Bindings: A's switch on slot 0, A's parameter 0 on slot 1, D's switch on slot 2; in
        the other list, A's parameter 0 on slot 2. */
    std::shared_ptr<QorPresetData> makePreset() const
    {
        auto preset = device->createPresetData ({});
        auto a = make (plainTypes[0]);
        a->name = "Alpha";
        a->parameters[1]->invisible = true;
        a->parameters[2]->automatable = false;
        auto split = make (QorEffectFactory::splitterTypeId);
        // No catalogue entry with parameters is always on: a third plain effect is made one.
        auto always = make (plainTypes[2]);
        always->alwaysOn = true;
        auto ir = make (QorEffectFactory::impulseProcessorTypeId);
        auto d = make (plainTypes[1]);
        d->name = "Delta";
        split->branches[0].add (always);
        split->branches[1].add (ir);
        preset->chain.items.add (a);
        preset->chain.items.add (split);
        preset->chain.items.add (d);
        bind (*a, 0, 0);
        bind (*a, 1, 1);
        bind (*d, 2, 0);
        // The other list, never touched here, uses slot 2 as well.
        a->addCtrlBinding (a->ctrlBindings1, a->ctrlLock1, { 2, 1, 0.0, 1.0 });
        return preset;
    }

    static void bind (QorEffectInfo& effect, int slot, int target, double minimum = 0.0, double maximum = 1.0)
    {
        effect.addCtrlBinding (effect.ctrlBindings2, effect.ctrlLock2, { slot, target, minimum, maximum });
    }

    static std::vector<QorCtrlBinding> bindingsOf (QorEffectInfo& effect)
    {
        const juce::ScopedLock lock (effect.ctrlLock2);
        return { effect.ctrlBindings2.begin(), effect.ctrlBindings2.end() };
    }

    static std::vector<QorCtrlBinding> otherBindingsOf (QorEffectInfo& effect)
    {
        const juce::ScopedLock lock (effect.ctrlLock1);
        return { effect.ctrlBindings1.begin(), effect.ctrlBindings1.end() };
    }

    std::shared_ptr<QorEffectInfo> effectAt (int index) const
    {
        return QorEffectInfoSet::collectEffects (preset->chain, true)[index];
    }

    /** The editor screen (showing the device's current cell) and a tree over the working copy,
        sized off the desktop with its rows' components made. */
    QorEffectsTree& makeTree (int initialEffect = plainA, int initialRow = QorEffectsTree::effectRow,
                              std::shared_ptr<QorPresetData> workingCopy = nullptr)
    {
        if (screen == nullptr)
        {
            QorEditorManager::Services services;
            services.transport = transport;
            screen = std::make_shared<QorEditorManager> (manager, services);
            screen->setSize (1400, 800);
            flushMessages();
        }
        preset = workingCopy != nullptr ? workingCopy : makePreset();
        tree = std::make_unique<QorEffectsTree> (*screen, preset, initialEffect, initialRow);
        tree->setBounds (0, 0, 600, 2000);
        tree->setColumnWidths (200, 380);
        tree->buildItems();
        settle();
        return *tree;
    }

    /** Lets the tree lay its rows out and make their components. */
    void settle()
    {
        flushMessages();
        flushMessages();
    }

    /** The effect's row (found by name without opening anything). */
    QorEffectsTree::EffectTreeItem* effectRow (int index) const
    {
        auto* root = tree->getRoot();
        const auto id = QorEffectsTree::makeItemId (index, QorEffectsTree::effectRow);
        for (int i = 0; i < root->getNumSubItems(); ++i)
            if (root->getSubItem (i)->getUniqueName() == id)
                return dynamic_cast<QorEffectsTree::EffectTreeItem*> (root->getSubItem (i));
        return nullptr;
    }

    QorEffectsTree::ParamTreeItem* paramRow (int index, int rowCode) const
    {
        auto* row = effectRow (index);
        if (row == nullptr)
            return nullptr;
        const auto id = QorEffectsTree::makeItemId (index, rowCode);
        for (int i = 0; i < row->getNumSubItems(); ++i)
            if (row->getSubItem (i)->getUniqueName() == id)
                return dynamic_cast<QorEffectsTree::ParamTreeItem*> (row->getSubItem (i));
        return nullptr;
    }

    /** The selector of a row whose component exists. */
    QorEffectsTree::ControllerSelector* selectorOf (int index, int rowCode) const
    {
        auto* row = paramRow (index, rowCode);
        auto* component = row != nullptr ? row->getComponent() : nullptr;
        return component != nullptr ? &component->getSelector() : nullptr;
    }

    std::shared_ptr<QorEffectFactory> catalogue;
    std::vector<QorEffectTypeId> plainTypes;
    std::shared_ptr<QorEditorManager> screen;
    std::shared_ptr<QorPresetData> preset;
    std::unique_ptr<QorEffectsTree> tree;
};
} // namespace qor::test
