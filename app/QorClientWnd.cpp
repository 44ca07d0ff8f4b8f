#include "app/QorClientWnd.h"

#include "app/QorAppAdapter.h"
#include "app/QorLobbyView.h"
#include "app/QorMain.h"
#include "app/QorMidiNavigationGate.h"
#include "app/QorQuickStartWizard.h"
#include "app/QorTestEvents.h"
#include "app/QorWelcomeViewImpl.h"
#include "common/app/BackgroundJobManager.h"
#include "common/app/CommandLineParser.h"
#include "common/core/FileURL.h"
#include "common/app/Localization.h"
#include "common/app/MasterLevelWatcher.h"
#include "common/app/NetworkProbes.h"
#include "common/app/ScopedWaitCursor.h"
#include "common/meters/MeterComp.h"
#include "common/ui/lookandfeel/ResourceImage.h"
#include "engine/QorFileManager.h"
#include "transport/QorTransport.h"
#include "engine/device/QorDevice.h"
#include "engine/device/QorDeviceManager.h"
#include "engine/midi/QorMidiCtrlManager.h"
#include "engine/midi/QorMidiCtrlMappingSet.h"
#include "ui/main/QorEditorManager.h"
#include "ui/main/QorOnlineBrowserRegistry.h"
#include "ui/tools/QorToolsManager.h"

#include <cmath>
#include <vector>

