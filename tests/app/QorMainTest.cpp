// The product's service object: the one instance, its defaults, busy counting, the main window
// with the audio engine, the foreground rule and the shut-down.
#include "tests/app/AppFixture.h"

#include "app/QorClientWnd.h"
#include "app/QorQuickStartWizard.h"
#include "ui/main/QorEditorManager.h"
#include "ui/main/QorLeftSideBar.h"
#include "ui/main/QorOnlineBrowserRegistry.h"
#include "app/QorFrameWindow.h"
#include "app/QorWelcomeViewBase.h"
#include "common/audio/DeviceCallbackChain.h"
#include "common/app/AppBase.h"
#include "common/app/MasterLevelWatcher.h"
#include "engine/QorCommandId.h"
#include "engine/device/QorDeviceManager.h"
#include "tests/support/MessagePump.h"
#include "transport/QorTransport.h"

#include <algorithm>
#include <atomic>
#include <thread>

namespace
{
using qor::QorMain;

// Runs the application object through its life: create, initialise, start, pump messages until a
// page or device shows, close the windows, shut down, delete the instance. Results are read back
// through QorMain::getAdapter(), the main client, the settings and the device callback chain. Much
// of the work is posted to the message loop, so such a result is awaited with pumpMessagesUntil
// and a condition instead of being checked straight after the call. Tests that restart the
// application in a loop delete the instance at the end of each round, so that the next
// getInstance() begins with a new one.
class QorMainTest : public qor::test::QorMainFixture
{
protected:
    /** Starts the application as the application object does and waits for the editor page. */
    QorMain& startToEditor (const juce::String& commandLine = {})
    {
        auto& app = *QorMain::getInstance();
        app.initialise();
        app.start (commandLine);
        // The condition goes through the main client on each turn without a null check, so start()
        // must have made that client before the wait begins.
        const bool editor = qor::test::pumpMessagesUntil ([&] { return dynamic_cast<qor::QorEditorManager*> (client (app)->getCurrentPage().get()) != nullptr; }, 20000);
        // EXPECT and not ASSERT, because the ASSERT macros can only be used in a function
        // returning void. After a time-out the caller still gets the application and goes on with
        // a failed test.
        EXPECT_TRUE (editor);
        return app;
    }

