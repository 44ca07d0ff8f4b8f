// The product's lobby in the client window: which pages it lists depending on where it is
// opened from, the return to the previous page, the requests it drops, and the MIDI commands it
// suspends while it exists.
#include "app/QorAppAdapter.h"
#include "app/QorClientWnd.h"
#include "app/QorLobbyView.h"
#include "app/QorMain.h"
#include "common/app/LobbyPageBase.h"
#include "engine/device/QorDevice.h"
#include "engine/device/QorDeviceManager.h"
#include "engine/midi/QorMidiCtrlManager.h"
#include "tests/app/AppFixture.h"
#include "tests/support/MessagePump.h"
#include "ui/lobby/LobbyKeyMappingPage.h"
#include "ui/lobby/QorLobbyMidiSetupPage.h"

#include <gtest/gtest.h>

#include <functional>

namespace
{
using qor::QorClientWnd;
using qor::QorLobbyView;
using qor::QorMain;

/** A side client (not the main window, not on the screen: its switches complete at once) that
    may keep its pages when the device closes. */
class LobbyClient : public QorClientWnd
{
public:
    using QorClientWnd::QorClientWnd;

    // Passing the notification on only while followsDeviceClose is set lets a test close the
    // device and still have the editor page as this client's current page.
    void deviceClosed() override
    {
        if (followsDeviceClose)
            QorClientWnd::deviceClosed();
    }

    // True gives the behaviour of a plain QorClientWnd. It has to be cleared before the device is
    // closed, since it is read at the moment the notification arrives.
    bool followsDeviceClose = true;
};

// Tests run on the application's real device and MIDI controller managers, reached through the
// adapter. Side clients made here share those managers with the main window, so a device closed or
// a key changed through one client is changed for the whole program.
class QorLobbyViewTest : public qor::test::QorMainFixture
{
protected:
    // A fatal failure in SetUp makes gtest skip the test body, so the helpers below can
    // dereference the adapter, the MIDI manager and the main client without checks of their own.
    void SetUp() override { ASSERT_NE (startToEditor(), nullptr); }

    static std::shared_ptr<qor::QorDeviceManager> manager() { return QorMain::getAdapter()->getDeviceManager(); }
    static qor::QorMidiCtrlManager& midi() { return *QorMain::getAdapter()->getMidiCtrlManager(); }
    static QorClientWnd& mainClient() { return *dynamic_cast<QorClientWnd*> (QorMain::getInstance()->getMainClient()); }

    // The default argument is evaluated at each call, so it picks up the manager of the running
    // application. Passing nullptr gives a client without a device manager.
    static std::unique_ptr<LobbyClient> makeClient (std::shared_ptr<qor::QorDeviceManager> devices = manager())
    {
        auto client = std::make_unique<LobbyClient> (std::move (devices), false);
        EXPECT_TRUE (client->initialise());
        return client;
    }

    /** Opens a lobby on the client and returns it (the client's current page). */
    static std::shared_ptr<QorLobbyView> openLobby (QorClientWnd& client, int page = QorLobbyView::preferencesPage)
    {
        client.showView (cmn::ClientWndBase::lobbyKind, {}, page);
        // The returned pointer is a second owner beside the client. A test that expects the lobby
        // to be destroyed must let go of it first or keep only a weak_ptr.
        auto lobby = std::dynamic_pointer_cast<QorLobbyView> (client.getCurrentPage());
        EXPECT_NE (lobby, nullptr);
        return lobby;
    }

    // Names come in page index order, so comparing the result with a list checks the order of the
    // pages as well as their presence.
    static juce::StringArray pageNames (QorLobbyView& lobby)
    {
        juce::StringArray names;
        for (int i = 0; i < lobby.getNumPages(); ++i)
            names.add (lobby.getPage (i)->getName());
        return names;
    }

