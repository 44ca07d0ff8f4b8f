/*
 * Shows the name of the chosen impulse and steps through those stored in the device's slots. Both
 * getListPosition and step build the list anew, so they follow the slots as they are at that
 * moment. A step picks a menu item through the selector, as a choice from its list would.
 */
#include "ui/params/QorImpulseResponseEditor.h"

#include "effects/model/QorImpulseSlots.h"
#include "effects/model/QorNamedMemBlock.h"
#include "effects/model/QorParamInfo.h"
#include "ui/params/QorPanelStrips.h"
#include "ui/params/QorParamEditorMemBlock.h"
#include "ui/params/QorParamIrControl.h"

namespace qor
{
int QorImpulseResponseEditor::getBackgroundImage()
{
    return 1156;
}

std::unique_ptr<QorControlImageStrip> QorImpulseResponseEditor::createControlImageStrip (int controlId)
{
    return createPanelStrip ("QorImpulseResponseEditor", controlId);
}

QorImpulseResponseEditor::ImpulseList QorImpulseResponseEditor::buildImpulseList() const
{
    ImpulseList list;
    auto* slots = QorParamIrControl::getImpulseSlots();
    if (slots == nullptr)
        return list;
    std::shared_ptr<QorNamedMemBlock> current;
    // Without a memory block in the parameter nothing is ticked and firstTicked stays -1.
    if (impulseSelector != nullptr && impulseSelector->getParamInfo() != nullptr)
        current = impulseSelector->getParamInfo()->memoryBlock;
    const int numSlots = juce::jmin (100, slots->getNumImpulseSlots());
    for (int slot = 0; slot < numSlots; ++slot)
    {
        // Empty slots are skipped, so list positions differ from slot numbers: with slots 0 and 2
        // filled, the items at positions 0 and 1 have ids 1 and 3.
        if (slots->getImpulseSlotSize (slot) == 0)
            continue;
        // A slot whose file cannot be read keeps its name but is never ticked.
        const bool ticked = current != nullptr && QorParamIrControl::slotHoldsImpulse (*slots, slot, current->getHash());
        list.menu.addItem (slot + 1, slots->getImpulseSlotName (slot), true, ticked);
        // count is read before it grows, so it is this item's position. Later slots with the same
        // impulse are ticked too but do not move firstTicked.
        if (ticked && list.firstTicked < 0)
            list.firstTicked = list.count;
        ++list.count;
    }
    return list;
}

std::pair<int, int> QorImpulseResponseEditor::getListPosition() const
{
    const auto list = buildImpulseList();
    return { list.firstTicked, list.count };
}

void QorImpulseResponseEditor::step (bool forward)
{
    if (impulseSelector == nullptr)
        return;
    const auto list = buildImpulseList();
    const int target = forward ? list.firstTicked + 1 : list.firstTicked - 1;
    // There is no wrapping: from position 2 of 3, forward gives 3 and is dropped. With nothing
    // ticked, forward gives 0 and back gives -2, which is dropped.
    if (juce::isPositiveAndBelow (target, list.count))
        impulseSelector->getSelector().selectItemByIndex (list.menu, target);
}

void QorImpulseResponseEditor::updateTexts()
{
    displayText = impulseSelector != nullptr ? impulseSelector->getValueText() : juce::String();
}

void QorImpulseResponseEditor::paintDisplay (juce::Graphics& g, int w, int h)
{
    g.setColour (getDisplayColour());
    g.fillRect (0, h / 2 - 1, w, 1);
    g.setFont (displayFont);
    g.drawFittedText (displayText, 0, 0, w, h / 2 - 1, juce::Justification::centred, 2);
    paintOffVeil (g, w, h);
}

void QorImpulseResponseEditor::updateFonts (int selectorHeight, bool hasSelector)
{
    // The text grows with the selector: 24 at a height of 97, 48 at 194.
    displayFont = boldFontOfHeight (hasSelector ? 24.0f * (float) selectorHeight / 97.0f : 24.0f);
}
} // namespace qor