namespace qor
{
namespace
{
constexpr int clientLoadingPollMs = 50;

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
    auto* settings = clientSettings();
    auto* adapter = QorMain::getAdapterWithoutCreating();
    return (settings != nullptr && settings->getBoolValue ("qor.dont.show.quick-start", false))
           || (adapter != nullptr && adapter->quickStartShown);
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

struct ClientCommandRow
{
    int id;
    const char* name;
    ClientCommandCategory category;
    int keyCode;   // 0: no default key
    int modifiers; // juce::ModifierKeys flags
    bool hidden;
    bool asIs;     // the short name is not translated
};

const std::vector<ClientCommandRow>& clientCommandRows()
{
    constexpr int cmd = juce::ModifierKeys::commandModifier;
    constexpr int shift = juce::ModifierKeys::shiftModifier;
    static const std::vector<ClientCommandRow> rows {
        { 10000, "Editor", clientGeneral, 0, 0, true, false },
        { 10001, "Online presets", clientGeneral, 0, 0, false, false },
        { 10100, "InitOnStartup", clientPreset, 0, 0, true, true },
        { 10046, "Reset to Factory Defaults", clientGeneral, 0, 0, false, false },
        { 10003, "Create a presets backup", clientGeneral, 'b', cmd | shift, false, false },
        { 10004, "Restore a presets backup", clientGeneral, 'r', cmd | shift, false, false },
        { 10005, "Show tuner", clientGeneral, 't', cmd, false, false },
        { 10008, "Options", clientGeneral, juce::KeyPress::F2Key, 0, false, false },
        { 10009, "Audio devices", clientGeneral, juce::KeyPress::F3Key, 0, false, false },
        { 10010, "MIDI options", clientPreset, 0, 0, true, false },
        { 10011, "Help", clientGeneral, juce::KeyPress::F1Key, 0, false, false },
        { 10015, "Import the preset data from a file", clientPreset, 'i', cmd, false, false },
        { 10016, "Export the preset data to a file", clientPreset, 'e', cmd, false, false },
        { 10047, nullptr, clientPreset, 0, 0, true, false },
        { 10037, "Copy the preset settings to the Clipboard", clientPreset, 0, 0, true, false },
        { 10019, "Cut the preset data and put it on the Clipboard", clientPreset, 'x', cmd, false, false },
        { 10020, "Copy the preset data and put it on the Clipboard", clientPreset, 'c', cmd, false, false },
        { 10021, "Paste the contents of the Clipboard", clientPreset, 'v', cmd, false, false },
        { 10022, "Clear current preset", clientPreset, juce::KeyPress::deleteKey, cmd, false, false },
        { 10024, "Remove the effect", clientPreset, 0, 0, true, false },
        { 10025, "Selected effect options", clientPreset, 0, 0, true, false },
        { 10028, "Save changes", clientPreset, 's', cmd, false, false },
        { 10050, "Undo a last change", clientPreset, 'z', cmd, false, false },
        { 10051, "Redo a last change", clientPreset, 'y', cmd, false, false },
        { 10027, "Discard all changes", clientPreset, 'z', cmd | shift, false, false },
        { 10052, "Rename the preset", clientPreset, 0, 0, true, true },
        { 10053, "Edit the preset description", clientPreset, 0, 0, true, true },
        { 10029, "Next preset", clientPreset, juce::KeyPress::downKey, shift, false, false },
        { 10030, "Prev preset", clientPreset, juce::KeyPress::upKey, shift, false, false },
        { 10031, "Next bank", clientPreset, juce::KeyPress::downKey, cmd, false, false },
        { 10032, "Prev bank", clientPreset, juce::KeyPress::upKey, cmd, false, false },
        { 10033, "Bank preset A", clientPreset, '1', cmd, false, false },
        { 10034, "Bank preset B", clientPreset, '2', cmd, false, false },
        { 10035, "Bank preset C", clientPreset, '3', cmd, false, false },
        { 10036, "Bank preset D", clientPreset, '4', cmd, false, false },
        { 10039, "Check for Updates", clientGeneral, 0, 0, true, false },
        { 10040, "Vantrel Community Forum", clientGeneral, 0, 0, true, false },
        { 10041, "Show quick start wizard", clientGeneral, 0, 0, true, false },
        { 10042, "Show online guide wizard", clientGeneral, 0, 0, true, false },
        { 10043, "Show devices scan log", clientGeneral, 0, 0, true, false },
        { 10044, "Show impulses manager", clientGeneral, 0, 0, true, false },
        { 10045, "Save current effects chain as a preset", clientGeneral, 's', cmd | shift, false, false },
        { 10101, "Effect drag started", clientGeneral, 0, 0, true, false },
        { 10102, "Effect drag ended", clientGeneral, 0, 0, true, false },
        { 10150, "Global output On/Off", clientGeneral, 'm', cmd, false, false },
        { 10151, "Toggle rhythm playback", clientRhythmTool, 'd', cmd, false, false },
        { 10154, "Toggle metronome", clientRhythmTool, 0, 0, false, false },
        { 10155, "Toggle drums", clientRhythmTool, 0, 0, false, false },
        { 10156, "Tap tempo", clientRhythmTool, 0, 0, false, false },
        { 10165, "Toggle looper rec/play", clientLooperTool, 'o', cmd, false, true },
        { 10166, "Stop looper", clientLooperTool, 'o', cmd | shift, false, true },
        { 10152, "Toggle backing track playback", clientBackingTool, 'a', cmd, false, false },
        { 10157, "Restart from beginning", clientBackingTool, 'a', cmd | shift, false, false },
        { 10162, "Goto start", clientBackingTool, juce::KeyPress::homeKey, cmd, false, false },
        { 10163, "Goto end", clientBackingTool, juce::KeyPress::endKey, cmd, false, false },
        { 10158, "Toggle audio loop", clientBackingTool, 'l', cmd, false, false },
        { 10161, "Reset loop", clientBackingTool, 'l', cmd | shift, false, false },
        { 10159, "Assign loop start", clientBackingTool, '[', cmd, false, false },
        { 10160, "Assign loop end", clientBackingTool, ']', cmd, false, false },
        { 10153, "Toggle ideas recording", clientRecorderTool, 'r', cmd, false, true },
        { 10164, "Stop any playback & recording", clientGeneral, 0, 0, false, true },
        { 10167, "Show Audition", clientGeneral, 'u', cmd, false, true },
    };
    return rows;
}

const ClientCommandRow* findClientCommandRow (int id)
{
    for (const auto& row : clientCommandRows())
        if (row.id == id)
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

QorClientWnd::QorClientWnd (std::shared_ptr<QorDeviceManager> manager, bool mainWindow)
    : cmn::ClientWndBase (mainWindow), deviceManager (std::move (manager))
{
    runUpdateCheck = [this] { checkForUpdatesNow (false); };
    callAfterDelay = [this] (int milliseconds, std::function<void()> call) { delayedCall.start (milliseconds, std::move (call)); };

    auto* managerPtr = deviceManager.get();
    onInputModeChanged = [managerPtr] (int mode)
    {
        if (managerPtr != nullptr)
            managerPtr->setInputMode (juce::jlimit (0, 2, mode));
    };
    onInputGainChanged = [managerPtr] (float decibels)
    {
        if (managerPtr != nullptr)
            managerPtr->setInputGain (gainForDecibels (decibels), true);
    };
    onInputGainChangedPair = [this] (float, float decibels) { onInputGainChanged (decibels); };
    onOutputGainChanged = [managerPtr] (float decibels)
    {
        if (managerPtr != nullptr)
            managerPtr->setOutputGain (gainForDecibels (decibels), true);
    };
    onOutputGainChangedPair = [this] (float, float decibels) { onOutputGainChanged (decibels); };
}

QorClientWnd::~QorClientWnd()
{
    // First: a background check may be asking getUpdateCheckUrl on the checker thread.
    stopUpdateChecker();
    stopTimer();
    loadingWindow.reset();
    if (auto* selector = openCellSelector.get())
        selector->removeListener (this);

    auto* app = clientApp();
    if (keysListening && app != nullptr)
        removeKeyListener (app->getCommandManager().getKeyMappings());
    keysListening = false;

    if (deviceManager != nullptr)
    {
        deviceManager->removeListener (this);

        // An open tuner goes before the device does.
        if (document != nullptr && document->isTunerShown() && getEditorScreen() != nullptr && deviceManager->isDeviceOpen())
            document->showTunerWindow (! document->isTunerShown());

        if (isMainClient())
            deviceManager->closeDevice();
    }

    if (isMainClient())
    {
        if (auto* adapter = QorMain::getAdapterWithoutCreating())
            if (adapter->midiCtrlManager != nullptr)
                adapter->midiCtrlManager->setNavigationGate ({});
        writeShortcutsAndControllers();
    }

    document.reset();
    removeAllChangeListeners();
}

void QorClientWnd::writeShortcutsAndControllers()
{
    auto* app = clientApp();
    auto* settings = clientSettings();
    if (app == nullptr || settings == nullptr)
        return;

    settings->removeValue (shortcutsKey);
    if (auto changes = app->getCommandManager().getKeyMappings()->createXml (true))
        if (changes->getNumChildElements() > 0)
            settings->setValue (shortcutsKey, changes.get());

    settings->removeValue (controllersKey);
    std::unique_ptr<juce::XmlElement> controllers;
    if (auto* adapter = QorMain::getAdapterWithoutCreating())
        if (auto manager = adapter->midiCtrlManager)
            if (auto* mappings = manager->getMappingSet())
            {
                // The application has no default controller mappings: compare with an empty set.
                QorMidiCtrlMappingSet none (*manager);
                controllers = mappings->createXml (none);
            }
    if (controllers == nullptr)
    {
        controllers = std::make_unique<juce::XmlElement> ("MidiCtrlsMappings");
        controllers->setAttribute ("basedOnDefaults", "1");
    }
    settings->setValue (controllersKey, controllers.get());
    settings->saveIfNeeded();
}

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
        adapter != nullptr && adapter->transport != nullptr && isMainClient() && ! clientQuickStartSkipped())
        adapter->transport->setOutputHeld (true);

