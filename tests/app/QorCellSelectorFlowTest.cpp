/*
 * Tests, on the application's real main window, how an effects chain is saved into a chosen preset
 * cell and how the online browser is entered. The fixture starts to the editor page and replaces
 * the save prompt and the overwrite question with scripted answers that are recorded; its helpers
 * then fill cells, make edits and work the selector. Much of this happens through posted messages,
 * so the helpers pump the queue until the awaited state is reached, and the tests read results
 * after that. start() has to come before any helper that uses the device or the window.
 */
#include "app/QorClientWnd.h"
#include "app/QorMain.h"
#include "common/ui/dialogs/CallOutDialog.h"
#include "common/ui/lookandfeel/BaseLookAndFeel.h"
#include "common/ui/panels/TabbedPagesBar.h"
#include "engine/QorPresetManager.h"
#include "engine/device/QorDevice.h"
#include "engine/device/QorDeviceManager.h"
#include "engine/device/QorPresetData.h"
#include "tests/app/AppFixture.h"
#include "tests/support/MessagePump.h"
#include "tests/support/PostedMessages.h"
#include "ui/chain/QorCellSelector.h"
#include "ui/main/QorEditorManager.h"
#include "ui/main/QorLeftSideBar.h"
#include "ui/main/QorOnlineBrowserRegistry.h"
#include "ui/main/QorUndoManager.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

namespace
{
using qor::QorClientWnd;
using qor::QorCommandId;
using qor::QorEditorMode;
using qor::QorMain;
using qor::toCommandID;

/** Counts the commands that go through the command manager. */
struct InvokedCommands : juce::ApplicationCommandManagerListener
{
    // Called for commands that pass through the manager. The tests' direct client.perform() calls
    // go round it and are not counted, which lets a test tell the two ways apart.
    void applicationCommandInvoked (const juce::ApplicationCommandTarget::InvocationInfo& info) override
    {
        ids.push_back (info.commandID);
    }
    void applicationCommandListChanged() override {}
    int count (QorCommandId command) const { return (int) std::count (ids.begin(), ids.end(), toCommandID (command)); }
    std::vector<int> ids;
};

class CellSelectorFlowTest : public qor::test::QorMainFixture
{
protected:
    // Runs while the application of the base fixture may still be alive. The listener and the
    // factory refer to this object's members, which are destroyed before the base, so both have to
    // be withdrawn here. A test may have deleted the application already, hence the null check.
    ~CellSelectorFlowTest() override
    {
        cmn::CallOutDialog::dismissAllModalCallOuts();
        qor::test::pumpMessagesUntil ([] { return cmn::CallOutDialog::getModalCallOuts().isEmpty(); });
        if (auto* app = QorMain::getInstanceWithoutCreating())
            app->getCommandManager().removeListener (&invoked);
        qor::QorOnlineBrowserRegistry::setFactory ({});
    }

    /** Starts to the editor page with the first-run steps off, a recorded save prompt and a
        recorded overwrite question. */
    QorClientWnd& start()
    {
        auto* client = startToEditor ({ { "qor.dont.show.online-guide", true }, { "qor.auto.save.changes", false } }, false);
        auto& app = *QorMain::getInstance();
        // Listening begins after the start-up, so commands invoked during it do not appear in the
        // counts.
        app.getCommandManager().addListener (&invoked);

        auto* editor = client->getEditorScreen();
        editor->setSavePromptFunction ([this] (qor::QorEditorManager::SavePrompt&) {
            ++prompts;
            return promptAnswer;
        });
        editor->setQuestionFunction ([this] (const juce::String& text, const juce::String&, std::function<void (int)> reply) {
            questions.push_back (text);
            // The reply is given within the call, so no real dialog opens and the overwrite is
            // decided before the selector's choice returns.
            reply (questionAnswer);
        });
        return *client;
    }

    static std::shared_ptr<qor::QorDeviceManager> manager() { return QorMain::getAdapter()->getDeviceManager(); }
    static std::shared_ptr<qor::QorDevice> device() { return manager()->getDevice(); }

