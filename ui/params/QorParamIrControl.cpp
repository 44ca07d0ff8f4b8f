/*
 * Lists the impulse slots that are in use and hands the chosen impulse to the editor. The items
 * are rebuilt each time showPopup or showValueSelector opens the list, with ticks found by
 * comparing hashes. A choice returns through onChange to itemChosen, which passes on a new impulse
 * or posts the manager command, and then sets the text from the parameter. All controls share one
 * slots pointer; while it is null the list holds only the manage entry.
 */
#include "ui/params/QorParamIrControl.h"

#include "common/app/AppBase.h"
#include "common/ui/widgets/SendMouseExit.h"
#include "effects/model/QorImpulseSlots.h"
#include "effects/model/QorParamInfo.h"
#include "ui/params/QorParamEditorMemBlock.h"

namespace qor
{
namespace
{
// Returns a reference to the pointer so that setImpulseSlots can assign through it. The slots are
// not owned here, so they must outlive their use or be reset to null.
QorImpulseSlots*& impulseSlotsProvider()
{
    static QorImpulseSlots* slots = nullptr;
    return slots;
}

juce::String currentImpulseName (const QorParamInfo& param)
{
    return param.memoryBlock != nullptr ? param.memoryBlock->getName() : juce::String();
}
} // namespace

QorParamIrControl::QorParamIrControl (QorParamEditorMemBlock& owner)
    : QorParamEnumControl (&owner), editor (owner)
{
    onChange = [this] { itemChosen(); };
}

QorParamIrControl::~QorParamIrControl() = default;

void QorParamIrControl::setImpulseSlots (QorImpulseSlots* slots) { impulseSlotsProvider() = slots; }
QorImpulseSlots* QorParamIrControl::getImpulseSlots() { return impulseSlotsProvider(); }

bool QorParamIrControl::slotHoldsImpulse (QorImpulseSlots& slots, int slot, std::int32_t hash)
{
    const auto name = slots.getImpulseSlotName (slot);
    // A named slot whose name and size give another hash is ruled out without fetching its
    // impulse. A blank name skips this test and leaves the decision to the block itself.
    if (! name.trim().isEmpty() && QorNamedMemBlock::hashOf (name, slots.getImpulseSlotSize (slot)) != hash)
        return false;
    const auto block = slots.getImpulse (slot);
    return block != nullptr && block->getHash() == hash;
}

void QorParamIrControl::rebuildItems()
{
    const auto& param = *editor.getParamInfo();
    const auto hash = param.memoryBlock != nullptr ? param.memoryBlock->getHash() : 0;

    juce::PopupMenu menu;
    int firstTicked = 0;
    if (auto* slots = getImpulseSlots())
        for (int slot = 0; slot < juce::jmin (100, slots->getNumImpulseSlots()); ++slot)
        {
            if (slots->getImpulseSlotSize (slot) == 0)
                continue;
            // A slot whose file cannot be read keeps its name but is never ticked.
            const auto ticked = slotHoldsImpulse (*slots, slot, hash);
            // Ids are the slot number plus 1, since 0 means no selection: slot 4 becomes id 5, and
            // itemChosen subtracts the 1 again.
            menu.addItem (slot + 1, slots->getImpulseSlotName (slot), true, ticked);
            // Several slots may hold the same impulse. Each one is ticked, but only the first
            // becomes the selected item.
            if (ticked && firstTicked == 0)
                firstTicked = slot + 1;
        }
    if (menu.getNumItems() > 0)
        menu.addSeparator();
    menu.addItem (manageImpulsesId, juce::String ("Manage impulses") + "...", true, false);

    *getRootMenu() = menu;
    // An impulse found in no slot still shows its name as the text.
    if (firstTicked != 0)
        setSelectedId (firstTicked, juce::dontSendNotification);
    else
        setText (currentImpulseName (param), juce::dontSendNotification);
}

void QorParamIrControl::showPopup()
{
    rebuildItems();
    cmn::sendMouseExit (this);
    repaint();
    cmn::AppComboBox::showPopup();
}

void QorParamIrControl::showValueSelector (juce::Component* target)
{
    juce::PopupMenu::dismissAllActiveMenus();
    rebuildItems();
    juce::Component::SafePointer<QorParamIrControl> self (this);
    juce::Component::SafePointer<juce::Component> at (target);
    // Opening the list is put off to a later message, after the dismissed menus have been dealt
    // with. Control or target may be gone by then, hence the safe pointers.
    juce::MessageManager::callAsync ([self, at] {
        if (self != nullptr)
            self->showListAt (at.getComponent());
    });
}

void QorParamIrControl::selectItemByIndex (const juce::PopupMenu& menu, int n)
{
    *getRootMenu() = menu;
    // The index counts through the given menu, so that menu has to be in place first. The
    // notification then leads to itemChosen.
    setSelectedItemIndex (n, juce::sendNotificationAsync);
}

void QorParamIrControl::itemChosen()
{
    const auto id = getSelectedId();
    if (id < 1)
        return;
    auto& param = *editor.getParamInfo();
    if (id == manageImpulsesId)
    {
        // Choosing the manage entry made its label the text, so the impulse's name is put back.
        setText (currentImpulseName (param), juce::dontSendNotification);
        cmn::postAppCommand (showImpulsesManagerCommand);
        return;
    }
    if (id <= 100)
        if (auto* slots = getImpulseSlots(); slots != nullptr && id - 1 < slots->getNumImpulseSlots()
                                             && slots->getImpulseSlotSize (id - 1) != 0)
            if (const auto block = slots->getImpulse (id - 1); block != nullptr && block->getHash() != editor.getValue())
                editor.impulseChosen (block);
    // The text follows what the parameter holds, so a slot that yielded no impulse does not leave
    // its name showing.
    setText (currentImpulseName (param), juce::dontSendNotification);
}
} // namespace qor
