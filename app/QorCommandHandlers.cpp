/*
 * Carries out the client window's commands. perform() reads the window's current device manager
 * and editor screen, then either acts on them directly or passes the command to a helper for its
 * family: clipboard, players, tool pages or preset texts. A command whose preconditions do not
 * hold ends silently, so callers need not check first. Preset removal and text export work on a
 * copy taken under the device lock, and the removal goes back through the undo manager. The preset
 * clipboard belongs to the editor screen and outlives the command that filled it. Callable hooks,
 * where set, take the place of the system clipboard, the focus lookup and the update check.
 */
#include "app/QorCommandHandlers.h"

#include "app/QorAppAdapter.h"
#include "app/QorClientWnd.h"
#include "app/QorMain.h"
#include "app/QorQuickStartWizard.h"
#include "common/app/SystemOpener.h"
#include "common/core/FileURL.h"
#include "common/core/NetworkProbes.h"
#include "effects/model/QorEffectInfo.h"
#include "engine/QorFileManager.h"
#include "engine/device/QorDevice.h"
#include "engine/device/QorDeviceManager.h"
#include "engine/device/QorPresetData.h"
#include "engine/device/QorScopedDeviceLock.h"
#include "online/forum/ForumManager.h"
#include "transport/QorTransport.h"
#include "ui/chain/QorChainEditor.h"
#include "ui/main/QorAuditionButton.h"
#include "ui/main/QorEditorClipboard.h"
#include "ui/main/QorEditorToolbar.h"
#include "ui/main/QorEditorManager.h"
#include "ui/main/QorPopupMenus.h"
#include "ui/main/QorPresetEffectsEditor.h"
#include "ui/main/QorPresetInfoEditor.h"
#include "ui/main/QorPresetListEditor.h"
#include "ui/main/QorPresetTextExport.h"
#include "ui/main/QorUndoActions.h"
#include "ui/main/QorUndoManager.h"
#include "ui/main/QorUndonableAction.h"
#include "ui/main/QorWindowKeyboard.h"
#include "ui/params/QorParamEditorBase.h"
#include "ui/tools/QorRhythmEditor.h"
#include "ui/tools/QorPlayerEditor.h"
#include "ui/tools/QorToolsManager.h"