    if (auto* app = clientApp(); app != nullptr && isMainClient())
    {
        auto& commands = app->getCommandManager();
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
        adapter != nullptr && adapter->midiCtrlManager != nullptr && isMainClient())
    {
        juce::WeakReference<QorClientWnd> weak (this);
        adapter->midiCtrlManager->setNavigationGate (QorMidiNavigationGate::create (
            [weak] { return weak != nullptr ? dynamic_cast<QorEditorManager*> (weak->getEditorPage().get()) : nullptr; },
            [] { return clientSettings(); }));
    }

    if (getWelcomePage() == nullptr)
        showView (welcomeKind);
    if (deviceManager != nullptr)
    {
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
        cmn::NetworkProbes::applySettings (*settings);
    cmn::NetworkProbes::applyEnvironment();
    if (auto* jobs = app->getBackgroundJobManager())
        jobs->getPool().addJob ([] { cmn::findVendorSite(); });
}

juce::String QorClientWnd::getLanguageFileExtension()
{
    return "." + cmn::Localization::languageFileSuffix;
}

float QorClientWnd::gainForDecibels (float decibels) noexcept
{
    return decibels > -100.0f ? std::pow (10.0f, decibels * 0.05f) : 0.0f;
}

juce::StringArray QorClientWnd::parseCommandLinePaths (const juce::String& commandLine)
{
    juce::String text (commandLine);
    const juce::String revisionsMode ("-NSDocumentRevisionsDebugMode YES");
    for (int at = text.indexOfIgnoreCase (revisionsMode); at >= 0; at = text.indexOfIgnoreCase (revisionsMode))
        text = text.replaceSection (at, revisionsMode.length(), {});
    text = text.trim();

    juce::StringArray tokens;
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
        if (argument.isNotEmpty())
            paths.addIfNotAlreadyThere (argument);
    }
    return paths;
}

bool QorClientWnd::openCommandLine (const juce::String& commandLine)
{
    openedCommandLines.add (commandLine);
    QorTestEvents::report ("command line " + commandLine);

    const auto paths = parseCommandLinePaths (commandLine);
    if (paths.isEmpty() || getEditorScreen() == nullptr)
        return false;

    for (const auto& path : paths)
    {
        const auto file = juce::File::getCurrentWorkingDirectory().getChildFile (path);
        if (file.existsAsFile())
            openPath (file);
        else if (auto* app = clientApp())
            app->showErrorMessage (juce::Result::fail (
                QorFileManager::unusableFileMessage (QorFileManager::missingFileReason(), file.getFullPathName())));
    }
    return false;
}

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
        if (editor->getMode() != 0)
            editor->handleCurrentModeStartChange (0);

