// The lobby's "Backup/Restore" page: the recent backups it lists from the application's list, the
// selection that follows every settings change, the commands its buttons post, the restore of a
// chosen recent file through the editor page's device manager, and its layout.
#include "common/app/ClientWndBase.h"
#include "common/app/RecentLists.h"
#include "common/app/TestControlNames.h"
#include "common/ui/lookandfeel/BaseLookAndFeel.h"
#include "engine/QorCommandId.h"
#include "engine/device/QorDeviceManager.h"
#include "engine/midi/QorMidiCtrlManager.h"
#include "tests/support/MessagePump.h"
#include "tests/support/TestApp.h"
#include "ui/lobby/QorLobbyPageBackup.h"
#include "ui/main/QorEditorManager.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <vector>

namespace
{
using qor::QorCommandId;
using qor::QorLobbyPageBackup;
using qor::test::pumpMessagesUntil;

/** A double click's event on the component, as the list hands it on. */
juce::MouseEvent doubleClickOn (juce::Component& c)
{
    const juce::Point<float> pos { 2.0f, 2.0f };
    const auto now = juce::Time::getCurrentTime();
    return juce::MouseEvent (juce::Desktop::getInstance().getMainMouseSource(), pos, juce::ModifierKeys::leftButtonModifier,
                             juce::MouseInputSource::defaultPressure, 0.0f, 0.0f, 0.0f, 0.0f, &c, &c, now, pos, now, 2, false);
}

void deliverPosted()
{
    bool done = false;
    juce::MessageManager::callAsync ([&done] { done = true; });
    pumpMessagesUntil ([&done] { return done; });
}

/** The main client of the tests: holds an editor page when given one and records the commands
    that reach it. */
class BackupTestClient : public cmn::ClientWndBase
{
public:
    BackupTestClient() : cmn::ClientWndBase (false) { setSize (1000, 700); }

    juce::String getUpdateCheckUrl() override { return "http://127.0.0.1:1/none.json"; }
    std::shared_ptr<cmn::ViewBase> createLobbyView() override { return {}; }
    std::shared_ptr<cmn::ViewBase> createWelcomeView() override { return {}; }
    std::shared_ptr<cmn::ViewBase> createEditorView (std::shared_ptr<cmn::DocBase>) override { return editor; }
    void setDocument (std::shared_ptr<cmn::DocBase>) override {}
    void currentViewChanged (std::shared_ptr<cmn::ViewBase>) override {}

    void getAllCommands (juce::Array<juce::CommandID>& ids) override
    {
        for (auto id : { QorCommandId::CreatePresetsBackup, QorCommandId::RestorePresetsBackup, QorCommandId::ResetToFactoryDefaults })
            ids.add (qor::toCommandID (id));
    }
    bool perform (const InvocationInfo& info) override
    {
        performed.push_back (info.commandID);
        return true;
    }

    std::shared_ptr<cmn::ViewBase> editor;
    std::vector<int> performed;
};

class QorLobbyPageBackupTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        app->initialise();
        // The application's look-and-feel, which the page lays out and draws with.
        ASSERT_NE (cmn::getAppLookAndFeel(), nullptr);
        ASSERT_EQ (cmn::getLookAndFeelUnitHeight(), 16);
        ASSERT_EQ (cmn::getLookAndFeelUnitWidth(), 13);
        ASSERT_TRUE (folder.createDirectory());
    }

    void TearDown() override
    {
        deliverPosted();
        app->setMainClient (nullptr);
    }

    /** A file in the backups folder (a few bytes that no restore accepts). */
    juce::File backupFile (const juce::String& name) const { return folder.getChildFile (name + ".vndvo"); }

    /** Writes the backups in order and puts each first in the application's list, as a backup
        or a restore does: the last one named ends on top. */
    void writeBackups (const juce::StringArray& names)
    {
        for (const auto& name : names)
        {
            ASSERT_TRUE (backupFile (name).replaceWithText ("not a backup " + name));
            app->addRecentFile (QorLobbyPageBackup::recentKey, cmn::FileURL (backupFile (name)));
        }
    }

    /** The file names (without extension) of the entries, in order. */
    static juce::StringArray namesOf (const juce::StringArray& entries)
    {
        juce::StringArray names;
        for (const auto& entry : entries)
            names.add (cmn::FileURL::fromDecodedText (entry).getFileNameWithoutExtension());
        return names;
    }

    juce::StringArray applicationList() const
    {
        return cmn::RecentLists::entriesOf (app->getRecentFiles (QorLobbyPageBackup::recentKey));
    }

    std::unique_ptr<qor::test::TestApp> app = qor::test::TestApp::create();
    juce::File folder = app->getRoot().getChildFile ("backups");
};

