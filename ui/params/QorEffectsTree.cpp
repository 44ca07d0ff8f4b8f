/*
 * Shows a preset's effects and their parameters as a tree and lets each switch or parameter be
 * bound to a controller slot. Construction derives only the slot names; buildItems then makes the
 * rows and selects the initial one. assignController carries out a choice: it edits the bindings
 * in the shared preset, rebuilds the names from them and refreshes the selectors that exist, so
 * the bindings are the source and the rest follows from them. A selected row is passed on by
 * followSelection to the chain editor and the preset. The remaining methods supply texts, icons,
 * heights and column widths for the rows.
 */
#include "ui/params/QorEffectsTree.h"

#include "common/ui/lookandfeel/BaseLookAndFeel.h"
#include "effects/model/QorEffectFactory.h"
#include "effects/model/QorEffectInfo.h"
#include "effects/model/QorEffectInfoSet.h"
#include "effects/model/QorParamInfo.h"
#include "engine/device/QorDevice.h"
#include "engine/device/QorDeviceManager.h"
#include "engine/device/QorPresetData.h"
#include "engine/midi/QorMidiCtrlManager.h"
#include "ui/chain/QorChainEditor.h"
#include "ui/main/QorEditorManager.h"
#include "ui/main/QorPresetEffectsEditor.h"
#include "ui/params/QorEffectsTreeControllerSelector.h"

