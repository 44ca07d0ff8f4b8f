#include "app/QorClientWnd.h"

#include "app/QorAppAdapter.h"
#include "app/QorMain.h"
#include "app/QorTestEvents.h"
#include "app/QorWelcomeViewImpl.h"
#include "common/app/BackgroundJobManager.h"
#include "common/app/MasterLevelWatcher.h"
#include "common/app/NetworkProbes.h"
#include "common/meters/MeterComp.h"
#include "common/ui/lookandfeel/ResourceImage.h"
#include "engine/device/QorDevice.h"
#include "engine/device/QorDeviceManager.h"
#include "ui/main/QorEditorManager.h"
#include "ui/tools/QorToolsManager.h"

namespace qor
{
namespace
{
constexpr int loadingPollMs = 50;

juce::String pageName (const cmn::ViewBase* page)
{
    if (dynamic_cast<const cmn::WelcomeViewBase*> (page) != nullptr)
        return "welcome";
    if (dynamic_cast<const cmn::EditorViewBase*> (page) != nullptr)
        return "editor";
    return page != nullptr ? "lobby" : "none";
}
} // namespace

QorClientWnd::QorClientWnd (std::shared_ptr<QorDeviceManager> manager)
    : deviceManager (std::move (manager))
{
    runUpdateCheck = [this] { checkForUpdatesNow (false); };
}

QorClientWnd::~QorClientWnd()
{
    // First: a background check may be asking getUpdateCheckUrl on the checker thread.
    stopUpdateChecker();
    stopTimer();
    loadingWindow.reset();
    if (deviceManager != nullptr)
        deviceManager->removeListener (this);
}

bool QorClientWnd::initialise()
{
    if (! cmn::ClientWndBase::initialise())
        return false;
    startVendorSiteProbe();
    setWindowIcon (cmn::loadResourceImage (iconResource));
    if (auto* app = QorMain::getInstanceWithoutCreating())
        app->getCommandManager().registerAllCommandsForTarget (this);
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

bool QorClientWnd::openCommandLine (const juce::String& commandLine)
{
    openedCommandLines.add (commandLine);
    QorTestEvents::report ("command line " + commandLine);
    return false;
}

juce::String QorClientWnd::getUpdateCheckUrl()
{
    // Waits for the start-up probe when it still runs; returns at once afterwards.
    return cmn::findVendorSite() + updateDocumentPath;
}

std::shared_ptr<cmn::ViewBase> QorClientWnd::createLobbyView()
{
    return {};
}

std::shared_ptr<cmn::ViewBase> QorClientWnd::createWelcomeView()
{
    return std::make_shared<QorWelcomeViewImpl>();
}

std::shared_ptr<cmn::ViewBase> QorClientWnd::createEditorView (std::shared_ptr<cmn::DocBase>)
{
    QorEditorManager::Services services;
    if (auto* adapter = QorMain::getAdapter())
    {
        services.transport = adapter->transport;
        // The toolbar's master level meter, attached to the master level watcher (kept alive by the
        // factory for as long as the toolbar may ask for a meter).
        if (auto watcher = adapter->masterLevelWatcher)
            services.createMasterMeter = [watcher] (juce::Colour background)
                -> std::unique_ptr<cmn::LevelWatcher::MeterCompBase> { return watcher->createMeterComp (background); };
    }

    // The tools panel of the screen, and dropped audio files taken to its backing-track page.
    auto toolsPanel = std::make_shared<juce::Component::SafePointer<QorToolsManager>>();
    services.createToolsPanel = [toolsPanel, dm = deviceManager.get()] (QorEditorManager& screen)
    {
        auto* adapter = QorMain::getAdapter();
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
    QorTestEvents::report ("page " + pageName (page.get()));
    if (dynamic_cast<cmn::EditorViewBase*> (page.get()) != nullptr && pendingCommandLine.isNotEmpty())
        openCommandLine (std::exchange (pendingCommandLine, {}));
}

void QorClientWnd::resized()
{
    cmn::ClientWndBase::resized();
}

void QorClientWnd::getAllCommands (juce::Array<juce::CommandID>& commands)
{
    commands.add (initOnStartupCommand);
}

void QorClientWnd::getCommandInfo (juce::CommandID commandID, juce::ApplicationCommandInfo& result)
{
    if (commandID == initOnStartupCommand)
        result.setInfo ("InitOnStartup", "Opens the audio device", "General", 0);
    else
        cmn::ClientWndBase::getCommandInfo (commandID, result);
}

bool QorClientWnd::perform (const InvocationInfo& info)
{
    if (info.commandID != initOnStartupCommand)
        return false;
    handleInitOnStartup();
    return true;
}

void QorClientWnd::handleInitOnStartup()
{
    auto* app = QorMain::getInstanceWithoutCreating();
    auto* settings = app != nullptr ? app->getSettings() : nullptr;
    if (settings != nullptr && settings->getBoolValue ("qor.check.updates.on.startup", true) && runUpdateCheck)
    {
        auto* adapter = QorMain::getAdapter();
        const bool wasIdle = adapter != nullptr && adapter->idle;
        if (adapter != nullptr)
            adapter->idle = false;
        runUpdateCheck();
        if (adapter != nullptr)
            adapter->idle = wasIdle;
    }

    if (deviceManager == nullptr || deviceManager->isOpenRequested())
        return;
    deviceManager->openDevice();
    if (deviceManager->isOpening() && loadingWindow == nullptr)
    {
        loadingWindow = std::make_unique<juce::AlertWindow> ("Loading...", juce::String(), juce::MessageBoxIconType::NoIcon);
        loadingWindow->addProgressBarComponent (loadingProgress);
        loadingWindow->setAlwaysOnTop (true);
        loadingWindow->centreAroundComponent (this, loadingWindow->getWidth(), loadingWindow->getHeight());
        loadingWindow->setVisible (true);
        startTimer (loadingPollMs);
    }
}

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