TEST_F (QorLobbyPageBackupTest, ShowsItsGroupsButtonsAndListWithNothingSelected)
{
    writeBackups ({ "Monday", "Tuesday" });
    QorLobbyPageBackup page (nullptr);
    EXPECT_EQ (page.getName(), "Backup/Restore");
    EXPECT_EQ (page.pageId, 4);

    EXPECT_EQ (page.getExportGroup().getText(), "Export all presets to a file:");
    EXPECT_EQ (page.getImportGroup().getText(), "Import presets from a file:");
    EXPECT_EQ (page.getExportGroup().getTextLabelPosition(), juce::Justification (juce::Justification::left));
    EXPECT_EQ (page.getExportButton().getButtonText(), "Browse for file...");
    EXPECT_EQ (page.getImportButton().getButtonText(), "Browse for file...");
    EXPECT_EQ (page.getImportSelectedButton().getButtonText(), "Import from the selected file");
    EXPECT_EQ (page.getResetButton().getButtonText(), "Reset all presets to factory defaults");
    EXPECT_EQ (page.getRecentLabel().getText(), "Recent Imports:");
    bool clicks = true, childClicks = true;
    page.getRecentLabel().getInterceptsMouseClicks (clicks, childClicks);
    EXPECT_FALSE (clicks);
    EXPECT_EQ (page.getRecentList().getRowHeight(), 27); // round (1.7 x 16)
    EXPECT_EQ (page.getRecentList().getOutlineThickness(), 1);

    EXPECT_EQ (page.getNumRows(), 2);
    EXPECT_EQ (page.getRecentList().getNumSelectedRows(), 0) << "the page opens with nothing selected";
    EXPECT_FALSE (page.getImportSelectedButton().isEnabled());

    // The row's accessible name is its folder; outside the list there is none.
    EXPECT_EQ (page.getNameForRow (0), folder.getFullPathName());
    EXPECT_EQ (page.getNameForRow (2), juce::String());
    EXPECT_EQ (page.getNameForRow (-1), juce::String());

    // The end-to-end tests find the buttons and the rows by name.
    EXPECT_EQ (cmn::TestControlNames::get (page.getExportButton()), "backup-export");
    EXPECT_EQ (cmn::TestControlNames::get (page.getImportButton()), "backup-import");
    EXPECT_EQ (cmn::TestControlNames::get (page.getImportSelectedButton()), "backup-import-selected");
    EXPECT_EQ (cmn::TestControlNames::get (page.getResetButton()), "backup-reset");
    page.setBounds (0, 0, 800, 600);
    const auto nameOfRow = [&page] (int row) -> juce::String {
        auto* slot = page.getRecentList().getComponentForRowNumber (row);
        if (slot == nullptr)
            return "(no row)";
        return cmn::TestControlNames::get (slot->getNumChildComponents() > 0 ? *slot->getChildComponent (0) : *slot);
    };
    EXPECT_EQ (nameOfRow (0), "backup-recent-0");
    EXPECT_EQ (nameOfRow (1), "backup-recent-1");
    EXPECT_EQ (nameOfRow (2), juce::String()) << "the empty space below the entries is no row to aim at";
}

