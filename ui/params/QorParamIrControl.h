#pragma once

#include "ui/params/QorParamEnumControl.h"

#include <cstdint>

namespace qor
{
class QorImpulseSlots;
class QorParamEditorMemBlock;

/** The list that chooses an impulse-response parameter's impulse from the user's impulse slots:
    one item per stored slot (id slot + 1, ticked when it holds the parameter's impulse), a
    separator, then "Manage impulses..." (id 257), which opens the impulses manager. The items
    are built again on every opening. Impulses are told apart by their hash of name and size.
    [message] */
class QorParamIrControl : public QorParamEnumControl
{
public:
    static constexpr int manageImpulsesId = 257;
    /** The command that shows the impulses manager. */
    static constexpr int showImpulsesManagerCommand = 10044;

    explicit QorParamIrControl (QorParamEditorMemBlock& owner);
    ~QorParamIrControl() override;

    /** The impulse store the lists read: the open device's, set by the main window (null while
        no device is open; tests install their own). */
    static void setImpulseSlots (QorImpulseSlots* slots);
    static QorImpulseSlots* getImpulseSlots();

    /** Whether the slot's impulse, read from its file, has the hash. Only a slot whose stored name
        and size give that hash, or that has no stored name (its block takes its file's name), is
        read; a slot whose file cannot be read never holds it. */
    static bool slotHoldsImpulse (QorImpulseSlots& slots, int slot, std::int32_t hash);

    /** Builds the items from the store and selects the first ticked one (no notification). */
    void rebuildItems();
    /** Shows the list as a menu at target (an impulse panel's button), built afresh. */
    void showValueSelector (juce::Component* target);
    /** Takes menu as the item list and selects its n-th item (from 0, over all items) with an
        asynchronous notification (an impulse panel's previous and next buttons). */
    void selectItemByIndex (const juce::PopupMenu& menu, int n);

    void showPopup() override;

private:
    void itemChosen();

    QorParamEditorMemBlock& editor;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (QorParamIrControl)
};
} // namespace qor
