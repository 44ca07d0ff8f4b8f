// The handlers of the application commands: what each command of the main window's table does
// once perform has dispatched it. Every handler checks its own conditions and does nothing,
// silently, when one is missing.
#include "app/QorClientWnd.h"

#include "app/QorAppAdapter.h"
#include "app/QorMain.h"
#include "app/QorQuickStartWizard.h"
#include "common/core/FileURL.h"
#include "common/app/NetworkProbes.h"
#include "common/app/SystemOpener.h"
#include "effects/model/QorEffectInfo.h"
#include "engine/QorFileManager.h"
#include "engine/device/QorDevice.h"
#include "engine/device/QorDeviceManager.h"
#include "engine/device/QorPresetData.h"
#include "engine/device/QorScopedDeviceLock.h"
#include "transport/QorPlayerStandIns.h"
#include "transport/QorTransport.h"
#include "ui/main/QorEditorClipboard.h"
#include "ui/main/QorEditorManager.h"
#include "ui/main/QorPopupMenus.h"
#include "ui/main/QorPresetInfoEditor.h"
#include "ui/main/QorPresetListEditor.h"
#include "ui/main/QorPresetTextExport.h"
#include "ui/main/QorUndoActions.h"
#include "ui/main/QorUndoManager.h"
#include "ui/main/QorUndonableAction.h"
#include "ui/tools/QorToolPageStandIns.h"
#include "ui/tools/QorToolsManager.h"