// A row shows its file's name without the folder and the extension, on the button-down colour when
// selected, the button-over colour under the mouse, and nothing behind it otherwise.
TEST_F (QorLobbyPageBackupTest, ARowShowsTheFileNameOnTheSelectionOrHoverColour)
{
    writeBackups ({ "Before the gig" });
    QorLobbyPageBackup page (nullptr);
    const int width = 300, height = 27;
    const auto blank = juce::Colours::magenta;
    const auto& lf = *cmn::getAppLookAndFeel(); // the application's, which the page draws with

    const auto paintRow = [&] (int row, bool selected, bool mouseOver) {
        juce::Image image (juce::Image::ARGB, width, height, true);
        juce::Graphics g (image);
        g.fillAll (blank);
        page.paintListBoxItem (row, g, width, height, selected, mouseOver);
        return image;
    };
    const auto expected = [&] (juce::Colour fill) {
        juce::Image image (juce::Image::ARGB, width, height, true);
        juce::Graphics g (image);
        g.fillAll (fill);
        g.setColour (lf.textColour);
        g.setFont (lf.baseFont);
        g.drawText ("Before the gig", 4, 0, width - 8, height, juce::Justification::centredLeft, true);
        return image;
    };
    const auto same = [&] (const juce::Image& a, const juce::Image& b) {
        for (int y = 0; y < height; ++y)
            for (int x = 0; x < width; ++x)
                if (a.getPixelAt (x, y) != b.getPixelAt (x, y))
                    return false;
        return true;
    };

    EXPECT_TRUE (same (paintRow (0, false, false), expected (blank)));
    EXPECT_TRUE (same (paintRow (0, true, false), expected (lf.buttonDownColour)));
    EXPECT_TRUE (same (paintRow (0, true, true), expected (lf.buttonDownColour)));
    EXPECT_TRUE (same (paintRow (0, false, true), expected (lf.buttonOverColour)));
    EXPECT_NE (lf.buttonDownColour, lf.buttonOverColour);

    // Rows past the list paint nothing.
    juce::Image empty (juce::Image::ARGB, width, height, true);
    juce::Graphics g (empty);
    g.fillAll (blank);
    EXPECT_TRUE (same (paintRow (1, true, true), empty));
}

TEST_F (QorLobbyPageBackupTest, ListsTheTenNewestBackupsThatStillExistNewestFirst)
{
    struct Case
    {
        const char* what;
        juce::StringArray written; // oldest first
        juce::StringArray deleted;
        juce::StringArray foldersInstead; // entries whose file became a folder
        juce::StringArray expected;       // newest first
    };
    const Case cases[] = {
        { "no backups", {}, {}, {}, {} },
        { "one backup", { "A" }, {}, {}, { "A" } },
        { "eleven backups: the ten newest", { "A", "B", "C", "D", "E", "F", "G", "H", "I", "J", "K" }, {}, {},
          { "K", "J", "I", "H", "G", "F", "E", "D", "C", "B" } },
        { "the newest deleted", { "A", "B", "C" }, { "C" }, {}, { "B", "A" } },
        { "one in the middle deleted", { "A", "B", "C", "D" }, { "B" }, {}, { "D", "C", "A" } },
        { "all deleted", { "A", "B" }, { "A", "B" }, {}, {} },
        { "a file replaced by a folder", { "A", "B" }, {}, { "A" }, { "B" } },
        { "restored again: back on top, once", { "A", "B", "C", "A" }, {}, {}, { "A", "C", "B" } },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        folder.deleteRecursively();
        ASSERT_TRUE (folder.createDirectory());
        app->getRecentFiles (QorLobbyPageBackup::recentKey).clear();

        writeBackups (c.written);
        for (const auto& name : c.deleted)
            ASSERT_TRUE (backupFile (name).deleteFile());
        for (const auto& name : c.foldersInstead)
            ASSERT_TRUE (backupFile (name).deleteFile() && backupFile (name).createDirectory());

        QorLobbyPageBackup page (nullptr);
        EXPECT_EQ (namesOf (page.getRecentImports()), c.expected);
        EXPECT_EQ (page.getNumRows(), c.expected.size());
        EXPECT_EQ (namesOf (applicationList()), c.expected) << "files that are gone leave the application's list too";

        // Asked to select the first row, an empty list selects none.
        page.refreshRecentImports (false);
        EXPECT_EQ (page.getRecentList().getSelectedRow (0), c.expected.isEmpty() ? -1 : 0);
        EXPECT_EQ (page.getImportSelectedButton().isEnabled(), ! c.expected.isEmpty());
    }
}

TEST_F (QorLobbyPageBackupTest, ReopenedAfterTheNewestFileWasDeletedItStartsWithTheNextOne)
{
    writeBackups ({ "Older", "Old", "Newest" });
    {
        QorLobbyPageBackup page (nullptr);
        ASSERT_EQ (namesOf (page.getRecentImports()), juce::StringArray ({ "Newest", "Old", "Older" }));
    }
    ASSERT_TRUE (backupFile ("Newest").deleteFile());

    QorLobbyPageBackup reopened (nullptr);
    EXPECT_EQ (namesOf (reopened.getRecentImports()), juce::StringArray ({ "Old", "Older" }));
    EXPECT_EQ (reopened.getRecentList().getNumSelectedRows(), 0);
}

