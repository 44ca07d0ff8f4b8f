// The handlers of the application commands, invoked through the service object's command
// routing inside the product's own service object, with the outside world recorded.
#include "app/QorAppAdapter.h"
#include "app/QorClientWnd.h"
#include "app/QorCommandHandlers.h"
#include "app/QorLobbyView.h"
#include "app/QorMain.h"
#include "app/QorQuickStartWizard.h"
#include "app/QorWelcomeViewBase.h"
#include "common/core/NetworkProbes.h"
#include "common/ui/dialogs/CallOutDialog.h"
#include "effects/model/QorEffectFactory.h"
#include "effects/model/QorEffectTypeId.h"
#include "engine/device/QorDevice.h"
#include "engine/device/QorDeviceManager.h"
#include "engine/device/QorPresetData.h"
#include "engine/device/QorScopedDeviceLock.h"
#include "online/forum/ForumManager.h"
#include "tests/app/AppFixture.h"
#include "tests/app/CommandIsolation.h"
#include "tests/support/MessagePump.h"
#include "tests/engine/SmallDisk.h"
#include "tests/support/PostedMessages.h"
#include "tests/transport/player/PlayerTestSupport.h"
#include "transport/QorTransport.h"
#include "ui/chain/QorChainEditor.h"
#include "ui/main/QorAuditionButton.h"
#include "ui/main/QorEditorManager.h"
#include "ui/main/QorEditorToolbar.h"
#include "ui/main/QorPresetEffectsEditor.h"
#include "ui/main/QorImpulsesListEditor.h"
#include "ui/main/QorRightSideBar.h"
#include "ui/main/QorLeftSideBar.h"
#include "ui/main/QorListPageMechanics.h"
#include "ui/main/QorListRenameCallback.h"
#include "ui/main/QorPresetInfoEditor.h"
#include "ui/main/QorPresetListEditor.h"
#include "ui/main/QorUndoManager.h"
#include "ui/main/QorUndonableAction.h"
#include "ui/params/QorEffectsTree.h"
#include "ui/params/QorPresetAutoComp.h"
#include "ui/tools/QorRhythmEditor.h"
#include "ui/tools/QorAuditionPopup.h"
#include "ui/tools/QorPlaybackTimeline.h"
#include "ui/tools/QorPlayerEditor.h"
#include "ui/tools/QorToolsManager.h"

#include <gtest/gtest.h>

#include <algorithm>

#include <functional>
#include <map>

namespace
{
using qor::QorClientWnd;
using qor::QorCommandId;
using qor::QorMain;
using qor::toCommandID;

class QorClientWndCommandsTest : public qor::test::QorMainFixture
{
protected:
    /** Starts to the editor page with the first-run steps switched off, then records whatever
        the commands reach outside the process. */
    QorClientWnd& start()
    {
        client = startToEditor();
        app = QorMain::getInstance();
        isolation = std::make_unique<qor::test::CommandIsolation> (*app, *client);
        pickEffectTypes();
        return *client;
    }

    void TearDown() override
    {
        qor::QorEditorManager::setOnlineBrowserFactory ({});
        juce::ModifierKeys::currentModifiers = juce::ModifierKeys();
        isolation.reset();
    }

    bool invoke (int command) { return app->invokeCommand (command, false); }
    bool invoke (QorCommandId command) { return invoke (toCommandID (command)); }

    /** Lets everything posted so far run. */
    static void drain() { qor::test::deliverPosted(); }

    /** The row of the preset list's open rename editor, or -1. */
    int renameEditorRow() const
    {
        auto& box = editor()->getPresetListEditor()->getListBox();
        for (auto* child : box.getChildren())
            if (dynamic_cast<qor::QorListRenameCallback::RenameEditor*> (child) != nullptr)
                return box.getRowContainingPosition (child->getBounds().getCentreX(), child->getBounds().getCentreY());
        return -1;
    }

    /** Opens the left bar on the preset list, as a player would on a narrow window where it
        floats collapsed. */
    void expandPresetList()
    {
        if (auto* leftBar = editor()->getLeftSideBar(); leftBar->getPanelState() != cmn::BaseDockingPanel::expanded)
        {
            leftBar->setPanelState (cmn::BaseDockingPanel::expanded, false, false);
            leftBar->getPages().setCurrentTabIndex (0, true);
        }
    }

    /** Closes the rename editor and the information box's text editors. */
    void closeTextEditors()
    {
        juce::ModalComponentManager::getInstance()->cancelAllModalComponents();
        auto* info = editor()->getPresetInfoEditor();
        info->getNameLabel().hideEditor (true);
        info->getDescriptionLabel().hideEditor (true);
        drain();
    }

    static std::shared_ptr<qor::QorDeviceManager> manager() { return QorMain::getAdapter()->getDeviceManager(); }
    qor::QorEditorManager* editor() const { return client->getEditorScreen(); }

    void selectCell (int cell)
    {
        manager()->getDevice()->setCurrentCell (cell, nullptr);
        ASSERT_EQ (manager()->getCurrentCell(), cell);
        ASSERT_TRUE (qor::test::pumpMessagesUntil ([this, cell] { return editor() != nullptr && editor()->getShownCell() == cell; }));
        drain();
    }

    // ---- Chains: four real effect types named A to D, and S for the splitter ----

    void pickEffectTypes()
    {
        auto factory = manager()->getDevice()->getEffectFactory();
        juce::Array<std::int32_t> categories, ids;
        factory->getCategoryIds (categories);
        for (auto category : categories)
        {
            factory->getCategoryEffectIds (category, ids);
            for (auto id : ids)
                if (id != qor::effectTypeIds::splitter && factory->getEffect (id) != nullptr && ! letters.contains (id)
                    && letters.size() < 4)
                    letters.add (id);
        }
        ASSERT_EQ (letters.size(), 4);
    }

    std::shared_ptr<qor::QorEffectInfo> effect (char letter) const
    {
        auto factory = manager()->getDevice()->getEffectFactory();
        const auto id = letter == 'S' ? qor::effectTypeIds::splitter : letters[letter - 'A'];
        auto made = qor::QorEffectInfo::clone (*factory->getEffect (id));
        made->resetToDefaults();
        return made;
    }

    std::shared_ptr<qor::QorEffectInfo> splitter (std::shared_ptr<qor::QorEffectInfo> a, std::shared_ptr<qor::QorEffectInfo> b) const
    {
        auto s = effect ('S');
        if (a != nullptr)
            s->branches[0].add (a);
        if (b != nullptr)
            s->branches[1].add (b);
        return s;
    }

    void putChain (int cell, const juce::Array<std::shared_ptr<qor::QorEffectInfo>>& items, const juce::String& name)
    {
        auto device = manager()->getDevice();
        auto preset = device->createPresetData ({});
        preset->name = name;
        preset->chain.items = items;
        device->setCellData (cell, preset, nullptr, true);
        drain();
    }

    /** The cell's preset as the editor shows it (a copy). */
    static std::shared_ptr<qor::QorPresetData> shown (int cell)
    {
        const qor::QorScopedDeviceLock lock (manager().get());
        return qor::QorUndonableAction::copyOf (qor::QorUndonableAction::getShownPreset (manager().get(), cell));
    }

    /** "A S(B|C) D": the letters of a chain, branches in brackets. */
    juce::String describe (const juce::Array<std::shared_ptr<qor::QorEffectInfo>>& items) const
    {
        juce::StringArray parts;
        for (const auto& e : items)
        {
            if (e == nullptr)
                continue;
            const int at = letters.indexOf (e->typeId);
            juce::String text = e->typeId == qor::effectTypeIds::splitter ? juce::String ("S")
                                                                         : juce::String::charToString ((juce::juce_wchar) ('A' + at));
            if (e->getNumBranches() > 0)
            {
                juce::StringArray branches;
                for (int b = 0; b < e->getNumBranches(); ++b)
                    branches.add (describe (e->branches[(size_t) b]).removeCharacters (" "));
                text << "(" << branches.joinIntoString ("|") << ")";
            }
            parts.add (text);
        }
        return parts.joinIntoString (" ");
    }

