/*
 * Runs the main window: it asks for the audio device, switches between the welcome, editor and
 * lobby pages, and describes and performs the command table. initialise() registers the commands
 * and shows the welcome page; InitOnStartup then has the device manager open the device, and
 * deviceOpened and deviceClosed lead through showDocument to the editor or back to the welcome
 * page. The first showing of the editor leads through the quick start to the device question, the
 * unmuting and the delayed update check. Late calls into the window go through weak references or
 * safe pointers.
 */
#include "app/QorClientWnd.h"

#include "app/QorAppAdapter.h"
#include "app/QorCommandHandlers.h"
#include "app/QorLobbyView.h"
#include "app/QorMain.h"
#include "app/QorMidiNavigationGate.h"
#include "app/QorQuickStartWizard.h"
#include "common/app/QorTestEvents.h"
#include "app/QorWelcomeViewImpl.h"
#include "common/app/BackgroundJobManager.h"
#include "common/app/CommandLineParser.h"
#include "common/app/Localization.h"
#include "common/app/MasterLevelWatcher.h"
#include "common/app/ScopedWaitCursor.h"
#include "common/core/FileURL.h"
#include "common/core/NetworkProbes.h"
#include "common/meters/MeterComp.h"
#include "common/ui/lookandfeel/ResourceImage.h"
#include "engine/QorFileManager.h"
#include "engine/device/QorDevice.h"
#include "engine/device/QorDeviceManager.h"
#include "engine/midi/QorMidiCtrlManager.h"
#include "engine/midi/QorMidiCtrlMappingSet.h"
#include "online/forum/ForumConfig.h"
#include "transport/QorTransport.h"
#include "ui/main/QorEditorManager.h"
#include "ui/main/QorOnlineBrowserRegistry.h"
#include "ui/params/QorParamIrControl.h"
#include "ui/tools/QorToolsManager.h"

#include <cmath>
#include <vector>