TEST_F (QorLobbyPageBackupTest, EverySettingsChangeListsTheBackupsAgainWithTheNewestSelected)
{
    writeBackups ({ "First", "Second" });
    auto page = std::make_unique<QorLobbyPageBackup> (nullptr);
    page->setBounds (0, 0, 800, 600);
    page->getRecentList().selectRow (1);
    ASSERT_TRUE (page->getImportSelectedButton().isEnabled());

    // Any preference, such as the tooltips switch, selects the most recent file.
    app->getSettings()->setValue ("qor.show.tooltips", false);
    ASSERT_TRUE (pumpMessagesUntil ([&] { return page->getRecentList().getSelectedRow (0) == 0; }));
    EXPECT_TRUE (page->getImportSelectedButton().isEnabled());

    // A backup written meanwhile comes on top, selected.
    writeBackups ({ "Third" });
    ASSERT_TRUE (pumpMessagesUntil ([&] { return page->getNumRows() == 3; }));
    EXPECT_EQ (namesOf (page->getRecentImports()), juce::StringArray ({ "Third", "Second", "First" }));
    EXPECT_EQ (page->getRecentList().getSelectedRow (0), 0);

    // Change messages of anything else leave the list alone.
    page->getRecentList().deselectAllRows();
    juce::ChangeBroadcaster other;
    page->changeListenerCallback (&other);
    EXPECT_EQ (page->getRecentList().getNumSelectedRows(), 0);
    EXPECT_FALSE (page->getImportSelectedButton().isEnabled());

    // A page that is gone hears no more of the settings.
    app->getSettings()->setValue ("qor.show.tooltips", true);
    page.reset();
    deliverPosted();
    EXPECT_EQ (namesOf (applicationList()), juce::StringArray ({ "Third", "Second", "First" }));
}

TEST_F (QorLobbyPageBackupTest, TheButtonsPostTheirCommands)
{
    BackupTestClient client;
    app->setMainClient (&client);
    QorLobbyPageBackup page (nullptr);

    struct Case
    {
        juce::Button& button;
        QorCommandId command;
    };
    const Case cases[] = {
        { page.getResetButton(), QorCommandId::ResetToFactoryDefaults },
        { page.getExportButton(), QorCommandId::CreatePresetsBackup },
        { page.getImportButton(), QorCommandId::RestorePresetsBackup },
    };
    for (const auto& c : cases)
    {
        client.performed.clear();
        page.buttonClicked (&c.button);
        EXPECT_TRUE (client.performed.empty()) << "posted, not run inside the click";
        deliverPosted();
        deliverPosted();
        EXPECT_EQ (client.performed, std::vector<int> { qor::toCommandID (c.command) }) << c.button.getButtonText();
    }

    // The import of the selected file posts no command, and without a selection does nothing.
    client.performed.clear();
    page.buttonClicked (&page.getImportSelectedButton());
    deliverPosted();
    EXPECT_TRUE (client.performed.empty());
}

//==============================================================================
/** A device manager with its device open behind a product editor page that the main client
    holds: a restore posted by the page reaches that device manager, which asks first. */
class QorLobbyPageBackupRestoreTest : public QorLobbyPageBackupTest
{
protected:
    void SetUp() override
    {
        QorLobbyPageBackupTest::SetUp();
        manager->openDeviceNow();
        ASSERT_TRUE (manager->isDeviceOpen());
        editor = std::make_shared<qor::QorEditorManager> (manager);
        client->editor = editor;
        client->showView (cmn::ClientWndBase::editorKind, {});
        ASSERT_EQ (client->getEditorPage(), editor);
        app->setMainClient (client.get());
        deliverPosted();
        questionsBefore = questions();
    }

    void TearDown() override
    {
        app->setMainClient (nullptr);
        client.reset();
        editor.reset();
        deliverPosted();
        manager.reset();
        QorLobbyPageBackupTest::TearDown();
    }

    /** The indices of the boxes shown so far that ask to overwrite the presets. */
    std::vector<size_t> questions() const
    {
        std::vector<size_t> found;
        const auto& shown = app->alerts().shown;
        for (size_t i = 0; i < shown.size(); ++i)
            if (shown[i].alert.message.contains ("will be overwritten"))
                found.push_back (i);
        return found;
    }

    /** Waits for the next question; false when none came. */
    bool waitForQuestion()
    {
        return pumpMessagesUntil ([this] { return questions().size() > questionsBefore.size(); });
    }