    juce::String describeCell (int cell) const
    {
        const auto preset = shown (cell);
        return preset != nullptr ? describe (preset->chain.items) : juce::String ("<none>");
    }

    QorMain* app = nullptr;
    QorClientWnd* client = nullptr;
    std::unique_ptr<qor::test::CommandIsolation> isolation;
    juce::Array<std::int32_t> letters;
};

//==============================================================================
TEST_F (QorClientWndCommandsTest, OnTheWelcomePageOnlyTheLobbyWizardsUpdateCheckForumAndFactoryResetAct)
{
    auto& wnd = start();
    auto* adapter = QorMain::getAdapter();
    auto transport = adapter->getTransport();
    app->getSettings()->setValue ("qor.dont.show.quick-start", false);
    selectCell (6);

    // The welcome page while the device stays open: handlers must look at the page, not only
    // at the device.
    wnd.deviceClosed();
    ASSERT_TRUE (qor::test::pumpMessagesUntil ([&] { return dynamic_cast<qor::QorWelcomeViewBase*> (wnd.getCurrentPage().get()) != nullptr; }));

    // What a command could have changed besides the effects it is expected to have.
    auto fingerprint = [&]
    {
        juce::StringArray state;
        state.add ("cell " + juce::String (manager()->getCurrentCell()));
        for (int cell = 0; cell < manager()->getNumCells(); ++cell)
            state.add (manager()->getCellName (cell) + ":" + describeCell (cell));
        state.add (transport->isOutputMuted() ? "muted" : "playing");
        for (bool flag : { transport->isRhythmPlaybackStarted(), transport->isAudioPlaybackStarted(),
                           transport->isRecordingStarted(), transport->isLooperStarted(),
                           manager()->getDevice()->isTunerShown() })
            state.add (flag ? "on" : "off");
        return state.joinIntoString ("\n");
    };
    const auto before = fingerprint();

    enum Effect { nothing, question, lobbyPage, updateCheck, forum, quickStart, onlineGuide };
    const std::map<QorCommandId, Effect> acting {
        { QorCommandId::ResetToFactoryDefaults, question }, { QorCommandId::Options, lobbyPage }, { QorCommandId::AudioDevices, lobbyPage }, { QorCommandId::MidiOptions, lobbyPage }, { QorCommandId::Help, lobbyPage },
        { QorCommandId::CheckForUpdates, updateCheck }, { QorCommandId::CommunityForum, forum }, { QorCommandId::ShowQuickStartWizard, quickStart }, { QorCommandId::ShowOnlineGuideWizard, onlineGuide }, { QorCommandId::DiscardAllChanges, question },
    };

    juce::Array<juce::CommandID> ids;
    wnd.getAllCommands (ids);
    for (auto id : ids)
    {
        SCOPED_TRACE (testing::Message() << "command " << id);
        auto& rec = *isolation;
        rec.alerts->shown.clear();
        rec.dialogs->requests.clear();
        rec.launches.clear();
        rec.userChecks.clear();
        rec.pasteboard.clear();
        adapter->setQuickStartShown (false);
        adapter->setOnlineGuideShown (false);

        invoke (id);
        drain();

        const auto found = acting.find (qor::toCommand (id));
        const Effect expected = found != acting.end() ? found->second : nothing;
        if (expected == lobbyPage) // the lobby comes posted
        {
            EXPECT_TRUE (qor::test::pumpMessagesUntil ([&] { return dynamic_cast<qor::QorLobbyView*> (wnd.getCurrentPage().get()) != nullptr; }));
        }
        const bool inLobby = dynamic_cast<qor::QorLobbyView*> (wnd.getCurrentPage().get()) != nullptr;
        auto* wizard = qor::QorQuickStartWizard::getOpenWizard();

        EXPECT_EQ (rec.alerts->shown.size(), expected == question ? 1u : 0u);
        EXPECT_EQ (inLobby, expected == lobbyPage);
        EXPECT_EQ (rec.userChecks.size(), expected == updateCheck ? 1u : 0u);
        EXPECT_EQ (rec.launches.size(), expected == forum ? 1u : 0u);
        EXPECT_EQ (wizard != nullptr, expected == quickStart || expected == onlineGuide);
        if (wizard != nullptr)
        {
            EXPECT_EQ (wizard->getMode(), expected == onlineGuide ? 1 : 0);
        }
        EXPECT_EQ (cmn::CallOutDialog::getModalCallOuts().size(), wizard != nullptr ? 1 : 0) << "no other window opens";
        EXPECT_TRUE (rec.dialogs->requests.empty());
        EXPECT_TRUE (rec.pasteboard.isEmpty());

        // Discarding asks, but OK changes nothing here.
        if (qor::toCommand (id) == QorCommandId::DiscardAllChanges && ! rec.alerts->shown.empty())
        {
            EXPECT_EQ (rec.alerts->shown[0].alert.kind, cmn::AlertPresenter::Kind::question);
            rec.alerts->answer (0, 1);
            drain();
        }
        EXPECT_EQ (fingerprint(), before);

        if (inLobby)
            wnd.leaveLobby();
        cmn::CallOutDialog::dismissAllModalCallOuts();
        ASSERT_TRUE (qor::test::pumpMessagesUntil ([&] {
            return qor::QorQuickStartWizard::getOpenWizard() == nullptr
                   && dynamic_cast<qor::QorWelcomeViewBase*> (wnd.getCurrentPage().get()) != nullptr;
        }));
    }
    wnd.deviceOpened();
}

//==============================================================================
TEST_F (QorClientWndCommandsTest, ThePresetTextShowsEveryValueAsItsEditorShowsIt)
{
    start();
    selectCell (0);
    ASSERT_EQ (shown (0)->name, "Glass Bright");
    isolation->pasteboard.clear();
    EXPECT_TRUE (invoke (QorCommandId::CopyPresetSettings));
    ASSERT_EQ (isolation->pasteboard.size(), 1);
    const auto& text = isolation->pasteboard[0];
    for (const auto* line : { "\"Model\" = Roland JC120 (4x12\")", "\"Mic Model\" = Dynamic SM57", "\"Level (dB)\" = 6\r\n",
                              "\"Time\" = 4.5\r\n" })
        EXPECT_TRUE (text.contains (line)) << line << "\n" << text;
}

TEST_F (QorClientWndCommandsTest, ClipboardCommandsCopyCutPasteAndClearAsUndoSteps)
{
    auto& wnd = start();
    putChain (3, { effect ('A'), effect ('B') }, "Three");
    putChain (5, { effect ('C') }, "Five");
    selectCell (3);

    // An empty clipboard: Paste is greyed and its key is ignored.
    auto pasteDisabled = [&]
    {
        juce::ApplicationCommandInfo info (toCommandID (QorCommandId::PasteClipboard));
        wnd.getCommandInfo (toCommandID (QorCommandId::PasteClipboard), info);
        return (info.flags & juce::ApplicationCommandInfo::isDisabled) != 0;
    };
    EXPECT_TRUE (pasteDisabled());
    EXPECT_FALSE (invoke (QorCommandId::PasteClipboard));
    EXPECT_EQ (describeCell (3), "A B");

    // Copy takes the current cell as shown and puts its text on the pasteboard.
    EXPECT_TRUE (invoke (QorCommandId::CopyPresetData));
    ASSERT_TRUE (editor()->hasClipboardPreset());
    EXPECT_EQ (editor()->getClipboard()->name, "Three");
    ASSERT_EQ (isolation->pasteboard.size(), 1);
    EXPECT_TRUE (isolation->pasteboard[0].contains ("Three"));
    EXPECT_FALSE (pasteDisabled());
    auto* list = editor()->getPresetListEditor();
    ASSERT_NE (list, nullptr);
    EXPECT_TRUE (list->getButton (QorCommandId::PasteClipboard)->isEnabled()) << "the list's Paste button follows";

    // Paste replaces the current cell, as one undo step.
    selectCell (5);
    EXPECT_TRUE (invoke (QorCommandId::PasteClipboard));
    EXPECT_EQ (describeCell (5), "A B");
    EXPECT_EQ (shown (5)->name, "Three");
    EXPECT_TRUE (invoke (QorCommandId::UndoLastChange));
    EXPECT_EQ (describeCell (5), "C");
    EXPECT_EQ (shown (5)->name, "Five");

    // Cut moves the current cell into the clipboard and leaves it empty; undo brings it back.
    EXPECT_TRUE (invoke (QorCommandId::CutPresetData));
    EXPECT_EQ (editor()->getClipboard()->name, "Five");
    EXPECT_EQ (describeCell (5), "");
    EXPECT_EQ (describeCell (3), "A B") << "only the current cell";
    EXPECT_TRUE (invoke (QorCommandId::UndoLastChange));
    EXPECT_EQ (describeCell (5), "C");

    // Clear empties the cell the screen shows, and leaves the clipboard alone.
    ASSERT_EQ (editor()->getShownCell(), 5);
    EXPECT_TRUE (invoke (QorCommandId::ClearCurrentPreset));
    EXPECT_EQ (describeCell (5), "");
    EXPECT_EQ (editor()->getClipboard()->name, "Five");
    EXPECT_TRUE (invoke (QorCommandId::UndoLastChange));
    EXPECT_EQ (describeCell (5), "C");

    // The preset's text alone: the current cell's name and chain, nothing in the clipboard.
    isolation->pasteboard.clear();
    EXPECT_TRUE (invoke (QorCommandId::CopyPresetSettings));
    ASSERT_EQ (isolation->pasteboard.size(), 1);
    EXPECT_TRUE (isolation->pasteboard[0].contains ("Five"));
    EXPECT_EQ (editor()->getClipboard()->name, "Five");

    // Until the screen has followed a change of the current cell, Clear still acts on the
    // cell it shows, while Paste goes to the current one.
    putChain (3, { effect ('A'), effect ('B') }, "Three");
    ASSERT_EQ (editor()->getShownCell(), 5);
    manager()->getDevice()->setCurrentCell (3, nullptr);
    ASSERT_EQ (editor()->getShownCell(), 5) << "the screen hears of the change later";
    EXPECT_TRUE (invoke (QorCommandId::ClearCurrentPreset));
    EXPECT_EQ (describeCell (5), "");
    EXPECT_EQ (describeCell (3), "A B");
    EXPECT_TRUE (invoke (QorCommandId::PasteClipboard));
    EXPECT_EQ (shown (3)->name, "Five");
    drain();

    // The cells the clipboard commands accept: the device's cells and the scratch cell.
    for (const auto& [cell, valid] : std::vector<std::pair<int, bool>> { { -1, false }, { 0, true }, { 127, true }, { 128, true }, { 129, false } })
        EXPECT_EQ (wnd.getCommandHandlers().isValidCell (cell), valid) << cell;
}

//==============================================================================
TEST_F (QorClientWndCommandsTest, RemoveTheEffectTakesOneEffectOutWhereverItLiesAsOneUndoStep)
{
    auto& wnd = start();
    putChain (7, { effect ('A'), effect ('B'), effect ('C') }, "Seven");
    selectCell (7);

    // The first of three: the other two stay in order; one undo step brings all three back.
    ASSERT_TRUE (wnd.getCommandHandlers().removeEffectFromCurrentCell (0));
    EXPECT_EQ (describeCell (7), "B C");
    EXPECT_TRUE (invoke (QorCommandId::UndoLastChange));
    EXPECT_EQ (describeCell (7), "A B C");
    EXPECT_TRUE (invoke (QorCommandId::RedoLastChange));
    EXPECT_EQ (describeCell (7), "B C");

    // With a splitter the index counts each effect followed by its branches: A0 S1 B2 C3 D4.
    struct Case
    {
        int index;
        bool removed;
        const char* after;
    };
    const Case cases[] {
        { 0, true, "S(B|C) D" }, { 1, true, "A D" },      { 2, true, "A S(|C) D" }, { 3, true, "A S(B|) D" },
        { 4, true, "A S(B|C)" }, { 5, false, "A S(B|C) D" }, { -1, false, "A S(B|C) D" },
    };
    auto factory = manager()->getDevice()->getEffectFactory();
    for (const auto& c : cases)
    {
        SCOPED_TRACE (testing::Message() << "index " << c.index);
        putChain (7, { effect ('A'), splitter (effect ('B'), effect ('C')), effect ('D') }, "Seven");
        ASSERT_EQ (describeCell (7), "A S(B|C) D");
        EXPECT_EQ (wnd.getCommandHandlers().removeEffectFromCurrentCell (c.index), c.removed);
        EXPECT_EQ (describeCell (7), c.after);

        // The stored chain stays well-formed: it reads back as it was written, and the
        // selection points into it.
        const auto now = shown (7);
        qor::QorPresetData reread (factory, now->toRawData());
        EXPECT_TRUE (reread.readError.isEmpty());
        EXPECT_EQ (describe (reread.chain.items), c.after);
        EXPECT_LT (now->chainSelection, qor::QorEffectInfoSet::collectEffects (now->chain, true).size());

        if (c.removed)
        {
            EXPECT_TRUE (invoke (QorCommandId::UndoLastChange));
            EXPECT_EQ (describeCell (7), "A S(B|C) D");
        }
    }

    // The command takes the chain editor's selection, the one stored with the preset: the
    // selected Splitter goes with its branches as one step, and the chain shows the result.
    for (const auto& c : { Case { 1, true, "A D" }, Case { 3, true, "A S(B|) D" } })
    {
        SCOPED_TRACE (testing::Message() << "selected " << c.index);
        auto preset = manager()->getDevice()->createPresetData ({});
        preset->name = "Seven";
        preset->chain.items = { effect ('A'), splitter (effect ('B'), effect ('C')), effect ('D') };
        preset->chainSelection = c.index;
        manager()->getDevice()->setCellData (7, preset, nullptr, true);
        drain();
        ASSERT_TRUE (qor::test::pumpMessagesUntil ([&] { return editor()->getCentreEditor()->getChainItems().size() == 5; }));
        EXPECT_EQ (editor()->getCentreEditor()->getSelectedItemIndex(), c.index);
        EXPECT_TRUE (invoke (QorCommandId::RemoveEffect));
        EXPECT_EQ (describeCell (7), c.after);
        const auto remaining = qor::QorEffectInfoSet::collectEffects (shown (7)->chain, true).size();
        EXPECT_TRUE (qor::test::pumpMessagesUntil ([&] { return editor()->getCentreEditor()->getChainItems().size() == remaining; }));
        EXPECT_TRUE (invoke (QorCommandId::UndoLastChange));
        EXPECT_EQ (describeCell (7), "A S(B|C) D");
    }
}

//==============================================================================
TEST_F (QorClientWndCommandsTest, OverTheOnlineBrowserThePresetCommandsWaitAndEditorReturns)
{
    start();
    qor::QorEditorManager::setOnlineBrowserFactory ([] (qor::QorEditorManager&, int) { return std::make_shared<juce::Component>(); });
    putChain (12, { effect ('A'), effect ('B') }, "Twelve");
    putChain (13, { effect ('C') }, "Thirteen");
    selectCell (13);
    ASSERT_TRUE (invoke (QorCommandId::CopyPresetData));
    selectCell (12);
    const auto clipboard = editor()->getClipboard();
    isolation->pasteboard.clear();

    editor()->handleCurrentModeStartChange (0, qor::QorEditorMode::OnlineBrowser);
    ASSERT_EQ (editor()->getMode(), qor::QorEditorMode::OnlineBrowser);

    // The commands of the editor mode do nothing while the browser is laid over it.
    for (auto command : { QorCommandId::ImportPresetData, QorCommandId::ExportPresetData, QorCommandId::CutPresetData, QorCommandId::CopyPresetData, QorCommandId::PasteClipboard, QorCommandId::ClearCurrentPreset, QorCommandId::RemoveEffect })
    {
        SCOPED_TRACE (testing::Message() << "command " << toCommandID (command));
        invoke (command);
        drain();
        EXPECT_EQ (describeCell (12), "A B");
        EXPECT_EQ (editor()->getClipboard(), clipboard);
        EXPECT_TRUE (isolation->dialogs->requests.empty());
        EXPECT_TRUE (isolation->pasteboard.isEmpty());
        EXPECT_EQ (editor()->getMode(), qor::QorEditorMode::OnlineBrowser);
    }
    EXPECT_FALSE (client->getCommandHandlers().removeEffectFromCurrentCell (0));
    EXPECT_EQ (describeCell (12), "A B");

    // The preset's text is taken in either mode.
    EXPECT_TRUE (invoke (QorCommandId::CopyPresetSettings));
    ASSERT_EQ (isolation->pasteboard.size(), 1);
    EXPECT_TRUE (isolation->pasteboard[0].contains ("Twelve"));

    // "Editor" goes back to the editor mode (sliding while the screen shows).
    EXPECT_TRUE (invoke (QorCommandId::Editor));
    ASSERT_TRUE (qor::test::pumpMessagesUntil ([&] { return editor()->getMode() == qor::QorEditorMode::Editor; }));
    EXPECT_EQ (editor()->getOnlineBrowser(), nullptr);
    EXPECT_TRUE (invoke (QorCommandId::Editor));
    EXPECT_EQ (editor()->getMode(), qor::QorEditorMode::Editor);
}

//==============================================================================
TEST_F (QorClientWndCommandsTest, UndoRedoDiscardAndSave)
{
    start();
    putChain (9, { effect ('A') }, "Nine");
    selectCell (9);
    auto* undo = editor()->getUndoManager();
    undo->changePresetName (9, "Edited");
    ASSERT_EQ (shown (9)->name, "Edited");

    EXPECT_TRUE (invoke (QorCommandId::UndoLastChange));
    EXPECT_EQ (shown (9)->name, "Nine");
    EXPECT_TRUE (invoke (QorCommandId::RedoLastChange));
    EXPECT_EQ (shown (9)->name, "Edited");
    // Nothing left to redo: nothing happens.
    EXPECT_TRUE (invoke (QorCommandId::RedoLastChange));
    EXPECT_EQ (shown (9)->name, "Edited");

    // While the online browser holds the device, the history stays still.
    editor()->setSuspended (true);
    EXPECT_TRUE (invoke (QorCommandId::UndoLastChange));
    EXPECT_EQ (shown (9)->name, "Edited");
    editor()->setSuspended (false);

    // Discarding asks first: Cancel keeps the edit, OK drops it.
    auto& alerts = isolation->alerts->shown;
    EXPECT_TRUE (invoke (QorCommandId::DiscardAllChanges));
    drain(); // boxes are posted
    ASSERT_EQ (alerts.size(), 1u);
    EXPECT_EQ (alerts[0].alert.kind, cmn::AlertPresenter::Kind::question);
    EXPECT_EQ (alerts[0].alert.message, "All unsaved changes will be lost. Are you sure you want to continue?");
    EXPECT_EQ (alerts[0].alert.buttons, juce::StringArray ("OK", "Cancel"));
    EXPECT_EQ (alerts[0].alert.title, app->getProductName());
    isolation->alerts->answer (0, 0);
    drain();
    EXPECT_EQ (shown (9)->name, "Edited");

    EXPECT_TRUE (invoke (QorCommandId::DiscardAllChanges));
    drain(); // boxes are posted
    ASSERT_EQ (alerts.size(), 2u);
    isolation->alerts->answer (1, 1);
    drain();
    EXPECT_EQ (shown (9)->name, "Nine");
    EXPECT_FALSE (editor()->isModified());

    // Save keeps the edit and marks the preset unchanged: leaving the cell asks nothing.
    undo->changePresetName (9, "Kept");
    drain(); // the refresh that raises the flag is posted
    EXPECT_TRUE (editor()->isModified());
    EXPECT_TRUE (invoke (QorCommandId::SaveChanges));
    EXPECT_FALSE (editor()->isModified());
    EXPECT_FALSE (undo->hasChanges());
    EXPECT_EQ (shown (9)->name, "Kept");
    EXPECT_EQ (manager()->getDevice()->getCell (9)->name, "Kept");
}

//==============================================================================
// A save whose file cannot be written: the edit stays (modified, its history, Save enabled, the
// quit prompt asks), one message names the file and why, and the stored file is unchanged. The
// tests run as the superuser, whom permissions do not stop: a read-only file system stands for a
// folder the user may not write, a full small file system for a full disk, a plain file where
// the presets folder belongs for a missing folder.
struct FailedSaveCase
{
    const char* name;
    const char* reason;
    std::function<bool (qor::test::SmallDisk&, const juce::File& presetsFolder)> breakIt;
    std::function<void (qor::test::SmallDisk&, const juce::File& presetsFolder)> mendIt;
};

std::ostream& operator<< (std::ostream& os, const FailedSaveCase& c) { return os << c.name; }

juce::File presetsAsideOf (const juce::File& presetsFolder) { return presetsFolder.getSiblingFile ("presets aside"); }

const FailedSaveCase failedSaveCases[] = {
    { "read-only", "the disk is read-only",
      [] (qor::test::SmallDisk& disk, const juce::File&) { return disk.makeReadOnly(); },
      [] (qor::test::SmallDisk& disk, const juce::File&) { disk.makeWritable(); } },
    { "full", "the disk is full",
      [] (qor::test::SmallDisk& disk, const juce::File&) { disk.fill(); return disk.isMounted(); },
      [] (qor::test::SmallDisk& disk, const juce::File&) { disk.release(); } },
    { "missing folder", "is a file",
      [] (qor::test::SmallDisk&, const juce::File& presets) {
          return presets.moveFileTo (presetsAsideOf (presets)) && presets.replaceWithText ("in the way");
      },
      [] (qor::test::SmallDisk&, const juce::File& presets) {
          presets.deleteFile();
          presetsAsideOf (presets).moveFileTo (presets);
      } },
};

class FailedSaveTest : public QorClientWndCommandsTest, public ::testing::WithParamInterface<FailedSaveCase>
{
};

TEST_P (FailedSaveTest, KeepsTheEditAndSaysWhatFailedAndWhy)
{
    const auto& c = GetParam();
    // The data folder lies on a small file system of its own.
    qor::test::SmallDisk disk (65536);
    ASSERT_TRUE (root.getChildFile ("Morvik").createDirectory());
    ASSERT_TRUE (disk.folder.createSymbolicLink (root.getChildFile ("Morvik/Shared"), true));
    start();
    const auto presets = manager()->getDevice()->getPresetManager();
    presets->getWatcher().stop(); // its sweeps would rewrite the moved folder's files meanwhile
    const auto folder = presets->getPresetsFolder();
    const auto file = presets->getCellFilePath (9);

    selectCell (9);
    auto* undo = editor()->getUndoManager();
    undo->changePresetName (9, "Renamed");
    drain();
    ASSERT_TRUE (editor()->isModified());
    const auto stored = qor::test::snapshotOf (folder);

    if (! c.breakIt (disk, folder))
        GTEST_SKIP() << c.name << " needs the superuser (a mounted file system)";
    auto& alerts = isolation->alerts->shown;
    alerts.clear();
    EXPECT_TRUE (invoke (QorCommandId::SaveChanges));
    drain();

    ASSERT_EQ (alerts.size(), 1u);
    const auto& message = alerts[0].alert.message;
    EXPECT_EQ (alerts[0].alert.kind, cmn::AlertPresenter::Kind::error);
    EXPECT_TRUE (message.startsWith ("Unable to save the preset file \"patch_009.vndvo\": ")) << message;
    EXPECT_TRUE (message.contains (c.reason)) << message;
    EXPECT_TRUE (message.endsWith ("\n" + file.getFullPathName())) << message;

    EXPECT_TRUE (editor()->isModified());
    EXPECT_TRUE (undo->hasChanges());
    EXPECT_EQ (shown (9)->name, "Renamed");
    juce::ApplicationCommandInfo info (toCommandID (QorCommandId::SaveChanges));
    ASSERT_NE (app->getCommandManager().getTargetForCommand (toCommandID (QorCommandId::SaveChanges), info), nullptr);
    EXPECT_EQ (info.flags & juce::ApplicationCommandInfo::isDisabled, 0) << "Save is disabled";

    // Quitting asks; a Yes whose save fails again keeps the program open.
    int asked = 0;
    editor()->setSavePromptFunction ([&asked] (qor::QorEditorManager::SavePrompt&) { ++asked; return 1; });
    EXPECT_FALSE (editor()->canLeaveDocument (true));
    EXPECT_EQ (asked, 1);
    drain();
    EXPECT_EQ (alerts.size(), 2u) << "the failed save at quitting says so too";

    c.mendIt (disk, folder);
    EXPECT_EQ (qor::test::snapshotOf (folder), stored) << "a stored file changed";

    // Once the folder can be written, the same save stores the edit.
    alerts.clear();
    EXPECT_TRUE (invoke (QorCommandId::SaveChanges));
    drain();
    EXPECT_TRUE (alerts.empty()) << alerts.front().alert.message;
    EXPECT_FALSE (editor()->isModified());
    qor::QorPresetInfoList records;
    ASSERT_TRUE (manager()->getDevice()->getFileManager()->readPresetsFile (file, records).wasOk());
    ASSERT_EQ (records.size(), 1u);
    EXPECT_EQ (manager()->getDevice()->createPresetData (records[0]->rawData)->name, "Renamed");
}

INSTANTIATE_TEST_SUITE_P (Ways, FailedSaveTest, ::testing::ValuesIn (failedSaveCases),
                          [] (const auto& info) {
                              return juce::String (info.param.name).replaceCharacter (' ', '_').replaceCharacter ('-', '_').toStdString();
                          });

//==============================================================================
TEST_F (QorClientWndCommandsTest, RenameAndDescriptionEditorsFollowTheKeyboardFocus)
{
    auto& wnd = start();
    selectCell (4);
    auto* list = editor()->getPresetListEditor();
    auto* info = editor()->getPresetInfoEditor();
    ASSERT_NE (list, nullptr);
    ASSERT_NE (info, nullptr);
    // On a narrow window the left bar starts as its strip, which shows no rows: the user opens it.
    expandPresetList();

    juce::Component* focus = nullptr;
    wnd.getCommandHandlers().findFocusedComponent = [&focus] { return focus; };

    // No focus: nothing opens.
    EXPECT_TRUE (invoke (QorCommandId::RenamePreset));
    EXPECT_TRUE (invoke (QorCommandId::EditPresetDescription));
    EXPECT_EQ (renameEditorRow(), -1);
    EXPECT_FALSE (info->getNameLabel().isBeingEdited());
    EXPECT_FALSE (info->getDescriptionLabel().isBeingEdited());

    // Focus inside the preset list: the rename editor on its selected row; the description
    // command finds no information strip there.
    ASSERT_EQ (list->getListBox().getSelectedRow (0), 4);
    focus = list->getListBox().getViewport();
    EXPECT_TRUE (invoke (QorCommandId::EditPresetDescription));
    EXPECT_EQ (renameEditorRow(), -1);
    EXPECT_TRUE (invoke (QorCommandId::RenamePreset));
    EXPECT_EQ (renameEditorRow(), 4);
    closeTextEditors();

    // Inside the information strip: the name or the description label's editor.
    focus = &info->getTitleLabel();
    EXPECT_TRUE (invoke (QorCommandId::RenamePreset));
    EXPECT_TRUE (info->getNameLabel().isBeingEdited());
    EXPECT_FALSE (info->getDescriptionLabel().isBeingEdited());
    closeTextEditors();
    EXPECT_TRUE (invoke (QorCommandId::EditPresetDescription));
    EXPECT_TRUE (info->getDescriptionLabel().isBeingEdited());
    EXPECT_FALSE (info->getNameLabel().isBeingEdited());
    closeTextEditors();

    // The lookup starts at the focused component's parent: the strip itself is not inside it.
    focus = info;
    EXPECT_TRUE (invoke (QorCommandId::RenamePreset));
    EXPECT_FALSE (info->getNameLabel().isBeingEdited());

    // The real keyboard focus, given to the list by the user.
    wnd.getCommandHandlers().findFocusedComponent = nullptr;
    expandPresetList();
    list->getListBox().grabKeyboardFocus();
    ASSERT_TRUE (qor::test::pumpMessagesUntil ([&] { return list->getListBox().hasKeyboardFocus (true); }));
    EXPECT_TRUE (invoke (QorCommandId::RenamePreset));
    EXPECT_EQ (renameEditorRow(), 4);
    closeTextEditors();
}

//==============================================================================
// A menu click gives no keyboard focus: Rename and Edit description chosen in a menu act on the
// row or the box whose menu it was, wherever the focus is.
TEST_F (QorClientWndCommandsTest, RenameAndDescriptionFromAMenuActOnTheRowOrBoxOfThatMenu)
{
    auto& wnd = start();
    selectCell (4);
    auto* list = editor()->getPresetListEditor();
    auto* info = editor()->getPresetInfoEditor();
    ASSERT_NE (list, nullptr);
    ASSERT_NE (info, nullptr);
    expandPresetList();
    drain();
    // The focus is elsewhere, as after a click into the menu.
    wnd.getCommandHandlers().findFocusedComponent = [] { return nullptr; };
    // The pointer rests away from where the menus open: an open menu highlights the item under a
    // resting pointer on its own, and the keys would then step on from that item.
    const auto screen = juce::Desktop::getInstance().getDisplays().getPrimaryDisplay()->totalArea;
    juce::Desktop::setMousePosition (screen.getBottomRight() - juce::Point<int> (1, 1));

    // Picks the menu's n-th item (from 1) with the keys a player uses in an open menu.
    auto chooseMenuItem = [&] (int n)
    {
        juce::Component* menu = nullptr;
        if (! qor::test::pumpMessagesUntil ([&] { return (menu = juce::Component::getCurrentlyModalComponent()) != nullptr; }))
            return false;
        EXPECT_FALSE (menu->getScreenBounds().contains (juce::Desktop::getMousePosition())) << "the pointer rests on the menu";
        for (int i = 0; i < n; ++i)
            menu->keyPressed (juce::KeyPress (juce::KeyPress::downKey));
        menu->keyPressed (juce::KeyPress (juce::KeyPress::returnKey));
        return true;
    };
    auto rowMenuButton = [&] (int row)
    {
        list->getListBox().scrollToEnsureRowIsOnscreen (row);
        auto* button = dynamic_cast<juce::Button*> (
            qor::QorListPageMechanics::menuButtonOf (list->getListBox().getComponentForRowNumber (row)));
        return button;
    };

    struct Case
    {
        const char* how;
        std::function<void()> openMenu;
        int item;
        int expectedRenameRow; // -1: the box's editors instead
        bool expectName, expectDescription;
    };
    const Case cases[] {
        { "the row's menu button", [&] { if (auto* b = rowMenuButton (7)) b->triggerClick(); }, 1, 7, false, false },
        { "a right click on a row",
          [&] {
              auto* row = list->getListBox().getComponentForRowNumber (9);
              ASSERT_NE (row, nullptr);
              const juce::MouseEvent click (juce::Desktop::getInstance().getMainMouseSource(), {},
                                            juce::ModifierKeys (juce::ModifierKeys::rightButtonModifier), 0.0f, 0.0f, 0.0f,
                                            0.0f, 0.0f, row, row, juce::Time::getCurrentTime(), {},
                                            juce::Time::getCurrentTime(), 1, false);
              list->listBoxItemClicked (9, click);
          },
          1, 9, false, false },
        { "the box's menu, Rename", [&] { info->getMenuButton().triggerClick(); }, 1, -1, true, false },
        { "the box's menu, Edit description", [&] { info->getMenuButton().triggerClick(); }, 2, -1, false, true },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.how);
        c.openMenu();
        ASSERT_TRUE (chooseMenuItem (c.item));
        if (c.expectedRenameRow >= 0)
        {
            EXPECT_TRUE (qor::test::pumpMessagesUntil ([&] { return renameEditorRow() == c.expectedRenameRow; }))
                << "rename editor on row " << renameEditorRow();
        }
        else
        {
            EXPECT_TRUE (qor::test::pumpMessagesUntil ([&] {
                return info->getNameLabel().isBeingEdited() == c.expectName
                       && info->getDescriptionLabel().isBeingEdited() == c.expectDescription
                       && (c.expectName || c.expectDescription);
            }));
            EXPECT_EQ (renameEditorRow(), -1);
        }
        closeTextEditors();
    }