    // The cast gives null when there is no main client or it is of another type. The tests use the
    // result unchecked, so call this only between start() and the closing of the windows.
    static qor::QorClientWnd* client (QorMain& app)
    {
        return dynamic_cast<qor::QorClientWnd*> (app.getMainClient());
    }
};

TEST_F (QorMainTest, OneInstanceForAllThreadsAndANewOneAfterDeletion)
{
    // Serves as a starting gate: each thread counts itself in and spins until all four have
    // arrived, so that the getInstance() calls overlap as closely as possible and a race in the
    // creation has a chance to show.
    std::atomic<int> ready { 0 };
    QorMain* seen[4] {};
    std::vector<std::thread> threads;
    for (int i = 0; i < 4; ++i)
        threads.emplace_back ([&, i] {
            ready.fetch_add (1);
            while (ready.load() < 4)
                std::this_thread::yield();
            // Each thread writes its own slot and the slots are read only after the joins, so the
            // array needs no lock.
            seen[i] = QorMain::getInstance();
        });
    for (auto& t : threads)
        t.join();
    // Checked first, because four null pointers would also be equal to each other.
    ASSERT_NE (seen[0], nullptr);
    for (auto* s : seen)
        EXPECT_EQ (s, seen[0]);
    EXPECT_EQ (QorMain::getInstance(), seen[0]);
    EXPECT_EQ (QorMain::getAdapter()->getApplication(), seen[0]);

    cmn::AppBase::deleteInstance();
    // Must be asked before the next getInstance(), which would create a new object and hide a
    // failed deletion. The new address is not compared with the old one, since the allocator may
    // hand out the same memory again.
    EXPECT_EQ (QorMain::getInstanceWithoutCreating(), nullptr);
    auto* again = QorMain::getInstance();
    ASSERT_NE (again, nullptr);
    EXPECT_EQ (QorMain::getInstanceWithoutCreating(), again);
}

TEST_F (QorMainTest, ProductIdentityAndTheFiveDefaultsInOrder)
{
    auto& app = *QorMain::getInstance();
    EXPECT_EQ (app.getEditionCode(), "dvo");
    EXPECT_EQ (app.getSettings()->getFile(), settingsFile());
    // Brings the defaults to disk, because the check below parses the raw XML. Only the file shows
    // the order of the keys; lookups by name would not.
    ASSERT_TRUE (app.getSettings()->saveIfNeeded());

    auto xml = juce::parseXML (settingsFile());
    ASSERT_NE (xml, nullptr);
    juce::StringArray keys, values;
    for (auto* value : xml->getChildWithTagNameIterator ("VALUE"))
    {
        keys.add (value->getStringAttribute ("name"));
        values.add (value->getStringAttribute ("val"));
    }
    const juce::StringArray expectedKeys { "qor.check.updates.on.startup", "qor.dont.show.quick-start",
                                           "qor.backup.name.template", "qor.auto.save.changes",
                                           "qor.flat.effect.controls" };
    // More keys may follow the five, and they are cut off before the comparison. With fewer than
    // five the test stops here.
    ASSERT_GE (keys.size(), 5);
    keys.removeRange (5, keys.size());
    values.removeRange (5, values.size());
    EXPECT_EQ (keys, expectedKeys);
    EXPECT_EQ (values, (juce::StringArray { "0", "0", "Presets %d-%b-%Y %I-%M %p", "0", "0" }));
}

TEST_F (QorMainTest, StoredBackupTemplateKeepsItsValue)
{
    // The stored file has to be complete before getInstance() below, so that the value is already
    // there when the defaults are filled in. The inner scope ends the life of the writing
    // PropertiesFile before the application opens the same file.
    ASSERT_TRUE (settingsFile().getParentDirectory().createDirectory());
    {
        juce::PropertiesFile stored (settingsFile(), {});
        stored.setValue ("qor.backup.name.template", "Mine %Y");
        ASSERT_TRUE (stored.save());
    }
    auto* settings = QorMain::getInstance()->getSettings();
    EXPECT_EQ (settings->getValue ("qor.backup.name.template"), "Mine %Y");
    // The fallback is true on purpose: a key that was never written would return it and fail, so
    // only a stored "0" passes.
    EXPECT_FALSE (settings->getBoolValue ("qor.auto.save.changes", true)) << "the missing keys get their defaults";
}

TEST_F (QorMainTest, BusyUntilEveryBeginIsMatched)
{
    auto& app = *QorMain::getInstance();
    auto& adapter = *QorMain::getAdapter();
    // The count runs 1, 2, 1, 0. One endBusy() after two beginBusy() calls must leave the adapter
    // busy, which a plain flag would get wrong.
    app.beginBusy();
    app.beginBusy();
    app.endBusy();
    EXPECT_FALSE (adapter.isIdle());
    EXPECT_EQ (adapter.getBusyCount(), 1);
    app.endBusy();
    EXPECT_TRUE (adapter.isIdle());
    EXPECT_EQ (adapter.getBusyCount(), 0);
}

TEST_F (QorMainTest, MainWindowWiresTheEngineAndOpensTheDeviceOnTheWelcomePage)
{
    // The blanks and the tab at the ends must be gone when the client gets the command line, while
    // the blank inside the file name must stay.
    auto& app = startToEditor ("  /tmp/some file.vndvo \t");
    auto& adapter = *QorMain::getAdapter();
    auto* frame = dynamic_cast<qor::QorFrameWindow*> (app.getMainWindow());
    ASSERT_NE (frame, nullptr);
    ASSERT_NE (adapter.getTransport(), nullptr);
    ASSERT_NE (adapter.getDeviceManager(), nullptr);
    EXPECT_EQ (frame->getDeviceManager(), adapter.getDeviceManager());
    EXPECT_EQ (frame->getClient().get(), app.getMainClient());

    // The transport plays the device manager, joined the chain last and runs its timer.
    auto& transport = *adapter.getTransport();
    EXPECT_EQ (transport.getProcessor(), adapter.getDeviceManager().get());
    const auto callbacks = cmn::AppBase::getDeviceCallbackChain()->getCallbacks();
    ASSERT_FALSE (callbacks.empty());
    EXPECT_EQ (callbacks.back(), &transport);
    EXPECT_TRUE (transport.isTimerRunning());
    EXPECT_EQ (transport.getTimerInterval(), 500);
    EXPECT_EQ (adapter.getDeviceManager()->getSampleRate(), 44100.0);

    // The device was opened by the start-up command; the output is held muted while the quick
    // start of a first run is up and plays once it closes (no microphone input), and the command
    // line reached the client trimmed when the editor page showed.
    EXPECT_TRUE (adapter.getDeviceManager()->isOpenRequested());
    EXPECT_NE (adapter.getDeviceManager()->getDevice(), nullptr);
    // An ASSERT, because the wizard is dereferenced two lines further down. The mute has to be
    // checked between the two, while the wizard is still open.
    ASSERT_TRUE (qor::test::pumpMessagesUntil ([] { return qor::QorQuickStartWizard::getOpenWizard() != nullptr; }));
    EXPECT_TRUE (transport.isOutputMuted());
    qor::QorQuickStartWizard::getOpenWizard()->getCloseButton().triggerClick();
    // triggerClick() only posts the click, so the closing of the wizard and the unmuting need the
    // message loop to run.
    EXPECT_TRUE (qor::test::pumpMessagesUntil ([&] { return ! transport.isOutputMuted(); }));
    EXPECT_EQ (client (app)->getOpenedCommandLines(), juce::StringArray { "/tmp/some file.vndvo" });
    EXPECT_FALSE (app.hasUnsavedChanges());

    // A file opened while running reaches the client as it came.
    app.anotherInstanceStarted ("  \"/x/y.vndvo\" ");
    // Entry 0 is the command line from the start. This one is added behind it with its blanks and
    // quotes intact, unlike the trimmed one.
    EXPECT_EQ (client (app)->getOpenedCommandLines()[1], "  \"/x/y.vndvo\" ");

    // A device that closes brings the welcome page back.
    adapter.getDeviceManager()->closeDevice();
    EXPECT_TRUE (qor::test::pumpMessagesUntil ([&] { return dynamic_cast<qor::QorWelcomeViewBase*> (client (app)->getCurrentPage().get()) != nullptr; }));

    // Closing the window detaches the engine and stores the window place; shut-down lets go of
    // the engine objects.
    std::weak_ptr<qor::QorTransport> transportAlive = adapter.getTransport();
    std::weak_ptr<qor::QorDeviceManager> managerAlive = adapter.getDeviceManager();
    app.closeAllWindows();
    // The plain reference is still good here because the adapter holds the transport until
    // shutdown(). After that call only the adapter's getters and the weak pointers may be asked.
    EXPECT_EQ (transport.getProcessor(), nullptr);
    EXPECT_FALSE (transport.isTimerRunning());
    EXPECT_TRUE (app.getSettings()->containsKey ("wnd.pos"));
    app.shutdown();
    EXPECT_EQ (adapter.getTransport(), nullptr);
    EXPECT_EQ (adapter.getDeviceManager(), nullptr);
    EXPECT_EQ (adapter.getMidiCtrlManager(), nullptr);
    EXPECT_TRUE (transportAlive.expired());
    EXPECT_TRUE (managerAlive.expired());
    EXPECT_TRUE (app.isTornDown());
}

TEST_F (QorMainTest, EditorPageLetsTheOutputPlayWhenTheInputIsNoMicrophone)
{
    auto& app = startToEditor();
    auto& adapter = *QorMain::getAdapter();
    auto& transport = *adapter.getTransport();
    ASSERT_TRUE (transport.isInputNotMicrophone()) << "the null device has no microphone";

    // The result must be the same for both values of the setting, as the input is known not to be
    // a microphone.
    for (const bool check : { true, false })
    {
        app.getSettings()->setValue ("check.ai.connection", check);

        // Once after the page is made ...
        transport.setOutputMute (true, false);
        qor::QorEditorManager::Services services;
        services.transport = adapter.getTransport();
        auto page = std::make_shared<qor::QorEditorManager> (adapter.getDeviceManager(), services);
        EXPECT_TRUE (transport.isOutputMuted()) << "posted, not at once";
        ASSERT_TRUE (qor::test::pumpMessagesUntil ([&] { return ! transport.isOutputMuted(); })) << check;

        // ... and at every device start.
        transport.setOutputMute (true, false);
        // Called directly, as at a device start. Here the mute must be off when the call returns,
        // without the message loop, unlike the posted unmuting after the page is made.
        page->getCentreEditor()->deviceAboutToStart();
        EXPECT_FALSE (transport.isOutputMuted()) << check;
    }
}

TEST_F (QorMainTest, StartUpCommandChecksForUpdatesOnlyWhenAskedAndWhileNotIdle)
{
    for (const bool check : { false, true })
    {
        auto& app = *QorMain::getInstance();
        // Set before start(), so that the value is in place for every run of the start-up command.
        app.getSettings()->setValue ("qor.check.updates.on.startup", check);
        app.initialise();
        app.start ({});
        // The welcome page asks for the device half a second after it shows: time to listen.
        // The command comes once more every three seconds until the device is asked for; on a
        // slow start (a loaded machine, a sanitizer build) a copy is still queued when the first
        // has run. Posted here twice at once, the second waits behind the first: it must not
        // check again.
        std::vector<bool> idleDuringCheck;
        // The client exists only after start(), and no messages are pumped between the two, so the
        // hook is in place before a posted command can run. It notes the idle state at the moment
        // of each check.
        client (app)->runUpdateCheck = [&] { idleDuringCheck.push_back (QorMain::getAdapter()->isIdle()); };
        for (int copy = 0; copy < 2; ++copy)
            cmn::postAppCommand (toCommandID (qor::QorCommandId::InitOnStartup), true);
        ASSERT_TRUE (qor::test::pumpMessagesUntil ([&] { return QorMain::getAdapter()->getDeviceManager()->getDevice() != nullptr; }, 20000));
        // The device can appear while the second copy of the command still waits. This marker is
        // queued behind both copies, so once it has run they have been handled and the count below
        // is final.
        bool drained = false;
        juce::MessageManager::callAsync ([&] { drained = true; });
        ASSERT_TRUE (qor::test::pumpMessagesUntil ([&] { return drained; }));
        // With the setting on, two or more copies of the command must give exactly one check; with
        // it off, none.
        EXPECT_EQ (idleDuringCheck.size(), check ? 1u : 0u) << check;
        EXPECT_EQ (std::count (idleDuringCheck.begin(), idleDuringCheck.end(), true), 0) << "a check while idle";
        EXPECT_TRUE (QorMain::getAdapter()->isIdle()) << "restored";
        app.closeAllWindows();
        app.shutdown();
        // The reference app is dead from here on; the next round fetches the new instance.
        cmn::AppBase::deleteInstance();
    }
}

TEST_F (QorMainTest, ScreensaverIsHeldOffWhileTheWindowLivesWhenAsked)
{
    for (const bool prevent : { true, false })
    {
        auto& app = *QorMain::getInstance();
        app.getSettings()->setValue ("qor.prevent.screensaver", prevent);
        // Gives both rounds the same known beginning, since the flag belongs to the desktop and
        // not to the application instance. With prevention on it must go from true to false at
        // start and back to true when the windows close.
        juce::Desktop::getInstance().setScreenSaverEnabled (true);
        app.initialise();
        app.start ({});
        EXPECT_EQ (juce::Desktop::getInstance().isScreenSaverEnabled(), ! prevent) << prevent;
        app.closeAllWindows();
        EXPECT_TRUE (juce::Desktop::getInstance().isScreenSaverEnabled()) << "restored " << prevent;
        app.shutdown();
        cmn::AppBase::deleteInstance();
    }
}

TEST_F (QorMainTest, LeavingTheForegroundClosesTheDeviceOnlyWhenAsked)
{
    for (const bool release : { false, true })
    {
        auto& app = *QorMain::getInstance();
        app.initialise();
        app.getSettings()->setValue ("release.audio.in.background", release);
        // initialise() alone has to open the audio device; this test never calls start() and has
        // no main window.
        auto* audio = cmn::AppBase::getAudioDeviceManager();
        ASSERT_NE (audio->getCurrentAudioDevice(), nullptr);
        // Taken while the device is open, to compare with the setup after the return to the
        // foreground.
        const auto setup = audio->getAudioDeviceSetup();

        app.foregroundStateChanged (false);
        // Both directions in one check: with release on the device must be gone, with release off
        // it must still be there.
        EXPECT_EQ (audio->getCurrentAudioDevice() == nullptr, release) << release;
        app.foregroundStateChanged (true);
        ASSERT_NE (audio->getCurrentAudioDevice(), nullptr) << release;
        EXPECT_EQ (audio->getAudioDeviceSetup(), setup) << "the same setup again";
        app.shutdown();
        cmn::AppBase::deleteInstance();
    }
}
} // namespace

