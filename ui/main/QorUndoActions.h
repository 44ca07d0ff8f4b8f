#pragma once

// The twelve undoable edits of a preset cell. They are small and share the base's helpers, so
// they live together here rather than in a file pair each. Every constructor reads the old value
// with the device lock held; perform writes the new value and undo the old one, each with the lock
// held, and both post the refresh of the editor screen (see QorUndonableAction).

#include "ui/main/QorUndonableAction.h"

#include <juce_core/juce_core.h>

#include <memory>

namespace qor
{
class QorNamedMemBlock;
class QorPresetData;

/** Places a preset into a cell for editing and makes that cell current; undo goes back to the
    previous cell with its edited copy and restores the target's old preset. */
class SetPresetDataToCellForEditingAction : public QorUndonableAction
{
public:
    SetPresetDataToCellForEditingAction (QorUndoOwner* owner, int cell, const std::shared_ptr<QorPresetData>& data);
    bool perform() override;
    bool undo() override;

    /** How long the placing step waits, the lock held, after it switched the current cell, so the
        switch settles before the previous cell is written back. */
    static constexpr int pauseAfterCellSwitchMs = 100;

private:
    bool place (int target, const std::shared_ptr<QorPresetData>& preset, const std::shared_ptr<QorPresetData>& other);

    std::shared_ptr<QorPresetData> newPreset;
    int previousCell = -1;
    std::shared_ptr<QorPresetData> previousEdited;
    std::shared_ptr<QorPresetData> targetOld;
};

/** A new preset name; nothing is recorded when it equals the old one. */
class ChangePresetNameAction : public QorUndonableAction
{
public:
    ChangePresetNameAction (QorUndoOwner* owner, int cell, const juce::String& name);
    bool perform() override;
    bool undo() override;

private:
    juce::String newName, oldName;
};

/** A new preset description; nothing is recorded when it equals the old one. */
class ChangePresetDescrAction : public QorUndonableAction
{
public:
    ChangePresetDescrAction (QorUndoOwner* owner, int cell, const juce::String& description);
    bool perform() override;
    bool undo() override;

private:
    juce::String newDescription, oldDescription;
};

/** A new selected chain item; nothing is recorded when it equals the old one. */
class ChangeChainSelectionAction : public QorUndonableAction
{
public:
    ChangeChainSelectionAction (QorUndoOwner* owner, int cell, int selection);
    bool perform() override;
    bool undo() override;

private:
    int newSelection, oldSelection;
};

/** Switches one effect (index into the chain flattened with branches) on (1) or off (0). */
class ChangeEffectStateAction : public QorUndonableAction
{
public:
    ChangeEffectStateAction (QorUndoOwner* owner, int cell, int effect, int state);
    bool perform() override;
    bool undo() override;

private:
    bool write (int state);

    int effect, newState, oldState;
};

/** Replaces a cell's whole preset. The new copy's selection is brought into the flattened chain:
    n effects (branches included) make a selection of n or more n - 1, and a negative one 0. */
class ChangeCellDataAction : public QorUndonableAction
{
public:
    ChangeCellDataAction (QorUndoOwner* owner, int cell, const std::shared_ptr<QorPresetData>& data);
    bool perform() override;
    bool undo() override;

    /** Brings a selection of n or more back to n - 1, n the number of effects with branches. */
    static void limitSelection (QorPresetData& preset);

    const std::shared_ptr<QorPresetData>& getNewPreset() const noexcept { return newPreset; }
    const std::shared_ptr<QorPresetData>& getOldPreset() const noexcept { return oldPreset; }

private:
    bool write (const std::shared_ptr<QorPresetData>& preset);

    std::shared_ptr<QorPresetData> newPreset, oldPreset;
};

/** The Clear command: a fresh default preset replaces the cell's. */
class ClearCellDataAction : public ChangeCellDataAction
{
public:
    using ChangeCellDataAction::ChangeCellDataAction;
};

/** The Cut command: the cell was copied to the clipboard, then a default preset replaces it. */
class CutCellDataAction : public ChangeCellDataAction
{
public:
    using ChangeCellDataAction::ChangeCellDataAction;
};

/** The Paste command: a copy of the clipboard's preset replaces the cell's. */
class PasteCellDataAction : public ChangeCellDataAction
{
public:
    using ChangeCellDataAction::ChangeCellDataAction;
};

/** One parameter's integer step. perform writes only when the value differs (a knob gesture may
    have put it in place already) but always posts the refresh. A negative old value reads the
    current one. The splitter's two branch switches add the branch-bypass flag. */
class ChangeEffectParamAction : public QorUndonableAction
{
public:
    ChangeEffectParamAction (QorUndoOwner* owner, int cell, int effect, int param, int newValue, int oldValue);
    bool perform() override;
    bool undo() override;

    QorChangeFlags getFlags() const noexcept { return flags; }
    int getOldValue() const noexcept { return oldValue; }

private:
    int currentValue() const;

    int effect, param, newValue, oldValue;
    QorChangeFlags flags { QorChangeFlags::paramValue };
};

/** One memory-block parameter's block (either block may be empty). */
class ChangeEffectParamMemBlockAction : public QorUndonableAction
{
public:
    ChangeEffectParamMemBlockAction (QorUndoOwner* owner, int cell, int effect, int param,
                                     std::shared_ptr<QorNamedMemBlock> block);
    bool perform() override;
    bool undo() override;

private:
    bool write (const std::shared_ptr<QorNamedMemBlock>& block);

    int effect, param;
    std::shared_ptr<QorNamedMemBlock> newBlock, oldBlock;
};

/** The device's tempo mode (0 follows the host, 1 fixed) and tempo. */
class ChangeBpmValuesAction : public QorUndonableAction
{
public:
    ChangeBpmValuesAction (QorUndoOwner* owner, int mode, int bpm);
    bool perform() override;
    bool undo() override;

    /** The tempo in force: the fixed tempo in mode 1, the host-derived one otherwise. */
    static int currentTempo (const QorDeviceManager& manager);

private:
    bool write (int mode, int bpm);

    int newMode, newBpm, oldMode = 0, oldBpm = 0;
};
} // namespace qor
