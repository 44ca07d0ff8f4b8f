/*
 * Runs the online preset browser against a fake forum and checks that trying out presets in the
 * scratch cell leaves the player's own cells, unsaved edits and effects switch as they were. The
 * fixture sets up the device, the forum client and the screen first; a test then opens a browser
 * on a cell, often over threads whose attachments are factory presets repacked under a chosen
 * version. Results often arrive through the message queue, so tests pump messages before they
 * look. Destroying the browser is what restores the cell or hands the preset to the editor, which
 * is why many checks follow browser.reset().
 */
#include "online/ui/QorOnlineBrowser.h"

#include "common/core/ResourceStore.h"
#include "engine/QorCommandId.h"
#include "engine/QorFileManager.h"
#include "engine/QorPresetContainer.h"
#include "engine/QorPresetManager.h"
#include "engine/device/QorDevice.h"
#include "engine/device/QorDeviceManager.h"
#include "engine/device/QorPresetData.h"
#include "engine/midi/QorMidiCtrlManager.h"
#include "online/ui/QorOnlinePresetTable.h"
#include "online/ui/QorOnlineTools.h"
#include "ui/chain/QorBottomSideBar.h"
#include "tests/common/ui/LookAndFeelFixture.h"
#include "tests/engine/EngineTestSupport.h"
#include "tests/online/forum/ForumFixtures.h"
#include "tests/support/MessagePump.h"
#include "tests/support/TestApp.h"
#include "ui/main/QorEditorManager.h"
#include "ui/main/QorPresetInfoEditor.h"
#include "ui/main/QorUndoManager.h"

namespace qor::test::onlinebrowser
{
using qor::test::FakeForum;

/** Records the application commands that reach the command manager. */
class BrowserCommandTarget : public juce::ApplicationCommandTarget
{
public:
    // Null ends the chain of targets here, so both listed commands land in perform below.
    juce::ApplicationCommandTarget* getNextCommandTarget() override { return nullptr; }
    void getAllCommands (juce::Array<juce::CommandID>& ids) override
    {
        // JUCE offers a command only to a target that lists it here, so a test that expects
        // another command has to add its id first.
        ids.add (toCommandID (QorCommandId::Editor));
        ids.add (toCommandID (QorCommandId::CheckForUpdates));
    }
    void getCommandInfo (juce::CommandID id, juce::ApplicationCommandInfo& info) override
    {
        // One description serves both commands: JUCE asserts that a registered command has a name,
        // and flags of 0 leave it enabled.
        info.setInfo ("Command", "", "General", 0);
        info.commandID = id;
    }
    bool perform (const InvocationInfo& info) override
    {
        performed.push_back (info.commandID);
        // True tells JUCE the command was handled, so it looks no further.
        return true;
    }

    // Ids in order of arrival, never cleared during a test, so a comparison with a whole vector
    // checks the order and the absence of extra commands as well.
    std::vector<int> performed;
};

// Holds everything a browser needs and controls its lifetime. The members are built in declaration
// order before SetUp runs, while the forum client, the screen and the browser stay null until
// SetUp or a test creates them.
class OnlineBrowserTest : public ForumTestBase
{
protected:
    void SetUp() override
    {
        // The layout tests use pixel numbers that hold at this unit height; a fatal failure here
        // makes GoogleTest skip the test body.
        ASSERT_EQ (lookAndFeel->unitHeight, 16);
        // The run flags are static and outlive a browser, so without this reset the question or
        // update check of one test would silence that of the next.
        QorOnlineBrowser::resetRunFlagsForTesting();
        // Questions are recorded instead of shown. The callback is kept in a unique_ptr, so the
        // test decides when to answer and may answer the same question more than once.
        QorOnlineBrowser::setAskFunctionForTesting ([this] (const juce::String& text, juce::ModalComponentManager::Callback* callback) {
            questions.push_back (text);
            pendingAnswers.emplace_back (callback);
        });
        auto& commands = app->getCommandManager();
        commands.registerAllCommandsForTarget (&commandTarget);
        commands.setFirstCommandTarget (&commandTarget);
        // The device has to be open before a browser is: with a closed device the browser has no
        // blank preset and does not suspend the screen.
        deviceManager->openDeviceNow();
        ASSERT_TRUE (deviceManager->isDeviceOpen());
        forumManager = std::make_unique<cmn::ForumManager> (makeForumConfig (forum.getApiUrl(), cacheFolder(), 6000));
        screen = std::make_unique<QorEditorManager> (deviceManager);
        screen->setSize (1200, 800);
    }

