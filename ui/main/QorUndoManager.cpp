/*
 * Turns each kind of preset edit into one undoable step. An edit first passes checkCell, or for
 * the tempo a similar test of owner, device and cell count. Effect states, whole presets,
 * parameters, memory blocks and tempo are then compared with a known value and dropped when they
 * match, while names, descriptions and selections go on uncompared. What remains becomes a new
 * action that record performs in a transaction of its own. The owner is looked up through a weak
 * reference, so no edit is recorded once it has gone.
 */
#include "ui/main/QorUndoManager.h"

#include "effects/model/QorNamedMemBlock.h"
#include "effects/model/QorParamInfo.h"
#include "engine/device/QorDevice.h"
#include "engine/device/QorDeviceManager.h"
#include "engine/device/QorPresetData.h"
#include "engine/device/QorScopedDeviceLock.h"
#include "ui/main/QorUndoActions.h"

namespace qor
{
const char* const QorUndoManager::chainSelectionTransaction = "chg_sel_act";

namespace
{
// Scales before rounding, so values that differ by less than the rounding step count as equal:
// 0.501 and 0.502 both become 50.
int hundredths (float value) noexcept
{
    return QorParamInfo::roundValue ((double) value * 100.0);
}
} // namespace

// At 10 units an action the limit of 30000 holds 3000 steps; beyond it JUCE drops the oldest, but
// keeps at least minTransactions. An owner that is not also a juce::Component leaves the weak
// reference null, and then no edit is recorded.
QorUndoManager::QorUndoManager (QorUndoOwner* o)
    : juce::UndoManager (maxUnits, minTransactions),
      owner (dynamic_cast<juce::Component*> (o))
{
}

QorUndoOwner* QorUndoManager::getOwner() const
{
    return dynamic_cast<QorUndoOwner*> (owner.get());
}

bool QorUndoManager::checkCell (int cell) const
{
    auto* o = getOwner();
    auto* manager = o != nullptr ? o->getDeviceManager() : nullptr;
    if (manager == nullptr || ! manager->isDeviceOpen())
        return false;
    // The unsigned cast turns a negative cell into a huge number, so one comparison tests both
    // ends of the range. The scratch cell is admitted by name because it need not lie inside that
    // range.
    return (unsigned) cell < (unsigned) manager->getNumCells() || cell == QorDevice::scratchCell;
}

// Takes ownership of the action: the JUCE undo manager deletes it when its perform returns false,
// and the result is then false with no step added. Callers must not keep the pointer.
bool QorUndoManager::record (const juce::String& transactionName, juce::UndoableAction* action)
{
    beginNewTransaction (transactionName);
    return perform (action);
}

bool QorUndoManager::setPresetDataToCellForEditing (int cell, const std::shared_ptr<QorPresetData>& data,
                                                    const juce::String& transactionName)
{
    if (! checkCell (cell) || data == nullptr)
        return false;
    return record (transactionName, new SetPresetDataToCellForEditingAction (getOwner(), cell, data));
}

void QorUndoManager::changePresetName (int cell, const juce::String& name, const juce::String& transactionName)
{
    if (checkCell (cell))
        record (transactionName, new ChangePresetNameAction (getOwner(), cell, name));
}

void QorUndoManager::changePresetDescription (int cell, const juce::String& description,
                                              const juce::String& transactionName)
{
    if (checkCell (cell))
        record (transactionName, new ChangePresetDescrAction (getOwner(), cell, description));
}

void QorUndoManager::changeChainSelection (int cell, int selection)
{
    if (checkCell (cell))
        record (chainSelectionTransaction, new ChangeChainSelectionAction (getOwner(), cell, selection));
}

void QorUndoManager::changeEffectState (int cell, int effect, int state, const juce::String& transactionName)
{
    if (! checkCell (cell))
        return;
    // A negative state ends the call before an action exists, as does a state already in place.
    const int current = getOwner()->getDeviceManager()->getCellEffectState (cell, effect);
    if (current < 0 || current == state)
        return;
    record (transactionName, new ChangeEffectStateAction (getOwner(), cell, effect, state));
}

bool QorUndoManager::presetsEqual (const QorPresetData& data, const QorPresetData& shown)
{
    // The tempo counts only outside mode 0: two presets in mode 0 with 120 and 90 are still equal,
    // while in mode 1 they differ.
    if (data.formatVersion != shown.formatVersion || data.name != shown.name
        || data.description != shown.description || data.auxText != shown.auxText
        || data.tempoMode != shown.tempoMode || (data.tempoMode != 0 && data.bpm != shown.bpm))
        return false;

    const auto& a = data.chain;
    const auto& b = shown.chain;
    if (a.items.size() != b.items.size())
        return false;
    for (int i = 0; i < a.items.size(); ++i)
    {
        const auto& x = a.items.getReference (i);
        const auto& y = b.items.getReference (i);
        // With a null on either side the pointers themselves are compared, so two nulls match and
        // one does not; isSameAs is reached only with two real items.
        if (x == nullptr || y == nullptr ? x != y : ! x->isSameAs (y))
            return false;
    }
    return hundredths (a.presetValue1) == hundredths (b.presetValue1)
           && hundredths (a.presetValue2) == hundredths (a.presetValue1)
           && a.presetInt1 == b.presetInt1 && a.presetInt2 == b.presetInt2
           && a.presetInt3 == b.presetInt3 && a.presetInt4 == b.presetInt4;
}

void QorUndoManager::changeCellData (int cell, const std::shared_ptr<QorPresetData>& data,
                                     const juce::String& transactionName)
{
    if (! checkCell (cell) || data == nullptr)
        return;
    // Must come before the action is made, and it changes the caller's object: with 4 effects a
    // selection of 6 becomes 3.
    ChangeCellDataAction::limitSelection (*data);

    auto* manager = getOwner()->getDeviceManager();
    bool equal = false;
    {
        // The lock covers fetching and comparing the shown preset, which may be the device's live
        // edited copy. It is released before record, whose action takes the lock itself. Without a
        // shown preset equal stays false and the write goes ahead.
        const QorScopedDeviceLock lock (manager);
        const auto shown = QorUndonableAction::getShownPreset (manager, cell);
        equal = shown != nullptr && presetsEqual (*data, *shown);
    }
    if (! equal)
        record (transactionName, new ChangeCellDataAction (getOwner(), cell, data));
}

void QorUndoManager::changeEffectParam (int cell, int effect, int param, int newValue, int oldValue,
                                        const juce::String& transactionName)
{
    if (! checkCell (cell))
        return;
    const auto p = getOwner()->getDeviceManager()->getCellEffectParam (cell, effect, param);
    // The test is on the gesture's start value, not the parameter's present one, which the knob
    // may already have moved: a drag from 40 to 55 is recorded though the parameter reads 55, and
    // one that ends back at 40 is not.
    if (p == nullptr || oldValue == newValue || p->getRoundedValue() < 0)
        return;
    record (transactionName, new ChangeEffectParamAction (getOwner(), cell, effect, param, newValue, oldValue));
}

void QorUndoManager::changeEffectParamMemBlock (int cell, int effect, int param, std::shared_ptr<QorNamedMemBlock> block)
{
    if (! checkCell (cell))
        return;
    const auto p = getOwner()->getDeviceManager()->getCellEffectParam (cell, effect, param);
    // Hashes can be compared only when both blocks exist; if either is missing the edit goes on to
    // the action, so a block can also be replaced by an empty one.
    if (p != nullptr && p->memoryBlock != nullptr && block != nullptr && p->memoryBlock->getHash() == block->getHash())
        return;
    record ({}, new ChangeEffectParamMemBlockAction (getOwner(), cell, effect, param, std::move (block)));
}

void QorUndoManager::changeBpmValues (int mode, int bpm, const juce::String& transactionName)
{
    auto* o = getOwner();
    auto* manager = o != nullptr ? o->getDeviceManager() : nullptr;
    if (manager == nullptr || ! manager->isDeviceOpen() || manager->getNumCells() <= 0)
        return;
    const auto device = manager->getDevice();
    const int tempo = ChangeBpmValuesAction::currentTempo (*manager);
    // A tempo of 0 stops the edit. Otherwise both values must match for it to be dropped: at mode
    // 1 and 120, a call with 1 and 120 records nothing, one with 0 and 120 does.
    if (tempo == 0 || (device->getTempoMode() == mode && tempo == bpm))
        return;
    record (transactionName, new ChangeBpmValuesAction (o, mode, bpm));
}

bool QorUndoManager::hasChanges() const
{
    if (! canUndo())
        return false;
    // Edits recorded without a name have an empty description, which differs from the selection
    // name and so counts as a change.
    for (const auto& name : getUndoDescriptions())
        if (name != chainSelectionTransaction)
            return true;
    return false;
}
} // namespace qor