    /** Runs the messages posted so far, and those they post in turn ahead of the marker. */
    static void runPostedMessages()
    {
        bool ran = false;
        // The marker is queued behind whatever is already waiting, and messages run in posting
        // order, so once it has run the earlier ones have run too.
        juce::MessageManager::callAsync ([&ran] { ran = true; });
        ASSERT_TRUE (qor::test::pumpMessagesUntil ([&ran] { return ran; }));
    }
};

// Each case brings a new client into one starting situation through drive, then opens a lobby that
// asks for the backup page. The offer needs both conditions: the editor page as the page left
// behind, and an open device. Each case but the first breaks at least one of them.
TEST_F (QorLobbyViewTest, BackupRestoreIsListedOnlyWhenOpenedFromTheEditorWithADeviceOpen)
{
    struct Case
    {
        const char* from;
        bool clientHasDeviceManager;
        std::function<void (LobbyClient&)> drive;
        bool offersBackup;
    };
    const std::vector<Case> cases {
        { "the editor page with the device open", true, [] (LobbyClient& c) { c.deviceOpened(); }, true },
        { "the welcome page with the device open (no editor page made)", true,
          [] (LobbyClient& c) { c.showView (cmn::ClientWndBase::welcomeKind); }, false },
        { "another lobby over the editor page with the device open", true,
          [] (LobbyClient& c) { c.deviceOpened(); openLobby (c); }, false },
        { "the welcome page of a client without a device manager", false, [] (LobbyClient& c) { c.showView (cmn::ClientWndBase::welcomeKind); }, false },
        // Last: the device stays closed.
        { "the editor page kept after the device closed", true,
          [] (LobbyClient& c) { c.deviceOpened(); c.followsDeviceClose = false; manager()->closeDevice(); }, false },
    };
    // The order matters beyond the comparison: the MIDI and shortcut pages are fetched below by
    // index 2 and 3. Both stand before "Backup/Restore" at index 4, so the indexes hold with and
    // without that entry.
    const juce::StringArray all { "Preferences", "Audio", "MIDI", "Shortcut keys", "Backup/Restore", "Help", "Quit" };
    auto without = all;
    without.removeString ("Backup/Restore");

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.from);
        // All cases share one device, so a case that closes it must come last or this check stops
        // the next round.
        ASSERT_TRUE (manager()->isDeviceOpen());
        auto client = makeClient (c.clientHasDeviceManager ? manager() : nullptr);
        c.drive (*client);

        // Asked for the backup page: where there is none, the first page shows.
        auto lobby = openLobby (*client, QorLobbyView::backupRestorePage);
        ASSERT_NE (lobby, nullptr);
        EXPECT_EQ (pageNames (*lobby), c.offersBackup ? all : without);
        auto* shown = dynamic_cast<cmn::LobbyPageBase*> (lobby->getCurrentLobbyPage());
        ASSERT_NE (shown, nullptr);
        EXPECT_EQ (shown->pageId, c.offersBackup ? QorLobbyView::backupRestorePage : QorLobbyView::preferencesPage);
        EXPECT_NE (dynamic_cast<qor::QorLobbyMidiSetupPage*> (lobby->getPage (2)), nullptr) << "the MIDI page lists the MIDI inputs";
        EXPECT_NE (dynamic_cast<cmn::LobbyKeyMappingPage*> (lobby->getPage (3)), nullptr) << "the shortcut keys page";
        // The lobby is built with a reference to its client, so the test gives up its share of the
        // lobby before the client is destroyed.
        lobby.reset();
        client.reset();
    }
}

TEST_F (QorLobbyViewTest, BackReturnsToThePageTheLobbyWasOpenedFromAndTheLobbyGoes)
{
    for (const bool fromEditor : { true, false })
    {
        SCOPED_TRACE (fromEditor ? "from the editor" : "from the welcome page");
        auto client = makeClient();
        if (fromEditor)
            client->deviceOpened();
        else
            client->showView (cmn::ClientWndBase::welcomeKind);
        // Holding the page keeps it alive while the lobby is shown, so the pointer comparison at
        // the end is with the very same object.
        const auto before = client->getCurrentPage();
        ASSERT_NE (before, nullptr);
        ASSERT_EQ (before == client->getEditorPage(), fromEditor);

        // Only a weak pointer is kept, which leaves the client as the lobby's owner. Its expiry
        // then shows that the client has really let the lobby go and not merely hidden it.
        std::weak_ptr<QorLobbyView> lobby = openLobby (*client, QorLobbyView::midiPage);
        lobby.lock()->backButtonPressed();
        EXPECT_EQ (client->getCurrentPage(), lobby.lock()) << "the return is posted, not done inside the callback";
        ASSERT_TRUE (qor::test::pumpMessagesUntil ([&] { return lobby.expired(); }));
        EXPECT_EQ (client->getCurrentPage(), before) << "the same page, reused";
        EXPECT_EQ (client->getPageState(), fromEditor ? cmn::ClientWndBase::editorKind : cmn::ClientWndBase::welcomeKind);
    }
}