    // A menu dismissed without a choice leaves nothing behind for a later command.
    info->getMenuButton().triggerClick();
    ASSERT_TRUE (qor::test::pumpMessagesUntil ([] { return juce::Component::getCurrentlyModalComponent() != nullptr; }));
    juce::ModalComponentManager::getInstance()->cancelAllModalComponents();
    drain();
    EXPECT_TRUE (invoke (QorCommandId::EditPresetDescription));
    drain();
    EXPECT_FALSE (info->getDescriptionLabel().isBeingEdited());
    wnd.getCommandHandlers().findFocusedComponent = nullptr;
}

//==============================================================================
TEST_F (QorClientWndCommandsTest, PlayerCommandsStartAndStopThePlayers)
{
    start();
    auto transport = QorMain::getAdapter()->getTransport();
    auto audio = transport->getAudioPlayer();

    // Mute switches both ways.
    EXPECT_TRUE (invoke (QorCommandId::GlobalOutputOnOff));
    EXPECT_TRUE (transport->isOutputMuted());
    EXPECT_TRUE (invoke (QorCommandId::GlobalOutputOnOff));
    EXPECT_FALSE (transport->isOutputMuted());

    // The backing track starts only with a loaded track.
    EXPECT_TRUE (invoke (QorCommandId::ToggleBackingTrackPlayback));
    drain();
    EXPECT_FALSE (audio->isStarted());
    const auto track = juce::File::getSpecialLocation (juce::File::tempDirectory).getNonexistentChildFile ("qor_commands_track", ".wav");
    qor::test::writeWav (track, qor::test::sineTrack (2, 441000, 44100.0, 440.0), 44100.0);
    ASSERT_TRUE (qor::test::loadTrack (*audio, track));
    track.deleteFile();
    EXPECT_TRUE (invoke (QorCommandId::ToggleBackingTrackPlayback));
    ASSERT_TRUE (qor::test::pumpMessagesUntil ([&] { return transport->isAudioPlaybackStarted(); }));
    EXPECT_TRUE (invoke (QorCommandId::ToggleBackingTrackPlayback));
    ASSERT_TRUE (qor::test::pumpMessagesUntil ([&] { return ! transport->isAudioPlaybackStarted(); }));

    // Rhythm, recorder and looper toggle; then all four run.
    for (auto command : { QorCommandId::ToggleRhythmPlayback, QorCommandId::ToggleIdeasRecording, QorCommandId::ToggleLooperRecPlay, QorCommandId::ToggleBackingTrackPlayback })
        EXPECT_TRUE (invoke (command));
    ASSERT_TRUE (qor::test::pumpMessagesUntil ([&] {
        return transport->isRhythmPlaybackStarted() && transport->isRecordingStarted() && transport->isLooperStarted()
               && transport->isAudioPlaybackStarted();
    }));

    // Stop everything: rhythm, backing track, recorder, looper, in that order.
    struct StopOrder : qor::QorBasePlayer::Listener
    {
        void playerStarted (qor::QorBasePlayer*) override {}
        // The rhythm player reports its stop twice (the stop, then the end of its pass): the
        // order is that of each player's first report.
        void playerStopped (qor::QorBasePlayer* player) override
        {
            if (std::find (stopped.begin(), stopped.end(), player) == stopped.end())
                stopped.push_back (player);
        }
        void playerHasDataChanges (qor::QorBasePlayer*) override {}
        void playerLoopRestarted (qor::QorBasePlayer*) override {}
        void playerTimePosChanged (qor::QorBasePlayer*, int) override {}
        std::vector<qor::QorBasePlayer*> stopped;
    } order;
    const std::vector<qor::QorBasePlayer*> players { transport->getRhythmPlayer().get(), audio.get(),
                                                     transport->getRecorder().get(), transport->getLooper().get() };
    for (auto* player : players)
        player->addListener (&order);
    EXPECT_TRUE (invoke (QorCommandId::StopAnyPlaybackAndRecording));
    ASSERT_TRUE (qor::test::pumpMessagesUntil ([&] { return order.stopped.size() >= 4; }));
    drain();
    EXPECT_EQ (order.stopped, players);
    for (auto* player : players)
        EXPECT_FALSE (player->isStarted());

    // With nothing running it stops nothing.
    order.stopped.clear();
    EXPECT_TRUE (invoke (QorCommandId::StopAnyPlaybackAndRecording));
    drain();
    EXPECT_TRUE (order.stopped.empty());

    // The looper's own stop.
    EXPECT_TRUE (invoke (QorCommandId::ToggleLooperRecPlay));
    ASSERT_TRUE (qor::test::pumpMessagesUntil ([&] { return transport->isLooperStarted(); }));
    EXPECT_TRUE (invoke (QorCommandId::StopLooper));
    ASSERT_TRUE (qor::test::pumpMessagesUntil ([&] { return ! transport->isLooperStarted(); }));
    drain();
    for (auto* player : players)
        player->removeListener (&order);
}