    // Takes things down against the order of their use. The browser goes first because it was
    // given the screen and the forum client by reference and raw pointer, and the app goes after
    // the last pump.
    void TearDown() override
    {
        browser.reset();
        // Lets calls posted by the closing browser run while the screen still exists.
        pumpMessagesFor (20);
        screen.reset();
        // The installed function captures this fixture, so it must be gone before the fixture is.
        QorOnlineBrowser::setAskFunctionForTesting ({});
        pendingAnswers.clear();
        // The command manager holds a plain pointer to commandTarget, which dies with the fixture.
        app->getCommandManager().setFirstCommandTarget (nullptr);
        forumManager.reset();
        deviceManager.reset();
        pumpMessagesFor (20);
        app.reset();
        ForumTestBase::TearDown();
    }

    QorDevice& device() { return *deviceManager->getDevice(); }

    // Opens a browser that is to return to the given cell. The assignment constructs the new
    // browser before it destroys the old one, so a test that reopens calls browser.reset() first.
    QorOnlineBrowser& open (int cell)
    {
        browser = std::make_unique<QorOnlineBrowser> (*screen, cell, forumManager.get());
        browser->setSize (1200, 772);
        return *browser;
    }

    /** Opens the browser over a page of the threads and waits for the table's rows. */
    QorOnlineBrowser& openWithRows (int cell, const std::vector<juce::var>& threads, int rows)
    {
        // The threads are put in place before the browser exists, so its first load already finds
        // them.
        forum.setThreads (threads);
        auto& b = open (cell);
        // The cache is filled on the worker and the rows follow on the message thread: both.
        EXPECT_TRUE (pumpMessagesUntil ([&] {
            return b.getTable().getNumPresets() >= rows && b.getTable().getTable().getNumRows() >= rows;
        }, 20000));
        // A timeout marks the test as failed but still returns the browser, because a fatal
        // assertion cannot be used in a function that returns a value.
        return b;
    }

    // Tests add or subtract 1 from this to get a preset of a newer or an older version.
    static int current() { return QorFileManager::getCurrentVersionNumber(); }

    /** The factory container of a cell as a one-record container of the version. */
    static std::string factoryContainer (int cell, int version)
    {
        juce::MemoryBlock stored;
        // The factory resources are numbered by cell, so cell 2 is loaded from
        // firstFactoryResource + 2.
        EXPECT_TRUE (cmn::loadResource (QorPresetManager::firstFactoryResource + cell, stored));
        // With false the stream reads the block in place instead of copying it, so stored has to
        // outlive the stream.
        juce::MemoryInputStream in (stored, false);
        QorPresetInfoList records;
        QorPresetContainer::ReadResult header;
        EXPECT_TRUE (QorPresetContainer::read (in, records, header, nullptr).wasOk());
        // Only the first record is kept, then packed again under the requested version; the
        // version found in the header is not used.
        records.resize (1);
        const auto bytes = QorPresetContainer::compose (records, version, false, {});
        // The length is passed explicitly because binary data may contain zero bytes, at which a
        // plain C string would end.
        return std::string (static_cast<const char*> (bytes.getData()), bytes.getSize());
    }