// The back request is posted, so the current page can change before it runs. Both rounds make that
// happen: in one the first lobby is destroyed when the second replaces it, in the other the test's
// own pointer keeps it alive though it is no longer the current page.
TEST_F (QorLobbyViewTest, ABackRequestForALobbyThatIsGoneOrNoLongerShownIsDropped)
{
    for (const bool keepFirst : { false, true })
    {
        SCOPED_TRACE (keepFirst ? "the first lobby still exists" : "the first lobby is gone");
        auto client = makeClient();
        client->deviceOpened();
        auto first = openLobby (*client);
        std::weak_ptr<QorLobbyView> firstWeak = first;
        first->backButtonPressed();
        if (! keepFirst)
            first.reset();

        // Another lobby replaces it before the request runs.
        auto second = openLobby (*client);
        ASSERT_NE (second, nullptr);
        EXPECT_EQ (firstWeak.expired(), ! keepFirst);
        // The pending request must have had its turn before the checks; otherwise they would pass
        // simply because nothing had run yet.
        runPostedMessages();
        EXPECT_EQ (client->getCurrentPage(), second) << "the request did not leave the lobby now shown";
        EXPECT_EQ (client->getPageState(), cmn::ClientWndBase::lobbyKind);
    }
}

// The count follows the lifetime of the view objects, not which one is shown. It goes 1, 2 with a
// replaced lobby still held, 1 when that is released, and 0 after the return to the editor page.
TEST_F (QorLobbyViewTest, TheSuspensionCountsTheLobbyViewsAlive)
{
    auto& count = midi().commandSuspendCount;
    ASSERT_EQ (count.load(), 0);
    auto client = makeClient();
    client->deviceOpened();

    auto first = openLobby (*client);
    EXPECT_EQ (count.load(), 1);
    auto second = openLobby (*client); // the client lets the first go, this test still holds it
    EXPECT_EQ (count.load(), 2);
    first.reset();
    EXPECT_EQ (count.load(), 1);
    second->backButtonPressed();
    // The client still holds the second lobby here, so the count can reach 0 only once the posted
    // return has replaced the page.
    second.reset();
    ASSERT_TRUE (qor::test::pumpMessagesUntil ([&] { return client->getPageState() == cmn::ClientWndBase::editorKind; }));
    EXPECT_EQ (count.load(), 0);

    // Without a MIDI controller manager nothing is counted.
    auto lone = std::make_shared<QorLobbyView> (*client, std::weak_ptr<qor::QorMidiCtrlManager>());
    EXPECT_EQ (count.load(), 0);
}

/** Counts the raw messages the MIDI controller manager hands the message thread. */
struct HeardMessages : qor::QorMidiCtrlManager::Listener
{
    void midiMessageReceived (const juce::MidiMessage&) override { ++count; }
    int count = 0;
};