TEST_F (QorClientWndCommandsTest, ToolPageCommandsReachTheRhythmAndBackingTrackPages)
{
    start();
    auto* tools = dynamic_cast<qor::QorToolsManager*> (editor()->getToolsPanel());
    ASSERT_NE (tools, nullptr);
    auto* rhythm = tools->getRhythmEditor();
    auto* player = tools->getPlayerEditor();
    ASSERT_NE (rhythm, nullptr);
    ASSERT_NE (player, nullptr);

    // Five taps 400 ms apart on the page's clock, the first after a pause: the fifth sets 150 bpm.
    double now = 0.0;
    rhythm->setTapClock ([&now] { return now; });
    now = 2500.0;
    for (int tap = 0; tap < 5; ++tap, now += 400.0)
    {
        EXPECT_EQ (rhythm->metronomePattern.bpm, 120) << tap;
        EXPECT_TRUE (invoke (QorCommandId::TapTempo));
    }
    EXPECT_EQ (rhythm->metronomePattern.bpm, 150);
    EXPECT_EQ (rhythm->getTapCounter().getIntervals().size(), 4u);
    rhythm->setTapClock ({});

    // From the drums while stopped, "Toggle metronome" switches and starts; "Toggle drums" then
    // switches back and keeps playing, and a second one stops.
    auto rhythmTransport = QorMain::getAdapter()->getTransport();
    rhythm->currentTypeId = qor::QorRhythmEditor::drumsSelected;
    EXPECT_TRUE (invoke (QorCommandId::ToggleMetronome));
    EXPECT_EQ (rhythm->currentTypeId, qor::QorRhythmEditor::metronomeSelected);
    ASSERT_TRUE (qor::test::pumpMessagesUntil ([&] { return rhythm->isStarted(); }));
    EXPECT_TRUE (invoke (QorCommandId::ToggleDrums));
    EXPECT_EQ (rhythm->currentTypeId, qor::QorRhythmEditor::drumsSelected);
    ASSERT_TRUE (qor::test::pumpMessagesUntil ([&] { return rhythm->getStyleBox().isVisible(); }));
    EXPECT_TRUE (rhythmTransport->isRhythmPlaybackStarted());
    EXPECT_EQ (rhythmTransport->getRhythmPlayer()->getPattern().id, rhythm->drumsPattern.id);
    EXPECT_TRUE (invoke (QorCommandId::ToggleDrums));
    ASSERT_TRUE (qor::test::pumpMessagesUntil ([&] { return ! rhythm->isStarted(); }));

    // The backing-track commands move the loaded track's playhead and loop on the page's timeline.
    auto transport = QorMain::getAdapter()->getTransport();
    const auto track = juce::File::getSpecialLocation (juce::File::tempDirectory).getNonexistentChildFile ("qor_loop_track", ".wav");
    qor::test::writeWav (track, qor::test::sineTrack (2, 88200, 44100.0, 440.0), 44100.0);
    ASSERT_TRUE (qor::test::loadTrack (*transport->getAudioPlayer(), track));
    track.deleteFile();
    ASSERT_TRUE (qor::test::pumpMessagesUntil ([&] { return player->getTimeline() != nullptr; }));
    auto* timeline = player->getTimeline();
    const auto runs = [&] (QorCommandId command, std::function<bool()> done)
    {
        EXPECT_TRUE (invoke (command));
        return qor::test::pumpMessagesUntil (std::move (done));
    };
    timeline->movePlayhead (1.0);
    ASSERT_TRUE (runs (QorCommandId::AssignLoopStart, [&] { return timeline->isLooping() && timeline->getLoopStart() == 1.0; }));
    EXPECT_TRUE (player->getLoopButton().getToggleState());
    timeline->movePlayhead (1.5);
    ASSERT_TRUE (runs (QorCommandId::AssignLoopEnd, [&] { return timeline->getLoopEnd() == 1.5; }));
    ASSERT_TRUE (runs (QorCommandId::GotoStart, [&] { return timeline->getPlayheadPos() == 1.0; }));
    ASSERT_TRUE (runs (QorCommandId::GotoEnd, [&] { return timeline->getPlayheadPos() == 1.5; }));
    ASSERT_TRUE (runs (QorCommandId::ToggleAudioLoop, [&] { return ! timeline->isLooping(); }));
    EXPECT_FALSE (player->getLoopButton().getToggleState());
    ASSERT_TRUE (runs (QorCommandId::ResetLoop, [&] { return timeline->getLoopStart() == 0.0 && timeline->getLoopEnd() == 2.0; }));
    ASSERT_TRUE (runs (QorCommandId::GotoEnd, [&] { return timeline->getPlayheadPos() == 2.0; }));
    ASSERT_TRUE (runs (QorCommandId::RestartFromBeginning, [&] { return transport->isAudioPlaybackStarted(); }));
    EXPECT_LT (timeline->getPlayheadPos(), 1.0);
    invoke (QorCommandId::StopAnyPlaybackAndRecording);
    drain();
}

