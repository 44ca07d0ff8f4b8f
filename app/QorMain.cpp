#include "app/QorMain.h"

#include "app/QorClientWnd.h"
#include "app/QorFrameWindow.h"
#include "common/app/QorTestEvents.h"
#include "common/app/Localization.h"
#include "common/app/MasterLevelWatcher.h"
#include "common/audio/DeviceCallbackChain.h"
#include "effects/EffectModels.h"
#include "engine/QorCommandId.h"
#include "engine/QorFileDialogService.h"
#include "engine/QorFileManager.h"
#include "ui/device/QorAppEngineServices.h"
#include "ui/device/QorFileChooserService.h"
#include "ui/main/QorEditorManager.h"
#include "ui/device/QorProgressWindowRunner.h"
#include "ui/device/QorTunerWindowOpener.h"
#include "ui/main/QorRecordingHistoryComp.h"
#include "ui/tools/QorAuditionPopup.h"
#include "ui/tools/QorPlayerEditor.h"
#include "engine/device/QorDeviceManager.h"
#include "engine/midi/QorMidiCtrlManager.h"
#include "online/forum/ForumConfig.h"
#include "online/ui/ForumFormPresenter.h"
#include "online/ui/QorOnlineBrowser.h"
#include "ui/main/QorOnlineBrowserRegistry.h"
#include "transport/QorTransport.h"