        auto files = deviceManager != nullptr && deviceManager->isDeviceOpen() ? deviceManager->getFileManager() : nullptr;
        if (files != nullptr)
        {
            // A backup (more than one preset) is restored; anything else goes through the import,
            // which names the file and why it cannot be used.
            QorPresetInfoList records;
            const auto read = files->readPresetsFile (file, records);
            if (read.wasOk() && records.size() > 1)
                deviceManager->restoreDeviceBackup (cmn::FileURL (file));
            else
                files->importPatchFromFileAndSetToCell (cmn::FileURL (file), deviceManager->getCurrentCell());
        }
    }
}

bool QorClientWnd::isInterestedInFileDrag (const juce::StringArray& files)
{
    const auto extension = getLanguageFileExtension();
    for (const auto& path : files)
        if (juce::File (path).getFileExtension() == extension)
            return true;
    return false;
}

void QorClientWnd::filesDropped (const juce::StringArray& files, int, int)
{
    const auto extension = getLanguageFileExtension();
    for (const auto& path : files)
    {
        const juce::File file (path);
        if (file.getFileExtension() != extension)
            continue;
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
    return std::make_shared<QorLobbyView> (*this);
}

void QorClientWnd::leaveLobby()
{
    if (document != nullptr)
        showView (editorKind, document);
    else
        showView (welcomeKind);
}

std::shared_ptr<cmn::ViewBase> QorClientWnd::createWelcomeView()
{
    return std::make_shared<QorWelcomeViewImpl>();
}

std::shared_ptr<cmn::ViewBase> QorClientWnd::createEditorView (std::shared_ptr<cmn::DocBase>)
{
    QorEditorManager::Services services;
    if (QorMain::getInstanceWithoutCreating() != nullptr)
        if (auto* adapter = QorMain::getAdapter())
        {
            services.transport = adapter->transport;
            // The toolbar's master level meter, attached to the master level watcher (kept alive
            // by the factory for as long as the toolbar may ask for a meter).
            if (auto watcher = adapter->masterLevelWatcher)
                services.createMasterMeter = [watcher] (juce::Colour background)
                    -> std::unique_ptr<cmn::LevelWatcher::MeterCompBase> { return watcher->createMeterComp (background); };
        }

    // The tools panel of the screen, and dropped audio files taken to its backing-track page.
    auto toolsPanel = std::make_shared<juce::Component::SafePointer<QorToolsManager>>();
    services.createToolsPanel = [toolsPanel, dm = deviceManager.get()] (QorEditorManager& screen)
    {
        auto* adapter = QorMain::getAdapterWithoutCreating();
        QorToolsEditor::Services pageServices;
        pageServices.transport = adapter != nullptr ? adapter->transport : nullptr;
        pageServices.deviceManager = dm;
        auto panel = std::make_shared<QorToolsManager> (&screen, std::move (pageServices),
                                                        adapter != nullptr ? adapter->midiCtrlManager.get() : nullptr);
        *toolsPanel = panel.get();
        return std::static_pointer_cast<cmn::BaseDockingPanel> (panel);
    };
    services.openDroppedAudioFile = [toolsPanel] (const juce::File& file)
    {
        if (auto* panel = toolsPanel->getComponent())
            panel->handleDroppedAudioFile (file);
    };
    return std::make_shared<QorEditorManager> (deviceManager, std::move (services));
}

void QorClientWnd::setDocument (std::shared_ptr<cmn::DocBase> newDocument)
{
    if (newDocument == nullptr || newDocument == document)
        return;
    if (auto device = std::dynamic_pointer_cast<QorDevice> (newDocument))
        document = std::move (device);
}

void QorClientWnd::currentViewChanged (std::shared_ptr<cmn::ViewBase> page)
{
    QorTestEvents::report ("page " + clientPageName (page.get()));
    if (dynamic_cast<QorEditorManager*> (page.get()) != nullptr)
        QorTestEvents::reportEditorControls (*page);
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

QorEditorManager* QorClientWnd::getEditorScreen() const
{
    return dynamic_cast<QorEditorManager*> (getCurrentPage().get());
}

void QorClientWnd::getAllCommands (juce::Array<juce::CommandID>& commands)
{
    for (const auto& row : clientCommandRows())
        commands.add (row.id);
}

void QorClientWnd::getCommandInfo (juce::CommandID commandID, juce::ApplicationCommandInfo& result)
{
    const auto* row = findClientCommandRow (commandID);
    if (row == nullptr)
    {
        cmn::ClientWndBase::getCommandInfo (commandID, result);
        return;
    }

    juce::String name;
    if (row->name == nullptr)
        name = juce::translate ("Controller") + " " + juce::translate ("assign");
    else
        name = row->asIs ? juce::String (row->name) : juce::translate (row->name);
    const juce::String description = commandID == 10000 ? juce::translate ("Preset editor mode") : juce::String();
    result.setInfo (name, description, clientCategoryName (row->category), row->hidden ? juce::ApplicationCommandInfo::hiddenFromKeyEditor : 0);
    if (row->keyCode != 0)
        result.addDefaultKeypress (row->keyCode, juce::ModifierKeys (row->modifiers));
    if (commandID == 10021)
    {
        auto* editor = getEditorScreen();
        result.setActive (editor != nullptr && editor->hasClipboardPreset());
    }
    if (commandID == onlinePresetsCommand)
        result.setActive (QorOnlineBrowserRegistry::hasFactory());
    result.setTicked (false);
}

bool QorClientWnd::perform (const InvocationInfo& info)
{
    if (findClientCommandRow (info.commandID) == nullptr)
        return false;

    if (info.commandID == initOnStartupCommand)
        handleInitOnStartup();
    else if (info.commandID >= nextPresetCommand && info.commandID <= bankPresetDCommand)
        handleNavigation (info.commandID);
    else if (info.commandID >= 10008 && info.commandID <= 10011)
        // Options, Audio devices, MIDI options, Help: the lobby on its page.
        showLobbyPage (info.commandID == 10011 ? QorLobbyView::helpPage : info.commandID - 10008, 0);
    else if (info.commandID == saveChainAsPresetCommand)
        showCellSelector();
    else if (info.commandID == onlinePresetsCommand)
        handleOnlinePresets();
    else
        performCommand (info.commandID);
    return true;
}

void QorClientWnd::handleNavigation (int commandID)
{
    auto* editor = getEditorScreen();
    if (editor == nullptr || deviceManager == nullptr || ! deviceManager->isDeviceOpen())
        return;
    auto device = deviceManager->getDevice();
    if (device == nullptr)
        return;

    using Navigation = QorDevice::Navigation;
    const bool onePresetStep = commandID == nextPresetCommand || commandID == prevPresetCommand;
    const auto navigation = commandID == nextPresetCommand ? Navigation::NextPreset
                          : commandID == prevPresetCommand ? Navigation::PrevPreset
                          : commandID == nextBankCommand   ? Navigation::NextBank
                          : commandID == prevBankCommand   ? Navigation::PrevBank
                                                           : (Navigation) ((int) Navigation::BankPresetA + commandID - bankPresetACommand);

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

void QorClientWnd::runStartupUpdateCheck()
{
    auto* settings = clientSettings();
    if (settings != nullptr && settings->getBoolValue ("qor.check.updates.on.startup", true) && runUpdateCheck)
    {
        auto* adapter = QorMain::getAdapterWithoutCreating();
        const bool wasIdle = adapter != nullptr && adapter->idle;
        if (adapter != nullptr)
            adapter->idle = false;
        runUpdateCheck();
        if (adapter != nullptr)
            adapter->idle = wasIdle;
    }
}

bool& QorClientWnd::mutedAtFirstShowing()
{
    static bool muted = false;
    return muted;
}

void QorClientWnd::handleFirstTimeEditorShowing()
{
    auto* adapter = QorMain::getAdapterWithoutCreating();
    if (! isMainClient())
    {
        showQuickStartWizard ({});
        return;
    }
    if (adapter != nullptr && adapter->transport != nullptr)
    {
        mutedAtFirstShowing() = ! adapter->transport->isOutputMuted();
        if (mutedAtFirstShowing())
            adapter->transport->setOutputMute (true, true);
        adapter->transport->setOutputHeld (false);
    }
    handleFirstTimeMainClientShowing();
}

void QorClientWnd::handleFirstTimeMainClientShowing()
{
    juce::WeakReference<QorClientWnd> weak (this);
    auto next = [weak] {
        if (auto* self = weak.get())
            self->afterQuickStart();
    };
    if (clientQuickStartSkipped())
        juce::MessageManager::callAsync (std::move (next));
    else
        showQuickStartWizard (std::move (next));
}

void QorClientWnd::showQuickStartWizard (std::function<void()> callback)
{
    if (clientQuickStartSkipped())
    {
        if (callback)
            callback();
        return;
    }
    if (auto* adapter = QorMain::getAdapterWithoutCreating())
        adapter->quickStartShown = true;
    QorQuickStartWizard::show (QorQuickStartWizard::quickStartMode, this, std::move (callback));
}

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
            app->askUserForAudioDeviceSelect ([] {
                if (auto* stored = clientSettings())
                {
                    stored->setValue ("qor.audio.device.selected", true);
                    stored->saveIfNeeded();
                }
                cmn::postAppCommand (10009);
            });
        });

    juce::MessageManager::callAsync ([] {
        auto* adapter = QorMain::getAdapterWithoutCreating();
        if (adapter != nullptr && adapter->transport != nullptr && adapter->transport->isOutputMuted()
            && mutedAtFirstShowing())
            adapter->transport->setOutputMute (false, true);
    });

    juce::WeakReference<QorClientWnd> weak (this);
    if (callAfterDelay)
        callAfterDelay (afterQuickStartDelayMs, [weak] {
            if (auto* self = weak.get())
                self->runStartupUpdateCheck();
        });
}