    qor::QorMidiCtrlManager midi;
    std::shared_ptr<qor::QorDeviceManager> manager = std::make_shared<qor::QorDeviceManager> (app->getSettings(), &midi);
    std::shared_ptr<qor::QorEditorManager> editor;
    std::unique_ptr<BackupTestClient> client = std::make_unique<BackupTestClient>();
    std::vector<size_t> questionsBefore;
};

TEST_F (QorLobbyPageBackupRestoreTest, DoubleClickReturnOrTheButtonRestoreTheSelectedFileAfterTheQuestion)
{
    enum class Way
    {
        DoubleClick,
        Return,
        Button
    };
    struct Case
    {
        const char* what;
        Way way;
        int row; // -1: nothing selected
    };
    const Case cases[] = {
        { "a double click on the third row", Way::DoubleClick, 2 },
        { "Return on the second row", Way::Return, 1 },
        { "the import button with the last row", Way::Button, 3 },
        { "a double click with nothing selected", Way::DoubleClick, -1 },
        { "Return with nothing selected", Way::Return, -1 },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        app->getRecentFiles (QorLobbyPageBackup::recentKey).clear();
        writeBackups ({ "One", "Two", "Three", "Four" });
        QorLobbyPageBackup page (nullptr);
        page.setBounds (0, 0, 800, 600);
        if (c.row >= 0)
            page.getRecentList().selectRow (c.row);
        EXPECT_EQ (page.getImportSelectedButton().isEnabled(), c.row >= 0);
        const auto chosen = c.row >= 0 ? page.getRecentImports()[c.row] : juce::String();

        questionsBefore = questions();
        if (c.way == Way::DoubleClick)
            page.listBoxItemDoubleClicked (juce::jmax (0, c.row), doubleClickOn (page.getRecentList()));
        else if (c.way == Way::Return)
            page.returnKeyPressed (c.row);
        else
            page.buttonClicked (&page.getImportSelectedButton());

        if (c.row < 0)
        {
            deliverPosted();
            deliverPosted();
            EXPECT_EQ (questions().size(), questionsBefore.size()) << "nothing to restore";
            continue;
        }

        // The restore is posted; the device manager asks before it overwrites anything.
        EXPECT_EQ (questions().size(), questionsBefore.size());
        ASSERT_TRUE (waitForQuestion());
        const auto index = questions().back();

        // Confirmed, the file the row showed goes first in the recent backups (it is not a
        // backup, so the engine reports that and restores nothing), and the page shows it on
        // top, selected.
        app->alerts().answer (index, 1);
        EXPECT_EQ (applicationList()[0], chosen);
        ASSERT_TRUE (pumpMessagesUntil ([&] { return page.getRecentImports()[0] == chosen; }));
        EXPECT_EQ (page.getRecentList().getSelectedRow (0), 0);
        ASSERT_TRUE (pumpMessagesUntil ([&] { return app->alerts().shown.size() > index + 1; }))
            << "the engine tells what is wrong with the file";
    }
}

TEST_F (QorLobbyPageBackupRestoreTest, APostedRestoreWithoutTheProductEditorIsDropped)
{
    writeBackups ({ "Only" });
    QorLobbyPageBackup page (nullptr);
    page.getRecentList().selectRow (0);

    // By the time the call runs, the main client is one without an editor page.
    BackupTestClient withoutEditor;
    page.buttonClicked (&page.getImportSelectedButton());
    app->setMainClient (&withoutEditor);
    ASSERT_EQ (withoutEditor.getEditorPage(), nullptr);
    deliverPosted();
    deliverPosted();
    EXPECT_EQ (questions().size(), questionsBefore.size());

    // No main client at all.
    app->setMainClient (nullptr);
    page.buttonClicked (&page.getImportSelectedButton());
    deliverPosted();
    deliverPosted();
    EXPECT_EQ (questions().size(), questionsBefore.size());
}

TEST_F (QorLobbyPageBackupRestoreTest, ADisabledPageRestoresNothingOnDoubleClickOrReturn)
{
    writeBackups ({ "Only" });
    juce::Component lobby;
    QorLobbyPageBackup page (nullptr);
    lobby.addAndMakeVisible (page);
    page.getRecentList().selectRow (0);
    lobby.setEnabled (false);

    page.listBoxItemDoubleClicked (0, doubleClickOn (page.getRecentList()));
    page.returnKeyPressed (0);
    deliverPosted();
    deliverPosted();
    EXPECT_EQ (questions().size(), questionsBefore.size());
}