//==============================================================================
TEST_F (QorClientWndCommandsTest, ShowImpulsesManagerSelectsTheRightBarsImpulsesPage)
{
    start();
    auto* bar = editor()->getRightSideBar();
    ASSERT_NE (bar, nullptr);
    // The editor screen's own impulses page, not the empty stand-in.
    EXPECT_NE (dynamic_cast<qor::QorImpulsesListEditor*> (bar->getImpulsesPage().get()), nullptr);
    auto& pages = bar->getPages();
    pages.setCurrentTabIndex (qor::QorRightSideBar::effectsTab, false);
    ASSERT_EQ (pages.getCurrentTabIndex(), qor::QorRightSideBar::effectsTab);

    EXPECT_TRUE (invoke (QorCommandId::ShowImpulsesManager));
    EXPECT_EQ (pages.getCurrentTabIndex(), qor::QorRightSideBar::impulsesTab);
    EXPECT_TRUE (invoke (QorCommandId::ShowImpulsesManager));
    EXPECT_EQ (pages.getCurrentTabIndex(), qor::QorRightSideBar::impulsesTab) << "a second call keeps the page";
    drain();
}

//==============================================================================
TEST_F (QorClientWndCommandsTest, SelectedEffectOptionsOpensTheSelectedEffectsMenuAtTheMouse)
{
    start();
    const auto savedShowMenu = qor::QorChainEditor::showMenu;
    juce::StringArray headers;
    qor::QorChainEditor::showMenu = [&headers] (juce::PopupMenu& menu, juce::PopupMenu::Options options, std::function<void (int)>) {
        juce::PopupMenu::MenuItemIterator it (menu);
        if (it.next())
            headers.add (it.getItem().text);
        // At the mouse: a 1 x 1 area.
        EXPECT_EQ (options.getTargetScreenArea().getWidth(), 1);
    };

    putChain (7, { effect ('A'), effect ('B'), effect ('C') }, "Seven");
    selectCell (7);
    auto* chain = editor()->getCentreEditor()->getChainEditor();
    ASSERT_NE (chain, nullptr);
    chain->setSelectedItemIdx (1, juce::dontSendNotification);
    EXPECT_TRUE (invoke (QorCommandId::SelectedEffectOptions));
    EXPECT_EQ (headers, juce::StringArray (effect ('B')->name));

    // Nothing selected: no menu.
    chain->setSelectedItemIdx (-1, juce::dontSendNotification);
    invoke (QorCommandId::SelectedEffectOptions);
    EXPECT_EQ (headers.size(), 1);

    // In the browser mode: no menu.
    qor::QorEditorManager::setOnlineBrowserFactory ([] (qor::QorEditorManager&, int) { return std::make_shared<juce::Component>(); });
    chain->setSelectedItemIdx (0, juce::dontSendNotification);
    editor()->handleCurrentModeStartChange (0, qor::QorEditorMode::OnlineBrowser);
    ASSERT_EQ (editor()->getMode(), qor::QorEditorMode::OnlineBrowser);
    invoke (QorCommandId::SelectedEffectOptions);
    EXPECT_EQ (headers.size(), 1);
    qor::QorChainEditor::showMenu = savedShowMenu;
    drain();
}

