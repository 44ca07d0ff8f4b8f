/*
 * Copies, cuts, pastes and clears preset cells through a clipboard of one preset. Cut, paste and
 * clear go through replaceCell, which builds an undoable action and performs it as a separate undo
 * step; a plain copy changes no cell and makes no step. Cut copies first, so it fills the
 * clipboard and runs the hooks just as copy does.
 */
#include "ui/main/QorEditorClipboard.h"

#include "common/app/AppBase.h"
#include "engine/device/QorDevice.h"
#include "engine/device/QorDeviceManager.h"
#include "engine/device/QorPresetData.h"
#include "engine/device/QorScopedDeviceLock.h"
#include "ui/main/QorPresetTextExport.h"
#include "ui/main/QorUndoActions.h"
#include "ui/main/QorUndoManager.h"

#include <juce_gui_basics/juce_gui_basics.h>

namespace qor
{
QorEditorClipboard::QorEditorClipboard (QorUndoOwner& o, QorUndoManager& u, const QorPresetTextExport& e)
    : writeToPasteboard (&writeToSystemClipboard),
      commandStatusChanged (&notifyCommandManager),
      owner (o),
      undoManager (u),
      exporter (e)
{
}

void QorEditorClipboard::writeToSystemClipboard (const juce::String& text)
{
    juce::SystemClipboard::copyTextToClipboard (text);
}

void QorEditorClipboard::notifyCommandManager()
{
    if (auto* app = cmn::AppBase::getInstance())
        app->getCommandManager().commandStatusChanged();
}

bool QorEditorClipboard::copyCellToClipboard (int cell)
{
    auto* manager = owner.getDeviceManager();
    std::shared_ptr<QorPresetData> copy;
    {
        const QorScopedDeviceLock lock (manager);
        copy = QorUndonableAction::copyOf (QorUndonableAction::getShownPreset (manager, cell));
    }
    if (copy == nullptr)
        return false;

    // Only going from empty to filled changes whether a paste is possible, so later copies skip
    // the status hook.
    const bool wasEmpty = clipboard == nullptr;
    clipboard = copy;

    if (writeToPasteboard)
        writeToPasteboard (exporter.exportPresetAsText (cell, clipboard));
    if (wasEmpty && commandStatusChanged)
        commandStatusChanged();
    if (refreshPresetList)
        refreshPresetList();
    return true;
}

bool QorEditorClipboard::replaceCell (int cell, Command command)
{
    auto* manager = owner.getDeviceManager();
    std::unique_ptr<juce::UndoableAction> action;
    {
        const QorScopedDeviceLock lock (manager);
        if (command == Command::paste)
        {
            action = std::make_unique<PasteCellDataAction> (&owner, cell, clipboard);
        }
        else
        {
            // copyCellToClipboard takes the device lock again while it is held here, so the lock
            // has to be re-entrant.
            if (command == Command::cut)
                copyCellToClipboard (cell);
            std::shared_ptr<QorPresetData> empty;
            if (manager != nullptr && manager->isDeviceOpen())
                empty = manager->getDevice()->createPresetData ({});
            if (command == Command::cut)
                action = std::make_unique<CutCellDataAction> (&owner, cell, empty);
            else
                action = std::make_unique<ClearCellDataAction> (&owner, cell, empty);
        }
    }
    // A new transaction keeps this command apart from the step before it, so one undo reverts just
    // this one.
    undoManager.beginNewTransaction ({});
    return undoManager.perform (action.release());
}

bool QorEditorClipboard::cutCurrentCell()
{
    auto* manager = owner.getDeviceManager();
    // Without a device manager the cell is passed on as -1.
    return replaceCell (manager != nullptr ? manager->getCurrentCell() : -1, Command::cut);
}

bool QorEditorClipboard::pasteIntoCurrentCell()
{
    if (clipboard == nullptr)
        return false;
    auto* manager = owner.getDeviceManager();
    return replaceCell (manager != nullptr ? manager->getCurrentCell() : -1, Command::paste);
}

bool QorEditorClipboard::clearShownCell()
{
    return replaceCell (owner.getShownCell(), Command::clear);
}
} // namespace qor
