#include "common/app/AppBase.h"

#include "common/app/BackgroundJobManager.h"
#include "common/app/ClientWndBase.h"
#include "common/app/FrameWndBase.h"
#include "common/app/Localization.h"
#include "common/app/QorTestEvents.h"
#include "common/app/SysErrorHandler.h"
#include "common/app/WindowEventPump.h"
#include "common/app/WindowState.h"
#include "common/audio/AudioFormats.h"
#include "common/core/GuardedXmlReader.h"
#include "common/core/NetworkProbes.h"
#include "common/core/Version.h"
#include "common/ui/DelayedCall.h"
#include "common/ui/lookandfeel/DarkGrayLookAndFeel.h"
#include "common/ui/lookandfeel/StandardLookAndFeel.h"
#include "common/ui/views/EditorViewBase.h"

#include <atomic>
#include <mutex>

namespace cmn
{
namespace
{
std::atomic<AppBase*> instance { nullptr };
std::recursive_mutex creationLock;
bool creating = false;

const juce::Identifier darkThemeKey ("dark.theme");
const char* const windowPositionKey = "wnd.pos";

// Ends the start-up's hold on error boxes when the first editor page never shows.
class StartUpDeadline : public juce::Timer
{
public:
    explicit StartUpDeadline (AppBase& appToTell) : app (appToTell) {}
    void timerCallback() override
    {
        stopTimer();
        qor::QorTestEvents::report ("start-up hold expired");
        app.startUpFinished(); // deletes this timer
    }

private:
    AppBase& app;
};

// The version record's build suffix comes from the published service object, when there is one.
juce::String publishedBuildSuffix()
{
    auto* app = AppBase::getInstance();
    return app != nullptr ? app->getBuildSuffix() : juce::String();
}
} // namespace

//==============================================================================
AppBase* AppBase::getInstance() noexcept
{
    return instance.load (std::memory_order_acquire);
}

AppBase* AppBase::getOrCreateInstance (const std::function<AppBase*()>& factory)
{
    if (auto* existing = getInstance())
        return existing;

    const std::scoped_lock lock (creationLock);
    if (creating)
        return nullptr;
    if (auto* existing = getInstance())
        return existing;

    creating = true;
    auto* created = factory();
    creating = false;
    instance.store (created, std::memory_order_release);
    UiServices::publish (created);
    return created;
}

void AppBase::deleteInstance()
{
    delete instance.exchange (nullptr);
}

//==============================================================================
AppBase::AppBase()
{
    // The weak-reference block is made here, on the constructing thread, so that the box
    // operations may take weak references from any thread later.
    const juce::WeakReference<AppBase> weakSelf (this);
    Version::setBuildSuffixSource (publishedBuildSuffix);
    registerAudioFormats (audioFormats);
    errorHandler = std::make_unique<SysErrorHandler>();
    NetworkProbes::resumeProbes();
    if (juce::MessageManager::getInstanceWithoutCreating() != nullptr)
        tooltipWindow = std::make_unique<juce::TooltipWindow> (nullptr, 700);
}

AppBase::~AppBase()
{
    // Unpublished first: nothing reaches a service object that is being taken apart.
    AppBase* self = this;
    instance.compare_exchange_strong (self, nullptr);
    UiServices::unpublish (this);

    tooltipWindow.reset();
    if (! tornDown)
        shutdown();
    if (openGLAttached)
        openGLContext.detach();

    masterReference.clear();
    juce::LookAndFeel::setDefaultLookAndFeel (nullptr);

    localization.reset();
    alertPresenter.reset();
    mainWindow.reset();
    settings.reset();
    commandManager.reset();
    backgroundJobs.reset();
    darkLookAndFeel.reset();
    standardLookAndFeel.reset();
    errorHandler.reset();
}

//==============================================================================
void AppBase::initialise()
{
    getLocalization();
    recentLists.restore (*getSettings());
    chooseLookAndFeel();
    SysErrorHandler::prepare (*this);
    windowEventPump = std::make_unique<WindowEventPump>();
    tornDown = false;
}

void AppBase::shutdown()
{
    if (tornDown)
        return;

    // A network probe on a worker would keep the exit waiting for its time-out, candidate after
    // candidate: every probe ends now, and none starts until another service object is made.
    NetworkProbes::stopProbes();

    closeModalComponents();
    // A delayed call still pending cannot run any more; what it holds goes while the services do.
    cancelPendingDelayedCalls();
    windowEventPump.reset();
    // A window still animating (a dropped drag image fading out) goes now, while the display is
    // open: the toolkit would delete it with the desktop, after the display has been closed.
    if (juce::ComponentPeer::getNumPeers() > 0)
        juce::Desktop::getInstance().getAnimator().cancelAllAnimations (false);
    releaseServices();
    tornDown = true;
}

void AppBase::closeModalComponents()
{
    // The message loop has ended, so no modal loop is running: the manager's items, their
    // callbacks and the components they own go with it. One is made again on demand.
    if (juce::ModalComponentManager::getInstanceWithoutCreating() != nullptr)
        juce::ModalComponentManager::deleteInstance();
}

// The localisation goes first: its destructor stores the selected language in the settings,
// which would otherwise be created anew after they were deleted.
void AppBase::releaseServices()
{
    localization.reset();
    if (settings != nullptr && ! settings->saveIfNeeded() && settings->getFile() != juce::File() && ! settingsSaveFailureTold)
    {
        // A quit by signal (an interrupt, a logout) ends the message loop before any box could
        // be shown: the failure is told in the log, once.
        settingsSaveFailureTold = true;
        juce::Logger::writeToLog (settingsSaveFailureMessage());
    }
    deleteAudioDeviceManager();
    settings.reset();
    commandManager.reset();
}

void AppBase::foregroundStateChanged (bool) {}

void AppBase::start (const juce::String& newCommandLine)
{
    // Error boxes wait for the first editor page (or the deadline, should it never show).
    startingUp = true;
    startUpDeadline = std::make_unique<StartUpDeadline> (*this);
    startUpDeadline->startTimer (startUpHoldMs);

    backgroundJobs.reset();
    backgroundJobs = std::make_unique<BackgroundJobManager>();
    commandLine = newCommandLine;

    mainWindow.reset();
    mainWindow = createMainWindow (newCommandLine);

    if (! juce::Process::isForegroundProcess())
        juce::Process::makeForegroundProcess();

    if (mainWindow != nullptr)
    {
        mainWindow->setVisible (true);
        mainWindow->toFront (juce::ModalComponentManager::getInstance()->getNumModalComponents() == 0);
    }
    menuItemsChanged();
}

void AppBase::closeAllWindows()
{
    juce::ModalComponentManager::getInstance()->cancelAllModalComponents();
    mainWindow.reset();
}

void AppBase::systemRequestedQuit()
{
    // An editor page with unsaved edits gets its say first: a refusal keeps the application.
    if (auto* frame = dynamic_cast<FrameWndBase*> (mainWindow.get()))
        if (auto* client = frame->getClient().get())
            if (auto* editor = dynamic_cast<EditorViewBase*> (client->getEditorPage().get()))
                if (! editor->canLeaveDocument (true))
                    return;

    if (saveSettingsBeforeQuit())
        quitApplication();
}

juce::String AppBase::settingsSaveFailureMessage() const
{
    return TRANS ("Unable to save the settings file _FILE_. It keeps the settings it held before.")
        .replace ("_FILE_", settings != nullptr ? settings->getFile().getFullPathName() : juce::String());
}

bool AppBase::saveSettingsBeforeQuit()
{
    // Once the message loop has ended no box can be shown, so the settings are written now:
    // when that fails (a full disk), the player is told once and the program quits when the box
    // is closed. The file keeps what it held (the save replaces it only when written whole).
    if (settings == nullptr || settings->getFile() == juce::File() || settingsSaveFailureTold)
        return true;
    if (auto* frame = dynamic_cast<FrameWndBase*> (mainWindow.get()))
        saveWindowPosition (WindowState::atFrameOrigin (frame->getWindowStateAsString()));
    if (settings->saveIfNeeded())
        return true;

    settingsSaveFailureTold = true;
    showErrorMessage (juce::Result::fail (settingsSaveFailureMessage()),
                      juce::ModalCallbackFunction::create ([] (int) {
                          if (auto* app = getInstance())
                              app->quitApplication();
                      }));
    return false;
}

void AppBase::quitApplication()
{
    if (juce::JUCEApplicationBase::getInstance() != nullptr)
        quitMessageLoop();
}

void AppBase::anotherInstanceStarted (const juce::String& newCommandLine)
{
    commandLine = newCommandLine;
}

void AppBase::fatalSignalReceived (const juce::String&, int, bool&, juce::String&) {}

//==============================================================================
std::unique_ptr<juce::LookAndFeel> AppBase::createStandardLookAndFeel()
{
    return std::make_unique<StandardLookAndFeel>();
}

std::unique_ptr<juce::LookAndFeel> AppBase::createDarkLookAndFeel()
{
    return std::make_unique<DarkGrayLookAndFeel>();
}

void AppBase::chooseLookAndFeel()
{
    juce::LookAndFeel::setDefaultLookAndFeel (nullptr);
    standardLookAndFeel = createStandardLookAndFeel();
    darkLookAndFeel = createDarkLookAndFeel();
    for (auto* lf : { standardLookAndFeel.get(), darkLookAndFeel.get() })
        if (auto* base = dynamic_cast<BaseLookAndFeel*> (lf))
            base->updateColourScheme();

    setDarkTheme (getSettings()->getBoolValue (darkThemeKey, true));
}

int AppBase::setDarkTheme (bool dark)
{
    juce::LookAndFeel::setDefaultLookAndFeel (dark ? darkLookAndFeel.get() : standardLookAndFeel.get());
    return dark ? 2 : 0;
}

Localization& AppBase::getLocalization()
{
    if (localization == nullptr)
    {
        localization = std::make_unique<Localization> (*this);
        configureLocalization (*localization);
        localization->scanLanguageFiles();
    }
    return *localization;
}

//==============================================================================
juce::String AppBase::getApplicationName() const { return Version().applicationName; }
juce::String AppBase::getProductName() const { return Version().productName; }
juce::String AppBase::getVersionText() const { return Version().versionText + " " + getBuildSuffix(); }

//==============================================================================
juce::File AppBase::getDataRoot() const
{
    const auto xdg = juce::SystemStats::getEnvironmentVariable ("XDG_CONFIG_HOME", {});
    if (xdg.isNotEmpty() && juce::File::isAbsolutePath (xdg))
        return juce::File (xdg);
    return juce::File::getSpecialLocation (juce::File::userApplicationDataDirectory);
}

juce::String AppBase::getDataFolderName (bool shared) const
{
    const auto vendor = getVendorFolderName();
    const auto leaf = shared ? juce::String ("Shared") : getProductName();
    return vendor.isEmpty() ? leaf : vendor + "/" + leaf;
}

juce::File AppBase::getAppDataFile (const juce::String& name, const juce::String& suffix, bool shared) const
{
    auto folder = getDataRoot();
    const auto relative = getDataFolderName (shared);
    if (relative.isNotEmpty())
        folder = folder.getChildFile (relative);

    if (suffix.startsWithChar ('.'))
        return folder.getChildFile (name).withFileExtension (suffix);
    return folder.getChildFile (name + "." + suffix);
}

juce::PropertiesFile* AppBase::getSettings()
{
    if (settings == nullptr)
    {
        juce::PropertiesFile::Options options;
        options.storageFormat = juce::PropertiesFile::storeAsXML;
        options.millisecondsBeforeSaving = 3000;
        options.ignoreCaseOfKeyNames = false;

        settings = std::make_unique<juce::PropertiesFile> (checkedSettingsFile(), options);
        registerDefaultSettings (*settings);
        settings->reload();
        settingsLoaded (*settings);
    }
    return settings.get();
}

juce::File AppBase::checkedSettingsFile()
{
    // JUCE's properties file would hand a damaged file to its recursive parser and replace it
    // with the defaults at the next save. It is checked first; one that fails is kept as a
    // ".bad" sibling and the user is told once. When it cannot be moved, the settings live in
    // memory only for this run, so the user's file is never overwritten.
    juce::String message;
    const auto admitted = GuardedXmlReader::admitPropertiesFile (
        getAppDataFile (getSettingsFileName(), getSettingsFileSuffix(), false), message);
    if (message.isNotEmpty())
        showErrorMessage (juce::Result::fail (message));
    return admitted;
}

void AppBase::saveSettings()
{
    getSettings()->saveIfNeeded();
}

void AppBase::saveWindowPosition (const juce::String& state)
{
    getSettings()->setValue (windowPositionKey, state);
}

juce::String AppBase::getWindowPosition()
{
    const auto stored = getSettings()->getValue (windowPositionKey);
    if (stored.isNotEmpty())
        return stored;
    return defaultWindowPositionOnMainDisplay();
}

juce::String AppBase::defaultWindowPositionOnMainDisplay()
{
    juce::Rectangle<int> area (0, 0, 1366, 800);
    if (auto* display = juce::Desktop::getInstance().getDisplays().getPrimaryDisplay())
        area = display->userArea;
    return defaultWindowPosition (area);
}

juce::String AppBase::defaultWindowPosition (juce::Rectangle<int> userArea)
{
    const auto w = juce::jmin (userArea.getWidth(), 1366);
    const auto h = juce::jmin (userArea.getHeight(), 800);
    const auto x = (userArea.getWidth() - w) / 2;
    const auto y = (userArea.getHeight() - h) / 2;
    return juce::String (x) + " " + juce::String (y) + " " + juce::String (w) + " " + juce::String (h);
}

//==============================================================================
int AppBase::getDefaultBarHeight() const
{
    return juce::roundToInt (2.6f * (float) getLookAndFeelUnitHeight());
}

std::unique_ptr<juce::Component> AppBase::createMainWindow (const juce::String&)
{
    return nullptr;
}

void AppBase::menuItemsChanged()
{
    if (auto* model = dynamic_cast<juce::MenuBarModel*> (mainWindow.get()))
        model->menuItemsChanged();
    else if (auto* clientModel = dynamic_cast<juce::MenuBarModel*> (getMainClient()))
        clientModel->menuItemsChanged();
}
} // namespace cmn