    /** A thread whose one attachment is the factory preset of the cell, of the version. */
    juce::var factoryThread (int threadId, int cell, int version = 0)
    {
        // Derived ids keep the threads apart: thread 2 gets attachment 1002 and post 20.
        const int id = 1000 + threadId;
        // A version of 0 stands for the current one. The bytes are registered under the same id
        // that the data link below names, so the download finds them.
        forum.setAttachment (id, factoryContainer (cell, version != 0 ? version : current()));
        auto thread = FakeForum::makeThread (threadId);
        // The var it is wrapped in further down takes a counted reference, so nothing here deletes
        // it.
        auto* attachment = new juce::DynamicObject();
        attachment->setProperty ("attachment_id", id);
        attachment->setProperty ("filename", "Preset " + juce::String (threadId) + ".vndvo");
        attachment->setProperty ("post_id", threadId * 10);
        auto* links = new juce::DynamicObject();
        links->setProperty ("data", forum.getBase() + "/forums/attachments/" + juce::String (id) + "/data");
        attachment->setProperty ("links", juce::var (links));
        // A var refers to its object rather than copying it, so setting the property here changes
        // the thread that is returned.
        thread["first_post"].getDynamicObject()->setProperty ("attachments", juce::Array<juce::var> { juce::var (attachment) });
        return thread;
    }

    /** Gives the current cell an unsaved edit: the edited preset's name differs from the cell's. */
    void editCurrentCell (const juce::String& name)
    {
        // Works on a clone, so the name is changed on a separate preset and not on the one the
        // device currently holds.
        auto edited = device().getEditedPreset()->clone();
        edited->name = name;
        device().applyPresetData (true, edited, nullptr);
        // Both checks are needed: the edit must have arrived, and the stored cell must still have
        // its old name, or there would be no unsaved edit to preserve.
        ASSERT_EQ (device().getEditedPreset()->name, name);
        ASSERT_NE (device().getCell (device().getCurrentCell())->name, name);
    }

    void selectRow (int row)
    {
        // A negative row clears the selection.
        if (row < 0)
            browser->getTable().getTable().deselectAllRows();
        else
            browser->getTable().getTable().selectRow (row);
        // Gives whatever the selection posts time to run before the caller checks the result.
        pumpMessagesFor (30);
    }