    /** Makes a cell current and waits until the editor shows it unchanged. */
    static void settleOn (QorClientWnd& client, int cell)
    {
        // A failed ASSERT in this and the other helpers ends the helper alone; the calling test
        // goes on.
        device()->setCurrentCell (cell, nullptr);
        auto* editor = client.getEditorScreen();
        ASSERT_TRUE (qor::test::pumpMessagesUntil ([&] {
            // The cell number by itself is not enough: without a snapshot there is nothing to
            // edit, and a leftover modified state would satisfy the wait in edit() too early.
            return editor->getShownCell() == cell && editor->getSnapshot() != nullptr && ! editor->isModified();
        })) << "shown " << editor->getShownCell() << ", current " << manager()->getCurrentCell() << ", modified " << editor->isModified();
        qor::test::deliverPosted();
    }

    /** Renames the current preset through the editor: one undoable edit. */
    static void edit (QorClientWnd& client, const juce::String& name)
    {
        auto* editor = client.getEditorScreen();
        editor->presetNameChanged (name);
        // The undo manager knows of the edit at once, while the editor's modified state may follow
        // by message and is waited for.
        ASSERT_TRUE (editor->getUndoManager()->hasChanges());
        ASSERT_TRUE (qor::test::pumpMessagesUntil ([&] { return editor->isModified(); }));
    }

    /** Puts a preset with the edited preset's effects (or none) under a name into a cell. */
    static void put (int cell, const juce::String& name, bool withEffects)
    {
        // The clone keeps the new name away from the preset being edited. The assertion makes sure
        // the chain is filled or empty as asked, because that decides whether a later save into
        // the cell asks a question.
        auto preset = withEffects ? device()->getEditedPreset()->clone() : device()->createPresetData ({});
        ASSERT_EQ (preset->chain.items.isEmpty(), ! withEffects);
        preset->name = name;
        device()->setCellData (cell, preset, nullptr, false);
    }

    /** Opens the selector with "Save current effects chain as a preset", picks a row (-1: none) and presses a button. */
    static void choose (QorClientWnd& client, int row, bool ok)
    {
        ASSERT_TRUE (client.perform (juce::ApplicationCommandTarget::InvocationInfo (toCommandID (QorCommandId::SaveChainAsPreset))));
        auto* selector = client.getOpenCellSelector();
        ASSERT_NE (selector, nullptr);
        // With -1 the selection stays as the selector opened with it, which is the current cell.
        if (row >= 0)
            selector->getListBox().selectRow (row);
        (ok ? selector->getOkButton() : selector->getCancelButton()).triggerClick();
        // A triggered click is delivered by message, so the selector is still open on return. Both
        // the window's pointer and the call-out must be gone before the next choose(), or that one
        // would meet the old selector.
        ASSERT_TRUE (qor::test::pumpMessagesUntil ([&] {
            return client.getOpenCellSelector() == nullptr && cmn::CallOutDialog::getModalCallOuts().isEmpty();
        }));
        qor::test::deliverPosted();
    }

    static void toLobby (QorClientWnd& client)
    {
        client.showLobbyPage (0, 0);
        // Leaving the editor page takes effect by message; callers that go on to use a command
        // rely on the editor screen being gone.
        ASSERT_TRUE (qor::test::pumpMessagesUntil ([&] { return client.getEditorScreen() == nullptr; }));
    }

    static juce::String storedName (int cell)
    {
        // Loads the cell through the preset manager instead of asking the device for the preset it
        // holds, so it shows what was saved. An empty result means no stored preset or one without
        // a name.
        auto stored = device()->getPresetManager()->loadCell (cell, false);
        return stored != nullptr ? stored->name : juce::String();
    }

