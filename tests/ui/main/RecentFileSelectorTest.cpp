// The recent-file selector: its tabs, rows, sizes and the choice of a row inside a real call-out.
// Runs under a virtual display.
#include "ui/main/RecentFileSelector.h"

#include "common/app/RecentLists.h"
#include "common/ui/dialogs/CallOutDialog.h"
#include "common/ui/lookandfeel/BaseLookAndFeel.h"
#include "tests/support/MessagePump.h"
#include "tests/support/TestApp.h"

#include <gtest/gtest.h>

namespace
{
using qor::RecentFileSelector;
using qor::test::TestApp;

const juce::String audioKey ("qor.audio");

// Posts a marker to the message queue and pumps until it has run, so messages queued before the
// call have been delivered on return. The ASSERT ends only this helper when the wait fails; the
// calling test goes on with the failure recorded.
void flushSelectorMessages()
{
    bool done = false;
    juce::MessageManager::callAsync ([&] { done = true; });
    ASSERT_TRUE (qor::test::pumpMessagesUntil ([&] { return done; }));
}

// Stores each choice as text with a "file:" or "folder:" prefix, so one list shows both the kind
// and the order of calls. Alongside each event it keeps the number of call-outs open at that
// moment, which is how a test tells whether the listener ran before or after the dialog closed.
struct RecordingSelectorListener : RecentFileSelector::Listener
{
    void userHasSelectedRecentFile (const cmn::FileURL& file) override
    {
        events.add ("file:" + file.getFullPathName());
        openCallOutsAtCall.add (cmn::CallOutDialog::getModalCallOuts().size());
    }
    void userHasSelectedRecentFolder (const juce::File& folder) override
    {
        events.add ("folder:" + folder.getFullPathName());
        openCallOutsAtCall.add (cmn::CallOutDialog::getModalCallOuts().size());
    }
    juce::StringArray events;
    juce::Array<int> openCallOutsAtCall;
};

class RecentFileSelectorTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        app = TestApp::create();
        app->registerRecentListKey (audioKey);
        // The two files sit in different folders, so adding both gives two entries in the folder
        // list as well as two in the file list.
        first = makeFile ("songs/first take.wav");
        second = makeFile ("backing/second.mp3");
    }

    void TearDown() override
    {
        // The order matters: call-outs are dismissed first, then the queue is drained while the
        // application object still exists, and only then is that object released.
        cmn::CallOutDialog::dismissAllModalCallOuts();
        flushSelectorMessages();
        app.reset();
    }

    juce::File makeFile (const juce::String& path) const
    {
        const auto file = app->getRoot().getChildFile (path);
        file.getParentDirectory().createDirectory();
        file.replaceWithText ("x");
        return file;
    }

    // The file added last is listed first: row 0 is second.mp3 and row 1 is first take.wav. The
    // folders follow the same order, with "backing" above "songs". Tests that select by row number
    // depend on this.
    void addBothFiles()
    {
        app->addRecentFile (audioKey, cmn::FileURL (first));
        app->addRecentFile (audioKey, cmn::FileURL (second));
    }

    // Shows the selector in a call-out, as the backing-track player does; returns it (owned by the call-out).
    RecentFileSelector* showInCallOut (RecordingSelectorListener& listener)
    {
        auto* selector = new RecentFileSelector (audioKey);
        selector->addListener (&listener);
        new cmn::CallOutDialog::Callback ("Recent", selector, { 100, 100, 20, 20 }, nullptr);
        return selector;
    }

    std::unique_ptr<TestApp> app;
    juce::File first, second;
};

TEST_F (RecentFileSelectorTest, EmptyListsGiveOneTabWithTheEmptyText)
{
    RecentFileSelector selector ("never.used");
    ASSERT_EQ (selector.getTabs().getNumTabs(), 1);
    EXPECT_EQ (selector.getTabs().getTabNames(), juce::StringArray ("Recent files"));
    EXPECT_EQ (selector.getFoldersPage(), nullptr);
    ASSERT_NE (selector.getFilesPage(), nullptr);
    EXPECT_EQ (selector.getFilesPage()->getNumRows(), 0);
    EXPECT_EQ (selector.getEmptyListText(), "You haven't opened any file recently");
    EXPECT_TRUE (selector.isOpaque());

    // Paints the empty text without any row.
    selector.setSize (420, 252);
    // Taking a snapshot makes the component paint at once, without a window on the screen.
    const auto image = selector.createComponentSnapshot (selector.getLocalBounds());
    EXPECT_TRUE (image.isValid());
}