TEST_F (QorLobbyViewTest, AControllerMappedToNextPresetChangesNothingWhileTheLobbyIsOpen)
{
    auto& client = mainClient();
    constexpr int nextPresetCommand = 7; // the manager's "Next preset"
    auto* mappings = midi().getMappingSet();
    ASSERT_NE (mappings, nullptr);
    mappings->addCtrl (nextPresetCommand, qor::QorMidiCtrl (1, 20, qor::QorMidiCtrl::knob));
    // The new assignment is awaited in the manager's snapshot before the controller is moved, so
    // that a move without effect later cannot be due to a mapping that had not yet arrived.
    ASSERT_TRUE (qor::test::pumpMessagesUntil ([] {
        for (const auto& entry : *midi().getSnapshot())
            if (entry.commandId == nextPresetCommand && ! entry.ctrls.empty())
                return true;
        return false;
    }));
    HeardMessages heard;
    midi().addListener (&heard);
    // Sends channel 1, controller 20, the same pair as mapped above, and returns true once the
    // listener has heard it. With two messages heard so far, for example, it waits for the third.
    const auto move = [&]
    {
        // As a MIDI input thread hands it over; the listeners hear it after any command it gave.
        const int target = heard.count + 1;
        midi().handleIncomingMidiMessage (nullptr, juce::MidiMessage::controllerEvent (1, 20, 127));
        return qor::test::pumpMessagesUntil ([&] { return heard.count >= target; });
    };

    // A known starting cell makes both results exact: it stays 10 after the move in the lobby and
    // becomes 11 after the move in the editor.
    manager()->getDevice()->setCurrentCell (10, nullptr);
    client.showLobbyPage (QorLobbyView::midiPage, 0);
    ASSERT_TRUE (qor::test::pumpMessagesUntil ([&] {
        return client.getPageState() == cmn::ClientWndBase::lobbyKind && dynamic_cast<QorLobbyView*> (client.getCurrentPage().get()) != nullptr;
    }));
    ASSERT_TRUE (move());
    EXPECT_EQ (manager()->getCurrentCell(), 10) << "no preset change while the lobby is open";

    auto* lobby = dynamic_cast<QorLobbyView*> (client.getCurrentPage().get());
    ASSERT_NE (lobby->getBackButton(), nullptr);
    lobby->getBackButton()->triggerClick();
    ASSERT_TRUE (qor::test::pumpMessagesUntil ([&] { return client.getEditorScreen() != nullptr; }));
    ASSERT_TRUE (move());
    EXPECT_EQ (manager()->getCurrentCell(), 11) << "after leaving, the controller steps again";
    // The listener is a local object, so it is taken off the manager, which outlives it, before
    // the test returns.
    midi().removeListener (&heard);
}
// The shortcut keys page works on the application's command table: its categories in the table's
// order without the hidden commands, and a key given there is the application's at once.
TEST_F (QorLobbyViewTest, TheShortcutKeysPageEditsTheApplicationsKeys)
{
    auto client = makeClient();
    client->setSize (1366, 800);
    auto lobby = openLobby (*client, QorLobbyView::shortcutKeysPage);
    ASSERT_NE (lobby, nullptr);
    auto* page = dynamic_cast<cmn::LobbyKeyMappingPage*> (lobby->getCurrentLobbyPage());
    ASSERT_NE (page, nullptr);
    auto& manager = QorMain::getInstance()->getCommandManager();
    EXPECT_EQ (page->getKeyMappings(), manager.getKeyMappings());
    ASSERT_NE (page->getEditor(), nullptr);

    juce::StringArray categories;
    auto& root = page->getEditor()->getRootItem();
    // The cast to a reference throws if a top-level item is not a category, so a wrong item type
    // fails the test instead of being skipped.
    for (int i = 0; i < root.getNumSubItems(); ++i)
        categories.add (dynamic_cast<cmn::LobbyKeyMappingPage::ShortcutKeysEditor::CategoryItem&> (*root.getSubItem (i)).getCategory());
    EXPECT_EQ (categories, juce::StringArray ({ "General", "Preset", "Tools : Rhythm player", "Tools : Loop station",
                                                "Tools : Backing track", "Tools : Ideas recorder" }));
    const auto options = qor::toCommandID (qor::QorCommandId::Options);
    EXPECT_TRUE (page->shouldCommandBeIncluded (options));
    EXPECT_FALSE (page->shouldCommandBeIncluded (qor::toCommandID (qor::QorCommandId::Editor))) << "hidden from the key editor";

    const juce::KeyPress ctrlShiftK ('k', juce::ModifierKeys::commandModifier | juce::ModifierKeys::shiftModifier, 0);
    cmn::LobbyKeyMappingPage::ShortcutKeysEditor::ChangeKeyButton add (*page->getEditor(), options, {}, -1);
    add.setNewKey (ctrlShiftK, false);
    // The lookup goes to the application's mappings and not to the page, which shows that the key
    // took effect without a separate save step.
    EXPECT_EQ (manager.getKeyMappings()->findCommandForKeyPress (ctrlShiftK), options);
    // The mappings belong to the application's command manager, so closing the page would not take
    // the added key away again.
    manager.getKeyMappings()->resetToDefaultMappings();
    lobby.reset();
    client.reset();
}
// The MIDI page's assignment tree edits the mapping set of the application's controller manager.
TEST_F (QorLobbyViewTest, TheMidiPagesTreeEditsTheApplicationsControllerAssignments)
{
    auto client = makeClient();
    client->deviceOpened();
    auto lobby = openLobby (*client, QorLobbyView::midiPage);
    ASSERT_NE (lobby, nullptr);
    auto* page = dynamic_cast<qor::QorLobbyMidiSetupPage*> (lobby->getCurrentLobbyPage());
    ASSERT_NE (page, nullptr);
    auto& tree = page->getContent().getAssignTree();
    EXPECT_EQ (tree.getManager(), &midi());
    // With null ruled out first, the equality below cannot pass merely because both pointers are
    // null.
    ASSERT_NE (midi().getMappingSet(), nullptr);
    EXPECT_EQ (tree.getMappingSet(), midi().getMappingSet());
    EXPECT_TRUE (tree.getClearButton().isEnabled());
    lobby.reset();
    client.reset();
}
} // namespace
