/*
 * Carries edits of a preset cell between the panels, the undo history, the device and the preset
 * files. Panel callbacks hand their change to undoManager; the device's answer comes back through
 * deviceChanged and ends in applyDeviceChanges, which refreshes the panels from a clone of the
 * edited preset. Saving and discarding share the snapshot, the history, the modified flag and
 * pendingCell, and both finish with setChangedFlag (false), which clears the history and may take
 * a new snapshot. So a cell must hold its final content before that call: written to its file in
 * saveChanges, put back from the snapshot in discardChanges.
 */
#include "ui/main/QorEditorManager.h"

#include "common/app/AppBase.h"
#include "common/app/ClientWndBase.h"
#include "common/core/FileURL.h"
#include "common/ui/lookandfeel/BaseLookAndFeel.h"
#include "effects/model/QorEffectInfo.h"
#include "effects/model/QorEffectInfoSet.h"
#include "effects/model/QorParamInfo.h"
#include "engine/QorPresetInfo.h"
#include "engine/QorCommandId.h"
#include "engine/QorPresetManager.h"
#include "engine/device/QorDevice.h"
#include "engine/device/QorDeviceManager.h"
#include "engine/device/QorPresetData.h"
#include "engine/device/QorScopedDeviceLock.h"
#include "ui/main/QorUndoActions.h"
#include "ui/main/QorUndoManager.h"
#include "ui/params/QorPresetAutoComp.h"

// The model side of the editor screen: panel events become undo steps, device notifications are
// gathered and applied once, the modified flag and snapshot mark the last unchanged state, and the
// save prompt guards every way of leaving an edited preset. Message thread only.

namespace qor
{
namespace
{
// Has all 16 bits set, so discardChanges can refresh the whole screen without naming the parts.
constexpr std::uint16_t editsAllFlags = 0xffff;
constexpr std::uint16_t editsCellFlags = QorChangeFlags::paramValues | QorChangeFlags::structure;
// Raised in addition when applyDeviceChanges sees paramValues, so that the later branches for
// name, description, tempo and chain run in the same pass.
constexpr std::uint16_t editsCellAddedFlags = QorChangeFlags::structure | QorChangeFlags::selection
                                                | QorChangeFlags::name | QorChangeFlags::description
                                                | QorChangeFlags::tempo;
constexpr std::uint16_t editsRebuildFlags = QorChangeFlags::structure | QorChangeFlags::selection;
constexpr std::uint16_t editsStateFlags = QorChangeFlags::onOff | QorChangeFlags::paramValue | QorChangeFlags::ctrlBindings;
// Milliseconds that importPresetFileToCell blocks the message thread after switching cells.
constexpr int editsImportPauseMs = 50;

// The guard before device access: once it has returned true, the callers use getDevice() without
// another null check.
bool editsDeviceOpen (const QorDeviceManager* manager)
{
    return manager != nullptr && manager->isDeviceOpen() && manager->getDevice() != nullptr;
}

/** The rounded value of an existing parameter, or -1 when it does not exist. */
int editsParamValue (const QorDeviceManager& manager, int cell, int effect, int param)
{
    const auto info = manager.getCellEffectParam (cell, effect, param);
    return info != nullptr ? info->getRoundedValue() : -1;
}

// Null when there is no application object or it has no settings; callers must check, and
// auto-save then counts as off.
juce::PropertiesFile* editsSettings()
{
    auto* app = cmn::AppBase::getInstance();
    return app != nullptr ? app->getSettings() : nullptr;
}

// Blocks in a modal loop until a button is chosen. Where modal loops are not permitted it answers
// 0, which askToSaveChanges treats like Cancel: nothing is saved or discarded and the caller
// stays.
int runSavePromptWindow (QorEditorManager::SavePrompt& prompt)
{
#if JUCE_MODAL_LOOPS_PERMITTED
    juce::ToggleButton* toggle = nullptr;
    auto window = QorEditorManager::createSavePromptWindow (prompt, &toggle);
    const int result = window->runModalLoop();
    // The toggle belongs to the window, so its state has to be read before the window goes out of
    // scope.
    if (toggle != nullptr)
        prompt.toggleState = toggle->getToggleState();
    return result;
#else
    juce::ignoreUnused (prompt);
    return 0;
#endif
}

/** The prompt's alert window; it owns the auto-save toggle it shows. */
class SavePromptAlertWindow : public juce::AlertWindow
{
public:
    explicit SavePromptAlertWindow (const QorEditorManager::SavePrompt& prompt)
        : juce::AlertWindow (prompt.title, prompt.message, juce::MessageBoxIconType::QuestionIcon, nullptr)
    {
        for (const auto& b : prompt.buttons)
            addButton (b.text, b.result, b.key);
        if (prompt.toggleText.isNotEmpty())
        {
            toggle = std::make_unique<juce::ToggleButton> (prompt.toggleText);
            // The window draws a custom component's name as a label above it: the toggle's text
            // would show twice.
            toggle->setName ({});
            toggle->setToggleState (prompt.toggleState, juce::dontSendNotification);
            toggle->setWantsKeyboardFocus (false);
            // The width of 10 is provisional: changeWidthToFitText replaces it and keeps the
            // height, which is 1.8 look-and-feel units (18 pixels for a unit of 10).
            toggle->setSize (10, juce::roundToInt (1.8 * cmn::getLookAndFeelUnitHeight()));
            toggle->changeWidthToFitText();
            // The alert window does not take ownership of a custom component; the toggle member
            // keeps it alive.
            addCustomComponent (toggle.get());
        }
    }

