#pragma once

#include "ui/main/QorUndoOwner.h"

#include <juce_data_structures/juce_data_structures.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>

namespace qor
{
class QorNamedMemBlock;
class QorPresetData;

/** The editor screen's undo history: one recording operation per kind of preset edit. Each
    operation checks the cell, reads the value the edit replaces and performs one action in its
    own transaction, so every undo step undoes exactly one edit. An edit that would change nothing
    records nothing. Every operation does nothing once the owner has gone. Message thread only. */
class QorUndoManager : public juce::UndoManager
{
public:
    /** The transaction name of chain-selection changes; a history of nothing else is unchanged. */
    static const char* const chainSelectionTransaction; // "chg_sel_act"

    static constexpr int maxUnits = 30000;
    static constexpr int minTransactions = 30;

    /** owner: the editor screen (a juce::Component implementing QorUndoOwner), held weakly. */
    explicit QorUndoManager (QorUndoOwner* owner);

    /** Places a preset into a cell for editing (an import, the edited preset saved elsewhere, a
        preset from the online browser into the scratch cell). False when the cell check fails,
        the preset is empty or placing failed. */
    bool setPresetDataToCellForEditing (int cell, const std::shared_ptr<QorPresetData>& data,
                                        const juce::String& transactionName = {});

    void changePresetName (int cell, const juce::String& name, const juce::String& transactionName = {});
    void changePresetDescription (int cell, const juce::String& description, const juce::String& transactionName = {});
    /** Always recorded under chainSelectionTransaction. */
    void changeChainSelection (int cell, int selection);
    void changeEffectState (int cell, int effect, int state, const juce::String& transactionName = {});
    /** Brings data's selection into its chain (in place), then records the write unless data
        equals the cell's preset as the editor shows it. */
    void changeCellData (int cell, const std::shared_ptr<QorPresetData>& data, const juce::String& transactionName = {});
    /** oldValue is the value at the start of a knob gesture, or -1 to read the current one. */
    void changeEffectParam (int cell, int effect, int param, int newValue, int oldValue,
                            const juce::String& transactionName = {});
    void changeEffectParamMemBlock (int cell, int effect, int param, std::shared_ptr<QorNamedMemBlock> block);
    void changeBpmValues (int mode, int bpm, const juce::String& transactionName = {});

    /** True when the steps that can be undone hold anything but chain-selection changes. */
    bool hasChanges() const;

    /** Whether two presets hold the same sound: format version, texts, tempo (the tempo itself
        only when it does not follow the host), the top-level effects, the chain's values (the
        level ones compared in hundredths). Selection and cell index are not compared. */
    static bool presetsEqual (const QorPresetData& data, const QorPresetData& shown);

    QorUndoOwner* getOwner() const;

private:
    /** The owner exists, a device is open and the cell is one of its cells or the scratch cell. */
    bool checkCell (int cell) const;
    bool record (const juce::String& transactionName, juce::UndoableAction* action);

    juce::WeakReference<juce::Component> owner;
};
} // namespace qor