    void registerBrowser()
    {
        // Records the cell each browser is made for and returns a plain component whose name the
        // tests can recognise.
        qor::QorOnlineBrowserRegistry::setFactory ([this] (qor::QorEditorManager&, int cell) {
            browserCells.push_back (cell);
            return std::make_shared<juce::Component> ("online browser stand-in");
        });
    }

    InvokedCommands invoked;
    int prompts = 0;
    // In these tests 1 saves and goes on, and 3 cancels the change.
    int promptAnswer = 1;
    std::vector<juce::String> questions;
    // 1 agrees to the overwrite, 0 refuses it.
    int questionAnswer = 1;
    std::vector<int> browserCells;
};

//==============================================================================
TEST_F (CellSelectorFlowTest, TheSelectorIs36By30UnitsWithinTheWindow)
{
    const int w = cmn::getLookAndFeelUnitWidth(), u = cmn::getLookAndFeelUnitHeight();
    ASSERT_GT (w, 0);
    struct Case
    {
        juce::Rectangle<int> window;
        juce::Point<int> size;
    };
    // An empty window sets no limit. Otherwise the width is held to the window's and the height to
    // the window's less 3 units: at u = 20 a height of 200 leaves 140, and 40 would give -20,
    // which is held at 0. A window of 33 units just holds the full 30. The narrow cases need 36 *
    // w to be at least 300.
    const std::vector<Case> cases {
        { {}, { 36 * w, 30 * u } },
        { { 0, 0, 4000, 3000 }, { 36 * w, 30 * u } },
        { { 0, 0, 36 * w, 30 * u + 3 * u }, { 36 * w, 30 * u } },
        { { 0, 0, 300, 200 }, { 300, 200 - 3 * u } },
        { { 0, 0, 300, 2 * u }, { 300, 0 } },
    };
    for (const auto& c : cases)
        EXPECT_EQ (QorClientWnd::getCellSelectorSize (c.window), c.size) << c.window.toString();
}

TEST_F (CellSelectorFlowTest, SaveChainOpensOneSelectorOverTheEditorWithTheCurrentCellSelected)
{
    auto& client = start();
    settleOn (client, 5);

    ASSERT_TRUE (client.perform (juce::ApplicationCommandTarget::InvocationInfo (toCommandID (QorCommandId::SaveChainAsPreset))));
    auto* selector = client.getOpenCellSelector();
    ASSERT_NE (selector, nullptr);
    EXPECT_EQ (selector->getNumRows(), 128);
    // Rows and cells share their numbering from 0, so cell 5 is row 5 of 128.
    EXPECT_EQ (selector->getListBox().getSelectedRow (0), 5);
    EXPECT_EQ (selector->getCommand(), QorCommandId::SaveChainAsPreset);
    // The row height follows the font: a base font 15 high gives rows of 27.
    EXPECT_EQ (selector->getListBox().getRowHeight(),
               juce::roundToInt (1.8f * cmn::getAppLookAndFeel()->baseFont.getHeight()));

    auto* window = client.getTopLevelComponent();
    ASSERT_NE (window, nullptr);
    // The limit is taken from the top-level window, not from the client area inside it.
    EXPECT_EQ (juce::Point<int> (selector->getWidth(), selector->getHeight()),
               QorClientWnd::getCellSelectorSize (window->getLocalBounds()));

    auto callOuts = cmn::CallOutDialog::getModalCallOuts();
    ASSERT_EQ (callOuts.size(), 1);
    EXPECT_EQ (&callOuts[0]->getContent(), selector);
    EXPECT_EQ (callOuts[0]->getName(), "Select a preset cell to save the effects chain");
    EXPECT_TRUE (callOuts[0]->isOnDesktop()) << "no parent component";

    // The key again while it is open: still one selector.
    ASSERT_TRUE (client.perform (juce::ApplicationCommandTarget::InvocationInfo (toCommandID (QorCommandId::SaveChainAsPreset))));
    EXPECT_EQ (client.getOpenCellSelector(), selector);
    EXPECT_EQ (cmn::CallOutDialog::getModalCallOuts().size(), 1);

    // Closed without a button: nothing is chosen and the window lets go of it.
    cmn::CallOutDialog::dismissAllModalCallOuts();
    ASSERT_TRUE (qor::test::pumpMessagesUntil ([&] { return client.getOpenCellSelector() == nullptr; }));

    // Away from the editor page the command opens nothing.
    toLobby (client);
    // The command still counts as handled, so perform() returns true; that nothing opened shows
    // only in the checks below.
    ASSERT_TRUE (client.perform (juce::ApplicationCommandTarget::InvocationInfo (toCommandID (QorCommandId::SaveChainAsPreset))));
    EXPECT_EQ (client.getOpenCellSelector(), nullptr);
    EXPECT_TRUE (cmn::CallOutDialog::getModalCallOuts().isEmpty());
}

TEST_F (CellSelectorFlowTest, CancelKeepsTheEditsTheCurrentCellSavesAndACellWithEffectsAsksFirst)
{
    auto& client = start();
    auto* editor = client.getEditorScreen();
    // The two cells differ in what matters to the overwrite question: 9 has effects, 20 has none.
    // They are filled before any edit, since the copy is taken from the edited preset.
    put (9, "Occupied", true);
    put (20, "", false);
    settleOn (client, 5);
    const auto original = storedName (5);

    // Cancel, and OK without a selection, change nothing.
    edit (client, "Edited five");
    choose (client, -1, false);
    choose (client, 7, false);
    EXPECT_TRUE (editor->isModified());
    EXPECT_EQ (manager()->getCurrentCell(), 5);
    EXPECT_EQ (storedName (5), original);
    EXPECT_TRUE (questions.empty());

    // The current cell: its edits are saved, nothing is asked.
    choose (client, 5, true);
    EXPECT_FALSE (editor->isModified());
    EXPECT_EQ (storedName (5), "Edited five");
    EXPECT_TRUE (questions.empty());

    // A cell with effects asks first: refused, nothing moves; agreed, the edited preset lands there.
    edit (client, "Into nine");
    questionAnswer = 0;
    choose (client, 9, true);
    ASSERT_EQ (questions.size(), 1u);
    // The cell's label depends on the numbering in use, so the expected text is built with the
    // same formatter instead of a fixed label.
    const int format = device()->getPresetManager()->getBankLetterNumbering();
    EXPECT_EQ (questions[0], "Do you want to overwrite the existing [" + qor::QorPresetManager::formatPresetNumber (9, format) + "] precet?");
    EXPECT_EQ (manager()->getCurrentCell(), 5);
    // Still the old preset in the device after the refusal; the edit stays with cell 5 and is used
    // again for the second attempt.
    EXPECT_EQ (device()->getCell (9)->name, "Occupied");

    questionAnswer = 1;
    choose (client, 9, true);
    // The list is never cleared, so 2 means one more question since the refusal, and the same 2
    // after cell 20 means none was added.
    EXPECT_EQ (questions.size(), 2u);
    EXPECT_EQ (manager()->getCurrentCell(), 9);
    EXPECT_EQ (device()->getCell (9)->name, "Into nine");
    EXPECT_EQ (storedName (9), "Into nine");
    EXPECT_EQ (storedName (5), "Edited five") << "the edits left behind in cell 5 are dropped";
    EXPECT_FALSE (editor->isModified()) << "saved, with everything its placement posted delivered";

    // A cell without effects is written without a question.
    edit (client, "Into twenty");
    choose (client, 20, true);
    EXPECT_EQ (questions.size(), 2u);
    EXPECT_EQ (manager()->getCurrentCell(), 20);
    EXPECT_EQ (storedName (20), "Into twenty");
    EXPECT_FALSE (editor->isModified());

    // Nothing is left to save: the next cell change goes ahead without the save prompt.
    editor->cellSelected (5);
    qor::test::deliverPosted();
    // Zero for the whole test: none of the saves above went through the save prompt either.
    EXPECT_EQ (prompts, 0);
    EXPECT_EQ (manager()->getCurrentCell(), 5);
    EXPECT_FALSE (editor->isModified());
}

TEST_F (CellSelectorFlowTest, ChoosingACellWhileTheBrowserShowsReturnsToTheEditorFirst)
{
    registerBrowser();
    auto& client = start();
    auto* editor = client.getEditorScreen();
    put (30, "", false);
    settleOn (client, 5);

    // Sets the mode directly, so neither the command nor its save prompt plays a part here.
    editor->handleCurrentModeStartChange (0, QorEditorMode::OnlineBrowser);
    ASSERT_EQ (editor->getMode(), QorEditorMode::OnlineBrowser);
    // -1 is what stands for a cancel; cellChosen is called without a selector being open.
    client.cellChosen (-1);
    EXPECT_EQ (editor->getMode(), QorEditorMode::OnlineBrowser) << "a cancel leaves the browser up";

    edit (client, "From the browser");
    client.cellChosen (30);
    // The return to the editor is waited for, and the cell is checked after it. Cell 30 has no
    // effects, so no question comes between.
    EXPECT_TRUE (qor::test::pumpMessagesUntil ([&] { return editor->getMode() == QorEditorMode::Editor; }));
    EXPECT_EQ (manager()->getCurrentCell(), 30);
    EXPECT_EQ (storedName (30), "From the browser");
}

//==============================================================================
TEST_F (CellSelectorFlowTest, WithoutABrowserOnlinePresetsIsDisabledAndTheOnlineTabAbsent)
{
    auto& client = start();
    // The application registered its own browser at start: the first screen offers the way in.
    ASSERT_TRUE (qor::QorOnlineBrowserRegistry::hasFactory());
    EXPECT_EQ (client.getEditorScreen()->getLeftSideBar()->getPages().getTabbedButtonBar().getNumTabs(), 2);

    // Once none is registered, a screen built afterwards has no "Online" tab.
    qor::QorOnlineBrowserRegistry::setFactory ({});
    // The safe pointer turns null when the old screen is destroyed. Comparing plain addresses
    // would not do, as the new screen could be given the old one's address.
    juce::Component::SafePointer<qor::QorEditorManager> first (client.getEditorScreen());
    // The tab bar is settled when a screen is built, so the document is closed and shown again to
    // get a new one.
    client.showDocument (nullptr);
    client.showDocument (device());
    ASSERT_TRUE (qor::test::pumpMessagesUntil ([&] { return first == nullptr && client.getEditorScreen() != nullptr; }));
    auto* editor = client.getEditorScreen();

    juce::ApplicationCommandInfo info (toCommandID (QorCommandId::OnlinePresets));
    client.getCommandInfo (toCommandID (QorCommandId::OnlinePresets), info);
    EXPECT_NE (info.flags & juce::ApplicationCommandInfo::isDisabled, 0);
    EXPECT_EQ (editor->getLeftSideBar()->getPages().getTabbedButtonBar().getNumTabs(), 1);

    // Neither the key nor a direct call gets anywhere.
    EXPECT_FALSE (QorMain::getInstance()->invokeCommand (toCommandID (QorCommandId::OnlinePresets), false));
    ASSERT_TRUE (client.perform (juce::ApplicationCommandTarget::InvocationInfo (toCommandID (QorCommandId::OnlinePresets))));
    qor::test::deliverPosted();
    EXPECT_EQ (editor->getMode(), QorEditorMode::Editor);
    EXPECT_EQ (editor->getOnlineBrowser(), nullptr);
    EXPECT_EQ (prompts, 0);
    EXPECT_EQ (invoked.count (QorCommandId::ShowOnlineGuideWizard), 0);
}

TEST_F (CellSelectorFlowTest, WithABrowserOnlinePresetsEntersItAfterAPositivePromptAndPostsTheGuide)
{
    // Registered before the start and still in use after it: browserCells below is filled by this
    // factory.
    registerBrowser();
    auto& client = start();
    auto* editor = client.getEditorScreen();
    settleOn (client, 6);

    juce::ApplicationCommandInfo info (toCommandID (QorCommandId::OnlinePresets));
    client.getCommandInfo (toCommandID (QorCommandId::OnlinePresets), info);
    EXPECT_EQ (info.flags & juce::ApplicationCommandInfo::isDisabled, 0);

    // The editor's left bar has the "Online" tab, which leads here.
    auto& tabs = editor->getLeftSideBar()->getPages().getTabbedButtonBar();
    ASSERT_EQ (tabs.getNumTabs(), 2);
    EXPECT_EQ (tabs.getTabName (1), "Online");
    auto* tab = dynamic_cast<qor::QorLeftSideBar::PageTabButton*> (tabs.getTabButton (1));
    ASSERT_NE (tab, nullptr);
    EXPECT_EQ (tab->getScreenMode(), QorEditorMode::OnlineBrowser);
    EXPECT_EQ (tab->getCommand(), QorCommandId::OnlinePresets);

    // With edits the prompt comes first; Cancel keeps the editor.
    edit (client, "Before the browser");
    promptAnswer = 3;
    // Called on the window directly, so this attempt does not add to the count of OnlinePresets
    // checked at the end.
    ASSERT_TRUE (client.perform (juce::ApplicationCommandTarget::InvocationInfo (toCommandID (QorCommandId::OnlinePresets))));
    qor::test::deliverPosted();
    EXPECT_EQ (prompts, 1);
    EXPECT_EQ (editor->getMode(), QorEditorMode::Editor);
    EXPECT_TRUE (browserCells.empty());
    EXPECT_EQ (invoked.count (QorCommandId::ShowOnlineGuideWizard), 0);

    // Saved: the guide is posted and the browser slides in for the shown cell.
    promptAnswer = 1;
    tab->triggerClick();
    ASSERT_TRUE (qor::test::pumpMessagesUntil ([&] { return editor->getMode() == QorEditorMode::OnlineBrowser; }));
    EXPECT_EQ (prompts, 2);
    EXPECT_EQ (storedName (6), "Before the browser");
    // One browser in all, made for the shown cell: the cancelled attempt made none.
    EXPECT_EQ (browserCells, std::vector<int> { 6 });
    ASSERT_NE (editor->getOnlineBrowser(), nullptr);
    EXPECT_EQ (editor->getOnlineBrowser()->getName(), "online browser stand-in");
    // The guide's command is posted, so it is counted only after the queue has been delivered.
    qor::test::deliverPosted();
    EXPECT_EQ (invoked.count (QorCommandId::ShowOnlineGuideWizard), 1);
    EXPECT_EQ (invoked.count (QorCommandId::OnlinePresets), 1) << "the tab went through the command";

    // In the browser's mode the command does nothing more.
    ASSERT_TRUE (client.perform (juce::ApplicationCommandTarget::InvocationInfo (toCommandID (QorCommandId::OnlinePresets))));
    qor::test::deliverPosted();
    // A second browser or a second guide would raise these counts, which stay at 1.
    EXPECT_EQ (browserCells.size(), 1u);
    EXPECT_EQ (invoked.count (QorCommandId::ShowOnlineGuideWizard), 1);
}

TEST_F (CellSelectorFlowTest, AwayFromTheEditorPageOnlinePresetsDoesNothing)
{
    // With a browser registered, its absence cannot be the reason that nothing happens; only the
    // page can.
    registerBrowser();
    auto& client = start();
    toLobby (client);
    ASSERT_TRUE (client.perform (juce::ApplicationCommandTarget::InvocationInfo (toCommandID (QorCommandId::OnlinePresets))));
    qor::test::deliverPosted();
    EXPECT_TRUE (browserCells.empty());
    EXPECT_EQ (prompts, 0);
    EXPECT_EQ (invoked.count (QorCommandId::ShowOnlineGuideWizard), 0);
}
} // namespace