//==============================================================================
namespace
{
// The controller-assignment window inside the call-out now open, if any.
qor::QorPresetAutoComp* openControllerWindow()
{
    for (auto* callOut : cmn::CallOutDialog::getModalCallOuts())
    {
        std::function<qor::QorPresetAutoComp* (juce::Component&)> find = [&find] (juce::Component& c) -> qor::QorPresetAutoComp* {
            if (auto* w = dynamic_cast<qor::QorPresetAutoComp*> (&c))
                return w;
            for (auto* child : c.getChildren())
                if (auto* w = find (*child))
                    return w;
            return nullptr;
        };
        if (auto* w = find (*callOut))
            return w;
    }
    return nullptr;
}
} // namespace

TEST_F (QorClientWndCommandsTest, ControllerAssignOpensTheWindowOnTheSelectedEffectsRow)
{
    start();
    putChain (7, { effect ('A'), effect ('B'), effect ('C') }, "Seven");
    selectCell (7);
    auto* chain = editor()->getCentreEditor()->getChainEditor();
    ASSERT_NE (chain, nullptr);
    chain->setSelectedItemIdx (2, juce::dontSendNotification);
    EXPECT_TRUE (invoke (QorCommandId::ControllerAssign));
    drain();
    auto* window = openControllerWindow();
    ASSERT_NE (window, nullptr);
    auto* selected = window->getTree().getSelectedItem (0);
    ASSERT_NE (selected, nullptr);
    EXPECT_EQ (selected->getUniqueName(), "2--2");
    // The window works on a copy: the device's preset is not the one it edits.
    EXPECT_NE (window->getPreset(), manager()->getDevice()->getEditedPreset());
    cmn::CallOutDialog::dismissAllModalCallOuts();
    drain();
    EXPECT_EQ (openControllerWindow(), nullptr);

    // In the browser mode: no window.
    qor::QorEditorManager::setOnlineBrowserFactory ([] (qor::QorEditorManager&, int) { return std::make_shared<juce::Component>(); });
    editor()->handleCurrentModeStartChange (0, qor::QorEditorMode::OnlineBrowser);
    ASSERT_EQ (editor()->getMode(), qor::QorEditorMode::OnlineBrowser);
    invoke (QorCommandId::ControllerAssign);
    drain();
    EXPECT_EQ (openControllerWindow(), nullptr);
    drain();
}