TEST_F (RecentFileSelectorTest, FilesAndFoldersGiveTwoTabsTheFirstSelected)
{
    addBothFiles();
    RecentFileSelector selector (audioKey);
    ASSERT_EQ (selector.getTabs().getNumTabs(), 2);
    EXPECT_EQ (selector.getTabs().getTabNames(), juce::StringArray ("Recent files", "Recent folders"));
    EXPECT_EQ (selector.getTabs().getCurrentTabIndex(), 0);

    const int u = cmn::getLookAndFeelUnitHeight();
    // With a unit of 16 this is 28.8, rounded to 29, the same figure the size test expects from
    // tabDepthFor.
    EXPECT_EQ (selector.getTabs().getTabBarDepth(), juce::roundToInt (1.8f * (float) u));
    EXPECT_EQ (selector.getFilesPage()->getNumRows(), 2);
    EXPECT_EQ (selector.getFoldersPage()->getNumRows(), 2);
    EXPECT_EQ (selector.getFilesPage()->getListBox().getRowHeight(), 3 * u);
    EXPECT_EQ (selector.getFoldersPage()->getListBox().getRowHeight(), 2 * u);
    EXPECT_FALSE (selector.getFilesPage()->getListBox().isOpaque());
    // A component that is neither of the two pages has no rows, even while both lists hold
    // entries.
    EXPECT_EQ (selector.getNumRowsFor (&selector), 0);
}

TEST_F (RecentFileSelectorTest, ListsAreReadThroughReferences)
{
    // Built while the list is still empty; the same page must then report the entries added
    // afterwards, without being rebuilt or told to refresh.
    RecentFileSelector selector (audioKey);
    EXPECT_EQ (selector.getFilesPage()->getNumRows(), 0);
    addBothFiles();
    EXPECT_EQ (selector.getFilesPage()->getNumRows(), 2);
    // The folders tab is decided when the selector is built.
    EXPECT_EQ (selector.getFoldersPage(), nullptr);
}

TEST (RecentFileSelectorSize, SizesFollowTheUnitsAndTheMainClient)
{
    juce::Component client;
    client.setSize (500, 300);
    // Width and height are limited separately by the client. At 500 x 300 only the height drops,
    // from 416 to 252; at 300 x 1000 only the width drops, from 420 to 300. Without a client
    // neither is limited.
    EXPECT_EQ (RecentFileSelector::preferredSize (16, 10, &client), juce::Point<int> (420, 252));
    EXPECT_EQ (RecentFileSelector::preferredSize (16, 10, nullptr), juce::Point<int> (420, 416));
    client.setSize (300, 1000);
    EXPECT_EQ (RecentFileSelector::preferredSize (16, 10, &client), juce::Point<int> (300, 416));

    struct Case { int u, depth, accent; };
    for (const auto c : { Case { 16, 29, 4 }, Case { 22, 40, 5 }, Case { 10, 18, 2 } })
    {
        EXPECT_EQ (RecentFileSelector::tabDepthFor (c.u), c.depth) << c.u;
        // The expected values match a quarter of the unit with the fraction dropped: 22 gives 5
        // and 10 gives 2.
        EXPECT_EQ (RecentFileSelector::accentThicknessFor (c.u), c.accent) << c.u;
    }
}

TEST_F (RecentFileSelectorTest, ChoosingAFileTellsTheListenerBeforeTheDialogCloses)
{
    addBothFiles();
    RecordingSelectorListener listener;
    auto* selector = showInCallOut (listener);
    selector->addListener (&listener); // a second registration is ignored
    ASSERT_EQ (cmn::CallOutDialog::getModalCallOuts().size(), 1);

    // The listener is called inside selectRow, so the event can be checked before any message is
    // pumped. A listener registered twice would have left two entries here.
    selector->getFilesPage()->getListBox().selectRow (1);
    EXPECT_EQ (listener.events, juce::StringArray ("file:" + first.getFullPathName()));
    // This is an array holding the single value 1: one call was made, with one call-out still
    // open.
    EXPECT_EQ (listener.openCallOutsAtCall, juce::Array<int> (1));

    flushSelectorMessages();
    EXPECT_TRUE (qor::test::pumpMessagesUntil ([] { return cmn::CallOutDialog::getModalCallOuts().isEmpty(); }));
}