    ~SavePromptAlertWindow() override
    {
        // Runs before the toggle member is destroyed, so the toggle leaves the child list while
        // window and toggle both still exist.
        if (toggle != nullptr)
            removeChildComponent (toggle.get());
    }

    std::unique_ptr<juce::ToggleButton> toggle;
};

// Without an application object no question appears and the answer is never called, so the action
// that was asked about does not happen.
void askWithQuestionBox (const juce::String& text, const juce::String& okText, std::function<void (int)> answer)
{
    if (auto* app = cmn::AppBase::getInstance())
        app->showAskUser (text, juce::ModalCallbackFunction::create (std::move (answer)), okText);
}
} // namespace

//==============================================================================
void QorEditorManager::setSavePromptFunction (SavePromptFunction f)
{
    savePromptFunction = std::move (f);
}

void QorEditorManager::setQuestionFunction (QuestionFunction f)
{
    questionFunction = std::move (f);
}

std::unique_ptr<juce::AlertWindow> QorEditorManager::createSavePromptWindow (const SavePrompt& prompt,
                                                                             juce::ToggleButton** toggle)
{
    auto window = std::make_unique<SavePromptAlertWindow> (prompt);
    // Null when the prompt has no toggle text. The pointer is valid for as long as the returned
    // window lives.
    if (toggle != nullptr)
        *toggle = window->toggle.get();
    return window;
}

//==============================================================================
// Device changes

void QorEditorManager::deviceChanged (QorDeviceManager* manager, QorChangeFlags flags)
{
    if (manager == nullptr || suspended)
        return;
    if (flags.touchesChain())
        freshFromForum = false;
    if (flags.has (editsCellFlags))
    {
        // Setting the flag first makes setChangedFlag (false) see an edited preset: it clears the
        // history, takes a new snapshot of the current cell, and finds the flag differing, so it
        // also notifies the main window. Without this line an unmodified screen with an empty
        // history would keep the snapshot of the previous content.
        modified = true;
        setChangedFlag (false);
    }
    accumulatedFlags.raise (flags.get());
    triggerAsyncUpdate();
}

void QorEditorManager::handleAsyncUpdate()
{
    // The gathered flags are emptied before they are applied, so a change raised during the
    // refresh starts a new batch instead of being lost.
    const auto flags = std::exchange (accumulatedFlags, QorChangeFlags());
    applyDeviceChanges (deviceManager.get(), flags);
}

// Refreshes the panels named by the flags from a clone of the edited preset. The lock is held just
// for the cloning, so the panels work without it and cannot alter the device's preset through the
// copy. The paramValues branch has to come first because it raises flags that the later branches
// test.
void QorEditorManager::applyDeviceChanges (QorDeviceManager* manager, QorChangeFlags flags)
{
    if (! editsDeviceOpen (manager))
        return;
    const auto device = manager->getDevice();
    const int cell = manager->getCurrentCell();
    std::shared_ptr<QorPresetData> preset;
    {
        const QorScopedDeviceLock lock (manager);
        if (auto edited = device->getEditedPreset())
            preset = edited->clone();
    }
    if (preset == nullptr)
        return;

    if (flags.has (QorChangeFlags::paramValues))
    {
        shownCell = cell;
        if (presetListEditor != nullptr)
        {
            if (cell == QorDevice::scratchCell)
            {
                // The scratch cell has no row in the list, so the list's current cell becomes -1
                // and the top rows are brought into view: row 3 of a list with 40 rows, row 1 of a
                // list with two.
                presetListEditor->setCurrentCell (-1, false);
                const int rows = presetListEditor->getNumRows();
                if (rows > 0)
                    presetListEditor->getListBox().scrollToEnsureRowIsOnscreen (std::min (3, rows - 1));
            }
            else
            {
                presetListEditor->setCurrentCell (cell, false);
            }
        }
        if (infoEditor != nullptr)
            infoEditor->setCurrentCell (cell, QorPresetInfoEditor::currentNumberText (*manager));
        flags.raise (editsCellAddedFlags);
    }

    if (flags.has (QorChangeFlags::name))
    {
        if (infoEditor != nullptr)
            infoEditor->setPresetName (preset->name);
        if (presetListEditor != nullptr)
            presetListEditor->getListBox().repaint();
    }

    if (flags.has (QorChangeFlags::description) && infoEditor != nullptr)
        infoEditor->setPresetDescription (preset->description);

    if (flags.has (QorChangeFlags::tempo) && bpmEditor != nullptr)
    {
        const int tempoMode = device->getTempoMode();
        // Mode 0 shows the host's tempo, other modes the device's effective one. The value is
        // compared again after the mode is set, and is limited to 30 to 320 on its way to the
        // editor: a host tempo of 350 is passed on as 320.
        const int tempo = tempoMode == 0 ? device->getHostBpm() : device->getEffectiveBpm();
        if (bpmEditor->getSyncMode() != tempoMode || bpmEditor->getBpmValue() != tempo)
        {
            bpmEditor->setSyncMode (tempoMode, false);
            if (bpmEditor->getBpmValue() != tempo)
                bpmEditor->setBpmValue (juce::jlimit (30, 320, tempo));
        }
    }

    if (centreEditor != nullptr)
    {
        // The rebuild takes precedence over the lighter state update, and at most one of them
        // runs. A paramValues notification ends up here because it has raised structure and
        // selection above.
        if (flags.has (editsRebuildFlags))
        {
            centreEditor->updateFromDevice (preset, flags);
            repaint();
        }
        else if (flags.has (editsStateFlags))
        {
            centreEditor->updateEffectStates (preset, flags);
        }
    }
}

//==============================================================================
// Modified flag and snapshot

void QorEditorManager::takeSnapshot (int cell)
{
    std::shared_ptr<QorPresetData> copy;
    if (editsDeviceOpen (deviceManager.get()))
    {
        const QorScopedDeviceLock lock (deviceManager.get());
        const auto device = deviceManager->getDevice();
        auto source = cell == device->getCurrentCell() ? device->getEditedPreset() : device->getCell (cell);
        if (source != nullptr)
            copy = source->clone();
    }
    if (copy == nullptr)
        return;
    // The copy is labelled with the requested cell, whatever index its source carried.
    copy->cellIndex = cell;
    snapshot = std::move (copy);
}

void QorEditorManager::setChangedFlag (bool changed)
{
    // Every step raises the flag through a posted message. When that message finds the history
    // empty, a save or discard (or a cell change) has cleared it since: the step is already part
    // of the unchanged state, and raising the flag now would mark a preset with nothing to save.
    // Undoing every step keeps the redo side, so the preset still counts as changed then.
    if (changed && undoManager != nullptr && ! undoManager->canUndo() && ! undoManager->canRedo())
        return;
    if (! changed && undoManager != nullptr)
    {
        // Recorded steps whose posted refresh has not raised the flag yet count as edits too, so
        // a save right after an edit still takes the saved state as the snapshot.
        const bool edited = modified || undoManager->canUndo();
        // Has to follow the computation of edited, since canUndo() can no longer report recorded
        // steps once the history is cleared. If nothing was edited and a snapshot exists, that
        // snapshot is kept.
        undoManager->clearUndoHistory();
        if (edited || snapshot == nullptr)
            takeSnapshot (deviceManager->getCurrentCell());
    }
    if (changed != modified)
    {
        modified = changed;
        // The main window tells its listeners (the title, the commands) that the state changed.
        if (auto* client = findParentComponentOfClass<cmn::ClientWndBase>())
            if (auto* broadcaster = dynamic_cast<juce::ChangeBroadcaster*> (client))
                broadcaster->sendChangeMessage();
    }

    // Posted, so the buttons are updated after the running operation has finished, and also when
    // the flag kept its value. The weak reference covers a screen deleted before the message
    // arrives.
    juce::WeakReference<QorEditorManager> weakThis (this);
    juce::MessageManager::callAsync ([weakThis] {
        if (auto* self = weakThis.get())
            if (self->toolbar != nullptr)
                self->toolbar->updateButtonStates();
    });
}

//==============================================================================
// Saving and discarding

bool QorEditorManager::saveChanges()
{
    if (editsDeviceOpen (deviceManager.get()) && undoManager != nullptr && undoManager->hasChanges())
    {
        const auto device = deviceManager->getDevice();
        const int cell = device->getCurrentCell();
        // Written now rather than posted: a save that fails must leave the preset modified (its
        // history, the save commands and the quit prompt stay), and its message says why.
        if (cell != QorDevice::scratchCell)
            if (auto* presets = device->getPresetManager(); presets != nullptr && ! presets->writeCell (cell))
                return false;
    }
    pendingCell = -1;
    setChangedFlag (false);
    return true;
}

void QorEditorManager::discardChanges (bool refresh)
{
    const bool open = editsDeviceOpen (deviceManager.get());
    {
        // Stays held through setChangedFlag and takeSnapshot, which locks again on the same
        // thread, so the device lock must allow nesting.
        const QorScopedDeviceLock lock (deviceManager.get());
        if (open && snapshot != nullptr)
        {
            const auto device = deviceManager->getDevice();
            const int cell = device->getCurrentCell();
            // The cell gets a clone, so later edits in it cannot reach the snapshot.
            device->setCellData (cell, snapshot->clone(), this, refresh);
            // Quitting (no refresh), the cell's file still holds the snapshot, since edits reach
            // the file only through a save: writing it back then would only fail again, on a disk
            // that refused the save, with a second message while the program closes.
            if (cell != QorDevice::scratchCell && refresh)
                device->notifyPresetManagerAboutChanges (cell);
        }
        // Must come after the snapshot is back in the cell: this call may take a new snapshot from
        // the cell, and called earlier it would replace the unchanged state with the very edits
        // being discarded.
        setChangedFlag (false);

        const bool validPending = pendingCell >= 0 && pendingCell < deviceManager->getNumCells();
        if (open && validPending && pendingCell != deviceManager->getCurrentCell())
        {
            // With cell 5 current and cell 9 pending, the snapshot is taken of cell 9's stored
            // preset, and then cell 9 becomes current. A pending cell equal to the current one is
            // just cleared.
            takeSnapshot (pendingCell);
            deviceManager->getDevice()->setCurrentCell (pendingCell, this);
        }
        if (validPending)
            pendingCell = -1;
    }
    // Applied directly instead of through the posted update, so the panels show the restored
    // preset when the method returns. It runs after the lock is released; applyDeviceChanges takes
    // its own.
    if (refresh)
    {
        applyDeviceChanges (deviceManager.get(), QorChangeFlags (editsAllFlags));
        if (centreEditor != nullptr)
            centreEditor->repaint();
    }
}

//==============================================================================
// The save prompt

QorEditorManager::SavePrompt QorEditorManager::makeSavePrompt (bool quitting) const
{
    const bool open = editsDeviceOpen (deviceManager.get());
    const int cell = deviceManager->getCurrentCell();
    const bool scratch = open && cell == QorDevice::scratchCell;

    SavePrompt prompt;
    prompt.title = " ";
    const auto question = scratch ? TRANS ("Do you want to save FX set \"_PRS_NAME_\" as local preset?")
                                  : TRANS ("Do you want to save changes to preset [_CELLID_] \"_PRS_NAME_\"?");
    // The scratch question has no _CELLID_ placeholder, so the second replacement leaves it
    // unchanged.
    prompt.message = question.replace ("_PRS_NAME_", deviceManager->getCellName (cell))
                         .replace ("_CELLID_", QorPresetInfoEditor::currentNumberText (*deviceManager));

    const juce::KeyPress returnKey (juce::KeyPress::returnKey);
    if (quitting)
    {
        prompt.buttons = { { TRANS ("Yes"), 1, returnKey }, { TRANS ("No"), 2, {} } };
    }
    else
    {
        prompt.buttons = { { TRANS ("Save"), 1, returnKey },
                           { scratch ? TRANS ("No") : TRANS ("Discard changes"), 2, {} },
                           { TRANS ("Cancel"), 3, juce::KeyPress (juce::KeyPress::escapeKey) } };
        if (cell != QorDevice::scratchCell)
            prompt.toggleText = TRANS ("Don't show this message again (Auto-save)");
    }
    // Loaded even when no toggle is shown, because askToSaveChanges writes toggleState back after
    // each prompt; starting from false would switch the stored auto-save setting off.
    if (auto* settings = editsSettings())
        prompt.toggleState = settings->getBoolValue (autoSaveKey, false);
    return prompt;
}

int QorEditorManager::askSavePrompt (SavePrompt& prompt)
{
    return savePromptFunction ? savePromptFunction (prompt) : runSavePromptWindow (prompt);
}

bool QorEditorManager::saveFromPrompt()
{
    if (editsDeviceOpen (deviceManager.get()) && deviceManager->getCurrentCell() == QorDevice::scratchCell)
    {
        // The command is posted, not run here, so nothing has been saved yet when this returns.
        // The false result keeps the caller on the scratch cell while the user chooses a target.
        if (auto* app = cmn::AppBase::getInstance())
            app->getCommandManager().invokeDirectly (toCommandID (QorCommandId::SaveChainAsPreset), true);
        repaint();
        return false;
    }
    const bool saved = saveChanges();
    repaint();
    return saved;
}

// Returns true at once when there is nothing to guard: the online browser is showing, no snapshot
// exists, the device is closed or the history has no changes. Callers must stop on false, which
// covers Cancel, a dismissed prompt, a failed write and a scratch preset still waiting for its
// target cell.
bool QorEditorManager::askToSaveChanges (bool quitting)
{
    if ((mode == QorEditorMode::OnlineBrowser && onlineBrowser != nullptr) || snapshot == nullptr || ! editsDeviceOpen (deviceManager.get())
        || undoManager == nullptr || ! undoManager->hasChanges())
        return true;

    if (presetListEditor != nullptr)
        presetListEditor->getListBox().repaint();

    auto* settings = editsSettings();
    if (settings != nullptr && settings->getBoolValue (autoSaveKey, false))
    {
        // With auto-save on, no prompt appears. A user cell is written, and a failed write still
        // holds the caller back. Edits on the scratch cell reach no file: with a cell pending they
        // are discarded and that cell is opened, otherwise they are kept and marked unchanged.
        if (deviceManager->getCurrentCell() != QorDevice::scratchCell)
            return saveFromPrompt();
        if (pendingCell < 0)
            saveChanges();
        else
            discardChanges (true);
        repaint();
        return true;
    }

    auto prompt = makeSavePrompt (quitting);
    const int result = askSavePrompt (prompt);
    if (settings != nullptr)
    {
        // Stored before the answer is evaluated, so the toggle takes effect with any of the
        // buttons, Cancel included.
        settings->setValue (autoSaveKey, prompt.toggleState);
        settings->saveIfNeeded();
    }
    if (result == 2)
    {
        // Discarding while quitting skips the refresh of the cell and panels.
        discardChanges (! quitting);
        repaint();
        return true;
    }
    if (result == 1)
        return saveFromPrompt();
    return false;
}

//==============================================================================
// Panel events

void QorEditorManager::presetImported (const std::shared_ptr<QorPresetData>& preset, int cell)
{
    if (preset != nullptr && undoManager != nullptr)
        undoManager->setPresetDataToCellForEditing (cell, preset);
}

void QorEditorManager::cellSelected (int cell)
{
    // When the user stays, the list has already moved to the clicked row, so it is set back to the
    // cell the screen still shows.
    if (! askToSaveChanges (false))
    {
        if (presetListEditor != nullptr)
            presetListEditor->setCurrentCell (shownCell, false);
        return;
    }
    if (editsDeviceOpen (deviceManager.get()))
    {
        // Checked after the prompt because discarding may itself have moved the device to a
        // pending cell, which can be the selected one.
        if (cell == deviceManager->getCurrentCell())
            return;
        deviceManager->getDevice()->setCurrentCell (cell, nullptr);
    }
    // The device's current cell is read back: if it did not take the requested cell, the list
    // follows the device.
    const int current = deviceManager->getCurrentCell();
    if (current != cell && presetListEditor != nullptr)
        presetListEditor->setCurrentCell (current, false);
}

void QorEditorManager::presetNameChanged (const juce::String& name)
{
    const int cell = deviceManager->getCurrentCell();
    // A name equal to the cell's own records no step, so confirming an unchanged text leaves the
    // history alone.
    if (undoManager != nullptr && name != deviceManager->getCellName (cell))
        undoManager->changePresetName (cell, name);
}

void QorEditorManager::presetDescriptionChanged (const juce::String& text)
{
    const int cell = deviceManager->getCurrentCell();
    if (undoManager != nullptr && text != deviceManager->getCellDescription (cell))
        undoManager->changePresetDescription (cell, text);
}

void QorEditorManager::chainChanged()
{
    if (undoManager == nullptr || centreEditor == nullptr)
        return;
    if (auto preset = centreEditor->getEditedPresetData())
        undoManager->changeCellData (deviceManager->getCurrentCell(), preset);
}

void QorEditorManager::chainSelectionChanged (int item)
{
    const int cell = deviceManager->getCurrentCell();
    if (undoManager != nullptr && item != deviceManager->getCellChainSelection (cell))
        undoManager->changeChainSelection (cell, item);
}

void QorEditorManager::setEffectState (int effect, bool on)
{
    const int state = on ? 1 : 0;
    const int cell = deviceManager->getCurrentCell();
    const int current = deviceManager->getCellEffectState (cell, effect);
    // A negative state means there is no effect to switch, and an equal state would record an
    // empty step; both are dropped.
    if (undoManager != nullptr && current >= 0 && current != state)
        undoManager->changeEffectState (cell, effect, state);
}

// Opens a gesture. For a drag from 20 to 35 this keeps 20, setEffectParamValue sends the moves
// straight to the device, and paramChangeEnded records one undo step from 20 to 35. A start value
// of -1 stands for "no gesture", which works because real values are not negative here.
void QorEditorManager::paramChangeStarted (int, int, int value)
{
    gestureStartValue = value;
}

void QorEditorManager::setEffectParamValue (int effect, int param, int value)
{
    const int cell = deviceManager->getCurrentCell();
    const int current = editsParamValue (*deviceManager, cell, effect, param);
    if (current < 0 || current == value)
        return;
    // Outside a gesture, such a single change is recorded at once as its own step, with -1 as the
    // start value.
    if (gestureStartValue < 0)
    {
        if (undoManager != nullptr)
            undoManager->changeEffectParam (cell, effect, param, value, -1);
        return;
    }
    // Moves within a gesture bypass the history; otherwise one drag would fill it with
    // intermediate values.
    deviceManager->setCellEffectParamValue (cell, effect, param, value, this);
}

void QorEditorManager::paramChangeEnded (int effect, int param, int value, bool changed)
{
    // Reset even if nothing gets recorded below, so the next single change is not mistaken for
    // part of this gesture.
    const int start = std::exchange (gestureStartValue, -1);
    const int cell = deviceManager->getCurrentCell();
    // An edit that ends where it started records nothing.
    if (undoManager != nullptr && changed && editsParamValue (*deviceManager, cell, effect, param) >= 0 && value != start)
        undoManager->changeEffectParam (cell, effect, param, value, start);
}

void QorEditorManager::paramMemBlockChanged (int effect, int param, std::shared_ptr<QorNamedMemBlock> block)
{
    if (undoManager != nullptr)
        undoManager->changeEffectParamMemBlock (deviceManager->getCurrentCell(), effect, param, std::move (block));
}

void QorEditorManager::bpmValuesChanged (int syncMode, int bpm)
{
    if (undoManager != nullptr)
        undoManager->changeBpmValues (syncMode, bpm);
}

//==============================================================================
// Operations of the commands, the preset list and the chain editor

void QorEditorManager::selectBankPreset (int letter)
{
    if (letter < 0 || letter > 3 || ! editsDeviceOpen (deviceManager.get()))
        return;
    // Relies on the four bank entries of Navigation being consecutive from BankPresetA: letter 2
    // gives the third of them. A negative target means there is nowhere to go.
    const auto navigation = (QorDevice::Navigation) ((int) QorDevice::Navigation::BankPresetA + letter);
    const int target = QorDevice::getNavigationTarget (navigation, deviceManager->getCurrentCell());
    if (target >= 0)
        deviceManager->getDevice()->setCurrentCell (target, nullptr);
}

void QorEditorManager::importPresetFileToCell (const juce::File& file, int cell)
{
    const auto files = deviceManager->getFileManager();
    if (mode != QorEditorMode::Editor || files == nullptr)
        return;
    const auto path = juce::File::getCurrentWorkingDirectory().getChildFile (file.getFullPathName());
    if (! path.existsAsFile())
        return;
    QorPresetInfoList records;
    // A trial read whose records are thrown away. It comes before the save prompt and the cell
    // switch, so an unreadable file neither asks the user anything nor changes the cell.
    if (files->readPresetsFile (path, records).failed())
        return;
    records.clear();

    if (! askToSaveChanges (false))
        return;
    if (cell != deviceManager->getCurrentCell())
    {
        if (auto device = deviceManager->getDevice())
            device->setCurrentCell (cell, nullptr);
        // Lets the device apply the newly selected cell before the import lands in it.
        juce::Thread::sleep (editsImportPauseMs);
    }
    files->importPatchFromFileAndSetToCell (cmn::FileURL (path), cell);
}

// Chooses between three cases: the current cell is simply saved, a target with an empty chain is
// filled without asking, and a target that holds effects is overwritten after the user agrees.
void QorEditorManager::handleSaveMemoryContentToDeviceCell (int target)
{
    if (! editsDeviceOpen (deviceManager.get()))
        return;
    if (target == deviceManager->getCurrentCell())
    {
        saveChanges();
        return;
    }
    // The scratch cell is never a target: only user cells can be saved into.
    if (undoManager == nullptr || target < 0 || target >= deviceManager->getNumCells())
        return;
    const auto device = deviceManager->getDevice();
    const auto stored = device->getCell (target);
    if (stored == nullptr)
        return;
    if (stored->chain.items.isEmpty())
    {
        saveEditedPresetToCell (target, device->getEditedPreset());
        return;
    }

    const auto* presets = device->getPresetManager();
    const auto number = QorPresetManager::formatPresetNumber (target, presets != nullptr ? presets->getBankLetterNumbering() : 1);
    const auto text = TRANS ("Do you want to overwrite the existing [_ID_] precet?").replace ("_ID_", number);
    juce::WeakReference<QorEditorManager> weakThis (this);
    // The answer may come later, so it holds a weak reference and checks the device again. It
    // fetches the edited preset at that moment, so edits made while the question was open are
    // included.
    auto answer = [weakThis, target] (int result) {
        auto* self = weakThis.get();
        if (self == nullptr || result != 1 || ! editsDeviceOpen (self->deviceManager.get()))
            return;
        self->saveEditedPresetToCell (target, self->deviceManager->getDevice()->getEditedPreset());
    };
    if (questionFunction)
        questionFunction (text, TRANS ("OK"), std::move (answer));
    else
        askWithQuestionBox (text, TRANS ("OK"), std::move (answer));
}

void QorEditorManager::saveEditedPresetToCell (int target, const std::shared_ptr<QorPresetData>& preset)
{
    if (preset == nullptr || target < 0 || target >= deviceManager->getNumCells() || undoManager == nullptr)
        return;
    // Copied first, because discardChanges puts the snapshot back into the cell this preset may
    // come from.
    const auto copy = preset->clone();
    const int cell = deviceManager->getCurrentCell();
    if (target != cell)
    {
        // Saving from cell 3 into cell 7 returns cell 3 to its snapshot, so the edits end up in
        // cell 7 alone. The scratch cell is left as it is.
        if (cell != QorDevice::scratchCell)
            discardChanges (false);
        deviceManager->getDevice()->setCurrentCell (target, this);
    }
    // The preset goes in through the undo manager because saveChanges writes the file only when
    // the history reports changes.
    undoManager->setPresetDataToCellForEditing (target, copy);
    saveChanges();
}

void QorEditorManager::toggleEffectState (int effect)
{
    if (mode != QorEditorMode::Editor || undoManager == nullptr || centreEditor == nullptr)
        return;
    const int cell = deviceManager->getCurrentCell();
    const int state = deviceManager->getCellEffectState (cell, effect);
    if (state >= 0)
        undoManager->changeEffectState (cell, effect, state == 0 ? 1 : 0);
}

// Works on a clone and hands it over as one undoable action, so the device's own preset is not
// touched while the values are being reset. The effect number is an index into the flattened list
// from collectEffects; one outside that list does nothing.
void QorEditorManager::resetEffectParams (int effect)
{
    if (mode != QorEditorMode::Editor || undoManager == nullptr || centreEditor == nullptr || ! editsDeviceOpen (deviceManager.get()))
        return;
    const int cell = deviceManager->getCurrentCell();
    if (! ((cell >= 0 && cell < deviceManager->getNumCells()) || cell == QorDevice::scratchCell))
        return;

    std::shared_ptr<QorPresetData> copy;
    {
        const QorScopedDeviceLock lock (deviceManager.get());
        const auto device = deviceManager->getDevice();
        auto source = cell == device->getCurrentCell() ? device->getEditedPreset() : device->getCell (cell);
        if (source != nullptr)
            copy = source->clone();
    }
    if (copy == nullptr)
        return;
    const auto effects = QorEffectInfoSet::collectEffects (copy->chain, true);
    if (effect < 0 || effect >= effects.size())
        return;
    auto& info = *effects[effect];
    // Memory block parameters are skipped and keep their data; the others go back to their default
    // step.
    for (auto& param : info.parameters)
        if (param != nullptr && param->type != QorParamInfo::typeMemoryBlock)
            param->value = (double) param->defaultStep;
    // An effect with a non-zero typeId or the alwaysOn mark is switched on by the reset; one with
    // typeId 0 and no such mark is switched off.
    info.on = (info.alwaysOn || info.typeId != 0) ? 1.0f : 0.0f;

    // Opens a new transaction so that one undo takes back the reset alone, not the edit before it
    // as well.
    undoManager->beginNewTransaction ({});
    undoManager->perform (new ChangeCellDataAction (this, cell, copy));
}

void QorEditorManager::updateCurrentPresetCtrlAssignments (const std::shared_ptr<QorPresetData>& preset)
{
    if (mode != QorEditorMode::Editor || undoManager == nullptr || preset == nullptr)
        return;
    undoManager->changeCellData (deviceManager->getCurrentCell(), preset);
    juce::WeakReference<QorEditorManager> weakThis (this);
    // Posted to run after the cell change above has returned. The lambda shares ownership of the
    // preset, so the preset outlives the caller, and the weak reference covers a screen that is
    // gone by then.
    juce::MessageManager::callAsync ([weakThis, preset] {
        if (auto* self = weakThis.get())
            if (self->centreEditor != nullptr)
                self->centreEditor->updateEffectStates (preset, QorChangeFlags (QorChangeFlags::ctrlBindings));
    });
}

void QorEditorManager::showControllerAssignments (std::shared_ptr<QorPresetData> preset, int effectIndex, int rowCode)
{
    if (mode != QorEditorMode::Editor || preset == nullptr)
        return;
    QorPresetAutoComp::showWindow (*this, std::move (preset), effectIndex, rowCode);
}
} // namespace qor
