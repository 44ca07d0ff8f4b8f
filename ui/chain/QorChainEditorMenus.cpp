// The application chain editor's editing: its add menu with Paste, its item menu, the placement
// rules after every drop, add and removal, and the drag-delete bar.
#include "ui/chain/QorChainEditor.h"

#include "common/app/AppBase.h"
#include "common/ui/chain/ChainBranchComp.h"
#include "common/ui/chain/ChainSegment.h"
#include "common/ui/lookandfeel/BaseLookAndFeel.h"
#include "effects/model/QorEffectFactory.h"
#include "effects/model/QorEffectInfo.h"
#include "ui/chain/QorChainSegmentComp.h"
#include "ui/chain/QorEffectComp.h"
#include "ui/main/QorEditorManager.h"
#include "ui/main/QorPopupMenus.h"

namespace qor
{
// Returns at once; the callback arrives later with the chosen id, or with 0 when the menu is
// dismissed. JUCE owns the callback object and deletes it after the call.
std::function<void (juce::PopupMenu&, juce::PopupMenu::Options, std::function<void (int)>)> QorChainEditor::showMenu =
    [] (juce::PopupMenu& menu, juce::PopupMenu::Options options, std::function<void (int)> callback) {
        menu.showMenuAsync (options, juce::ModalCallbackFunction::create (std::move (callback)));
    };

namespace
{
// A null item simply gives null. A result that is not null has an effect, so callers dereference
// effect without a check of their own.
QorEffectComp* effectCompOf (cmn::ChainItemComp* item)
{
    auto* effectComp = dynamic_cast<QorEffectComp*> (item);
    return effectComp != nullptr && effectComp->effect != nullptr ? effectComp : nullptr;
}

bool isInstrumentItem (const std::shared_ptr<cmn::ChainItemComp>& item)
{
    const auto* effectComp = effectCompOf (item.get());
    return effectComp != nullptr && effectComp->effect->instrument;
}

/** Whether the menu holds anything but separators. */
bool hasRealItems (const juce::PopupMenu& menu)
{
    // Section headers are not separators, so a menu with nothing but a header still counts as
    // having items.
    for (juce::PopupMenu::MenuItemIterator it (menu); it.next();)
        if (! it.getItem().isSeparator)
            return true;
    return false;
}
} // namespace

//==============================================================================
juce::PopupMenu::Options QorChainEditor::menuOptionsFor (juce::Component* target)
{
    const auto area = target != nullptr ? target->getScreenBounds()
                                        : juce::Rectangle<int> (1, 1).withPosition (juce::Desktop::getMousePosition());
    return juce::PopupMenu::Options().withTargetScreenArea (area);
}

// Used between a change to a row and the call of itemPlaced, whose last step scrolls to the
// selection and so needs the new positions.
void QorChainEditor::layOutRoot()
{
    if (rootSegment == nullptr)
        return;
    int across = 0, preferred = 0, minimum = 0, maximum = 0;
    rootSegment->getLayoutSizes (rootSegment->isVertical(), across, preferred, minimum, maximum);
}

// Relies on an item being a direct child of its row. Branch may be set although the result is -1,
// so callers test the index before they touch the row.
int QorChainEditor::indexInParentBranch (cmn::ChainItemComp& item, cmn::ChainBranchComp*& branch)
{
    branch = dynamic_cast<cmn::ChainBranchComp*> (item.getParentComponent());
    return branch != nullptr ? branch->indexOfItem (&item) : -1;
}

//==============================================================================
juce::PopupMenu QorChainEditor::createAddMenu() const
{
    juce::PopupMenu menu;
    auto catalogue = getEffectFactory();
    if (catalogue == nullptr)
        return menu;
    // With an effect named Delay on the clipboard the first entry reads "Paste 'Delay'". The
    // clipboard belongs to this editor, so it outlives a change of preset.
    if (clipboardEffect != nullptr)
    {
        menu.addItem (pasteItemId, TRANS ("Paste") + " '" + clipboardEffect->name + "'");
        menu.addSeparator();
    }
    QorMenuModel effects;
    catalogue->fillEffectsMenu (effects, -1);
    QorPopupMenus::appendMenuModel (menu, effects);
    return menu;
}

void QorChainEditor::branchAddItemClicked (cmn::ChainBranchComp* branch, juce::Button* button)
{
    if (branch == nullptr)
        return;
    // The add button of a nested row also selects the segment that owns the row, unless that
    // segment is not a chain item, such as a palette entry.
    if (! branch->getSegment().isRoot())
    {
        cmn::dismissModalComponents();
        auto& segment = branch->getSegment();
        if (segment.getDragOverlayState() == cmn::ChainItemComp::chainItemOverlay)
            setSelectedItemId (segment.getId(), juce::sendNotificationAsync);
    }

    auto* screen = findParentComponentOfClass<QorEditorManager>();
    // Adding works only inside an editor manager that is in its Editor mode; elsewhere the click
    // ends here, after the selection above.
    if (screen == nullptr || screen->getMode() != QorEditorMode::Editor || getEffectFactory() == nullptr)
        return;

    auto menu = createAddMenu();
    if (! hasRealItems (menu))
        return;
    menu.setLookAndFeel (cmn::getAppLookAndFeel());
    // The menu stays open while the message loop runs, so the editor or the row can be deleted
    // before an answer comes, for instance when a preset load rebuilds the items. Both are
    // therefore held by safe pointers and tested first.
    showMenu (menu, menuOptionsFor (button),
              [editor = juce::Component::SafePointer<QorChainEditor> (this),
               target = juce::Component::SafePointer<cmn::ChainBranchComp> (branch)] (int result) {
                  if (editor != nullptr && target != nullptr)
                      editor->handleAddMenuResult (result, target.getComponent());
              });
}

// A result is 0 for a dismissed menu, one of the fixed ids, or else the catalogue's id of the
// effect to add. With type 40 on the clipboard, result 261 adds an item of type 40, while result
// 12 adds type 12.
void QorChainEditor::handleAddMenuResult (int result, cmn::ChainBranchComp* branch)
{
    if (branch == nullptr || result <= 0)
        return;
    if (result == QorEffectFactory::manageImpulsesItemId)
    {
        cmn::postAppCommand (showImpulsesManagerCommand, true);
        return;
    }

    const bool paste = result == pasteItemId;
    juce::int64 type = result;
    // An empty clipboard leaves the paste id itself as the type, which the catalogue does not know.
    if (paste && clipboardEffect != nullptr && clipboardEffect->typeId != 0)
        type = (juce::int64) clipboardEffect->typeId;

    auto item = branch->addNewItem (type, -1);
    if (item == nullptr)
        return;
    if (auto* effectComp = effectCompOf (item.get()))
    {
        if (paste && clipboardEffect != nullptr)
        {
            // The item gets its own clone, so the clipboard can be pasted again and later edits of
            // the item do not reach it.
            effectComp->setEffect (QorEffectInfo::clone (*clipboardEffect));
            // The segment was built with the rows of a new effect; they have to be rebuilt to show
            // the branches of the pasted one.
            if (auto* segment = dynamic_cast<QorChainSegmentComp*> (item.get()))
                segment->rebuildBranches();
        }
        else
        {
            effectComp->effect->resetToDefaults();
        }
    }
    layOutRoot();
    // No source row and index -1 mark the item as new. Its place is asked of the row instead of
    // being assumed from the -1 passed above.
    itemPlaced (item, nullptr, -1, branch, branch->indexOfItem (item.get()));
}

//==============================================================================
void QorChainEditor::itemPlaced (std::shared_ptr<cmn::ChainItemComp> item, cmn::ChainBranchComp* from, int fromIndex,
                                 cmn::ChainBranchComp* to, int toIndex)
{
    // The places tell the case: no source but a target is a new item, both are a move, and no
    // target is a removal.
    if (item == nullptr)
        return;

    // A new effect entered the chain.
    if (from == nullptr && fromIndex < 0 && to != nullptr)
        if (auto* effectComp = effectCompOf (item.get()))
            if (auto catalogue = getEffectFactory())
                catalogue->addRecentlyUsedEffect ((std::int32_t) effectComp->effect->typeId);

    if (to == nullptr || toIndex < 0)
    {
        updateSelectionAfterChange();
    }
    else
    {
        if (isInstrumentItem (item))
        {
            // One instrument per row: the one just placed displaces the others.
            bool removed = false;
            // Runs backwards so that a removal does not shift the items still to be checked. With
            // instruments at 0, 1 and 2 and the new one at 0, items 2 and 1 go and 0 stays.
            for (int i = to->getItems().size(); --i >= 0;)
            {
                // A copy of the pointer, not a reference into the list, so the item lives until
                // the end of this pass even after the row has let go of it.
                const auto other = to->getItems()[i];
                if (other != item && isInstrumentItem (other))
                {
                    to->removeItemAt (i);
                    removed = true;
                }
            }
            if (removed)
            {
                to->updateLayout (false);
                // The second layout waits until the current message has been handled. The row may
                // be gone by then, hence the safe pointer.
                juce::MessageManager::callAsync ([row = juce::Component::SafePointer<cmn::ChainBranchComp> (to)] {
                    if (auto* b = row.getComponent())
                        b->updateLayout (true);
                });
            }
        }
        // Looked up only now, because removing other instruments can move the item to a different
        // flat index.
        setSelectedItemIdx (getItemIndex (item), juce::dontSendNotification);
    }

    // The indexes are written before the listeners hear of the change, so a listener that reads
    // externalIndex finds the new order.
    updateEffectIndexes();
    notifyListenersAboutChainChanged (nullptr);
    scrollToSelectedItem();
}

void QorChainEditor::draggingScrollChainIfNeed (const SourceDetails& details)
{
    // The source is a weak reference and may have died during the drag; the cast then gives null
    // and the base handles the scrolling.
    if (auto* source = dynamic_cast<cmn::IChainDragInterface*> (details.sourceComponent.get()))
        if (isInstrumentItem (source->getDragItem()))
            return;
    cmn::ChainEditor::draggingScrollChainIfNeed (details);
}

bool QorChainEditor::canDropItem (cmn::ChainBranchComp* branch, const std::shared_ptr<cmn::ChainItemComp>& item)
{
    if (! isInstrumentItem (item))
        return true;
    return branch != nullptr && branch->getSegment().isRoot();
}

// This index, canDropItem and the displacement in itemPlaced form one rule: a dropped instrument
// lands in a row of the root, at index 0, and the row's other instruments leave. For other effects
// -1 forces no place.
int QorChainEditor::getForcedDropIndex (cmn::ChainBranchComp*, const std::shared_ptr<cmn::ChainItemComp>& item)
{
    return isInstrumentItem (item) ? 0 : -1;
}

void QorChainEditor::paintDragDeleteHint (juce::Graphics& g, cmn::ChainItemComp* item)
{
    if (item == nullptr || item->getName().isEmpty())
        return;
    // The same 1.7 units as r in computeMetrics: a unit height of 10 gives a bar 17 high.
    const int r = juce::roundToInt (1.7 * cmn::getLookAndFeelUnitHeight());
    const juce::Rectangle<int> bar (0, 0, getWidth(), r);
    g.setColour (juce::Colour (0xff6b2125u));
    g.fillRect (bar);
    const auto palette = cmn::getChainPalette();
    g.setColour (palette.textColour);
    g.setFont (palette.baseFont);
    // The name is put in after the translation, so the lookup key stays constant and a translation
    // can place the name where its grammar needs it.
    g.drawFittedText (TRANS ("Drag-delete '_ITEM_NAME_'").replace ("_ITEM_NAME_", item->getName()), bar,
                      juce::Justification::centred, 1);
}

//==============================================================================
juce::PopupMenu QorChainEditor::createItemMenu (const std::shared_ptr<cmn::ChainItemComp>& item) const
{
    juce::PopupMenu menu;
    const auto* effectComp = effectCompOf (item.get());
    if (effectComp == nullptr)
        return menu;
    const auto& fx = *effectComp->effect;
    // An effect of type 0 gets no Copy, Cut, Turn, Remove or Properties.
    const bool real = fx.typeId != 0;

    menu.addSectionHeader (fx.name);
    menu.addSeparator();
    if (real)
    {
        menu.addItem (copyItemId, TRANS ("Copy"));
        menu.addItem (cutItemId, TRANS ("Cut"));
        menu.addSeparator();
        // The on state is a float with its threshold at 0.5: 0.7 offers "Turn Off", while exactly
        // 0.5 still offers "Turn On".
        if (! fx.alwaysOn)
            menu.addItem (turnItemId, fx.on > 0.5f ? TRANS ("Turn Off") : TRANS ("Turn On"));
    }
    menu.addItem (resetParamsItemId, TRANS ("Reset params"));
    if (fx.group != nullptr)
        if (auto catalogue = getEffectFactory())
        {
            QorMenuModel effects;
            catalogue->fillEffectsMenu (effects, (std::int32_t) fx.typeId);
            // A submenu without entries is left out altogether.
            if (effects.getNumItems() > 0)
            {
                juce::PopupMenu replace;
                QorPopupMenus::appendMenuModel (replace, effects);
                menu.addSubMenu (TRANS ("Replace"), replace);
            }
        }
    if (real)
    {
        menu.addItem (removeItemId, TRANS ("Remove"));
        menu.addSeparator();
        menu.addItem (propertiesItemId, TRANS ("Properties"));
    }
    return menu;
}

void QorChainEditor::showItemMenu (std::shared_ptr<cmn::ChainItemComp> item, juce::Component* target)
{
    if (item == nullptr)
    {
        // Ids of 0 and below name no selected item; updateChainFromPreset stores 0 when it drops
        // the old items.
        if (selectedItemId <= 0)
            return;
        for (const auto& candidate : getSelectableItems())
            if (candidate != nullptr && candidate->getId() == selectedItemId)
                item = candidate;
        if (item == nullptr)
            return;
    }
    if (effectCompOf (item.get()) == nullptr)
        return;
    if (item->getDragOverlayState() == cmn::ChainItemComp::paletteEntryOverlay)
    {
        handleItemMenuResult (propertiesItemId, item);
        return;
    }

    auto menu = createItemMenu (item);
    menu.setLookAndFeel (cmn::getAppLookAndFeel());
    // The callback shares ownership of the item, so it stays valid while the menu is open even if
    // the chain drops it. The handlers look up its place again before they change a row.
    showMenu (menu, menuOptionsFor (target), [editor = juce::Component::SafePointer<QorChainEditor> (this), item] (int result) {
        if (editor != nullptr)
            editor->handleItemMenuResult (result, item);
    });
}

juce::Rectangle<int> QorChainEditor::getPropertiesTargetArea (cmn::ChainItemComp& item) const
{
    auto area = item.getScreenBounds();
    if (item.getDragOverlayState() != cmn::ChainItemComp::paletteEntryOverlay && viewport != nullptr)
    {
        const auto view = viewport->getScreenBounds();
        // Without an overlap the intersection would be empty, so the full bounds are kept. An item
        // from x = 100 to 260 in a view ending at 200 is cut to 100 to 200.
        if (view.intersects (area))
            area = area.getIntersection (view);
    }
    return area;
}

void QorChainEditor::handleItemMenuResult (int result, const std::shared_ptr<cmn::ChainItemComp>& item)
{
    if (result <= 0 || item == nullptr)
        return;
    if (result == QorEffectFactory::manageImpulsesItemId)
    {
        cmn::postAppCommand (showImpulsesManagerCommand, true);
        return;
    }
    auto* effectComp = effectCompOf (item.get());
    if (effectComp == nullptr || effectComp->effect->typeId == 0)
        return;

    // The fixed ids and the catalogue's effect ids share one number range, because whatever has no
    // case of its own is taken as a replacement type. A new fixed id must therefore not equal an
    // effects-menu id.
    switch (result)
    {
        case copyItemId:
            clipboardEffect = QorEffectInfo::clone (*effectComp->effect);
            return;
        case cutItemId:
            clipboardEffect = QorEffectInfo::clone (*effectComp->effect);
            removeItem (item);
            return;
        case removeItemId:
            removeItem (item);
            return;
        case turnItemId:
        case resetParamsItemId:
        {
            // The editor manager addresses effects by flat index, not by component, so an item
            // that has left the chain stops here.
            const int index = getItemIndex (item);
            if (index < 0)
                return;
            if (auto* screen = findParentComponentOfClass<QorEditorManager>())
            {
                if (result == turnItemId)
                    screen->toggleEffectState (index);
                else
                    screen->resetEffectParams (index);
            }
            return;
        }
        case propertiesItemId:
        {
            if (auto* screen = findParentComponentOfClass<QorEditorManager>())
                screen->showEffectProperties (effectComp->effect, getPropertiesTargetArea (*item));
            return;
        }
        default:
            replaceItem (item, result);
            return;
    }
}

void QorChainEditor::removeItem (const std::shared_ptr<cmn::ChainItemComp>& item)
{
    cmn::ChainBranchComp* branch = nullptr;
    const int index = indexInParentBranch (*item, branch);
    if (index < 0)
        return;
    branch->removeItemAt (index);
    layOutRoot();
    // The caller's pointer keeps the item alive after its row has let go. The missing target makes
    // itemPlaced correct the selection instead of selecting the item.
    itemPlaced (item, branch, index, nullptr, -1);
}

void QorChainEditor::replaceItem (const std::shared_ptr<cmn::ChainItemComp>& item, int type)
{
    cmn::ChainBranchComp* branch = nullptr;
    const int index = indexInParentBranch (*item, branch);
    // Choosing the type the item already has changes nothing, so its parameters are kept.
    if (index < 0 || (juce::int64) type == item->getType())
        return;
    const bool wasSelected = selectedItemId == item->getId();

    // The new item goes in before the old one leaves, so a type that cannot be created leaves the
    // chain as it was. With the old item at 2, the new one takes 2 and the old one, now at 3, is
    // removed.
    auto replacement = branch->addNewItem (type, index);
    if (replacement == nullptr)
        return;
    branch->removeItemAt (index + 1);
    if (auto* effectComp = effectCompOf (replacement.get()))
        effectComp->effect->resetToDefaults();

    layOutRoot();
    // The replacement has an id of its own, so the selection has to be moved to it before
    // updateSelectionAfterChange runs.
    if (wasSelected)
        setSelectedItemId (replacement->getId(), juce::dontSendNotification);
    updateSelectionAfterChange();
    notifyListenersAboutChainChanged (nullptr);
}
} // namespace qor