void QorClientWnd::handleInitOnStartup()
{
    runStartupUpdateCheck();

    if (deviceManager == nullptr || deviceManager->isOpenRequested())
        return;
    deviceManager->openDevice();
    if (deviceManager->isOpening() && loadingWindow == nullptr)
    {
        loadingWindow = std::make_unique<juce::AlertWindow> (juce::translate ("Loading..."), juce::String(), juce::MessageBoxIconType::NoIcon);
        loadingWindow->addProgressBarComponent (loadingProgress);
        loadingWindow->setAlwaysOnTop (true);
        loadingWindow->centreAroundComponent (this, loadingWindow->getWidth(), loadingWindow->getHeight());
        loadingWindow->setVisible (true);
        startTimer (clientLoadingPollMs);
    }
}

void QorClientWnd::timerCallback()
{
    if (deviceManager != nullptr && deviceManager->isOpening())
        return;
    stopTimer();
    loadingWindow.reset();
}

void QorClientWnd::DelayedCall::start (int milliseconds, std::function<void()> callToRun)
{
    call = std::move (callToRun);
    startTimer (milliseconds);
}

void QorClientWnd::DelayedCall::timerCallback()
{
    stopTimer();
    // Moved out first: the call may start another delayed call.
    if (auto toRun = std::move (call))
        toRun();
}

void QorClientWnd::deviceOpened()
{
    QorTestEvents::report ("device opened");
    showDocument (deviceManager != nullptr ? deviceManager->getDevice() : nullptr);
    reportCurrentCell();
}

void QorClientWnd::deviceChanged (QorDeviceManager*, QorChangeFlags flags)
{
    if (flags.has (QorChangeFlags::selection) || flags.has (QorChangeFlags::name))
        reportCurrentCell();
}

void QorClientWnd::reportCurrentCell()
{
    if (deviceManager == nullptr || deviceManager->getDevice() == nullptr)
        return;
    const int cell = deviceManager->getCurrentCell();
    if (cell == reportedCell)
        return;
    reportedCell = cell;
    QorTestEvents::report ("cell " + juce::String (cell) + " " + deviceManager->getCellName (cell));
}

void QorClientWnd::deviceClosed()
{
    QorTestEvents::report ("device closed");
    reportedCell = -1;
    showDocument (nullptr);
}

void QorClientWnd::showDocument (std::shared_ptr<QorDevice> device)
{
    if (device == document)
        return;
    document = device;
    if (device != nullptr)
        showView (editorKind, device);
    else
        showView (welcomeKind);
}
} // namespace qor