TEST_F (QorClientWndCommandsTest, DialogCommandsAskAndOpenTheirDialogs)
{
    start();
    putChain (11, { effect ('A') }, "Eleven");
    selectCell (11);
    auto& requests = isolation->dialogs->requests;
    auto& alerts = isolation->alerts->shown;

    EXPECT_TRUE (invoke (QorCommandId::CreatePresetsBackup));
    ASSERT_EQ (requests.size(), 1u);
    EXPECT_FALSE (requests[0].request.forOpening) << "the backup is saved";
    EXPECT_TRUE (invoke (QorCommandId::RestorePresetsBackup));
    ASSERT_EQ (requests.size(), 2u);
    EXPECT_TRUE (requests[1].request.forOpening) << "the backup to restore is chosen";
    EXPECT_TRUE (invoke (QorCommandId::ExportPresetData));
    ASSERT_EQ (requests.size(), 3u);
    EXPECT_FALSE (requests[2].request.forOpening);

    // Import leaves the preset: with edits pending it asks first, and a refusal ends it.
    editor()->getUndoManager()->changePresetName (11, "Edited");
    isolation->promptAnswer = 0;
    EXPECT_TRUE (invoke (QorCommandId::ImportPresetData));
    EXPECT_EQ (isolation->prompts, 1);
    EXPECT_EQ (requests.size(), 3u);
    isolation->promptAnswer = 1;
    EXPECT_TRUE (invoke (QorCommandId::ImportPresetData));
    EXPECT_EQ (isolation->prompts, 2);
    ASSERT_EQ (requests.size(), 4u);
    EXPECT_TRUE (requests[3].request.forOpening);

    // Factory reset asks first (and a Cancel does nothing).
    EXPECT_TRUE (invoke (QorCommandId::ResetToFactoryDefaults));
    drain(); // boxes are posted
    ASSERT_EQ (alerts.size(), 1u);
    EXPECT_EQ (alerts[0].alert.message, "All existing presets and impulses will be overwritten. Do you want to continue?");
    isolation->alerts->answer (0, 0);
    drain();
    EXPECT_EQ (shown (11)->name, "Edited");

    // The tuner opens and closes.
    auto device = manager()->getDevice();
    ASSERT_FALSE (device->isTunerShown());
    EXPECT_TRUE (invoke (QorCommandId::ShowTuner));
    EXPECT_TRUE (device->isTunerShown());
    EXPECT_TRUE (invoke (QorCommandId::ShowTuner));
    EXPECT_FALSE (device->isTunerShown());
}