namespace qor
{
namespace
{
constexpr int effectsTreeIndent = 12;
} // namespace

// When several bindings share a target, the earliest in the list wins, the same rule
// updateControllerNames applies, so both report the same slot. The result may lie beyond the
// control slots, which is why assignController tests it with isControlSlot.
int QorEffectsTree::findSlotOfTarget (QorEffectInfo& effect, int target)
{
    const juce::ScopedLock lock (effect.ctrlLock2);
    for (const auto& binding : effect.ctrlBindings2)
        if (binding.target == target)
            return binding.slot;
    return -1;
}

bool QorEffectsTree::isControlSlot (int slot) noexcept
{
    return slot >= 0 && slot < QorMidiCtrlManager::numControlSlots;
}

//==============================================================================
QorEffectsTree::QorEffectsTree (QorEditorManager& manager, std::shared_ptr<QorPresetData> presetToEdit,
                                int initialEffect, int initialRowCode)
    : juce::TreeView (juce::String()), editorManager (manager), preset (std::move (presetToEdit)),
      initialEffectIndex (initialEffect), initialRow (initialRowCode)
{
    updateControllerNames();
}

QorEffectsTree::~QorEffectsTree()
{
    // The view lets go of the rows (and their components) before they are deleted.
    setRootItem (nullptr);
    root.reset();
}

void QorEffectsTree::buildItems()
{
    JUCE_ASSERT_MESSAGE_THREAD
    setRootItem (nullptr);
    // The tree view does not own its root, so the old one is detached above before this assignment
    // deletes it.
    root = std::make_unique<TopLevelItem> (*this);
    setMultiSelectEnabled (false);
    setRootItemVisible (false);
    setDefaultOpenness (true);
    setRootItem (root.get());
    setIndentSize (effectsTreeIndent);
    // An item looks up its default openness through the view it belongs to, so the root is
    // attached before its rows are made. preselect follows because it searches those rows.
    root->rebuildItems();
    preselect();
    setOpaque (true);
}

juce::String QorEffectsTree::makeItemId (int effectIndex, int rowCode)
{
    return juce::String (effectIndex) + "-" + juce::String (rowCode);
}

juce::Array<std::shared_ptr<QorEffectInfo>> QorEffectsTree::getFlattenedChain() const
{
    if (preset == nullptr)
        return {};
    return QorEffectInfoSet::collectEffects (preset->chain, true);
}

// Any slot from 0 up gets an entry, also one beyond the control slots. Later writes replace
// earlier ones: if slot 3 is bound in the first and in the fourth effect, the fourth one's text
// remains.
void QorEffectsTree::updateControllerNames()
{
    controllerNames.clear();
    if (preset == nullptr)
        return;

    for (const auto& effect : getFlattenedChain())
    {
        if (effect == nullptr)
            continue;

        // Working on a copy keeps the lock short, since no strings are built under it, and keeps
        // the pointers returned by firstOf valid if the effect's own list changes meanwhile.
        juce::Array<QorCtrlBinding> bindings;
        {
            const juce::ScopedLock lock (effect->ctrlLock2);
            bindings = effect->ctrlBindings2;
        }
        if (bindings.isEmpty())
            continue;

        const auto firstOf = [&bindings] (int target) -> const QorCtrlBinding* {
            for (const auto& b : bindings)
                if (b.target == target)
                    return &b;
            return nullptr;
        };

        // Only the first binding of a target counts, whatever its slot.
        if (const auto* onOff = firstOf (0); onOff != nullptr && onOff->slot >= 0)
            controllerNames[onOff->slot] = effect->name + " / On/Off";

        // Target 0 is the on/off switch, so parameters are shifted by one: the parameter at index
        // 4 is looked up as target 5. A null entry still takes up its index.
        for (size_t i = 0; i < effect->parameters.size(); ++i)
        {
            const auto* binding = firstOf ((int) i + 1);
            const auto& param = effect->parameters[i];
            if (binding != nullptr && binding->slot >= 0 && param != nullptr)
                controllerNames[binding->slot] = effect->name + " / " + param->name;
        }
    }
}

// Old bindings are cleared first and the new one is made afterwards, so choosing the slot the row
// already has removes its binding and makes it anew. A newSlot outside the control slots, such as
// -1, stops after the removal.
void QorEffectsTree::assignController (const std::shared_ptr<QorEffectInfo>& effect, int rowCode, int newSlot)
{
    JUCE_ASSERT_MESSAGE_THREAD
    if (effect == nullptr)
        return;

    const int target = rowCode + 1;
    const int oldSlot = findSlotOfTarget (*effect, target);

    // The row's slot goes, with every other target of this effect that slot drove.
    if (isControlSlot (oldSlot))
        effect->removeCtrlBindings (effect->ctrlBindings2, effect->ctrlLock2, oldSlot);

    if (isControlSlot (newSlot))
    {
        // A slot drives one target in the whole preset.
        for (const auto& other : getFlattenedChain())
            if (other != nullptr)
                other->removeCtrlBindings (other->ctrlBindings2, other->ctrlLock2, newSlot);

        const QorCtrlBinding wanted { newSlot, target, 0.0, 1.0 };
        const juce::ScopedLock lock (effect->ctrlLock2);
        // The search has to follow the removals, which may change this same list and would
        // invalidate an earlier iterator. The lock is held from here to the add;
        // juce::CriticalSection is re-entrant, so passing it on to addCtrlBinding on the same
        // thread cannot deadlock.
        auto* existing = std::find_if (effect->ctrlBindings2.begin(), effect->ctrlBindings2.end(),
                                       [target] (const QorCtrlBinding& b) { return b.target == target; });
        // A second binding of the target also leads here: with target 5 on slots 1 and 2, choosing
        // slot 3 removes the binding of slot 1 above and rewrites that of slot 2 to slot 3.
        if (existing != effect->ctrlBindings2.end())
        {
            // A binding with a slot outside the commands' range is rewritten, never doubled; the
            // target is bound either way, so its mark is set.
            if (! (*existing == wanted))
                *existing = wanted;
            if (auto* param = effect->getParameter (rowCode))
                param->boundByList2 = true;
            else
                effect->onOffBoundByList2 = true;
        }
        else
        {
            effect->addCtrlBinding (effect->ctrlBindings2, effect->ctrlLock2, wanted);
        }
    }

    // The names must be current before the selectors are refilled, because their items show what
    // each slot drives.
    updateControllerNames();
    refreshSelectors (root.get());
}

void QorEffectsTree::refreshSelectors (juce::TreeViewItem* item)
{
    if (item == nullptr)
        return;

    if (auto* row = dynamic_cast<ParamTreeItem*> (item))
        if (auto* component = row->getComponent())
            component->updateSelector();

    for (int i = 0; i < item->getNumSubItems(); ++i)
        refreshSelectors (item->getSubItem (i));
}

juce::TreeViewItem* QorEffectsTree::findItemById (juce::TreeViewItem* item, const juce::String& id)
{
    if (item == nullptr)
        return nullptr;
    if (item->getUniqueName() == id)
        return item;

    // Effect rows make their children on opening, so a row is opened before its children are
    // searched. A match returns from inside the loop without restoring, which leaves the ancestors
    // of the found row open. Saving the openness instead of a bool lets a row in the default state
    // return to exactly that.
    const auto openness = item->getOpenness();
    item->setOpen (true);
    for (int i = 0; i < item->getNumSubItems(); ++i)
        if (auto* found = findItemById (item->getSubItem (i), id))
            return found;

    item->setOpenness (openness);
    return nullptr;
}

void QorEffectsTree::preselect()
{
    auto* found = findItemById (root.get(), makeItemId (initialEffectIndex, initialRow));
    if (found == nullptr || found == root.get())
        return;

    found->setSelected (true, true, juce::dontSendNotification);
    if (dynamic_cast<EffectTreeItem*> (found) != nullptr)
        found->setOpen (true);
}

QorMidiCtrlMappingSet* QorEffectsTree::getMappingSet() const
{
    auto* devices = editorManager.getDeviceManager();
    auto* midi = devices != nullptr ? devices->getMidiCtrlManager() : nullptr;
    return midi != nullptr ? midi->getMappingSet() : nullptr;
}

juce::String QorEffectsTree::getControllersText (int commandId) const
{
    return getControllersText (getMappingSet(), commandId);
}

juce::String QorEffectsTree::getControllersText (const QorMidiCtrlMappingSet* mappings, int commandId)
{
    juce::String text;
    if (mappings == nullptr)
        return text;

    for (const auto& ctrl : mappings->getCtrls (commandId))
    {
        if (text.isNotEmpty())
            text << "; ";
        text << describeCtrl (ctrl);
    }
    return text;
}

// The low four bits of a channel message's status byte hold the channel, counted from 0. Bytes
// 0xB3 0x07 with mode 0x12 therefore give "ch 4, # 7, Bt". Status bytes from 0xf0 up carry no
// channel and show 0; modes from 0x30 up leave the last part empty.
juce::String QorEffectsTree::describeCtrl (const QorMidiCtrl& ctrl)
{
    const auto* data = ctrl.message.getRawData();
    const int size = ctrl.message.getRawDataSize();
    const int status = size > 0 ? data[0] : 0;
    const int channel = status < 0xf0 ? (status & 0x0f) + 1 : 0;
    const int number = size > 1 ? data[1] : 0;

    const char* kind = "";
    if (ctrl.mode < 0x10)
        kind = "Kb";
    else if (ctrl.mode < 0x20)
        kind = "Bt";
    else if (ctrl.mode < 0x30)
        kind = "Sw";

    return "ch " + juce::String (channel) + ", # " + juce::String (number) + ", " + kind;
}

void QorEffectsTree::splitTwoLines (const juce::String& text, juce::String& first, juce::String& second)
{
    juce::StringArray pieces;
    pieces.addTokens (text, "\r\n", {});
    // Going backwards keeps the indices still to be visited valid after a removal. "A\r\nB" splits
    // into "A", an empty piece and "B"; dropping the empty one makes "B" the second line.
    for (int i = pieces.size(); --i >= 0;)
        if (pieces[i].trim().isEmpty())
            pieces.remove (i);

    if (pieces.isEmpty())
        return;
    first = pieces[0];
    if (pieces.size() > 1)
        second = pieces[1];
}

void QorEffectsTree::setColumnWidths (int nameWidth, int controllerWidth)
{
    if (nameWidth == nameColumnWidth && controllerWidth == controllerColumnWidth)
        return;
    // Both widths are stored before anything is laid out, since the rows read them back from the
    // tree.
    nameColumnWidth = nameWidth;
    controllerColumnWidth = controllerWidth;
    resized();
    // The rows place their selectors by the columns.
    for (int i = 0; i < getNumRowsInTree(); ++i)
        if (auto* row = dynamic_cast<ParamTreeItem*> (getItemOnRow (i)))
            if (auto* component = row->getComponent())
                component->resized();
}

void QorEffectsTree::followSelection (int effectIndex)
{
    if (auto* centre = editorManager.getCentreEditor())
    {
        if (auto* chain = centre->getChainEditor())
        {
            chain->setSelectedItemIdx (effectIndex, juce::sendNotificationAsync);
            chain->scrollToSelectedItem();
        }
    }
    // The preset records the selection even when there is no centre editor or chain editor to show
    // it.
    if (preset != nullptr)
        preset->chainSelection = effectIndex;
}

juce::Image QorEffectsTree::getIconFor (const QorEffectInfo& effect) const
{
    auto* devices = editorManager.getDeviceManager();
    if (devices == nullptr || ! devices->isDeviceOpen())
        return {};
    auto device = devices->getDevice();
    auto catalogue = device != nullptr ? device->getEffectFactory() : nullptr;
    if (catalogue == nullptr)
        return {};
    auto icon = catalogue->getIconStrip (effect.typeId);
    return icon.isValid() ? icon : catalogue->getBlankIcon();
}

int QorEffectsTree::getEffectRowHeight()
{
    return juce::roundToInt (1.7 * cmn::getLookAndFeelUnitHeight());
}

// The effect height is already rounded when it is scaled: a unit of 12 gives 20.4, so 20, and then
// 25, where scaling 20.4 directly would give 25.5.
int QorEffectsTree::getParamRowHeight()
{
    return juce::roundToInt (getEffectRowHeight() * 1.25);
}

// buildItems declares the tree opaque, so each branch has to fill the whole area; JUCE draws
// nothing behind an opaque component.
void QorEffectsTree::paint (juce::Graphics& g)
{
    if (auto* lf = cmn::getAppLookAndFeel())
        g.fillAll (lf->findColour (juce::ListBox::backgroundColourId, nullptr));
    else
        g.fillAll (getLookAndFeel().findColour (juce::ListBox::backgroundColourId));
}

} // namespace qor
