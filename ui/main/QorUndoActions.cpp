/*
 * Each action here is one undoable edit of a preset or of the tempo. Its constructor reads the old
 * state under the device lock, so it has to be built before the edit it records, except for a
 * parameter change that is handed its old value. perform writes the new state and undo the old
 * one; both ask the base class first, and a false from it stops the step before anything is
 * written. Where a write takes the lock in an inner block, the lock is released before
 * updateEditor reports what changed.
 */
#include "ui/main/QorUndoActions.h"

#include "effects/model/QorEffectTypeId.h"
#include "effects/model/QorNamedMemBlock.h"
#include "effects/model/QorParamInfo.h"
#include "engine/device/QorDevice.h"
#include "engine/device/QorDeviceManager.h"
#include "engine/device/QorPresetData.h"
#include "engine/device/QorScopedDeviceLock.h"

namespace qor
{
namespace
{
// Returns -1 both without a manager and for a parameter that is not there. ChangeEffectParamAction
// builds on this: it takes a negative old value to mean that none is known yet.
int roundedValueOf (const QorDeviceManager* manager, int cell, int effect, int param)
{
    if (manager == nullptr)
        return -1;
    const auto p = manager->getCellEffectParam (cell, effect, param);
    return p != nullptr ? p->getRoundedValue() : -1;
}

// Folds a missing manager and a closed device into one null result, so callers need a single test.
// The shared pointer keeps the device object alive while they work with it.
std::shared_ptr<QorDevice> openDevice (const QorDeviceManager* manager)
{
    return manager != nullptr && manager->isDeviceOpen() ? manager->getDevice() : nullptr;
}
} // namespace

//==============================================================================
SetPresetDataToCellForEditingAction::SetPresetDataToCellForEditingAction (QorUndoOwner* o, int c,
                                                                          const std::shared_ptr<QorPresetData>& data)
    : QorUndonableAction (o, c)
{
    auto* manager = o != nullptr ? o->getDeviceManager() : nullptr;
    const QorScopedDeviceLock lock (manager);
    newPreset = copyOf (data);
    // Read under one lock, so the cell being left, its edited preset and the target's old content
    // belong to the same moment. If c is already current, both copies show the same preset.
    previousCell = manager != nullptr ? manager->getCurrentCell() : -1;
    previousEdited = copyOf (getShownPreset (manager, previousCell));
    targetOld = copyOf (getShownPreset (manager, c));
}

// With cell 5 current and cell 9 as the target, perform writes newPreset to 9, moves to 9 and
// stores the edits of 5 back in 5. undo runs the same path the other way: the edits go to 5, the
// device moves to 5, and 9 gets its old preset.
bool SetPresetDataToCellForEditingAction::perform()
{
    return QorUndonableAction::perform() && place (cell, newPreset, previousEdited);
}

bool SetPresetDataToCellForEditingAction::undo()
{
    return QorUndonableAction::undo() && place (previousCell, previousEdited, targetOld);
}

// Writes preset to target and makes target the current cell; other goes to the cell that was
// current on entry, if that is a different one. The lock is held to the end, over both writes, the
// switch and the pause. A null preset or a closed device gives false before anything is written.
bool SetPresetDataToCellForEditingAction::place (int target, const std::shared_ptr<QorPresetData>& preset,
                                                 const std::shared_ptr<QorPresetData>& other)
{
    auto* o = getOwner();
    auto* manager = getDeviceManager();
    const QorScopedDeviceLock lock (manager);
    const auto device = openDevice (manager);
    if (preset == nullptr || device == nullptr)
        return false;

    auto* originator = getOriginator();
    // Read before the switch, because afterwards the device would name the target and the cell
    // being left would be lost.
    const int current = device->getCurrentCell();

    // The state the target showed before the write becomes the unchanged state to which
    // discarding returns. Taken as a copy: the device may update its edited preset in place.
    auto before = copyOf (getShownPreset (manager, target));
    // The snapshot has to count as the target cell's, whatever index the copied preset carried.
    if (before != nullptr)
        before->cellIndex = target;

    if (target == current)
    {
        // No cell is left here, so other is not used. The device gets a clone because it may go on
        // editing the object it holds; the action's own preset stays as it was for a later undo or
        // redo.
        device->setCellData (target, preset->clone(), originator, true);
        if (before != nullptr)
            o->setSnapshot (before);
    }
    else
    {
        device->setCellData (target, preset->clone(), originator, false);
        // The editor screen passes itself as originator: otherwise it would hear of the cell
        // change, clear the history and retake its snapshot, erasing this very step.
        if (device->getCurrentCell() != target)
            device->setCurrentCell (target, originator);
        if (before != nullptr)
            o->setSnapshot (before);
        // current still names the cell left behind, although the device has moved on. A null other
        // leaves that cell's content alone.
        if (other != nullptr)
            device->setCellData (current, other->clone(), originator, false);
        // Only the path that leaves a cell pauses; it blocks the calling thread with the lock
        // still held.
        juce::Thread::sleep (pauseAfterCellSwitchMs);
    }

    updateEditor (QorChangeFlags (allFlags));
    return true;
}

//==============================================================================
ChangePresetNameAction::ChangePresetNameAction (QorUndoOwner* o, int c, const juce::String& name)
    : QorUndonableAction (o, c), newName (name)
{
    auto* manager = o != nullptr ? o->getDeviceManager() : nullptr;
    const QorScopedDeviceLock lock (manager);
    oldName = manager != nullptr ? manager->getCellName (c) : juce::String();
}

// An unchanged name gives false before any write or editor update. undo needs no such test, as it
// follows a perform that found the names different.
bool ChangePresetNameAction::perform()
{
    if (! QorUndonableAction::perform() || newName == oldName)
        return false;
    {
        auto* manager = getDeviceManager();
        const QorScopedDeviceLock lock (manager);
        if (manager != nullptr)
            manager->setCellName (cell, newName);
    }
    updateEditor (QorChangeFlags::name);
    return true;
}

bool ChangePresetNameAction::undo()
{
    if (! QorUndonableAction::undo())
        return false;
    {
        auto* manager = getDeviceManager();
        const QorScopedDeviceLock lock (manager);
        if (manager != nullptr)
            manager->setCellName (cell, oldName);
    }
    updateEditor (QorChangeFlags::name);
    return true;
}

//==============================================================================
ChangePresetDescrAction::ChangePresetDescrAction (QorUndoOwner* o, int c, const juce::String& description)
    : QorUndonableAction (o, c), newDescription (description)
{
    auto* manager = o != nullptr ? o->getDeviceManager() : nullptr;
    const QorScopedDeviceLock lock (manager);
    oldDescription = manager != nullptr ? manager->getCellDescription (c) : juce::String();
}

// Compares with the description read at construction, not with what the device holds now, so a
// redo decides the same way as the first perform.
bool ChangePresetDescrAction::perform()
{
    if (! QorUndonableAction::perform() || newDescription == oldDescription)
        return false;
    {
        auto* manager = getDeviceManager();
        const QorScopedDeviceLock lock (manager);
        if (manager != nullptr)
            manager->setCellDescription (cell, newDescription);
    }
    updateEditor (QorChangeFlags::description);
    return true;
}

bool ChangePresetDescrAction::undo()
{
    if (! QorUndonableAction::undo())
        return false;
    {
        auto* manager = getDeviceManager();
        const QorScopedDeviceLock lock (manager);
        if (manager != nullptr)
            manager->setCellDescription (cell, oldDescription);
    }
    updateEditor (QorChangeFlags::description);
    return true;
}

//==============================================================================
ChangeChainSelectionAction::ChangeChainSelectionAction (QorUndoOwner* o, int c, int selection)
    : QorUndonableAction (o, c), newSelection (selection)
{
    auto* manager = o != nullptr ? o->getDeviceManager() : nullptr;
    const QorScopedDeviceLock lock (manager);
    oldSelection = manager != nullptr ? manager->getCellChainSelection (c) : -1;
}

// If the selection was 2 and 2 is asked for, this returns false and neither device nor editor
// hears of it. The write carries the originator, which the name and description writes do not.
bool ChangeChainSelectionAction::perform()
{
    if (! QorUndonableAction::perform() || newSelection == oldSelection)
        return false;
    {
        auto* manager = getDeviceManager();
        const QorScopedDeviceLock lock (manager);
        if (manager != nullptr)
            manager->setCellChainSelection (cell, newSelection, getOriginator());
    }
    updateEditor (QorChangeFlags::selection);
    return true;
}

bool ChangeChainSelectionAction::undo()
{
    if (! QorUndonableAction::undo())
        return false;
    {
        auto* manager = getDeviceManager();
        const QorScopedDeviceLock lock (manager);
        if (manager != nullptr)
            manager->setCellChainSelection (cell, oldSelection, getOriginator());
    }
    updateEditor (QorChangeFlags::selection);
    return true;
}

//==============================================================================
ChangeEffectStateAction::ChangeEffectStateAction (QorUndoOwner* o, int c, int e, int state)
    : QorUndonableAction (o, c), effect (e), newState (state)
{
    auto* manager = o != nullptr ? o->getDeviceManager() : nullptr;
    const QorScopedDeviceLock lock (manager);
    oldState = manager != nullptr ? manager->getCellEffectState (c, e) : -1;
}

bool ChangeEffectStateAction::perform()
{
    return QorUndonableAction::perform() && write (newState);
}

bool ChangeEffectStateAction::undo()
{
    return QorUndonableAction::undo() && write (oldState);
}

// Serves both directions, which differ only in the state passed. There is no comparison with the
// old state: setting the state an effect already has is written again and succeeds as a step.
bool ChangeEffectStateAction::write (int state)
{
    {
        auto* manager = getDeviceManager();
        const QorScopedDeviceLock lock (manager);
        if (manager != nullptr)
            manager->setCellEffectState (cell, effect, state, getOriginator());
    }
    updateEditor (QorChangeFlags::onOff);
    return true;
}

//==============================================================================
ChangeCellDataAction::ChangeCellDataAction (QorUndoOwner* o, int c, const std::shared_ptr<QorPresetData>& data)
    : QorUndonableAction (o, c)
{
    auto* manager = o != nullptr ? o->getDeviceManager() : nullptr;
    const QorScopedDeviceLock lock (manager);
    newPreset = copyOf (data);
    oldPreset = copyOf (getShownPreset (manager, c));
    if (newPreset != nullptr)
    {
        // Brings the selection into range once, before any write: with three effects 5 becomes 2
        // and -1 becomes 0. The old preset is not adjusted, so undo restores its selection as it
        // was read.
        limitSelection (*newPreset);
        const int n = QorEffectInfoSet::collectEffects (newPreset->chain, true).size();
        if (newPreset->chainSelection < 0 && n > 0)
            newPreset->chainSelection = 0;
    }
}

// An empty chain gives n = 0, so a selection of 0 becomes -1; the constructor then leaves it
// there, because it raises a negative selection only when there are effects.
void ChangeCellDataAction::limitSelection (QorPresetData& preset)
{
    const int n = QorEffectInfoSet::collectEffects (preset.chain, true).size();
    if (preset.chainSelection >= n)
        preset.chainSelection = n - 1;
}

bool ChangeCellDataAction::perform()
{
    return QorUndonableAction::perform() && write (newPreset);
}

bool ChangeCellDataAction::undo()
{
    return QorUndonableAction::undo() && write (oldPreset);
}

// Both presets must exist whichever one is written. Without an old preset perform is refused as
// well, so no change is made that undo could not take back.
bool ChangeCellDataAction::write (const std::shared_ptr<QorPresetData>& preset)
{
    if (newPreset == nullptr || oldPreset == nullptr)
        return false;
    {
        auto* manager = getDeviceManager();
        const QorScopedDeviceLock lock (manager);
        if (const auto device = openDevice (manager))
            device->setCellData (cell, preset->clone(), getOriginator(), true);
    }
    updateEditor (QorChangeFlags (allFlags));
    return true;
}

//==============================================================================
ChangeEffectParamAction::ChangeEffectParamAction (QorUndoOwner* o, int c, int e, int p, int value, int old)
    : QorUndonableAction (o, c), effect (e), param (p), newValue (value), oldValue (old)
{
    auto* manager = o != nullptr ? o->getDeviceManager() : nullptr;
    const QorScopedDeviceLock lock (manager);
    // The flags are settled once here and serve both perform and undo. A change of parameter 0 or
    // 3 of a splitter adds branchBypass to them; without an open device or a stored cell they keep
    // their initial value.
    if (const auto device = openDevice (manager))
    {
        if (const auto stored = device->getCell (c))
        {
            const auto all = QorEffectInfoSet::collectEffects (stored->chain, true);
            // e is an index into the flat list from collectEffects. As an unsigned number a
            // negative e becomes very large, so one comparison rejects both ends of the range.
            if ((unsigned) e < (unsigned) all.size() && all[e] != nullptr
                && all[e]->typeId == effectTypeIds::splitter && (p == 0 || p == 3))
                flags.raise (QorChangeFlags::branchBypass);
        }
    }
    if (oldValue < 0)
        oldValue = roundedValueOf (manager, c, e, p);
}

// Takes no lock of its own: perform calls it with the lock held, so no other holder of the lock
// can change the value between comparison and write.
int ChangeEffectParamAction::currentValue() const
{
    return roundedValueOf (getDeviceManager(), cell, effect, param);
}

// The value may already be in the device when the step is recorded. With old 40, new 55 and the
// device at 55, nothing is written, the editor is still updated, and undo later writes 40.
bool ChangeEffectParamAction::perform()
{
    if (! QorUndonableAction::perform())
        return false;
    {
        auto* manager = getDeviceManager();
        const QorScopedDeviceLock lock (manager);
        if (manager != nullptr && currentValue() != newValue)
            manager->setCellEffectParamValue (cell, effect, param, newValue, getOriginator());
    }
    updateEditor (flags);
    return true;
}

// Writes without comparing first, so the old value is sent even if the device already has it.
bool ChangeEffectParamAction::undo()
{
    if (! QorUndonableAction::undo())
        return false;
    {
        auto* manager = getDeviceManager();
        const QorScopedDeviceLock lock (manager);
        if (manager != nullptr)
            manager->setCellEffectParamValue (cell, effect, param, oldValue, getOriginator());
    }
    updateEditor (flags);
    return true;
}

//==============================================================================
ChangeEffectParamMemBlockAction::ChangeEffectParamMemBlockAction (QorUndoOwner* o, int c, int e, int p,
                                                                  std::shared_ptr<QorNamedMemBlock> block)
    : QorUndonableAction (o, c), effect (e), param (p), newBlock (std::move (block))
{
    auto* manager = o != nullptr ? o->getDeviceManager() : nullptr;
    const QorScopedDeviceLock lock (manager);
    // Keeps a reference to the present block, not a copy of its data, and undo hands back that
    // same object. The block's contents must stay unchanged while this action exists, or undo
    // would restore the altered data. Without a manager or such a parameter oldBlock stays null.
    if (manager != nullptr)
        if (const auto current = manager->getCellEffectParam (c, e, p))
            oldBlock = current->memoryBlock;
}

bool ChangeEffectParamMemBlockAction::perform()
{
    return QorUndonableAction::perform() && write (newBlock);
}

bool ChangeEffectParamMemBlockAction::undo()
{
    return QorUndonableAction::undo() && write (oldBlock);
}

bool ChangeEffectParamMemBlockAction::write (const std::shared_ptr<QorNamedMemBlock>& block)
{
    {
        auto* manager = getDeviceManager();
        const QorScopedDeviceLock lock (manager);
        if (manager != nullptr)
            manager->setCellEffectParamMemBlock (cell, effect, param, block, getOriginator());
    }
    updateEditor (QorChangeFlags::paramValue);
    return true;
}

//==============================================================================
ChangeBpmValuesAction::ChangeBpmValuesAction (QorUndoOwner* o, int mode, int bpm)
    : QorUndonableAction (o, -1), newMode (mode), newBpm (bpm)
{
    // The base class is given cell -1 because the tempo is set for the device, not for a cell.
    // Without an open device the old mode and tempo keep their initial values.
    auto* manager = o != nullptr ? o->getDeviceManager() : nullptr;
    const QorScopedDeviceLock lock (manager);
    if (const auto device = openDevice (manager))
    {
        oldMode = device->getTempoMode();
        oldBpm = currentTempo (*manager);
    }
}

// The mode decides which tempo counts as the old one. With an effective tempo of 120 and a host
// tempo of 98, mode 1 gives 120 and any other mode 98; a closed device gives 0.
int ChangeBpmValuesAction::currentTempo (const QorDeviceManager& manager)
{
    const auto device = openDevice (&manager);
    if (device == nullptr)
        return 0;
    return device->getTempoMode() == 1 ? device->getEffectiveBpm() : device->getHostBpm();
}

bool ChangeBpmValuesAction::perform()
{
    return QorUndonableAction::perform() && write (newMode, newBpm);
}

bool ChangeBpmValuesAction::undo()
{
    return QorUndonableAction::undo() && write (oldMode, oldBpm);
}

// Mode and tempo go out in one call, so undo puts back the pair that was read together at
// construction.
bool ChangeBpmValuesAction::write (int mode, int bpm)
{
    if (auto* manager = getDeviceManager())
        manager->setTempo (mode, bpm);
    updateEditor (QorChangeFlags::tempo);
    return true;
}
} // namespace qor