//==============================================================================
TEST_F (QorClientWndCommandsTest, ShowAuditionClicksTheToolbarsAuditionButton)
{
    start();
    ASSERT_NE (editor()->getToolbar(), nullptr);
    ASSERT_TRUE (editor()->getToolbar()->isShowing());
    EXPECT_TRUE (invoke (QorCommandId::ShowAudition));
    ASSERT_TRUE (qor::test::pumpMessagesUntil ([] { return qor::QorAuditionPopup::getOpenPopup() != nullptr; }));
    EXPECT_TRUE (editor()->getToolbar()->getAuditionButton()->getToggleState());
    cmn::CallOutDialog::dismissAllModalCallOuts();
    ASSERT_TRUE (qor::test::pumpMessagesUntil ([] { return qor::QorAuditionPopup::getOpenPopup() == nullptr; }));
    EXPECT_FALSE (editor()->getToolbar()->getAuditionButton()->getToggleState());
    drain();
}

//==============================================================================
TEST_F (QorClientWndCommandsTest, OnlineGuideForumAndUpdateCheck)
{
    auto& wnd = start();
    auto* adapter = QorMain::getAdapter();
    auto* settings = app->getSettings();

    // The online guide: not when switched off, not twice in a run.
    struct Case
    {
        bool switchedOff, alreadyShown, opens;
    };
    for (const auto& c : { Case { true, false, false }, Case { false, true, false }, Case { false, false, true } })
    {
        SCOPED_TRACE (testing::Message() << "off " << c.switchedOff << " shown " << c.alreadyShown);
        settings->setValue ("qor.dont.show.online-guide", c.switchedOff);
        adapter->setOnlineGuideShown (c.alreadyShown);
        EXPECT_TRUE (invoke (QorCommandId::ShowOnlineGuideWizard));
        auto* wizard = qor::QorQuickStartWizard::getOpenWizard();
        EXPECT_EQ (wizard != nullptr, c.opens);
        if (wizard != nullptr)
        {
            EXPECT_EQ (wizard->getMode(), qor::QorQuickStartWizard::onlineGuideMode);
        }
        EXPECT_EQ (adapter->isOnlineGuideShown(), c.opens || c.alreadyShown);
        cmn::CallOutDialog::dismissAllModalCallOuts();
        ASSERT_TRUE (qor::test::pumpMessagesUntil ([] { return qor::QorQuickStartWizard::getOpenWizard() == nullptr; }));
    }
    EXPECT_TRUE (invoke (QorCommandId::ShowOnlineGuideWizard));
    EXPECT_EQ (qor::QorQuickStartWizard::getOpenWizard(), nullptr) << "once per run";

    // The forum's root opens in the browser, as one argument (no shell).
    EXPECT_TRUE (invoke (QorCommandId::CommunityForum));
    ASSERT_EQ (isolation->launches.size(), 1u);
    EXPECT_TRUE (isolation->launches[0].contains (cmn::findVendorSite() + "/forums/"));
    EXPECT_EQ (cmn::ForumManager::getForumRootUrl(), cmn::findVendorSite() + "/forums/");

    // The update check runs busy and restores the idle flag; not while Ctrl is held.
    ASSERT_TRUE (adapter->isIdle());
    juce::ModifierKeys::currentModifiers = juce::ModifierKeys (juce::ModifierKeys::ctrlModifier);
    EXPECT_TRUE (invoke (QorCommandId::CheckForUpdates));
    EXPECT_TRUE (isolation->userChecks.empty());
    juce::ModifierKeys::currentModifiers = juce::ModifierKeys();
    EXPECT_TRUE (invoke (QorCommandId::CheckForUpdates));
    EXPECT_EQ (isolation->userChecks, std::vector<bool> { false });
    EXPECT_TRUE (adapter->isIdle());
    (void) wnd;
}
} // namespace