TEST_F (QorMainTest, MasterLevelWatcherReadsTheOutputMeterUntilShutDown)
{
    auto& app = startToEditor ({});
    auto& adapter = *QorMain::getAdapter();
    ASSERT_NE (adapter.getMasterLevelWatcher(), nullptr);
    // A plain reference that does not own the watcher, so it may be used only before shutdown().
    // Holding a shared pointer here would keep the watcher alive and break the expiry check at the
    // end.
    const auto& watcher = *adapter.getMasterLevelWatcher();
    EXPECT_EQ (watcher.getName(), "Master output level");
    EXPECT_EQ (watcher.getAudioDeviceManager(), cmn::AppBase::getAudioDeviceManager());
    const auto outputMeter = cmn::AppBase::getDeviceCallbackChain()->getOutputMeter();
    EXPECT_EQ (watcher.getMeter(), outputMeter.get());
    EXPECT_TRUE (outputMeter->isWatched());

    // The editor toolbar shows a meter of the master output level.
    auto* editor = dynamic_cast<qor::QorEditorManager*> (client (app)->getCurrentPage().get());
    ASSERT_NE (editor, nullptr);
    auto* toolbarMeter = editor->getToolbar()->getMeter();
    ASSERT_NE (toolbarMeter, nullptr);
    EXPECT_EQ (toolbarMeter->getLevelWatcher(), adapter.getMasterLevelWatcher().get());
    // The toolbar's meter has to be the only one attached to the watcher.
    EXPECT_EQ (watcher.getNumMeters(), 1);

    std::weak_ptr<cmn::MasterLevelWatcher> watcherAlive = adapter.getMasterLevelWatcher();
    app.closeAllWindows();
    app.shutdown();
    EXPECT_EQ (adapter.getMasterLevelWatcher(), nullptr);
    EXPECT_TRUE (watcherAlive.expired());
}

namespace
{
// The online browser is registered at start, before the first editor screen: that screen offers
// the "Online" tab and "Online presets" is enabled.
TEST_F (QorMainTest, TheOnlineBrowserIsRegisteredBeforeTheFirstEditorScreen)
{
    auto& app = startToEditor();
    EXPECT_TRUE (qor::QorOnlineBrowserRegistry::hasFactory());
    auto* screen = client (app)->getEditorScreen();
    ASSERT_NE (screen, nullptr);
    ASSERT_NE (screen->getLeftSideBar(), nullptr);
    auto& tabs = screen->getLeftSideBar()->getPages().getTabbedButtonBar();
    // Must hold before the name of tab 1, the second tab, is read.
    ASSERT_EQ (tabs.getNumTabs(), 2);
    EXPECT_EQ (tabs.getTabName (1), "Online");
    // Starts out blank and is filled in by getTargetForCommand(), so its flags mean something only
    // once a target was found.
    juce::ApplicationCommandInfo info (0);
    ASSERT_TRUE (app.getCommandManager().getTargetForCommand (10001, info) != nullptr);
    EXPECT_EQ (info.flags & juce::ApplicationCommandInfo::isDisabled, 0);
}
} // namespace