namespace qor
{
namespace
{
// Setting that keeps the online guide closed when true; a missing entry reads as false, so the
// guide may open.
constexpr const char* commandsOnlineGuideOffKey = "qor.dont.show.online-guide";

// Null while the application has no adapter. A command must not bring one into being as a side
// effect, so callers have to handle null.
std::shared_ptr<QorTransport> commandsTransport()
{
    auto* adapter = QorMain::getAdapterWithoutCreating();
    return adapter != nullptr ? adapter->getTransport() : nullptr;
}

// The text export of the preset commands, naming the vendor's site in its last line.
std::unique_ptr<QorPresetTextExport> commandsTextExport (const QorDeviceManager* manager)
{
    auto exporter = std::make_unique<QorPresetTextExport> (manager);
    // getDomain() reduces the site's address to its host name, so no scheme or path ends up in the
    // exported text.
    exporter->setVendorDomain (juce::URL (cmn::findVendorSite()).getDomain());
    // Each value as its editor shows it.
    exporter->setValueTextProvider (QorParamEditorBase::makeValueTextProvider());
    return exporter;
}

// Removes the effect at `index` of the list counted depth-first (each effect followed by the
// effects of its branches, as QorEffectInfoSet::collectEffects counts them); index counts down
// through the effects passed. True when the effect was found and removed.
bool commandsRemoveFlattenedEffect (juce::Array<std::shared_ptr<QorEffectInfo>>& list, int& index)
{
    // Take a list of A and D, where A has the branches [B] and [C]. The depth-first order is A, B,
    // C, D, so index 2 passes A (1 left), passes B in the first branch (0 left) and removes C from
    // the second branch.
    for (int i = 0; i < list.size(); ++i)
    {
        const auto effect = list[i];
        // An empty slot takes no number, so it must not lower index.
        if (effect == nullptr)
            continue;
        if (index == 0)
        {
            // Removing shifts the later entries down, which is harmless because the search ends
            // here. Whatever sits in the removed effect's branches goes with it.
            list.remove (i);
            return true;
        }
        // index is a reference shared by the whole recursion: what a branch counts off stays
        // counted for the next branch and for the effects after this one.
        --index;
        for (int b = 0; b < effect->getNumBranches(); ++b)
            if (commandsRemoveFlattenedEffect (effect->branches[(size_t) b], index))
                return true;
    }
    // Not found here: index has been lowered by the number of effects passed. Index 5 against a
    // list of three plain effects comes back as 2, ready for the caller to go on with.
    return false;
}

// The caller says whether the player is running; the player itself is not asked. Passing true
// therefore means "stop" and cannot start anything. A null player is ignored.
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

// The window must outlive this object, since each command reads its state through it.
QorCommandHandlers::QorCommandHandlers (QorClientWnd& windowToServe) : window (windowToServe)
{
}

// With a closed device no cell is valid, not even the scratch cell. With 100 cells, 0 to 99 pass,
// while -1 or 100 pass only if they equal QorDevice::scratchCell. A true result also proves that
// the device manager exists.
bool QorCommandHandlers::isValidCell (int cell) const
{
    const auto& deviceManager = window.getDeviceManager();
    if (deviceManager == nullptr || ! deviceManager->isDeviceOpen())
        return false;
    return (cell >= 0 && cell < deviceManager->getNumCells()) || cell == QorDevice::scratchCell;
}

// Entry point for a command. The cases differ in what they need: some the editor mode, some just
// an existing editor screen, some an open device, so a new case has to state its own conditions.
void QorCommandHandlers::perform (QorCommandId command)
{
    const auto& deviceManager = window.getDeviceManager();
    auto* editor = window.getEditorScreen();
    // These flags carry null checks with them: editorMode implies a screen, deviceOpen implies a
    // device manager, and a non-null files implies an open device. The cases below dereference on
    // that basis.
    const bool editorMode = editor != nullptr && editor->getMode() == QorEditorMode::Editor;
    const bool deviceOpen = deviceManager != nullptr && deviceManager->isDeviceOpen();
    const auto files = deviceOpen ? deviceManager->getFileManager() : nullptr;

    switch (command)
    {
        case QorCommandId::Editor: // back to the editor mode, once the edits have been dealt with
            // The question comes before the mode test, so a screen already in editor mode still
            // deals with its unsaved edits. A false answer leaves the mode as it is.
            if (editor != nullptr && editor->askToSaveChanges (false) && editor->getMode() != QorEditorMode::Editor)
                editor->handleCurrentModeStartChange (1);
            break;

        case QorCommandId::ResetToFactoryDefaults: // asks first; works on any page
            if (deviceManager != nullptr)
                deviceManager->resetToFactoryDefaults (true);
            break;

        // The backup and its restore work on whatever page is current (the lobby's backup page
        // posts them): they need the editor page to exist, not to show.
        case QorCommandId::CreatePresetsBackup:
            if (window.getEditorPage() != nullptr && files != nullptr)
                files->createDeviceBackupWithGrantedPermissions();
            break;

        case QorCommandId::RestorePresetsBackup: // the file manager asks for the backup file and before overwriting
            // Unlike the backup above, the restore is not held back here by a closed device; it
            // needs just the manager.
            if (window.getEditorPage() != nullptr && deviceManager != nullptr)
                deviceManager->restoreDeviceBackup (cmn::FileURL());
            break;

        case QorCommandId::ShowTuner:
            if (editor != nullptr && deviceOpen)
                if (auto device = deviceManager->getDevice())
                    device->showTunerWindow (! device->isTunerShown());
            break;

        case QorCommandId::ImportPresetData:
            // The order matters: the user is asked about unsaved changes only when an import can
            // follow, and the target cell is read after the answer.
            if (editorMode && files != nullptr && editor->askToSaveChanges (false))
                files->importPresetFromFileToCellWithGrantedPermissions (deviceManager->getCurrentCell());
            break;

        case QorCommandId::ExportPresetData:
            if (editorMode && files != nullptr)
                files->exportCurrentPatchToFileWithGrantedPermissions();
            break;

        case QorCommandId::CopyPresetSettings:
            copyPresetTextToPasteboard();
            break;

        case QorCommandId::CutPresetData:
        case QorCommandId::CopyPresetData:
        case QorCommandId::PasteClipboard:
        case QorCommandId::ClearCurrentPreset:
            handleClipboardCommand (command);
            break;

        case QorCommandId::RemoveEffect:
            // A negative index is turned down by removeEffectFromCurrentCell(), so the selection
            // is passed on unchecked.
            if (editorMode && editor->getCentreEditor() != nullptr)
                removeEffectFromCurrentCell (editor->getCentreEditor()->getSelectedItemIndex());
            break;

        case QorCommandId::SaveChanges:
            if (editor != nullptr)
                editor->saveChanges();
            break;

        case QorCommandId::UndoLastChange:
        case QorCommandId::RedoLastChange:
            // A suspended screen accepts neither undo nor redo. Both work in any editor mode.
            if (editor != nullptr && ! editor->isSuspended())
                if (auto* undo = editor->getUndoManager())
                {
                    if (command == QorCommandId::UndoLastChange && undo->canUndo())
                        undo->undo();
                    else if (command == QorCommandId::RedoLastChange && undo->canRedo())
                        undo->redo();
                }
            break;

        case QorCommandId::DiscardAllChanges:
            askToDiscardChanges();
            break;

        case QorCommandId::RenamePreset:
        case QorCommandId::EditPresetDescription:
            openPresetTextEditor (command == QorCommandId::RenamePreset);
            break;

        case QorCommandId::CheckForUpdates:
            checkForUpdatesByUser();
            break;

        case QorCommandId::CommunityForum:
            // No forum root (a site neither secure nor on the loopback): nothing opens.
            if (const auto root = cmn::ForumManager::getForumRootUrl(); root.isNotEmpty())
                cmn::SystemOpener::openWebAddress (root);
            break;

        case QorCommandId::ShowQuickStartWizard:
            window.showQuickStartWizard ({});
            break;

        case QorCommandId::ShowOnlineGuideWizard:
            showOnlineGuide();
            break;

        case QorCommandId::GlobalOutputOnOff:
        case QorCommandId::ToggleRhythmPlayback:
        case QorCommandId::ToggleBackingTrackPlayback:
        case QorCommandId::ToggleIdeasRecording:
        case QorCommandId::StopAnyPlaybackAndRecording:
        case QorCommandId::ToggleLooperRecPlay:
        case QorCommandId::StopLooper:
            handlePlayerCommand (command);
            break;

        case QorCommandId::ToggleMetronome:
        case QorCommandId::ToggleDrums:
        case QorCommandId::TapTempo:
        case QorCommandId::RestartFromBeginning:
        case QorCommandId::ToggleAudioLoop:
        case QorCommandId::AssignLoopStart:
        case QorCommandId::AssignLoopEnd:
        case QorCommandId::ResetLoop:
        case QorCommandId::GotoStart:
        case QorCommandId::GotoEnd:
            handleToolPageCommand (command);
            break;

        case QorCommandId::ShowImpulsesManager:
            if (editor != nullptr)
                editor->showImpulsesPage();
            break;

        case QorCommandId::SelectedEffectOptions: // the selected effect's menu, at the mouse
            if (editorMode && editor->getCentreEditor() != nullptr)
                if (auto* chain = editor->getCentreEditor()->getChainEditor())
                    chain->showItemMenu (nullptr, nullptr);
            break;

        case QorCommandId::ShowAudition: // what a click on the toolbar's button does
            // A toolbar that exists but is not on screen does not count, so the command cannot
            // press a button the user does not see.
            if (auto* toolbar = editor != nullptr ? editor->getToolbar() : nullptr; toolbar != nullptr && toolbar->isShowing())
                if (auto* audition = toolbar->getAuditionButton())
                    audition->triggerClick();
            break;

        case QorCommandId::ControllerAssign: // the controller window on the preset as edited
            if (editorMode && editor->getCentreEditor() != nullptr)
                if (auto preset = editor->getCentreEditor()->getEditedPresetData())
                {
                    // Read before the move: the order in which arguments are evaluated is
                    // unspecified, so preset->chainSelection inside the call could meet an already
                    // emptied pointer.
                    const int selected = preset->chainSelection;
                    editor->showControllerAssignments (std::move (preset), selected, -2);
                }
            break;

        // ShowDevicesScanLog: this platform's audio layer keeps no device scan log, so there is
        // nothing to show. EffectDragStarted and EffectDragEnded only mark drags. The window
        // handles the rest itself.
        default:
            break;
    }
}

//==============================================================================
void QorCommandHandlers::handleClipboardCommand (QorCommandId command)
{
    // Each command gets its own short-lived QorEditorClipboard. It is filled from the screen's
    // clipboard, runs one operation and hands its content back to the screen.
    const auto& deviceManager = window.getDeviceManager();
    auto* editor = window.getEditorScreen();
    if (editor == nullptr || editor->getMode() != QorEditorMode::Editor || editor->getUndoManager() == nullptr)
        return;

    // Cut, Copy and Paste act on the current cell, Clear on the cell the screen showed last.
    const int cell = command == QorCommandId::ClearCurrentPreset ? editor->getShownCell() : deviceManager->getCurrentCell();
    // For Cut and Paste the cell serves just this check, as their calls below take no cell.
    if (! isValidCell (cell) || (command == QorCommandId::PasteClipboard && ! editor->hasClipboardPreset()))
        return;

    // Declared before the clipboard that receives a reference to it, so it is destroyed after the
    // clipboard.
    const auto exporter = commandsTextExport (deviceManager.get());
    QorEditorClipboard clipboard (*editor, *editor->getUndoManager(), *exporter);
    // Without this the new object would start without the preset copied by an earlier command, and
    // Paste would have nothing to insert.
    clipboard.setClipboard (editor->getClipboard());
    if (writeToPasteboard)
        clipboard.writeToPasteboard = writeToPasteboard;

    // The screen holds the clipboard between commands: it has the copy before anyone asks
    // whether Paste is possible.
    juce::Component::SafePointer<QorEditorManager> screen (editor);
    // Both callbacks refer to the local clipboard object, so they are valid only until this method
    // returns. The screen is held by a safe pointer, which turns null if the screen is deleted
    // while the command runs.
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
        screen->setClipboard (clipboard.getClipboard());
        // getSelectedRow (0) is the first selected row, or -1 when nothing is selected.
        if (auto* list = screen->getPresetListEditor())
            list->updateButtons (list->getListBox().getSelectedRow (0));
    };