//==============================================================================
TEST_F (QorLobbyPageBackupTest, LaysOutTheGroupsAndButtonsFromTheUnits)
{
    QorLobbyPageBackup page (nullptr);
    page.setBounds (0, 0, 900, 600);

    const int x = 27;           // round (1.7 x 16)
    const int groupWidth = 520; // round (40 x 13)
    const int top = 10;         // round (0.6 x 16)
    const int buttonHeight = 29; // round (1.8 x 16)
    EXPECT_EQ (page.getExportGroup().getBounds(), juce::Rectangle<int> (x, top, groupWidth, 3 * x));
    EXPECT_EQ (page.getImportGroup().getX(), x);
    EXPECT_EQ (page.getImportGroup().getWidth(), groupWidth);
    EXPECT_EQ (page.getImportGroup().getY(), top + 3 * x + x);

    // The three file buttons share 3/2 of their widest caption, centred in their groups.
    const auto font = cmn::getAppLookAndFeel()->baseFont;
    const int widest = juce::jmax ((int) std::ceil (font.getStringWidthFloat ("Browse for file...")),
                                   (int) std::ceil (font.getStringWidthFloat ("Import from the selected file")));
    const int fileButton = 3 * widest / 2;
    for (auto* button : { &page.getExportButton(), &page.getImportButton(), &page.getImportSelectedButton() })
    {
        EXPECT_EQ (button->getWidth(), fileButton) << button->getButtonText();
        EXPECT_EQ (button->getHeight(), buttonHeight) << button->getButtonText();
    }
    EXPECT_EQ (page.getExportButton().getX(), x + (groupWidth - fileButton) / 2);
    EXPECT_EQ (page.getImportButton().getX(), x + 10 + (groupWidth - 20 - fileButton) / 2); // margin round (0.8 x 13)

    // The reset button at the bottom, as wide as its caption needs.
    auto& reset = page.getResetButton();
    EXPECT_EQ (reset.getBounds(),
               juce::Rectangle<int> (x, 600 - top - x / 3 - buttonHeight, reset.getBestWidthForHeight (buttonHeight), buttonHeight));
    EXPECT_LT (reset.getWidth(), groupWidth);
    EXPECT_EQ (page.getImportGroup().getBottom(), reset.getY() - x / 3);

    // Inside the import group: button band, caption, list, then the selected-file button's band.
    const auto& list = page.getRecentList();
    EXPECT_EQ (page.getRecentLabel().getBounds(),
               juce::Rectangle<int> (x + 10, page.getImportGroup().getY() + x / 2 + 2 * buttonHeight, groupWidth - 20, buttonHeight));
    EXPECT_EQ (list.getY(), page.getRecentLabel().getBottom());
    EXPECT_EQ (list.getBounds().getHorizontalRange(), page.getRecentLabel().getBounds().getHorizontalRange());
    EXPECT_EQ (list.getBottom() + 2 * buttonHeight, page.getImportGroup().getBottom());

    // A caption wider than the group gives the reset button the group's width.
    page.getResetButton().setButtonText ("Reset all presets to factory defaults, " + juce::String::repeatedString ("and all impulses ", 12));
    page.resized();
    EXPECT_EQ (page.getResetButton().getWidth(), groupWidth);
}

TEST_F (QorLobbyPageBackupTest, OnAShortPageTheLowerPartsShrinkToNothingInsteadOfOverlapping)
{
    QorLobbyPageBackup page (nullptr);
    for (const int height : { 0, 5, 20, 40, 90, 120, 160, 240, 330, 1000 })
    {
        SCOPED_TRACE (height);
        page.setBounds (0, 0, 700, height);
        juce::Component* inOrder[] = { &page.getExportGroup(), &page.getImportGroup(), &page.getImportButton(), &page.getRecentLabel(),
                                       &page.getRecentList(), &page.getImportSelectedButton(), &page.getResetButton() };
        int previousBottom = 0;
        for (auto* child : inOrder)
        {
            EXPECT_GE (child->getHeight(), 0);
            EXPECT_GE (child->getY(), previousBottom) << child->getName();
            EXPECT_LE (child->getBottom(), juce::jmax (10, height - 10)) << "stays within the page's bottom margin";
            if (child != &page.getImportGroup()) // the group frames the rows below it
                previousBottom = child->getBottom();
            else
                previousBottom = child->getY();
        }
        EXPECT_LE (page.getResetButton().getY(), juce::jmax (10, height - 10));
        EXPECT_GE (page.getResetButton().getY(), page.getImportGroup().getBottom());
    }
}
} // namespace