TEST_F (RecentFileSelectorTest, TheDialogStaysUntilTheMouseButtonIsUp)
{
    // A row is chosen on the press: closing under the held button would lose its release, and
    // with it the player's next click.
    addBothFiles();
    RecordingSelectorListener listener;
    auto* selector = showInCallOut (listener);
    const auto before = juce::ModifierKeys::currentModifiers;
    // The modifiers are global state, so the held button is simulated by overwriting them. The
    // saved value has to go back, both to let the dialog close and to keep later tests from seeing
    // a pressed button.
    juce::ModifierKeys::currentModifiers = juce::ModifierKeys (juce::ModifierKeys::leftButtonModifier);
    selector->getFilesPage()->getListBox().selectRow (0);
    // Waiting ten check intervals shows that the dialog keeps waiting while the button is down,
    // rather than putting off its closing just once.
    qor::test::pumpMessagesFor (10 * RecentFileSelector::closeCheckMs);
    EXPECT_EQ (cmn::CallOutDialog::getModalCallOuts().size(), 1);
    juce::ModifierKeys::currentModifiers = before;
    EXPECT_TRUE (qor::test::pumpMessagesUntil ([] { return cmn::CallOutDialog::getModalCallOuts().isEmpty(); }));
    // The delayed closing must not report the choice a second time.
    EXPECT_EQ (listener.events.size(), 1);
}

TEST_F (RecentFileSelectorTest, ChoosingAFolderTellsTheListener)
{
    addBothFiles();
    RecordingSelectorListener listener;
    auto* selector = showInCallOut (listener);
    selector->getTabs().setCurrentTabIndex (1);
    // Row 0 is the folder of the file added last.
    selector->getFoldersPage()->getListBox().selectRow (0);
    EXPECT_EQ (listener.events, juce::StringArray ("folder:" + second.getParentDirectory().getFullPathName()));
    flushSelectorMessages();
    EXPECT_TRUE (qor::test::pumpMessagesUntil ([] { return cmn::CallOutDialog::getModalCallOuts().isEmpty(); }));
}

TEST_F (RecentFileSelectorTest, ClearedSelectionOrRowsOutsideDoNothing)
{
    addBothFiles();
    RecordingSelectorListener listener;
    auto* selector = showInCallOut (listener);
    // The handler is called directly so that these indexes reach it unfiltered: -1 stands for no
    // row, and 2 is the first index past the two entries.
    for (int row : { -1, 2, 100 })
        selector->selectedRowsChangedFilesList (selector->getFilesPage(), row);
    selector->selectedRowsChangedFilesList (nullptr, 0);
    selector->getFilesPage()->getListBox().deselectAllRows();
    flushSelectorMessages();
    // The second round delivers whatever the messages of the first round posted in turn, so a late
    // close would show up before the checks.
    flushSelectorMessages();
    EXPECT_TRUE (listener.events.isEmpty());
    EXPECT_EQ (cmn::CallOutDialog::getModalCallOuts().size(), 1);
}

TEST_F (RecentFileSelectorTest, EntriesWhoseFilesAreGoneAreStillListedAndReported)
{
    addBothFiles();
    // Removes the newer file together with its folder, so row 0 of both pages now points at
    // something missing while row 1 still exists.
    ASSERT_TRUE (second.getParentDirectory().deleteRecursively());
    RecordingSelectorListener listener;
    auto* selector = showInCallOut (listener);
    EXPECT_EQ (selector->getFilesPage()->getNumRows(), 2);
    EXPECT_EQ (selector->getFoldersPage()->getNumRows(), 2);
    selector->getFilesPage()->getListBox().selectRow (0);
    EXPECT_EQ (listener.events, juce::StringArray ("file:" + second.getFullPathName()));

    // Rows of both pages paint, missing files included.
    selector->setSize (420, 252);
    EXPECT_TRUE (selector->createComponentSnapshot (selector->getLocalBounds()).isValid());
}
} // namespace