    switch (command)
    {
        case QorCommandId::CutPresetData:  clipboard.cutCurrentCell(); break;
        case QorCommandId::CopyPresetData: clipboard.copyCellToClipboard (cell); break;
        case QorCommandId::PasteClipboard: clipboard.pasteIntoCurrentCell(); break;
        // perform() sends four commands here, so what remains is ClearCurrentPreset. A further
        // command routed here would clear the cell unless it gets its own case.
        default:                           clipboard.clearShownCell(); break;
    }
    // Hands the content over once more, for operations that ran neither callback; the local
    // clipboard is about to be destroyed.
    if (screen != nullptr)
        screen->setClipboard (clipboard.getClipboard());
}

void QorCommandHandlers::copyPresetTextToPasteboard()
{
    // Reads the preset without changing it, so it works in any editor mode and needs no undo
    // manager.
    const auto& deviceManager = window.getDeviceManager();
    if (window.getEditorScreen() == nullptr || deviceManager == nullptr || ! deviceManager->isDeviceOpen())
        return;
    const int cell = deviceManager->getCurrentCell();
    std::shared_ptr<QorPresetData> preset;
    {
        // The lock covers just the copying. The slower work of building the text runs on the copy
        // after the lock has been released.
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

// effectIndex counts depth-first through the branches. The result is true only if the undo manager
// reports that the change was performed; each failed precondition gives false and leaves the
// preset untouched.
bool QorCommandHandlers::removeEffectFromCurrentCell (int effectIndex)
{
    const auto& deviceManager = window.getDeviceManager();
    auto* editor = window.getEditorScreen();
    if (editor == nullptr || editor->getMode() != QorEditorMode::Editor || editor->getCentreEditor() == nullptr || effectIndex < 0)
        return false;
    auto* undo = editor->getUndoManager();
    const int cell = deviceManager != nullptr ? deviceManager->getCurrentCell() : -1;
    // isValidCell() also turns down a missing manager, so deviceManager is used without a further
    // check from here on.
    if (undo == nullptr || ! isValidCell (cell))
        return false;

    std::shared_ptr<QorPresetData> copy;
    {
        // The clone is made under the lock and edited outside it. The preset on show stays as it
        // was until the undoable action runs.
        const QorScopedDeviceLock lock (deviceManager.get());
        if (const auto shown = QorUndonableAction::getShownPreset (deviceManager.get(), cell))
            copy = shown->clone();
    }
    if (copy == nullptr)
        return false;

    // Removing the effect from the list that holds it keeps every other list as it was, so the
    // chain stays well-formed; a splitter takes its branches with it.
    int remaining = effectIndex;
    // The search counts remaining down, which is why effectIndex is kept apart: it is needed again
    // for the selection. An index past the last effect ends here, before any undo step is opened.
    if (! commandsRemoveFlattenedEffect (copy->chain.items, remaining))
        return false;
    // The same number now points at the effect that moved up into the gap. If index 3 of four
    // effects was removed, no effect has that number any more, hence the limiting that follows.
    copy->chainSelection = effectIndex;
    ChangeCellDataAction::limitSelection (*copy);

    // A transaction of its own keeps the removal apart from earlier edits, so undoing it does not
    // take them back too.
    undo->beginNewTransaction ({});
    return undo->perform (new ChangeCellDataAction (editor, cell, copy));
}

void QorCommandHandlers::askToDiscardChanges()
{
    auto* app = cmn::AppBase::getInstance();
    if (app == nullptr)
        return;
    // The answer arrives in a callback, possibly after the window is gone, so the callback holds a
    // weak reference instead of this object or the window.
    juce::WeakReference<QorClientWnd> weak (&window);
    app->showAskUser (juce::translate ("All unsaved changes will be lost. Are you sure you want to continue?"),
                      juce::ModalCallbackFunction::create ([weak] (int result)
                      {
                          // Anything but 1 counts as a refusal and keeps the changes.
                          if (result != 1)
                              return;
                          if (auto* self = weak.get())
                              if (auto* editor = self->getEditorScreen())
                                  editor->discardChanges (true);
                      }),
                      juce::translate ("OK"));
}

void QorCommandHandlers::openPresetTextEditor (bool presetName)
{
    // A menu's command acts on the list row or the box whose menu was used; a key's on the list
    // or the box holding the keyboard focus.
    auto openFor = [presetName] (juce::Component* c, int row) {
        if (auto* list = dynamic_cast<QorPresetListEditor*> (c))
        {
            // The list edits names only, so a description command is not handled here.
            if (! presetName)
                return false;
            // A menu passes the row it was opened on; a key passes -1, which falls back to the
            // first selected row.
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

    // A menu source takes precedence over the focus, and the return below holds even if openFor()
    // cannot use that component.
    if (const auto source = QorPopupMenus::takeChosenMenuSource(); source.component != nullptr)
    {
        // The field opens once the window has the keyboard back from the menu.
        whenWindowHasKeyboard (*source.component, [openFor, source] {
            // The callback may run later, when the component has been deleted or hidden; the field
            // then stays closed.
            if (source.component != nullptr && source.component->isShowing())
                openFor (source.component.getComponent(), source.row);
        });
        return;
    }

    auto* focused = findFocusedComponent ? findFocusedComponent() : juce::Component::getCurrentlyFocusedComponent();
    if (focused == nullptr)
        return;

    // The walk starts at the parent, since the focus is expected on a child inside the list. For a
    // rename the whole chain is searched for a list first, so a list wins over an info editor that
    // is nearer to the focus.
    if (presetName)
        for (auto* c = focused->getParentComponent(); c != nullptr; c = c->getParentComponent())
            if (dynamic_cast<QorPresetListEditor*> (c) != nullptr)
            {
                openFor (c, -1);
                return;
            }

    // Reached by description commands directly, and by a rename when no list encloses the focus.
    for (auto* c = focused->getParentComponent(); c != nullptr; c = c->getParentComponent())
        if (dynamic_cast<QorPresetInfoEditor*> (c) != nullptr)
        {
            openFor (c, -1);
            return;
        }
}

void QorCommandHandlers::checkForUpdatesByUser()
{
    // Ctrl is the command modifier here: a check invoked with it held does nothing.
    if (juce::ModifierKeys::getCurrentModifiers().isCtrlDown())
        return;

    // A scope object: it lasts until this method returns and so spans the call that starts the
    // check.
    const QorAppAdapter::ScopedNotIdle notIdle (QorMain::getAdapterWithoutCreating());
    if (runUserUpdateCheck)
        runUserUpdateCheck();
    else
        window.checkForUpdatesNow (true);
}

void QorCommandHandlers::showOnlineGuide()
{
    // Without an application object there are no settings, and the guide counts as not switched
    // off.
    auto* settings = cmn::AppBase::getInstance() != nullptr ? cmn::AppBase::getInstance()->getSettings() : nullptr;
    auto* adapter = QorMain::getAdapterWithoutCreating();
    if ((settings != nullptr && settings->getBoolValue (commandsOnlineGuideOffKey, false))
        || (adapter != nullptr && adapter->isOnlineGuideShown()))
        return;
    // Marked before the wizard opens, so a repeated command finds the mark and returns. Without an
    // adapter nothing keeps the mark, and the guide can open again.
    if (adapter != nullptr)
        adapter->setOnlineGuideShown (true);
    QorQuickStartWizard::show (QorQuickStartWizard::onlineGuideMode, &window, {});
}

//==============================================================================
void QorCommandHandlers::handlePlayerCommand (QorCommandId command)
{
    // The shared pointer keeps the transport alive for the whole command. The editor screen only
    // has to exist; its mode does not matter.
    const auto transport = commandsTransport();
    if (window.getEditorScreen() == nullptr || transport == nullptr)
        return;

    switch (command)
    {
        case QorCommandId::GlobalOutputOnOff:
            transport->setOutputMute (! transport->isOutputMuted(), true);
            break;
        case QorCommandId::ToggleRhythmPlayback:
            commandsToggle (transport->isRhythmPlaybackStarted(), transport->getRhythmPlayer().get());
            break;
        case QorCommandId::ToggleBackingTrackPlayback:
            // Starting needs loaded audio of at least one sample.
            if (transport->isAudioPlaybackStarted())
                commandsToggle (true, transport->getAudioPlayer().get());
            else if (auto player = transport->getAudioPlayer(); player != nullptr && player->getAudioLengthInSamples() >= 1)
                player->start();
            break;
        case QorCommandId::ToggleIdeasRecording:
            commandsToggle (transport->isRecordingStarted(), transport->getRecorder().get());
            break;
        case QorCommandId::ToggleLooperRecPlay: // the looper decides between recording and playing
            if (auto looper = transport->getLooper())
                looper->start();
            break;
        case QorCommandId::StopLooper:
            if (auto looper = transport->getLooper())
                looper->stop();
            break;
        case QorCommandId::StopAnyPlaybackAndRecording:
            // Separate tests rather than an else chain, because several of these may run at once.
            // Each is tested first and toggled with true, so idle players are left alone and none
            // is started.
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

void QorCommandHandlers::handleToolPageCommand (QorCommandId command)
{
    auto* editor = window.getEditorScreen();
    // The cast gives null both for a missing panel and for a panel of another type; either way the
    // command is dropped.
    auto* tools = editor != nullptr ? dynamic_cast<QorToolsManager*> (editor->getToolsPanel()) : nullptr;
    if (tools == nullptr)
        return;

    // The rhythm commands are finished before the player editor is looked up, so they work even
    // when there is none, and the other way round.
    if (command == QorCommandId::ToggleMetronome || command == QorCommandId::ToggleDrums || command == QorCommandId::TapTempo)
    {
        auto* rhythm = tools->getRhythmEditor();
        if (rhythm == nullptr)
            return;
        if (command == QorCommandId::ToggleMetronome)
            rhythm->toggleMetronome();
        else if (command == QorCommandId::ToggleDrums)
            rhythm->toggleDrums();
        else
            rhythm->tapTempo();
        return;
    }

    auto* player = tools->getPlayerEditor();
    if (player == nullptr)
        return;
    // What is left concerns the audio player editor. An id without a case here is ignored.
    switch (command)
    {
        case QorCommandId::RestartFromBeginning: player->cmdAudioRestartFromBeginning(); break;
        case QorCommandId::ToggleAudioLoop:      player->cmdAudioToggleLoop(); break;
        case QorCommandId::AssignLoopStart:      player->cmdAudioAssignStartLoop(); break;
        case QorCommandId::AssignLoopEnd:        player->cmdAudioAssignEndLoop(); break;
        case QorCommandId::ResetLoop:            player->cmdAudioResetLoop(); break;
        case QorCommandId::GotoStart:            player->cmdAudioGotoStart(); break;
        case QorCommandId::GotoEnd:              player->cmdAudioGotoEnd(); break;
        default:                                 break;
    }
}
} // namespace qor