namespace qor
{
QorMain* QorMain::getInstance()
{
    return dynamic_cast<QorMain*> (cmn::AppBase::getOrCreateInstance ([] { return new QorMain(); }));
}

QorMain* QorMain::getInstanceWithoutCreating() noexcept
{
    return dynamic_cast<QorMain*> (cmn::AppBase::getInstance());
}

QorAppAdapter* QorMain::getAdapter()
{
    auto* instance = getInstance();
    return instance != nullptr ? instance->adapter.get() : nullptr;
}

QorAppAdapter* QorMain::getAdapterWithoutCreating()
{
    return getInstanceWithoutCreating() != nullptr ? getAdapter() : nullptr;
}

QorMain::QorMain()
{
    // The engine reaches the message boxes, settings and audio device through these.
    QorAppEngineServices::install();
    // Before the settings are read: a message about them is reported as well.
    if (QorTestEvents::isEnabled())
        setAlertPresenter (QorTestEvents::createReportingAlertPresenter());
    auto newAdapter = std::make_unique<QorAppAdapter> (this);
    newAdapter->setMidiCtrlManager (std::make_shared<QorMidiCtrlManager> (getSettings()));
    for (auto* key : { "qor.backup", "qor.preset", "qor.impulse", "qor.audio" })
        registerRecentListKey (key);
    newAdapter->startTimer (QorAppAdapter::openRetryMs);
    adapter = std::move (newAdapter);
}

// The members go in reverse order: the product look-and-feel (no longer the default), then the
// adapter with the engine objects it still holds.
QorMain::~QorMain()
{
    if (&juce::LookAndFeel::getDefaultLookAndFeel() == &lookAndFeel)
        juce::LookAndFeel::setDefaultLookAndFeel (nullptr);
    QorEngineServices::install (nullptr);
}

void QorMain::initialise()
{
    // Before the first editor screen is built: a screen offers its "Online" tab only when a
    // browser is registered at the time it is made. A factory already there (a test's own)
    // stays.
    if (! QorOnlineBrowserRegistry::hasFactory())
        registerOnlineBrowserFactory();
    cmn::AppBase::initialise();
    // Only the first instance gets here: what an earlier run exported for dragging is stale.
    QorFileManager::removeTemporaryExportFolder();
    registerEffectModels();
    QorProgressWindowRunner::install();
    QorFileChooserService::install();
    QorTunerWindowOpener::install();
    if (QorTestEvents::isEnabled())
        QorRecordingHistoryComp::install ([] (juce::Component& dialog) { QorTestEvents::followHistoryWindow (dialog); });
    else
        QorRecordingHistoryComp::install();
    QorAuditionPopup::installOpener ([] (QorAuditionPopup& popup) { QorTestEvents::reportAuditionPopup (popup); });
    if (QorTestEvents::isEnabled())
        QorPlayerEditor::setRecentPickerWatcher ([] (RecentFileSelector& picker) { QorTestEvents::reportRecentPicker (picker); });
    cmn::ForumFormPresenter::install();
    lookAndFeel.updateColourScheme();
    juce::LookAndFeel::setDefaultLookAndFeel (&lookAndFeel);
}

void QorMain::shutdown()
{
    if (! isTornDown())
        QorTestEvents::reportShutdown();
    // A call-out open at quit (the audition's) uses the device manager as it closes.
    closeModalComponents();
    // An open history window holds the recorder, which goes with the transport below.
    QorRecordingHistoryComp::detachAll();
    // The file chooser's own dialog window is a component: it goes while the message loop and
    // the desktop still exist, not with the static service at the process's exit.
    QorFileDialogService::install (nullptr);
    if (adapter != nullptr)
    {
        if (adapter->getTransport() != nullptr && adapter->getDeviceManager() != nullptr)
            adapter->getTransport()->releaseProcessor();
        if (adapter->getDeviceManager() != nullptr)
            adapter->getDeviceManager()->setPlayHead (nullptr);
        adapter->setDeviceManager (nullptr);
        adapter->setTransport (nullptr);
        adapter->setMasterLevelWatcher (nullptr);
        adapter->setMidiCtrlManager (nullptr);
    }
    QorFileManager::removeTemporaryExportFolder();
    cmn::AppBase::shutdown();
    QorTestEvents::report ("services released");
}

void QorMain::foregroundStateChanged (bool isForeground)
{
    auto* settings = getSettings();
    if (settings == nullptr || ! settings->getBoolValue ("release.audio.in.background", false))
        return;
    auto* audio = getAudioDeviceManager();
    if (audio == nullptr)
        return;
    if (isForeground)
        audio->restartLastAudioDevice();
    else
        audio->closeAudioDevice();
}

void QorMain::configureLocalization (cmn::Localization&)
{
    cmn::Localization::languageFileSuffix = "dvo_lang";
}

void QorMain::anotherInstanceStarted (const juce::String& commandLine)
{
    cmn::AppBase::anotherInstanceStarted (commandLine);
    if (auto* client = dynamic_cast<QorClientWnd*> (adapter != nullptr ? adapter->getMainClient() : nullptr))
        client->openCommandLine (commandLine);
}

void QorMain::registerDefaultSettings (juce::PropertiesFile& settings)
{
    settings.setValue ("qor.check.updates.on.startup", false);
    settings.setValue ("qor.dont.show.quick-start", false);
    settings.setValue ("qor.backup.name.template", "Presets %d-%b-%Y %I-%M %p");
    settings.setValue ("qor.auto.save.changes", false);
    settings.setValue ("qor.flat.effect.controls", false);
    // The forum client's API key: the same for every user, a setting so that no copy lives in code.
    settings.setValue (cmn::ForumConfig::apiKeySetting, "7c3a9f10b2d84e65a0f1c9d2b7e43a58");
}

void QorMain::welcomeViewShown()
{
    cmn::postAppCommand (toCommandID (QorCommandId::InitOnStartup), true);
}

void QorMain::beginBusy()
{
    adapter->beginBusy();
}

void QorMain::endBusy()
{
    adapter->endBusy();
}

std::unique_ptr<juce::Component> QorMain::createMainWindow (const juce::String& commandLine)
{
    adapter->setTransport (std::make_shared<QorTransport>());
    adapter->setDeviceManager (std::make_shared<QorDeviceManager> (getSettings(), adapter->getMidiCtrlManager().get()));
    if (adapter->getDeviceManager() != nullptr)
        adapter->getDeviceManager()->setPlayHead (adapter->getTransport().get());

    auto* outputChain = getDeviceCallbackChain();
    adapter->setMasterLevelWatcher (std::make_shared<cmn::MasterLevelWatcher> (
        getAudioDeviceManager(), outputChain != nullptr ? outputChain->getOutputMeter() : nullptr));

    auto client = std::make_shared<QorClientWnd> (adapter->getDeviceManager());
    if (! client->initialise())
        return nullptr;
    client->setPendingCommandLine (commandLine.trim());

    auto frame = std::make_unique<QorFrameWindow> (getApplicationName(), client, adapter->getDeviceManager(),
                                                    adapter->getTransport());

    auto& transport = *adapter->getTransport();
    transport.registerDeviceCallbacks();
    if (auto manager = frame->getDeviceManager())
    {
        manager->setRecorder (transport.getRecorder().get(), transport.getLooper().get());
        transport.setProcessor (manager.get());
        QorTestEvents::followAudition (manager->getAudition());
    }
    transport.startTimer (500);
    QorTestEvents::followTransport (transport);
    return frame;
}

bool QorMain::hasUnsavedChanges() const
{
    auto* client = dynamic_cast<QorClientWnd*> (adapter != nullptr ? adapter->getMainClient() : nullptr);
    if (client == nullptr)
        return false;
    auto* editor = dynamic_cast<QorEditorManager*> (client->getCurrentPage().get());
    return editor != nullptr && editor->hasClipboardPreset();
}
} // namespace qor