namespace qor
{
namespace
{
// A true value under this settings key stops showOnlineGuide from opening the guide; a missing key
// reads as false, so the guide is shown by default.
constexpr const char* commandsOnlineGuideOffKey = "qor.dont.show.online-guide";
constexpr const char* commandsForumFolder = "forums";

// Yields null while there is no adapter, without bringing one into being. Callers keep the
// returned shared pointer in a local, so the transport stays alive for the whole of their command
// even if the adapter drops it meanwhile.
std::shared_ptr<QorTransport> commandsTransport()
{
    auto* adapter = QorMain::getAdapterWithoutCreating();
    return adapter != nullptr ? adapter->transport : nullptr;
}

// The text export of the preset commands, naming the vendor's site in its last line.
std::unique_ptr<QorPresetTextExport> commandsTextExport (const QorDeviceManager* manager)
{
    // Only the domain part of the vendor's site is handed over, so a scheme or path in the address
    // does not reach the exported text.
    auto exporter = std::make_unique<QorPresetTextExport> (manager);
    exporter->setVendorDomain (juce::URL (cmn::findVendorSite()).getDomain());
    return exporter;
}

// Removes the effect at `index` of the list counted depth-first (each effect followed by the
// effects of its branches, as QorEffectInfoSet::collectEffects counts them); index counts down
// through the effects passed. True when the effect was found and removed.
bool commandsRemoveFlattenedEffect (juce::Array<std::shared_ptr<QorEffectInfo>>& list, int& index)
{
    for (int i = 0; i < list.size(); ++i)
    {
        const auto effect = list[i];
        // Empty entries use up no index, so they must be skipped before the comparison and the
        // countdown.
        if (effect == nullptr)
            continue;
        if (index == 0)
        {
            // Returning straight after the removal matters: the list has shifted under i, and the
            // caller's loops must stop as well, which the true result makes them do.
            list.remove (i);
            return true;
        }
        --index;
        for (int b = 0; b < effect->getNumBranches(); ++b)
            if (commandsRemoveFlattenedEffect (effect->branches[(size_t) b], index))
                return true;
    }
    return false;
}

// The caller passes the running state it has read from the transport; passing a constant true
// therefore means "stop only". A missing player is ignored, so callers need not test for it.
void commandsToggle (bool running, QorBasePlayer* player)
{
    if (player == nullptr)
        return;
    if (running)
        player->stop();
    else
        player->start();
}
} // namespace

// The range is half open: with 128 cells, 127 passes and 128 does not, unless it is the scratch
// cell, which is accepted whatever the count. Without an open device no cell is valid, so a true
// result also tells the caller that deviceManager is not null.
bool QorClientWnd::isValidCell (int cell) const
{
    if (deviceManager == nullptr || ! deviceManager->isDeviceOpen())
        return false;
    return (cell >= 0 && cell < deviceManager->getNumCells()) || cell == QorDevice::scratchCell;
}

juce::String QorClientWnd::getForumRootUrl()
{
    // Built on the first call and kept for the rest of the run, so a vendor site found later does
    // not change the address.
    static const juce::String root = cmn::findVendorSite() + "/" + commandsForumFolder + "/";
    return root;
}

// The conditions used by several commands are worked out once, before the switch; each case then
// tests only those it needs and falls out silently otherwise. Commands that need more steps go to
// the handlers below, which fetch the editor screen again for themselves.
void QorClientWnd::performCommand (int commandID)
{
    auto* editor = getEditorScreen();
    const bool editorMode = editor != nullptr && editor->getMode() == 0;
    const bool deviceOpen = deviceManager != nullptr && deviceManager->isDeviceOpen();
    // A non-null files implies an open device and a non-null deviceManager, which is why the cases
    // testing files use deviceManager without a further check.
    const auto files = deviceOpen ? deviceManager->getFileManager() : nullptr;

    switch (commandID)
    {
        case 10000: // back to the editor mode, once the edits have been dealt with
            // The question comes first and the mode is read after it: a refused answer stops the
            // evaluation there, and a screen already in mode 0 is not asked to change again.
            if (editor != nullptr && editor->askToSaveChanges (false) && editor->getMode() != 0)
                editor->handleCurrentModeStartChange (1);
            break;

        case 10046: // asks first; works on any page
            if (deviceManager != nullptr)
                deviceManager->resetToFactoryDefaults (true);
            break;

        case 10003:
            if (editor != nullptr && files != nullptr)
                files->createDeviceBackupWithGrantedPermissions();
            break;

        case 10004: // the file manager asks for the backup file and before overwriting
            // Unlike the backup above, this needs only the manager and not an open device. The
            // empty FileURL names no file, which leaves the choice to the file manager.
            if (editor != nullptr && deviceManager != nullptr)
                deviceManager->restoreDeviceBackup (cmn::FileURL());
            break;

        case 10005:
            if (editor != nullptr && deviceOpen)
                if (auto device = deviceManager->getDevice())
                    device->showTunerWindow (! device->isTunerShown());
            break;

        case 10015:
            // The save question stands last in the condition, so the user is not asked when the
            // import could not run anyway. The target cell is read only after the answer.
            if (editorMode && files != nullptr && editor->askToSaveChanges (false))
                files->importPresetFromFileToCellWithGrantedPermissions (deviceManager->getCurrentCell());
            break;

        case 10016:
            if (editorMode && files != nullptr)
                files->exportCurrentPatchToFileWithGrantedPermissions();
            break;

        case 10037:
            copyPresetTextToPasteboard();
            break;

        case 10019:
        case 10020:
        case 10021:
        case 10022:
            handleClipboardCommand (commandID);
            break;

        case 10024:
            // The selected index is passed on unchecked, because removeEffectFromCurrentCell
            // rejects a negative one itself.
            if (editorMode && editor->getCentreEditor() != nullptr)
                removeEffectFromCurrentCell (editor->getCentreEditor()->getSelectedItemIndex());
            break;

        case 10028:
            if (editor != nullptr)
                editor->saveChanges();
            break;

        case 10050:
        case 10051:
            // A suspended editor ignores both commands, so the history cannot change the preset
            // during that time.
            if (editor != nullptr && ! editor->isSuspended())
                if (auto* undo = editor->getUndoManager())
                {
                    if (commandID == 10050 && undo->canUndo())
                        undo->undo();
                    else if (commandID == 10051 && undo->canRedo())
                        undo->redo();
                }
            break;

        case 10027:
            askToDiscardChanges();
            break;

        case 10052:
        case 10053:
            openPresetTextEditor (commandID == 10052);
            break;

        case 10039:
            checkForUpdatesByUser();
            break;

        case 10040:
            cmn::SystemOpener::openWebAddress (getForumRootUrl());
            break;

        case 10041:
            showQuickStartWizard ({});
            break;

        case 10042:
            showOnlineGuide();
            break;

        case 10150:
        case 10151:
        case 10152:
        case 10153:
        case 10164:
        case 10165:
        case 10166:
            handlePlayerCommand (commandID);
            break;

        case 10154:
        case 10155:
        case 10156:
        case 10157:
        case 10158:
        case 10159:
        case 10160:
        case 10161:
        case 10162:
        case 10163:
            handleToolPageCommand (commandID);
            break;

        case 10044:
            if (auto* editor = getEditorScreen())
                editor->showImpulsesPage();
            break;

        // 10043: this platform's audio layer keeps no device scan log, so there is nothing to
        // show. 10025 (the chain editor's item menu), 10047 (controller assignment) and 10167
        // (the audition popup) act once their windows exist; 10101 and 10102 only mark drags.
        default:
            break;
    }
}

//==============================================================================
void QorClientWnd::handleClipboardCommand (int commandID)
{
    auto* editor = getEditorScreen();
    if (editor == nullptr || editor->getMode() != 0 || editor->getUndoManager() == nullptr)
        return;

    // Cut, Copy and Paste act on the current cell, Clear on the cell the screen showed last.
    const int cell = commandID == 10022 ? editor->getShownCell() : deviceManager->getCurrentCell();
    // Paste has one more condition than the others: the screen must already hold a preset,
    // otherwise the current cell stays as it is.
    if (! isValidCell (cell) || (commandID == 10021 && ! editor->hasClipboardPreset()))
        return;

    // Must be declared before the clipboard, which is built on a reference to it: locals are
    // destroyed in reverse order, so the exporter outlives its user.
    const auto exporter = commandsTextExport (deviceManager.get());
    QorEditorClipboard clipboard (*editor, *editor->getUndoManager(), *exporter);
    // Without this the new clipboard would start out empty and Paste would have nothing from the
    // earlier Cut or Copy.
    clipboard.setClipboard (editor->getClipboard());
    if (writeToPasteboard)
        clipboard.writeToPasteboard = writeToPasteboard;

    // The screen holds the clipboard between commands: it has the copy before anyone asks
    // whether Paste is possible.
    juce::Component::SafePointer<QorEditorManager> screen (editor);
    // Both callbacks capture the local clipboard by reference, so they may run only during this
    // call. The screen is held through a SafePointer instead, because it may be deleted while the
    // command is running.
    clipboard.commandStatusChanged = [screen, &clipboard]
    {
        if (screen != nullptr)
            screen->setClipboard (clipboard.getClipboard());
        QorEditorClipboard::notifyCommandManager();
    };
    clipboard.refreshPresetList = [screen, &clipboard]
    {
        if (screen == nullptr)
            return;
        // The screen gets the contents before the buttons are updated, so that their state is
        // worked out with the new clipboard and not the previous one.
        screen->setClipboard (clipboard.getClipboard());
        if (auto* list = screen->getPresetListEditor())
            list->updateButtons (list->getListBox().getSelectedRow (0));
    };

    // Only Copy is told its cell; the others find their own, and the check above has covered the
    // same choice for them. The default branch is Clear, as performCommand sends just these four
    // commands here.
    switch (commandID)
    {
        case 10019: clipboard.cutCurrentCell(); break;
        case 10020: clipboard.copyCellToClipboard (cell); break;
        case 10021: clipboard.pasteIntoCurrentCell(); break;
        default:    clipboard.clearShownCell(); break;
    }
    // A last handover, so the screen has the final contents even if the command ended without
    // calling either callback.
    if (screen != nullptr)
        screen->setClipboard (clipboard.getClipboard());
}

// Works in every mode of the editor screen, unlike the clipboard commands, and leaves the editor's
// own clipboard alone: only text is written.
void QorClientWnd::copyPresetTextToPasteboard()
{
    if (getEditorScreen() == nullptr || deviceManager == nullptr || ! deviceManager->isDeviceOpen())
        return;
    const int cell = deviceManager->getCurrentCell();
    std::shared_ptr<QorPresetData> preset;
    {
        // The lock covers just the copying. The text is then made from the private copy, so the
        // device is not held up while exporting or writing to the pasteboard.
        const QorScopedDeviceLock lock (deviceManager.get());
        preset = QorUndonableAction::copyOf (QorUndonableAction::getShownPreset (deviceManager.get(), cell));
    }
    if (preset == nullptr)
        return;

    const auto text = commandsTextExport (deviceManager.get())->exportPresetAsText (cell, preset);
    if (writeToPasteboard)
        writeToPasteboard (text);
    else
        QorEditorClipboard::writeToSystemClipboard (text);
}

// The index counts effects depth-first through the branches. The change is made on a clone and
// reaches the cell only through an undoable action; each early false leaves the preset and the
// undo history untouched. The result is otherwise that of the undo manager's perform.
bool QorClientWnd::removeEffectFromCurrentCell (int effectIndex)
{
    auto* editor = getEditorScreen();
    if (editor == nullptr || editor->getMode() != 0 || editor->getCentreEditor() == nullptr || effectIndex < 0)
        return false;
    auto* undo = editor->getUndoManager();
    const int cell = deviceManager != nullptr ? deviceManager->getCurrentCell() : -1;
    if (undo == nullptr || ! isValidCell (cell))
        return false;

    std::shared_ptr<QorPresetData> copy;
    {
        // Looking up the shown preset and cloning it happen under one lock, so the preset cannot
        // be altered by another holder of the lock between the two.
        const QorScopedDeviceLock lock (deviceManager.get());
        if (const auto shown = QorUndonableAction::getShownPreset (deviceManager.get(), cell))
            copy = shown->clone();
    }
    if (copy == nullptr)
        return false;

    // Removing the effect from the list that holds it keeps every other list as it was, so the
    // chain stays well-formed; a splitter takes its branches with it.
    int remaining = effectIndex;
    if (! commandsRemoveFlattenedEffect (copy->chain.items, remaining))
        return false;
    // Keeping the index selects the effect that moved up into the gap. Removing index 4 of five
    // effects leaves only 0 to 3, so the selection has to be limited afterwards; removing a
    // splitter can shorten the count by more than one.
    copy->chainSelection = effectIndex;
    ChangeCellDataAction::limitSelection (*copy);

    // A fresh transaction makes the removal an undo step of its own, not part of the edit before
    // it.
    undo->beginNewTransaction ({});
    return undo->perform (new ChangeCellDataAction (editor, cell, copy));
}

void QorClientWnd::askToDiscardChanges()
{
    auto* app = cmn::AppBase::getInstance();
    if (app == nullptr)
        return;
    // The answer can come after the window has gone, so the callback holds a weak reference. It
    // also looks up the editor screen anew, since another page may be showing by then.
    juce::WeakReference<QorClientWnd> weak (this);
    app->showAskUser (juce::translate ("All unsaved changes will be lost. Are you sure you want to continue?"),
                      juce::ModalCallbackFunction::create ([weak] (int result)
                      {
                          // Only the result 1 confirms; with any other the edits are kept.
                          if (result != 1)
                              return;
                          if (auto* self = weak.get())
                              if (auto* editor = self->getEditorScreen())
                                  editor->discardChanges (true);
                      }),
                      juce::translate ("OK"));
}

void QorClientWnd::openPresetTextEditor (bool presetName)
{
    // A menu's command acts on the list row or the box whose menu was used; a key's on the list
    // or the box holding the keyboard focus.
    auto openFor = [presetName] (juce::Component* c, int row) {
        if (auto* list = dynamic_cast<QorPresetListEditor*> (c))
        {
            if (! presetName)
                return false;
            list->showRenameEditor (row >= 0 ? row : list->getListBox().getSelectedRow (0));
            return true;
        }
        if (auto* info = dynamic_cast<QorPresetInfoEditor*> (c))
        {
            if (presetName)
                info->getNameLabel().showEditor();
            else
                info->getDescriptionLabel().showEditor();
            return true;
        }
        return false;
    };

    // A menu source settles the matter: even when it cannot serve the request, the keyboard focus
    // is not consulted, so a menu command does not end up acting on some other component.
    if (const auto source = QorPopupMenus::takeChosenMenuSource(); source.component != nullptr)
    {
        openFor (source.component.getComponent(), source.row);
        return;
    }

    // The hook, when set, replaces JUCE's focus lookup. Both searches below begin at the parent,
    // so the focused component itself is not considered as the list or the box.
    auto* focused = findFocusedComponent ? findFocusedComponent() : juce::Component::getCurrentlyFocusedComponent();
    if (focused == nullptr)
        return;

    // For a name the whole way up is searched for a preset list first, so a list wins over an info
    // editor even if the latter is nearer. A description skips this search, as the list has none
    // to edit.
    if (presetName)
        for (auto* c = focused->getParentComponent(); c != nullptr; c = c->getParentComponent())
            if (dynamic_cast<QorPresetListEditor*> (c) != nullptr)
            {
                openFor (c, -1);
                return;
            }

    for (auto* c = focused->getParentComponent(); c != nullptr; c = c->getParentComponent())
        if (dynamic_cast<QorPresetInfoEditor*> (c) != nullptr)
        {
            openFor (c, -1);
            return;
        }
}

void QorClientWnd::checkForUpdatesByUser()
{
    // Ctrl is the command modifier here: a check invoked with it held does nothing.
    if (juce::ModifierKeys::getCurrentModifiers().isCtrlDown())
        return;

    // The adapter's idle flag is cleared while the check is being invoked and then put back to its
    // earlier value, not simply to true, so a flag that was already false stays so.
    auto* adapter = QorMain::getAdapterWithoutCreating();
    const bool wasIdle = adapter != nullptr && adapter->idle;
    if (adapter != nullptr)
        adapter->idle = false;
    if (runUserUpdateCheck)
        runUserUpdateCheck();
    else
        checkForUpdatesNow (true);
    if (adapter != nullptr)
        adapter->idle = wasIdle;
}

void QorClientWnd::showOnlineGuide()
{
    auto* settings = cmn::AppBase::getInstance() != nullptr ? cmn::AppBase::getInstance()->getSettings() : nullptr;
    auto* adapter = QorMain::getAdapterWithoutCreating();
    // Either the stored setting or an earlier showing in this run suppresses the guide. Missing
    // settings or a missing adapter do not; without an adapter there is also nowhere to remember
    // the showing.
    if ((settings != nullptr && settings->getBoolValue (commandsOnlineGuideOffKey, false))
        || (adapter != nullptr && adapter->onlineGuideShown))
        return;
    // Marked before the wizard opens, so a second command arriving while it is up does not open
    // another.
    if (adapter != nullptr)
        adapter->onlineGuideShown = true;
    QorQuickStartWizard::show (QorQuickStartWizard::onlineGuideMode, this, {});
}

//==============================================================================
void QorClientWnd::handlePlayerCommand (int commandID)
{
    const auto transport = commandsTransport();
    if (getEditorScreen() == nullptr || transport == nullptr)
        return;

    switch (commandID)
    {
        case 10150:
            transport->setOutputMute (! transport->isOutputMuted(), true);
            break;
        case 10151:
            commandsToggle (transport->isRhythmPlaybackStarted(), transport->getRhythmPlayer().get());
            break;
        case 10152:
            // Starting needs loaded audio of at least one sample.
            if (transport->isAudioPlaybackStarted())
                commandsToggle (true, transport->getAudioPlayer().get());
            else if (auto player = transport->getAudioPlayer(); player != nullptr && player->getAudioLengthInSamples() >= 1)
                player->start();
            break;
        case 10153:
            commandsToggle (transport->isRecordingStarted(), transport->getRecorder().get());
            break;
        case 10165: // the looper decides between recording and playing
            if (auto looper = transport->getLooper())
                looper->start();
            break;
        case 10166:
            if (auto looper = transport->getLooper())
                looper->stop();
            break;
        case 10164:
            // Four independent tests, not a chain of else: whatever is running is stopped, for
            // example rhythm and recorder together. Each test also keeps stop from being called on
            // a player that is idle.
            if (transport->isRhythmPlaybackStarted())
                commandsToggle (true, transport->getRhythmPlayer().get());
            if (transport->isAudioPlaybackStarted())
                commandsToggle (true, transport->getAudioPlayer().get());
            if (transport->isRecordingStarted())
                commandsToggle (true, transport->getRecorder().get());
            if (transport->isLooperStarted())
                commandsToggle (true, transport->getLooper().get());
            break;
        default:
            break;
    }
}

void QorClientWnd::handleToolPageCommand (int commandID)
{
    auto* editor = getEditorScreen();
    // The cast gives null for a missing panel and for one of another type alike; in both cases the
    // command is dropped.
    auto* tools = editor != nullptr ? dynamic_cast<QorToolsManager*> (editor->getToolsPanel()) : nullptr;
    if (tools == nullptr)
        return;

    // The rhythm commands are dealt with and left first, so a missing rhythm editor does not block
    // the player commands, nor a missing player editor the rhythm ones.
    if (commandID >= 10154 && commandID <= 10156)
    {
        auto* rhythm = tools->getRhythmEditor();
        if (rhythm == nullptr)
            return;
        if (commandID == 10154)
            rhythm->toggleMetronome();
        else if (commandID == 10155)
            rhythm->toggleDrums();
        else
            rhythm->tapTempo();
        return;
    }

    auto* player = tools->getPlayerEditor();
    if (player == nullptr)
        return;
    switch (commandID)
    {
        case 10157: player->cmdAudioRestartFromBeginning(); break;
        case 10158: player->cmdAudioToggleLoop(); break;
        case 10159: player->cmdAudioAssignStartLoop(); break;
        case 10160: player->cmdAudioAssignEndLoop(); break;
        case 10161: player->cmdAudioResetLoop(); break;
        case 10162: player->cmdAudioGotoStart(); break;
        case 10163: player->cmdAudioGotoEnd(); break;
        default: break;
    }
}
} // namespace qor