    std::unique_ptr<TestApp> app = TestApp::create();
    std::unique_ptr<cmn::BaseLookAndFeel> lookAndFeel = makeLookAndFeel (LookAndFeelKind::Base);
    ScopedDefaultLookAndFeel defaultLookAndFeel { *lookAndFeel };
    BrowserCommandTarget commandTarget;
    TempSettings settings;
    QorMidiCtrlManager midi;
    // Takes the addresses of settings and midi, so both have to be declared above it.
    std::shared_ptr<QorDeviceManager> deviceManager = std::make_shared<QorDeviceManager> (&settings.get(), &midi);
    std::unique_ptr<cmn::ForumManager> forumManager;
    std::unique_ptr<QorEditorManager> screen;
    std::unique_ptr<QorOnlineBrowser> browser;
    std::vector<juce::String> questions;
    // Owns the callbacks of the recorded questions, in the same order as questions.
    std::vector<std::unique_ptr<juce::ModalComponentManager::Callback>> pendingAnswers;
};

TEST_F (OnlineBrowserTest, ClosingWithoutEditPutsBackTheCellWithItsUnsavedEdits)
{
    device().setCurrentCell (3, nullptr);
    editCurrentCell ("Edited three");
    // Switched on here and off in the scratch cell test, so the two together show that the switch
    // is kept and not just set to a fixed value.
    deviceManager->setEffectsEnabled (true);

    auto& b = open (3);
    EXPECT_EQ (deviceManager->getCurrentCell(), QorOnlineBrowser::scratchCell);
    EXPECT_TRUE (screen->isSuspended()) << "the screen ignores device changes while the browser is open";
    ASSERT_NE (b.getBlankPreset(), nullptr);
    EXPECT_EQ (device().getEditedPreset()->name, "") << "the blank preset shows until a row is selected";
    EXPECT_FALSE (b.getEditButton()->isEnabled());

    browser.reset();
    EXPECT_EQ (deviceManager->getCurrentCell(), 3);
    EXPECT_EQ (device().getEditedPreset()->name, "Edited three");
    EXPECT_TRUE (deviceManager->areEffectsEnabled());
    EXPECT_FALSE (screen->isSuspended());
    // The handover to the editor arrives through the message queue, so its absence means something
    // only after pumping.
    pumpMessagesFor (50);
    EXPECT_EQ (screen->getReturnCell(), -1) << "nothing is handed to the editor without Edit";
    EXPECT_FALSE (screen->isFreshFromForum());
}

// Here the cell to return to is the one the browser overwrites with its blank preset, so its
// contents can come back only from a copy made on opening.
TEST_F (OnlineBrowserTest, TheScratchCellComesBackWhenOpenedFromIt)
{
    auto own = device().createPresetData (nullptr);
    own->name = "Scratch own";
    device().setCellData (QorOnlineBrowser::scratchCell, own, nullptr, true);
    device().setCurrentCell (QorOnlineBrowser::scratchCell, nullptr);
    deviceManager->setEffectsEnabled (false);

    open (QorOnlineBrowser::scratchCell);
    EXPECT_EQ (device().getEditedPreset()->name, "");
    browser.reset();
    EXPECT_EQ (deviceManager->getCurrentCell(), QorOnlineBrowser::scratchCell);
    EXPECT_EQ (device().getEditedPreset()->name, "Scratch own");
    EXPECT_FALSE (deviceManager->areEffectsEnabled()) << "the effects switch stays as it was";
}

TEST_F (OnlineBrowserTest, SelectedRowsAreHeardInTheScratchCellAndAClearedSelectionLoadsTheBlankPreset)
{
    // Two different factory cells, so that the rows hold different presets.
    auto& b = openWithRows (0, { factoryThread (1, 2), factoryThread (2, 5) }, 2);
    ASSERT_EQ (b.getTable().getTable().getNumRows(), 2);

    // Starts with row 1 and goes back to row 0, so each step is a real change of selection.
    for (int row : { 1, 0 })
    {
        selectRow (row);
        const auto cached = b.getTable().getRowPreset (row).preset;
        ASSERT_NE (cached, nullptr);
        EXPECT_EQ (deviceManager->getCurrentCell(), QorOnlineBrowser::scratchCell);
        EXPECT_EQ (device().getEditedPreset()->name, cached->name);
        // Were it the same object, edits in the cell would change the table's cached preset.
        EXPECT_NE (device().getEditedPreset().get(), cached.get()) << "the cell holds a copy";
        EXPECT_EQ (b.getInfoEditor()->getNameLabel().getText(), cached->name);
        EXPECT_EQ (b.getInfoEditor()->getDescriptionLabel().getText(), cached->description);
        // Edit is expected to be enabled exactly when the preset's chain yields at least one
        // effect.
        EXPECT_EQ (b.getEditButton()->isEnabled(),
                   ! QorEffectInfoSet::collectEffects (cached->chain, true).isEmpty());
    }

    selectRow (-1);
    EXPECT_EQ (device().getEditedPreset()->name, "");
    EXPECT_EQ (device().getEditedPreset()->description, "");
    EXPECT_EQ (b.getInfoEditor()->getNameLabel().getText(), "");
    EXPECT_TRUE (questions.empty()) << "presets of this version never ask";
}

TEST_F (OnlineBrowserTest, PresetsFromANewerVersionAskOncePerRunAndOkLeavesThenChecks)
{
    auto& b = openWithRows (0, { factoryThread (1, 2, current() + 1), factoryThread (2, 5, current() + 1),
                                 factoryThread (3, 6, current() - 1) }, 3);
    // The older preset goes first: after the newer ones the question would already be used up, and
    // silence would prove nothing.
    selectRow (2);
    EXPECT_TRUE (questions.empty()) << "an older version's preset does not ask";
    selectRow (0);
    selectRow (1);
    // Rows 0 and 1 are both one version ahead, yet only row 0, the first selected, raises the
    // question.
    ASSERT_EQ (questions.size(), 1u);
    const auto name = b.getTable().getRowPreset (0).preset->name;
    EXPECT_EQ (questions.front(), QorOnlineBrowser::makeNewerVersionQuestion (name, app->getProductName()));
    EXPECT_TRUE (questions.front().startsWith ("The preset '" + name + "' was created by newer version of "));
    EXPECT_EQ (device().getEditedPreset()->name, b.getTable().getRowPreset (1).preset->name) << "loaded all the same";

    // The result is the button: 0 is Cancel and 1, sent below through the same callback, is OK.
    pendingAnswers.front()->modalStateFinished (0);
    pumpMessagesFor (30);
    EXPECT_TRUE (commandTarget.performed.empty()) << "Cancel does nothing";
    pendingAnswers.front()->modalStateFinished (1);
    // The commands arrive later through the message queue, and leaving for the editor must come
    // before the update check.
    EXPECT_TRUE (pumpMessagesUntil ([&] { return commandTarget.performed.size() >= 2; }));
    EXPECT_EQ (commandTarget.performed, (std::vector<int> { toCommandID (QorCommandId::Editor), toCommandID (QorCommandId::CheckForUpdates) }));
}

TEST_F (OnlineBrowserTest, EditHandsTheOnlinePresetToTheEditorAsOneUndoableStep)
{
    // The screen counts as showing only inside a visible window on the desktop, which this test
    // requires before it starts.
    juce::Component window;
    window.setSize (1200, 800);
    window.addAndMakeVisible (*screen);
    window.addToDesktop (0);
    window.setVisible (true);
    ASSERT_TRUE (screen->isShowing());

    device().setCurrentCell (4, nullptr);
    auto* undo = screen->getUndoManager();
    ASSERT_NE (undo, nullptr);
    pumpMessagesFor (30);
    // Counted after pumping, so a step caused by the change to cell 4 is already included and not
    // blamed on the browser.
    const int stepsBefore = undo->getUndoDescriptions().size();
    const auto cellFour = device().getEditedPreset()->name;
    auto& b = openWithRows (4, { factoryThread (1, 2) }, 1);
    selectRow (0);
    const auto online = b.getTable().getRowPreset (0).preset->name;
    ASSERT_NE (online, cellFour);
    ASSERT_TRUE (b.getEditButton()->isEnabled());

    // JUCE posts the click as a message, so nothing has happened until the pump below.
    b.getEditButton()->triggerClick();
    pumpMessagesFor (30);
    EXPECT_TRUE (b.isEditRequested());
    EXPECT_EQ (commandTarget.performed, std::vector<int> { toCommandID (QorCommandId::Editor) });

    browser.reset();
    // The preset is handed over after the browser is gone, hence the wait.
    EXPECT_TRUE (pumpMessagesUntil ([&] { return screen->isFreshFromForum(); }));
    EXPECT_EQ (deviceManager->getCurrentCell(), QorOnlineBrowser::scratchCell);
    EXPECT_EQ (device().getEditedPreset()->name, online);
    // The editor works in the scratch cell but remembers cell 4, whose stored preset stays
    // unchanged.
    EXPECT_EQ (screen->getReturnCell(), 4);
    EXPECT_EQ (device().getCell (4)->name, cellFour);

    EXPECT_EQ (undo->getUndoDescriptions().size(), stepsBefore + 1) << "one undoable step, nothing recorded meanwhile";
    // The window never owned the screen; it is detached here before the local window is destroyed,
    // and the fixture releases it later.
    window.removeChildComponent (screen.get());
}

// The current cell is the scratch cell while the browser is told to return to cell 6, as after an
// earlier Edit. Closing then follows the given cell, not the one that was current.
TEST_F (OnlineBrowserTest, WithAReturnCellClosingSelectsThatCellsStoredPreset)
{
    device().setCurrentCell (6, nullptr);
    const auto six = device().getCell (6)->name;
    auto scratch = device().createPresetData (nullptr);
    scratch->name = "Earlier online preset";
    device().setCellData (QorOnlineBrowser::scratchCell, scratch, nullptr, true);
    device().setCurrentCell (QorOnlineBrowser::scratchCell, nullptr);

    open (6);
    browser.reset();
    EXPECT_EQ (deviceManager->getCurrentCell(), 6);
    EXPECT_EQ (device().getEditedPreset()->name, six);
    EXPECT_EQ (device().getCell (QorOnlineBrowser::scratchCell)->name, "") << "the scratch cell is not restored";
}

TEST_F (OnlineBrowserTest, LayoutAtUnitSixteen)
{
    auto& b = open (0);
    const auto toolbar = b.getToolbar().getBounds();
    EXPECT_EQ (toolbar, juce::Rectangle<int> (0, 0, 1200, app->getDefaultBarHeight()));
    const auto tools = b.getTools().getBounds();
    // Four columns of 28 make 112 pixels, so the tools start at x = 1088, which is also where the
    // effects editor has to end.
    EXPECT_EQ (tools.getWidth(), 4 * 28);
    EXPECT_EQ (tools.getRight(), 1200);
    EXPECT_EQ (tools.getY(), toolbar.getBottom());
    const auto table = b.getTable().getBounds();
    EXPECT_EQ (b.getTable().getParentComponent(), &b);
    EXPECT_EQ (table.getRight(), 1200) << "the table runs under the tools column";
    EXPECT_EQ (table.getBottom(), 772);
    EXPECT_EQ (tools.getBottom(), table.getY());
    EXPECT_GT (table.getHeight(), 0);
    const auto editor = b.getEffectsEditor()->getBounds();
    EXPECT_EQ (editor.getRight(), tools.getX());
    // Below the centre editor's chain area, where it shows the selected effect's parameters.
    EXPECT_EQ (table.getY(), editor.getY() + b.getEffectsEditor()->getChainAreaSize().y);
}

// A low window puts the centre editor's parameters panel into its bottom bar: the table goes with
// it, fills it as the panel is laid out, and comes back under the chain once there is room.
TEST_F (OnlineBrowserTest, TheTableFollowsTheParametersPanelIntoTheBottomBarAndBack)
{
    auto& b = open (0);
    auto* editor = b.getEffectsEditor();
    ASSERT_NE (editor, nullptr);
    auto* panel = editor->getParamsPanel();
    ASSERT_NE (panel, nullptr);
    EXPECT_EQ (b.getParamsPanel(), panel);
    ASSERT_FALSE (editor->isParamsDocked());

    // At a height of 330 the editor docks its parameters panel; the tests' usual 772 leaves it
    // undocked, as asserted above.
    b.setSize (1200, 330);
    ASSERT_TRUE (pumpMessagesUntil ([&] { return editor->isParamsDocked(); })) << "editor height " << editor->getHeight();
    EXPECT_EQ (b.getTable().getParentComponent(), panel);
    EXPECT_TRUE (b.getTable().isVisible());
    // The table is now a child of the panel, so its bounds count from the panel's own corner and
    // not the browser's.
    EXPECT_EQ (b.getTable().getBounds(), panel->getLocalBounds());
    // The bar opens as the player opens it: the table fills the panel's new area.
    editor->getBottomBar()->setPanelState (cmn::BaseDockingPanel::expanded, false, true);
    ASSERT_TRUE (pumpMessagesUntil ([&] { return ! panel->getLocalBounds().isEmpty(); }));
    EXPECT_EQ (b.getTable().getBounds(), panel->getLocalBounds());
    EXPECT_EQ (b.getTools().getBottom(), 330) << "the tools column takes the whole height below the toolbar";

    b.setSize (1200, 772);
    ASSERT_TRUE (pumpMessagesUntil ([&] { return ! editor->isParamsDocked(); }));
    EXPECT_EQ (b.getTable().getParentComponent(), &b);
    EXPECT_TRUE (b.getTable().isVisible());
    EXPECT_EQ (b.getTable().getY(), editor->getY() + editor->getChainAreaSize().y);
    EXPECT_EQ (b.getTable().getBottom(), 772);
    EXPECT_EQ (b.getTools().getBottom(), b.getTable().getY());
}

/** A browser whose parameters panel is a test's own component, moved by the notices alone. */
class BrowserWithTestPanel : public QorOnlineBrowser
{
public:
    using QorOnlineBrowser::QorOnlineBrowser;
    // While the base constructor runs, C++ still calls the base version, so the test panel takes
    // effect only once the object is complete.
    juce::Component* getParamsPanel() const override { return panel.get(); }
    std::unique_ptr<juce::Component> panel = std::make_unique<juce::Component>();
};

TEST_F (OnlineBrowserTest, TheDockingNoticesMoveTheTableIntoTheNamedPanelAndBack)
{
    // Built directly because open() creates only the plain browser; it stays in a local pointer
    // and must be gone before the fixture takes down the screen.
    auto own = std::make_unique<BrowserWithTestPanel> (*screen, 0, forumManager.get());
    auto& b = *own;
    b.setSize (1200, 772);
    const auto underTheChain = b.getTable().getBounds();
    ASSERT_EQ (b.getTable().getParentComponent(), &b);
    // Sized before docking, since the table is expected to take the panel's area at the moment it
    // moves in.
    b.panel->setBounds (0, 0, 500, 200);

    b.paramsPanelDockedChanged (true);
    EXPECT_EQ (b.getTable().getParentComponent(), b.panel.get());
    EXPECT_EQ (b.getTable().getBounds(), juce::Rectangle<int> (0, 0, 500, 200));
    // The panel itself stays at 500 by 200, so a table of 640 by 180 shows that the area in the
    // notice is what counts.
    b.paramsPanelLaidOut ({ 0, 0, 640, 180 });
    EXPECT_EQ (b.getTable().getBounds(), juce::Rectangle<int> (0, 0, 640, 180));

    b.paramsPanelDockedChanged (false);
    EXPECT_EQ (b.getTable().getParentComponent(), &b);
    EXPECT_TRUE (b.getTable().isVisible());
    EXPECT_EQ (b.getTable().getBounds(), underTheChain);
    // A laid-out notice while the table sits in the browser leaves it where the layout put it.
    b.paramsPanelLaidOut ({ 0, 0, 10, 10 });
    EXPECT_EQ (b.getTable().getBounds(), underTheChain);
    own.reset();
    pumpMessagesFor (20);
}

TEST_F (OnlineBrowserTest, TheUpdateCheckStartsOnceFromTheFirstPaint)
{
    auto& b = open (0);
    b.setVisible (true);
    // Opening and showing alone must not start the check; only painting does.
    EXPECT_FALSE (QorOnlineBrowser::wasUpdateCheckStarted());
    // Painting into an image runs the paint code at once, without a window or a wait for a
    // repaint.
    juce::Image image (juce::Image::ARGB, 1200, 772, true);
    juce::Graphics g (image);
    b.paintEntireComponent (g, false);
    EXPECT_TRUE (QorOnlineBrowser::wasUpdateCheckStarted());
    b.paintEntireComponent (g, false);
    // Closed before the delay ends: the delayed call finds no browser and does nothing.
    browser.reset();
    open (0).setVisible (true);
    browser->paintEntireComponent (g, false);
    EXPECT_TRUE (QorOnlineBrowser::wasUpdateCheckStarted()) << "a later browser starts none";
}

// With no device open there is no blank preset and the screen is not suspended, so clearing the
// selection and closing must both cope with having nothing to load or put back.
TEST_F (OnlineBrowserTest, WithoutAnOpenDeviceNothingIsSavedOrRestored)
{
    deviceManager->closeDevice();
    ASSERT_FALSE (deviceManager->isDeviceOpen());
    auto& b = open (0);
    EXPECT_EQ (b.getBlankPreset(), nullptr);
    EXPECT_FALSE (screen->isSuspended());
    selectRow (-1);
    browser.reset();
    EXPECT_FALSE (screen->isSuspended());
}
} // namespace qor::test::onlinebrowser