namespace qor
{
namespace
{
// Interval at which timerCallback looks whether the device is still opening, in milliseconds.
constexpr int clientLoadingPollMs = 50;

// Gives the page name used in the test events. A null page fails both casts and ends as "none"; a
// page that is neither welcome nor editor counts as "lobby", so a new kind of page needs its own
// test before the last line.
juce::String clientPageName (const cmn::ViewBase* page)
{
    if (dynamic_cast<const cmn::WelcomeViewBase*> (page) != nullptr)
        return "welcome";
    if (dynamic_cast<const cmn::EditorViewBase*> (page) != nullptr)
        return "editor";
    return page != nullptr ? "lobby" : "none";
}

cmn::AppBase* clientApp() { return cmn::AppBase::getInstance(); }

juce::PropertiesFile* clientSettings()
{
    auto* app = clientApp();
    return app != nullptr ? app->getSettings() : nullptr;
}

// The quick start is not shown when the user switched it off or it was shown in this run.
bool clientQuickStartSkipped()
{
    // Missing settings or a missing adapter count as "not skipped". Either reason alone is enough
    // to skip, so the quick start shows at most once per run even when the setting would allow it.
    auto* settings = clientSettings();
    auto* adapter = QorMain::getAdapterWithoutCreating();
    return (settings != nullptr && settings->getBoolValue ("qor.dont.show.quick-start", false))
           || (adapter != nullptr && adapter->isQuickStartShown());
}

// Categories of the command table: general, preset, or a tool page (rhythm player, backing
// track, ideas recorder, loop station).
enum ClientCommandCategory
{
    clientGeneral,
    clientPreset,
    clientRhythmTool,
    clientBackingTool,
    clientRecorderTool,
    clientLooperTool
};

// One command as getCommandInfo hands it to JUCE. A null name is allowed and marks a command whose
// name is put together from translated words.
struct ClientCommandRow
{
    QorCommandId id;
    const char* name;
    ClientCommandCategory category;
    int keyCode;   // 0: no default key
    int modifiers; // juce::ModifierKeys flags
    bool hidden;
    bool asIs;     // the short name is not translated
};

// The table is built on the first call and then shared, so pointers to its rows stay valid.
// getAllCommands and perform both work from it: a command without a row is neither registered nor
// performed here. The default key and modifier pairs are distinct, for example 's' with cmd saves
// the changes and 's' with cmd and shift saves the chain as a preset; a new row should keep them
// so, or two commands claim one key.
const std::vector<ClientCommandRow>& clientCommandRows()
{
    constexpr int cmd = juce::ModifierKeys::commandModifier;
    constexpr int shift = juce::ModifierKeys::shiftModifier;
    static const std::vector<ClientCommandRow> rows {
        { QorCommandId::Editor, "Editor", clientGeneral, 0, 0, true, false },
        { QorCommandId::OnlinePresets, "Online presets", clientGeneral, 0, 0, false, false },
        { QorCommandId::InitOnStartup, "InitOnStartup", clientPreset, 0, 0, true, true },
        { QorCommandId::ResetToFactoryDefaults, "Reset to Factory Defaults", clientGeneral, 0, 0, false, false },
        { QorCommandId::CreatePresetsBackup, "Create a presets backup", clientGeneral, 'b', cmd | shift, false, false },
        { QorCommandId::RestorePresetsBackup, "Restore a presets backup", clientGeneral, 'r', cmd | shift, false, false },
        { QorCommandId::ShowTuner, "Show tuner", clientGeneral, 't', cmd, false, false },
        { QorCommandId::Options, "Options", clientGeneral, juce::KeyPress::F2Key, 0, false, false },
        { QorCommandId::AudioDevices, "Audio devices", clientGeneral, juce::KeyPress::F3Key, 0, false, false },
        { QorCommandId::MidiOptions, "MIDI options", clientPreset, 0, 0, true, false },
        { QorCommandId::Help, "Help", clientGeneral, juce::KeyPress::F1Key, 0, false, false },
        { QorCommandId::ImportPresetData, "Import the preset data from a file", clientPreset, 'i', cmd, false, false },
        { QorCommandId::ExportPresetData, "Export the preset data to a file", clientPreset, 'e', cmd, false, false },
        { QorCommandId::ControllerAssign, nullptr, clientPreset, 0, 0, true, false },
        { QorCommandId::CopyPresetSettings, "Copy the preset settings to the Clipboard", clientPreset, 0, 0, true, false },
        { QorCommandId::CutPresetData, "Cut the preset data and put it on the Clipboard", clientPreset, 'x', cmd, false, false },
        { QorCommandId::CopyPresetData, "Copy the preset data and put it on the Clipboard", clientPreset, 'c', cmd, false, false },
        { QorCommandId::PasteClipboard, "Paste the contents of the Clipboard", clientPreset, 'v', cmd, false, false },
        { QorCommandId::ClearCurrentPreset, "Clear current preset", clientPreset, juce::KeyPress::deleteKey, cmd, false, false },
        { QorCommandId::RemoveEffect, "Remove the effect", clientPreset, 0, 0, true, false },
        { QorCommandId::SelectedEffectOptions, "Selected effect options", clientPreset, 0, 0, true, false },
        { QorCommandId::SaveChanges, "Save changes", clientPreset, 's', cmd, false, false },
        { QorCommandId::UndoLastChange, "Undo a last change", clientPreset, 'z', cmd, false, false },
        { QorCommandId::RedoLastChange, "Redo a last change", clientPreset, 'y', cmd, false, false },
        { QorCommandId::DiscardAllChanges, "Discard all changes", clientPreset, 'z', cmd | shift, false, false },
        { QorCommandId::RenamePreset, "Rename the preset", clientPreset, 0, 0, true, true },
        { QorCommandId::EditPresetDescription, "Edit the preset description", clientPreset, 0, 0, true, true },
        { QorCommandId::NextPreset, "Next preset", clientPreset, juce::KeyPress::downKey, shift, false, false },
        { QorCommandId::PrevPreset, "Prev preset", clientPreset, juce::KeyPress::upKey, shift, false, false },
        { QorCommandId::NextBank, "Next bank", clientPreset, juce::KeyPress::downKey, cmd, false, false },
        { QorCommandId::PrevBank, "Prev bank", clientPreset, juce::KeyPress::upKey, cmd, false, false },
        { QorCommandId::BankPresetA, "Bank preset A", clientPreset, '1', cmd, false, false },
        { QorCommandId::BankPresetB, "Bank preset B", clientPreset, '2', cmd, false, false },
        { QorCommandId::BankPresetC, "Bank preset C", clientPreset, '3', cmd, false, false },
        { QorCommandId::BankPresetD, "Bank preset D", clientPreset, '4', cmd, false, false },
        { QorCommandId::CheckForUpdates, "Check for Updates", clientGeneral, 0, 0, true, false },
        { QorCommandId::CommunityForum, "Vantrel Community Forum", clientGeneral, 0, 0, true, false },
        { QorCommandId::ShowQuickStartWizard, "Show quick start wizard", clientGeneral, 0, 0, true, false },
        { QorCommandId::ShowOnlineGuideWizard, "Show online guide wizard", clientGeneral, 0, 0, true, false },
        { QorCommandId::ShowDevicesScanLog, "Show devices scan log", clientGeneral, 0, 0, true, false },
        { QorCommandId::ShowImpulsesManager, "Show impulses manager", clientGeneral, 0, 0, true, false },
        { QorCommandId::SaveChainAsPreset, "Save current effects chain as a preset", clientGeneral, 's', cmd | shift, false, false },
        { QorCommandId::EffectDragStarted, "Effect drag started", clientGeneral, 0, 0, true, false },
        { QorCommandId::EffectDragEnded, "Effect drag ended", clientGeneral, 0, 0, true, false },
        { QorCommandId::GlobalOutputOnOff, "Global output On/Off", clientGeneral, 'm', cmd, false, false },
        { QorCommandId::ToggleRhythmPlayback, "Toggle rhythm playback", clientRhythmTool, 'd', cmd, false, false },
        { QorCommandId::ToggleMetronome, "Toggle metronome", clientRhythmTool, 0, 0, false, false },
        { QorCommandId::ToggleDrums, "Toggle drums", clientRhythmTool, 0, 0, false, false },
        { QorCommandId::TapTempo, "Tap tempo", clientRhythmTool, 0, 0, false, false },
        { QorCommandId::ToggleLooperRecPlay, "Toggle looper rec/play", clientLooperTool, 'o', cmd, false, true },
        { QorCommandId::StopLooper, "Stop looper", clientLooperTool, 'o', cmd | shift, false, true },
        { QorCommandId::ToggleBackingTrackPlayback, "Toggle backing track playback", clientBackingTool, 'a', cmd, false, false },
        { QorCommandId::RestartFromBeginning, "Restart from beginning", clientBackingTool, 'a', cmd | shift, false, false },
        { QorCommandId::GotoStart, "Goto start", clientBackingTool, juce::KeyPress::homeKey, cmd, false, false },
        { QorCommandId::GotoEnd, "Goto end", clientBackingTool, juce::KeyPress::endKey, cmd, false, false },
        { QorCommandId::ToggleAudioLoop, "Toggle audio loop", clientBackingTool, 'l', cmd, false, false },
        { QorCommandId::ResetLoop, "Reset loop", clientBackingTool, 'l', cmd | shift, false, false },
        { QorCommandId::AssignLoopStart, "Assign loop start", clientBackingTool, '[', cmd, false, false },
        { QorCommandId::AssignLoopEnd, "Assign loop end", clientBackingTool, ']', cmd, false, false },
        { QorCommandId::ToggleIdeasRecording, "Toggle ideas recording", clientRecorderTool, 'r', cmd, false, true },
        { QorCommandId::StopAnyPlaybackAndRecording, "Stop any playback & recording", clientGeneral, 0, 0, false, true },
        { QorCommandId::ShowAudition, "Show Audition", clientGeneral, 'u', cmd, false, true },
    };
    return rows;
}

// Linear search by numeric command ID. Null means that the command is not one of this window's,
// which the callers use to pass it on or refuse it.
const ClientCommandRow* findClientCommandRow (juce::CommandID id)
{
    for (const auto& row : clientCommandRows())
        if (toCommandID (row.id) == id)
            return &row;
    return nullptr;
}

juce::String clientCategoryName (ClientCommandCategory category)
{
    switch (category)
    {
        case clientGeneral: return "General";
        case clientPreset: return "Preset";
        case clientRhythmTool: return "Tools : Rhythm player";
        case clientBackingTool: return "Tools : Backing track";
        case clientRecorderTool: return "Tools : Ideas recorder";
        case clientLooperTool: return "Tools : Loop station";
    }
    return {};
}

// The key-mapping XML of the default mappings' differences: written only when there are any.
constexpr const char* shortcutsKey = "sortcuts";
constexpr const char* controllersKey = "midi_ctrls";
} // namespace

// Sets up the replaceable callbacks through which the window acts. The gain and mode callbacks
// capture the raw manager pointer and accept a null one; the deviceManager member keeps the
// manager alive for as long as the window holds them.
QorClientWnd::QorClientWnd (std::shared_ptr<QorDeviceManager> manager, bool mainWindow)
    : cmn::ClientWndBase (mainWindow), deviceManager (std::move (manager)),
      commandHandlers (std::make_unique<QorCommandHandlers> (*this))
{
    // Both are function members, so they can be exchanged or emptied; the places that call them
    // test for an empty function first.
    runUpdateCheck = [this] { checkForUpdatesNow (false); };
    callAfterDelay = [this] (int milliseconds, std::function<void()> call) { delayedCall.start (milliseconds, std::move (call)); };

    auto* managerPtr = deviceManager.get();
    onInputModeChanged = [managerPtr] (int mode)
    {
        if (managerPtr == nullptr)
            return;
        // Only modes 0 to 2 reach the device manager: 5 becomes 2 and -1 becomes 0. The test event
        // reports the clamped value, not the requested one.
        const int clamped = juce::jlimit (0, 2, mode);
        managerPtr->setInputMode (clamped);
        QorTestEvents::report ("input mode " + juce::String (clamped));
        QorTestEvents::reportCapturePosition();
    };
    onInputGainChanged = [managerPtr] (float decibels)
    {
        if (managerPtr != nullptr)
            managerPtr->setInputGain (gainForDecibels (decibels), true);
    };
    // Of the pair only the second value, the end of the change, is applied. The call goes through
    // the onInputGainChanged member, so a replacement of that callback takes effect here as well.
    // The output pair below works the same way.
    onInputGainChangedPair = [this] (float, float decibels) { onInputGainChanged (decibels); };
    onOutputGainChanged = [managerPtr] (float decibels)
    {
        if (managerPtr != nullptr)
            managerPtr->setOutputGain (gainForDecibels (decibels), true);
    };
    onOutputGainChangedPair = [this] (float, float decibels) { onOutputGainChanged (decibels); };
}

// Takes the window down in a fixed order: first whatever could still call into it (update checker,
// timer, cell selector, key listener, device listener), then the tuner and the device, then the
// stored shortcuts, and the document last.
QorClientWnd::~QorClientWnd()
{
    // First: a background check may be asking getUpdateCheckUrl on the checker thread.
    stopUpdateChecker();
    // The impulse slots are shared by the parameter editors. They are cleared only when they still
    // belong to this window's document, so that slots set from another document stay in place.
    if (document != nullptr && QorParamIrControl::getImpulseSlots() == document->getImpulseSlots())
        QorParamIrControl::setImpulseSlots (nullptr);
    stopTimer();
    loadingWindow.reset();
    // The selector belongs to its call-out and may outlive this window, so it must not keep the
    // window as a listener.
    if (auto* selector = openCellSelector.get())
        selector->removeListener (this);

    auto* app = clientApp();
    // The listener was added only if initialise() got that far on the main client; keysListening
    // remembers it. The key mappings belong to the application, which must still exist for the
    // removal.
    if (keysListening && app != nullptr)
        removeKeyListener (app->getCommandManager().getKeyMappings());
    keysListening = false;

    if (deviceManager != nullptr)
    {
        // Must come before closeDevice(): otherwise the closing could call deviceClosed() on this
        // window and make it show a page while it is being destroyed.
        deviceManager->removeListener (this);

        // An open tuner goes before the device does.
        if (document != nullptr && document->isTunerShown() && getEditorScreen() != nullptr && deviceManager->isDeviceOpen())
            document->showTunerWindow (! document->isTunerShown());

        // The device is shared through the manager, so only the main client closes it; another
        // client window that goes away leaves it running.
        if (isMainClient())
            deviceManager->closeDevice();
    }

    if (isMainClient())
    {
        // The gate's functions were made for this window, so the MIDI manager gets an empty one
        // before the window is gone.
        if (auto* adapter = QorMain::getAdapterWithoutCreating())
            if (adapter->getMidiCtrlManager() != nullptr)
                adapter->getMidiCtrlManager()->setNavigationGate ({});
        // Has to run while the command manager and the MIDI controller manager still exist, since
        // it reads the mappings from both.
        writeShortcutsAndControllers();
    }

    document.reset();
    removeAllChangeListeners();
}

// Stores the keyboard shortcuts and the MIDI controller mappings as XML in the settings. Without
// an application or its settings nothing is written and the stored values stay as they were.
void QorClientWnd::writeShortcutsAndControllers()
{
    auto* app = clientApp();
    auto* settings = clientSettings();
    if (app == nullptr || settings == nullptr)
        return;

    // The old value is removed first because a new one is written only when there are differences
    // from the default keys. Otherwise a user who went back to the defaults would get the old
    // shortcuts again at the next start.
    settings->removeValue (shortcutsKey);
    if (auto changes = app->getCommandManager().getKeyMappings()->createXml (true))
        if (changes->getNumChildElements() > 0)
            settings->setValue (shortcutsKey, changes.get());

    settings->removeValue (controllersKey);
    std::unique_ptr<juce::XmlElement> controllers;
    if (auto* adapter = QorMain::getAdapterWithoutCreating())
        if (auto manager = adapter->getMidiCtrlManager())
            if (auto* mappings = manager->getMappingSet())
            {
                // The application has no default controller mappings: compare with an empty set.
                QorMidiCtrlMappingSet none (*manager);
                // The empty set is needed only for this call: the XML is complete on return, and
                // the set goes out of scope with the block.
                controllers = mappings->createXml (none);
            }
    // Unlike the shortcuts, the controller value is written even when there is no mapping set; it
    // is then an element without children.
    if (controllers == nullptr)
    {
        controllers = std::make_unique<juce::XmlElement> ("MidiCtrlsMappings");
        controllers->setAttribute ("basedOnDefaults", "1");
    }
    settings->setValue (controllersKey, controllers.get());
    settings->saveIfNeeded();
}

// Prepares the window after construction; false from the base class ends it before anything is
// registered. Commands, shortcuts, the output hold and the MIDI gate are set up for the main
// client only, while the device listener is added for each client window with a device manager.
bool QorClientWnd::initialise()
{
    if (! cmn::ClientWndBase::initialise())
        return false;
    startVendorSiteProbe();
    setWindowIcon (cmn::loadResourceImage (iconResource));
    setOpaque (true);
    setWantsKeyboardFocus (isMainClient());
    document.reset();

    // The quick start will mute the output when the editor first shows; the editor may unmute it
    // as soon as the device starts, so until then the output is held silent.
    if (auto* adapter = QorMain::getAdapterWithoutCreating();
        adapter != nullptr && adapter->getTransport() != nullptr && isMainClient() && ! clientQuickStartSkipped())
        adapter->getTransport()->setOutputHeld (true);

    if (auto* app = clientApp(); app != nullptr && isMainClient())
    {
        auto& commands = app->getCommandManager();
        // The order matters: resetToDefaultMappings() takes the default keys from the registered
        // commands, so registration comes first. The stored XML holds only the differences from
        // those defaults and is therefore applied last.
        commands.registerAllCommandsForTarget (this);
        auto* keys = commands.getKeyMappings();
        keys->resetToDefaultMappings();
        if (auto* settings = clientSettings())
            if (auto stored = settings->getXmlValue (shortcutsKey))
                keys->restoreFromXml (*stored);
        addKeyListener (keys);
        keysListening = true;
    }

    // MIDI preset navigation never asks; with auto-save on it saves the cell it leaves.
    if (auto* adapter = QorMain::getAdapterWithoutCreating();
        adapter != nullptr && adapter->getMidiCtrlManager() != nullptr && isMainClient())
    {
        // The gate can be asked after the window has gone, so it holds a weak reference and then
        // gets a null editor. It asks for the kept editor page, not the current page, so it also
        // finds the editor while another page is in front.
        juce::WeakReference<QorClientWnd> weak (this);
        adapter->getMidiCtrlManager()->setNavigationGate (QorMidiNavigationGate::create (
            [weak] { return weak != nullptr ? dynamic_cast<QorEditorManager*> (weak->getEditorPage().get()) : nullptr; },
            [] { return clientSettings(); }));
    }

    if (getWelcomePage() == nullptr)
        showView (welcomeKind);
    if (deviceManager != nullptr)
    {
        // Removing first keeps a repeated initialise() from registering the window twice, which
        // would bring each device notice twice.
        deviceManager->removeListener (this);
        deviceManager->addListener (this);
    }
    return true;
}

void QorClientWnd::startVendorSiteProbe()
{
    // The vendor site is found on the background job pool so that start-up never waits for the
    // network; whoever needs the address first waits for this probe's result.
    auto* app = QorMain::getInstanceWithoutCreating();
    if (app == nullptr)
        return;
    if (auto* settings = app->getSettings())
    {
        cmn::NetworkProbes::applySettings (*settings);
        cmn::ForumConfig::setProcessApiKey (settings->getValue (cmn::ForumConfig::apiKeySetting));
    }
    cmn::NetworkProbes::applyEnvironment();
    // The job captures nothing, so it may finish after this window has been closed.
    if (auto* jobs = app->getBackgroundJobManager())
        jobs->getPool().addJob ([] { cmn::findVendorSite(); });
}

// The dot is included because juce::File::getFileExtension() returns it too, and the callers
// compare the two strings directly.
juce::String QorClientWnd::getLanguageFileExtension()
{
    return "." + cmn::Localization::languageFileSuffix;
}

// Converts decibels to a linear factor, 10 to the power of dB / 20: 0 dB gives 1, -20 dB gives
// 0.1. At -100 dB and below the result is exactly 0, so the lowest slider position is real silence
// and not a very small gain.
float QorClientWnd::gainForDecibels (float decibels) noexcept
{
    return decibels > -100.0f ? std::pow (10.0f, decibels * 0.05f) : 0.0f;
}

// Turns a command line into a list of distinct paths in their given order. A parser error gives an
// empty list, so no path is opened from a line that was only partly understood. The paths are not
// checked for existence here; openCommandLine does that.
juce::StringArray QorClientWnd::parseCommandLinePaths (const juce::String& commandLine)
{
    juce::String text (commandLine);
    const juce::String revisionsMode ("-NSDocumentRevisionsDebugMode YES");
    // Each pass shortens the text by the length of the match, so the loop ends. The search ignores
    // case and starts again from the beginning, so repeated copies are removed as well.
    for (int at = text.indexOfIgnoreCase (revisionsMode); at >= 0; at = text.indexOfIgnoreCase (revisionsMode))
        text = text.replaceSection (at, revisionsMode.length(), {});
    text = text.trim();

    juce::StringArray tokens;
    // The quote character keeps a quoted path with spaces in one piece, but the quotes stay in the
    // token. They are turned into spaces and trimmed off below: "my set.x" in quotes comes out as
    // my set.x.
    tokens.addTokens (text, " \n\r\t", "\"");
    tokens.trim();
    tokens.removeEmptyStrings();

    cmn::CommandLineParser parser;
    parser.parse (tokens);
    if (parser.errorCode != cmn::CommandLineParser::noError)
        return {};

    juce::StringArray paths;
    for (auto argument : parser.positionalArguments)
    {
        argument = argument.replaceCharacter ('"', ' ').trim();
        // A token that held nothing but quotes is empty by now and is dropped. A path given twice
        // is kept once, so that its file is not opened twice.
        if (argument.isNotEmpty())
            paths.addIfNotAlreadyThere (argument);
    }
    return paths;
}

// Opens the files named on a command line. The line is recorded and reported before anything is
// checked, so it shows up even when it names no file or the editor is not the current page.
bool QorClientWnd::openCommandLine (const juce::String& commandLine)
{
    openedCommandLines.add (commandLine);
    QorTestEvents::report ("command line " + commandLine);

    const auto paths = parseCommandLinePaths (commandLine);
    if (paths.isEmpty() || getEditorScreen() == nullptr)
        return false;

    for (const auto& path : paths)
    {
        // getChildFile() leaves an absolute path as it is and resolves a relative one against the
        // current directory. A missing file brings an error message, and the loop goes on with the
        // next path.
        const auto file = juce::File::getCurrentWorkingDirectory().getChildFile (path);
        if (file.existsAsFile())
            openPath (file);
        else if (auto* app = clientApp())
            app->showErrorMessage (juce::Result::fail (
                QorFileManager::unusableFileMessage (QorFileManager::missingFileReason(), file.getFullPathName())));
    }
    return false;
}

// Opens one file by its kind: a language file is installed whatever page is shown, and other files
// are taken as presets, which needs the editor page and an open device. Without these a preset
// file is passed over without a message.
void QorClientWnd::openPath (const juce::File& file)
{
    const cmn::ScopedWaitCursor waitCursor;

    if (file.getFileExtension() == getLanguageFileExtension())
    {
        if (auto* app = clientApp())
            app->getLocalization().installLanguageFile (file);
    }
    else if (auto* editor = getEditorScreen())
    {
        // Presets go into the device's cells, so the editor is first asked to leave any other
        // mode, such as the online browser.
        if (editor->getMode() != QorEditorMode::Editor)
            editor->handleCurrentModeStartChange (0);

        auto files = deviceManager != nullptr && deviceManager->isDeviceOpen() ? deviceManager->getFileManager() : nullptr;
        // A file manager was fetched only from an open device, so deviceManager is known to be
        // non-null inside this block.
        if (files != nullptr)
        {
            // A backup (more than one preset) is restored; anything else goes through the import,
            // which names the file and why it cannot be used.
            QorPresetInfoList records;
            const auto read = files->readPresetsFile (file, records);
            // With 40 presets in the file the whole backup is restored; with one preset, or a file
            // that could not be read, the import into the current cell takes over.
            if (read.wasOk() && records.size() > 1)
                deviceManager->restoreDeviceBackup (cmn::FileURL (file));
            else
                files->importPatchFromFileAndSetToCell (cmn::FileURL (file), deviceManager->getCurrentCell());
        }
    }
}

// Decides whether the window accepts a drag: one language file among the dragged files is enough.
// The comparison is case-sensitive, as it is in filesDropped and openPath.
bool QorClientWnd::isInterestedInFileDrag (const juce::StringArray& files)
{
    const auto extension = getLanguageFileExtension();
    for (const auto& path : files)
        if (juce::File (path).getFileExtension() == extension)
            return true;
    return false;
}

// Installs the first language file of the drop and ignores the rest, since the function returns
// after posting one installation.
void QorClientWnd::filesDropped (const juce::StringArray& files, int, int)
{
    const auto extension = getLanguageFileExtension();
    for (const auto& path : files)
    {
        const juce::File file (path);
        if (file.getFileExtension() != extension)
            continue;
        // The installation is posted, so the drop callback returns before it runs. The file is
        // captured by value, because the list of paths need not live that long.
        juce::MessageManager::callAsync ([file]
        {
            if (auto* app = clientApp())
                app->getLocalization().installLanguageFile (file);
        });
        return;
    }
}

juce::String QorClientWnd::getUpdateCheckUrl()
{
    // Waits for the start-up probe when it still runs; returns at once afterwards.
    return cmn::findVendorSite() + updateDocumentPath;
}

std::shared_ptr<cmn::ViewBase> QorClientWnd::createLobbyView()
{
    // The lobby holds the application's MIDI commands suspended while it exists.
    std::weak_ptr<QorMidiCtrlManager> midiCtrlManager;
    // Only a weak pointer goes to the lobby, so the page does not keep the MIDI controller manager
    // alive at shut-down. Without an adapter the pointer is empty.
    if (auto* adapter = QorMain::getAdapterWithoutCreating())
        midiCtrlManager = adapter->getMidiCtrlManager();
    return std::make_shared<QorLobbyView> (*this, std::move (midiCtrlManager));
}

void QorClientWnd::leaveLobby()
{
    // The kept editor page is shown again with its own document, so that it is reused rather
    // than rebuilt.
    if (getEditorPage() != nullptr)
        showView (editorKind, getDocument());
    else
        showView (welcomeKind);
}

std::shared_ptr<cmn::ViewBase> QorClientWnd::createWelcomeView()
{
    return std::make_shared<QorWelcomeViewImpl>();
}

// Builds the editor page and the set of functions through which it reaches the engine and this
// window. The document argument is not used: the page gets the device manager instead.
std::shared_ptr<cmn::ViewBase> QorClientWnd::createEditorView (std::shared_ptr<cmn::DocBase>)
{
    QorEditorManager::Services services;
    if (QorMain::getInstanceWithoutCreating() != nullptr)
        if (auto* adapter = QorMain::getAdapter())
        {
            services.transport = adapter->getTransport();
            // The toolbar's master level meter, attached to the master level watcher (kept alive
            // by the factory for as long as the toolbar may ask for a meter).
            if (auto watcher = adapter->getMasterLevelWatcher())
                services.createMasterMeter = [watcher] (juce::Colour background)
                    -> std::unique_ptr<cmn::LevelWatcher::MeterCompBase> { return watcher->createMeterComp (background); };
        }

    // The tools panel of the screen, and dropped audio files taken to its backing-track page.
    auto toolsPanel = std::make_shared<juce::Component::SafePointer<QorToolsManager>>();
    // The factory and openDroppedAudioFile share one safe pointer. The factory fills it when the
    // screen asks for its panel; before that, and after the panel has been deleted, a dropped
    // audio file is ignored. The transport and the MIDI manager are looked up when the panel is
    // made, not when the editor page is.
    services.createToolsPanel = [toolsPanel, dm = deviceManager.get()] (QorEditorManager& screen)
    {
        auto* adapter = QorMain::getAdapterWithoutCreating();
        QorToolsEditor::Services pageServices;
        pageServices.transport = adapter != nullptr ? adapter->getTransport() : nullptr;
        pageServices.deviceManager = dm;
        auto panel = std::make_shared<QorToolsManager> (&screen, std::move (pageServices),
                                                        adapter != nullptr ? adapter->getMidiCtrlManager().get() : nullptr);
        *toolsPanel = panel.get();
        return std::static_pointer_cast<cmn::BaseDockingPanel> (panel);
    };
    services.openDroppedAudioFile = [toolsPanel] (const juce::File& file)
    {
        if (auto* panel = toolsPanel->getComponent())
            panel->handleDroppedAudioFile (file);
    };
    // The centre's level sliders and input route reach the device manager through this window.
    juce::Component::SafePointer<QorClientWnd> safeThis (this);
    // These functions look up the window's callbacks at each call, so a callback exchanged later
    // is used at once. If the window is gone or the callback is empty, the slider movement has no
    // effect.
    services.onInputGainChanged = [safeThis] (float decibels) {
        if (auto* wnd = safeThis.getComponent(); wnd != nullptr && wnd->onInputGainChanged)
            wnd->onInputGainChanged (decibels);
    };
    services.onInputGainChangedPair = [safeThis] (float start, float end) {
        if (auto* wnd = safeThis.getComponent(); wnd != nullptr && wnd->onInputGainChangedPair)
            wnd->onInputGainChangedPair (start, end);
    };
    services.onOutputGainChanged = [safeThis] (float decibels) {
        if (auto* wnd = safeThis.getComponent(); wnd != nullptr && wnd->onOutputGainChanged)
            wnd->onOutputGainChanged (decibels);
    };
    services.onOutputGainChangedPair = [safeThis] (float start, float end) {
        if (auto* wnd = safeThis.getComponent(); wnd != nullptr && wnd->onOutputGainChangedPair)
            wnd->onOutputGainChangedPair (start, end);
    };
    services.onInputModeChanged = [safeThis] (int mode) {
        if (auto* wnd = safeThis.getComponent(); wnd != nullptr && wnd->onInputModeChanged)
            wnd->onInputModeChanged (mode);
    };
    return std::make_shared<QorEditorManager> (deviceManager, std::move (services));
}

// Accepts a new document only if it is a QorDevice; null, the current document or another type
// leaves the present one in place. Clearing the document is therefore left to showDocument.
void QorClientWnd::setDocument (std::shared_ptr<cmn::DocBase> newDocument)
{
    if (newDocument == nullptr || newDocument == document)
        return;
    if (auto device = std::dynamic_pointer_cast<QorDevice> (newDocument))
        document = std::move (device);
}

// Follows each page change: it reports the page, opens a command line that was waiting for the
// editor, takes the keyboard focus if needed and then tells the change listeners.
void QorClientWnd::currentViewChanged (std::shared_ptr<cmn::ViewBase> page)
{
    QorTestEvents::report ("page " + clientPageName (page.get()));
    if (auto* lobby = dynamic_cast<QorLobbyView*> (page.get()))
        QorTestEvents::reportLobbyPage (*lobby);
    if (dynamic_cast<QorEditorManager*> (page.get()) != nullptr)
        QorTestEvents::reportEditorControls (*page);
    // std::exchange empties the pending line before it is opened. Opening a file can change the
    // page and lead back here, and the line must not be opened a second time.
    if (dynamic_cast<QorEditorManager*> (page.get()) != nullptr && pendingCommandLine.isNotEmpty())
        openCommandLine (std::exchange (pendingCommandLine, {}));

    // The shortcut keys listen on this window: when the focus is outside it (on the frame, as
    // after the start), it comes here so that the keys reach the commands.
    if (isMainClient() && isShowing() && ! hasKeyboardFocus (true))
        grabKeyboardFocus();
    sendChangeMessage();
}

void QorClientWnd::resized()
{
    cmn::ClientWndBase::resized();
}

// Gives the editor only while it is the current page. An editor page that is kept behind the lobby
// gives null here, which is how commands and file opening hold back while another page is shown.
QorEditorManager* QorClientWnd::getEditorScreen() const
{
    return dynamic_cast<QorEditorManager*> (getCurrentPage().get());
}

void QorClientWnd::getAllCommands (juce::Array<juce::CommandID>& commands)
{
    for (const auto& row : clientCommandRows())
        commands.add (toCommandID (row.id));
}

// Describes a command to JUCE: its name, category, default key and state. IDs outside the table go
// to the base class.
void QorClientWnd::getCommandInfo (juce::CommandID commandID, juce::ApplicationCommandInfo& result)
{
    const auto* row = findClientCommandRow (commandID);
    if (row == nullptr)
    {
        cmn::ClientWndBase::getCommandInfo (commandID, result);
        return;
    }

    // ControllerAssign has no name in the table and is made from two separately translated words.
    // Rows marked asIs keep their English text in every language.
    juce::String name;
    if (row->name == nullptr)
        name = juce::translate ("Controller") + " " + juce::translate ("assign");
    else
        name = row->asIs ? juce::String (row->name) : juce::translate (row->name);
    const juce::String description = row->id == QorCommandId::Editor ? juce::translate ("Preset editor mode") : juce::String();
    result.setInfo (name, description, clientCategoryName (row->category), row->hidden ? juce::ApplicationCommandInfo::hiddenFromKeyEditor : 0);
    if (row->keyCode != 0)
        result.addDefaultKeypress (row->keyCode, juce::ModifierKeys (row->modifiers));
    // The state of these two commands depends on the moment: pasting needs the editor page with a
    // preset on its clipboard, and the online presets need a registered browser. The other rows
    // keep JUCE's default state.
    if (row->id == QorCommandId::PasteClipboard)
    {
        auto* editor = getEditorScreen();
        result.setActive (editor != nullptr && editor->hasClipboardPreset());
    }
    if (row->id == QorCommandId::OnlinePresets)
        result.setActive (QorOnlineBrowserRegistry::hasFactory());
    result.setTicked (false);
}

// Performs a command of the table. True means that the command belongs to this window, even if its
// handler found nothing to do, for example navigation without an open device; false means that
// this target does not know it.
bool QorClientWnd::perform (const InvocationInfo& info)
{
    const auto* row = findClientCommandRow (info.commandID);
    if (row == nullptr)
        return false;

    switch (row->id)
    {
        case QorCommandId::InitOnStartup:
            handleInitOnStartup();
            break;
        case QorCommandId::NextPreset:
        case QorCommandId::PrevPreset:
        case QorCommandId::NextBank:
        case QorCommandId::PrevBank:
        case QorCommandId::BankPresetA:
        case QorCommandId::BankPresetB:
        case QorCommandId::BankPresetC:
        case QorCommandId::BankPresetD:
            handleNavigation (row->id);
            break;
        // The lobby on its page.
        case QorCommandId::Options:      showLobbyPage (QorLobbyView::preferencesPage, 0); break;
        case QorCommandId::AudioDevices: showLobbyPage (QorLobbyView::audioPage, 0); break;
        case QorCommandId::MidiOptions:  showLobbyPage (QorLobbyView::midiPage, 0); break;
        case QorCommandId::Help:         showLobbyPage (QorLobbyView::helpPage, 0); break;
        case QorCommandId::SaveChainAsPreset:
            showCellSelector();
            break;
        case QorCommandId::OnlinePresets:
            handleOnlinePresets();
            break;
        // Commands without a case of their own go to QorCommandHandlers, so a new row in the table
        // also needs handling there or a case here.
        default:
            performCommand (row->id);
            break;
    }
    return true;
}

void QorClientWnd::performCommand (QorCommandId command)
{
    commandHandlers->perform (command);
}

// Moves to another preset cell. It needs the editor page and an open device, and an unsaved edit
// can stop it: when the save prompt returns false the current cell stays.
void QorClientWnd::handleNavigation (QorCommandId command)
{
    auto* editor = getEditorScreen();
    if (editor == nullptr || deviceManager == nullptr || ! deviceManager->isDeviceOpen())
        return;
    auto device = deviceManager->getDevice();
    if (device == nullptr)
        return;

    using Navigation = QorDevice::Navigation;
    const bool onePresetStep = command == QorCommandId::NextPreset || command == QorCommandId::PrevPreset;
    // The last branch depends on the four bank-preset commands and the four matching Navigation
    // values being numbered in the same order without gaps. For BankPresetC the distance from
    // BankPresetA is 2, which gives the third navigation value.
    const auto navigation = command == QorCommandId::NextPreset ? Navigation::NextPreset
                          : command == QorCommandId::PrevPreset ? Navigation::PrevPreset
                          : command == QorCommandId::NextBank   ? Navigation::NextBank
                          : command == QorCommandId::PrevBank   ? Navigation::PrevBank
                                                                : (Navigation) ((int) Navigation::BankPresetA + toCommandID (command)
                                                                                - toCommandID (QorCommandId::BankPresetA));

    // A negative target means that there is no cell to go to. A one-step move still shows its save
    // prompt in that case, while a bank move returns before asking, so the user is not questioned
    // about a move that cannot happen.
    const int target = QorDevice::getNavigationTarget (navigation, deviceManager->getCurrentCell());
    // The one-step moves ask about unsaved edits first, whatever the cell.
    if (onePresetStep && (editor->isSuspended() || ! editor->askToSaveChanges (false)))
        return;
    if (target < 0)
        return;
    // Leaving the cell goes through the save prompt, so that its edits are not lost.
    if (! onePresetStep && ! editor->askToSaveChanges (false))
        return;
    device->setCurrentCell (target, nullptr);
}

// Runs the update check unless the user switched it off; a setting that was never stored counts as
// on, but without a settings file there is no check.
void QorClientWnd::runStartupUpdateCheck()
{
    auto* settings = clientSettings();
    if (settings != nullptr && settings->getBoolValue ("qor.check.updates.on.startup", true) && runUpdateCheck)
    {
        // Clears the adapter's idle flag only for the duration of the call and accepts a null
        // adapter. What the check goes on to do in the background is not covered.
        const QorAppAdapter::ScopedNotIdle notIdle (QorMain::getAdapterWithoutCreating());
        runUpdateCheck();
    }
}

// Remembers whether the start-up itself muted the output. It is shared by the whole process and
// not kept in the window, so the posted unmuting in afterQuickStart can read it without a pointer
// to the window.
bool& QorClientWnd::mutedAtFirstShowing()
{
    static bool muted = false;
    return muted;
}

// Called for the first showing of the editor. A window that is not the main client only offers the
// quick start; the main client also mutes the output and goes on with the remaining start-up
// steps.
void QorClientWnd::handleFirstTimeEditorShowing()
{
    auto* adapter = QorMain::getAdapterWithoutCreating();
    if (! isMainClient())
    {
        showQuickStartWizard ({});
        return;
    }
    if (const auto transport = adapter != nullptr ? adapter->getTransport() : nullptr)
    {
        // An output the player had already muted gives false here, and afterQuickStart then leaves
        // it muted. The mute is set before the hold from initialise() is released, so there is no
        // moment of sound between the two.
        mutedAtFirstShowing() = ! transport->isOutputMuted();
        if (mutedAtFirstShowing())
            transport->setOutputMute (true, true);
        transport->setOutputHeld (false);
    }
    handleFirstTimeMainClientShowing();
}

// Sends the start-up on to afterQuickStart, by way of the quick start when it is to be shown. When
// it is skipped the next step is posted, so that the page change under way can finish first. If
// the window is gone by then, the step does nothing.
void QorClientWnd::handleFirstTimeMainClientShowing()
{
    juce::WeakReference<QorClientWnd> weak (this);
    auto next = [weak] {
        if (auto* self = weak.get())
            self->afterQuickStart();
    };
    if (clientQuickStartSkipped())
    {
        juce::MessageManager::callAsync (std::move (next));
        return;
    }
    showQuickStartWizard (std::move (next));
    // The rest waits on the player, who goes through the quick start first.
    QorTestEvents::startUpStepsDone();
}

void QorClientWnd::showQuickStartWizard (std::function<void()> callback)
{
    // The callback runs on both ways, directly here or through the wizard, so that a caller's
    // following steps are not lost when the quick start is skipped. It may be empty.
    if (clientQuickStartSkipped())
    {
        if (callback)
            callback();
        return;
    }
    // The flag is set before the wizard opens, so a second request while it is open is already
    // skipped.
    if (auto* adapter = QorMain::getAdapterWithoutCreating())
        adapter->setQuickStartShown (true);
    QorQuickStartWizard::show (QorQuickStartWizard::quickStartMode, this, std::move (callback));
}

// The steps after the quick start: it posts the audio device question, posts the unmuting, and
// puts the update check behind a delay. The first two are posted in this order and capture
// nothing, so they work without the window.
void QorClientWnd::afterQuickStart()
{
    // Without any real device the one message of the device start has said why nothing is
    // heard; there is nothing to select yet.
    auto* settings = clientSettings();
    auto* app = clientApp();
    if (settings != nullptr && ! settings->getBoolValue ("qor.audio.device.selected", false)
        && (app == nullptr || ! app->isNullDeviceFallback()))
        juce::MessageManager::callAsync ([] {
            auto* app = clientApp();
            if (app == nullptr)
                return;
            // The setting is stored in the callback of the question and not before it. If the
            // program ends before the callback runs, the question comes again at the next start.
            app->askUserForAudioDeviceSelect ([] {
                if (auto* stored = clientSettings())
                {
                    stored->setValue ("qor.audio.device.selected", true);
                    stored->saveIfNeeded();
                }
                cmn::postAppCommand (toCommandID (QorCommandId::AudioDevices));
            });
        });

    juce::MessageManager::callAsync ([] {
        auto* adapter = QorMain::getAdapterWithoutCreating();
        const auto transport = adapter != nullptr ? adapter->getTransport() : nullptr;
        // Unmutes only if the output is still muted and the start-up did the muting. A player who
        // has unmuted it in the meantime is left alone, and so is one who had it muted before.
        if (transport != nullptr && transport->isOutputMuted() && mutedAtFirstShowing())
            transport->setOutputMute (false, true);
        QorTestEvents::startUpStepsDone();
    });

    juce::WeakReference<QorClientWnd> weak (this);
    if (callAfterDelay)
        callAfterDelay (afterQuickStartDelayMs, [weak] {
            if (auto* self = weak.get())
                self->runStartupUpdateCheck();
        });
}

// Performs InitOnStartup: the update check first, then the request for the device, then a loading
// window if the opening takes place in the background.
void QorClientWnd::handleInitOnStartup()
{
    // The command is posted again every few seconds until the device has been asked for. On a
    // slow start a copy can still wait in the queue when the first has done the work; it has
    // nothing left to do, and must not run the start-up update check a second time.
    if (deviceManager != nullptr && deviceManager->isOpenRequested())
        return;

    runStartupUpdateCheck();

    if (deviceManager == nullptr)
        return;
    deviceManager->openDevice();
    // If openDevice() has finished already there is nothing to wait for and no window appears. The
    // null test keeps a second request from replacing a window that is still shown.
    if (deviceManager->isOpening() && loadingWindow == nullptr)
    {
        loadingWindow = std::make_unique<juce::AlertWindow> (juce::translate ("Loading..."), juce::String(), juce::MessageBoxIconType::NoIcon);
        // JUCE's alert window keeps a reference to loadingProgress and not a copy, so the window
        // has to be deleted before that member; the destructor resets it early.
        loadingWindow->addProgressBarComponent (loadingProgress);
        loadingWindow->setAlwaysOnTop (true);
        loadingWindow->centreAroundComponent (this, loadingWindow->getWidth(), loadingWindow->getHeight());
        loadingWindow->setVisible (true);
        startTimer (clientLoadingPollMs);
    }
}

// Polls the opening and removes the loading window when it ends. It asks only whether the opening
// is still going on, so a failed opening closes the window just as a successful one does.
void QorClientWnd::timerCallback()
{
    if (deviceManager != nullptr && deviceManager->isOpening())
        return;
    stopTimer();
    loadingWindow.reset();
}

void QorClientWnd::deviceOpened()
{
    QorTestEvents::report ("device opened");
    // The device becomes the document before its cell is reported. A null device leads to the
    // welcome page, and reportCurrentCell then returns without a report.
    showDocument (deviceManager != nullptr ? deviceManager->getDevice() : nullptr);
    reportCurrentCell();
}

void QorClientWnd::deviceChanged (QorDeviceManager*, QorChangeFlags)
{
    // Any change may bring a new cell or a new preset into the current one; only those report.
    reportCurrentCell();
}

// Reports the current cell to the test events when its number or its preset name differs from the
// last report. With cell 5 reported as "Lead", another change in that cell is silent, but a new
// name in cell 5 is reported.
void QorClientWnd::reportCurrentCell()
{
    if (! QorTestEvents::isEnabled() || deviceManager == nullptr || deviceManager->getDevice() == nullptr)
        return;
    // A new preset in the current cell (the online browser's scratch cell) is reported too.
    const int cell = deviceManager->getCurrentCell();
    const auto name = deviceManager->getCellName (cell);
    if (cell == reportedCell && name == reportedCellName)
        return;
    reportedCell = cell;
    reportedCellName = name;
    QorTestEvents::report ("cell " + juce::String (cell) + " " + name);
}

void QorClientWnd::deviceClosed()
{
    QorTestEvents::report ("device closed");
    // No cell has this number, so the first cell after the device opens again is reported even if
    // it is the same one with the same name.
    reportedCell = -1;
    showDocument (nullptr);
}

// Makes a device the window's document and shows the page that goes with it: the editor for a
// device, the welcome page for null. The same device again changes nothing, so the page is not
// shown anew.
void QorClientWnd::showDocument (std::shared_ptr<QorDevice> device)
{
    if (device == document)
        return;
    // The document and the impulse slots are set before the page is shown, because the editor may
    // read both while it is being built.
    document = device;
    // The impulse lists of the parameter editors read the open device's store.
    QorParamIrControl::setImpulseSlots (device != nullptr ? device->getImpulseSlots() : nullptr);
    if (device != nullptr)
        showView (editorKind, device);
    else
        showView (welcomeKind);
}
} // namespace qor
