// The lobby's "Shortcut keys" page over a small command set registered in the test service
// object's command manager: the tree it builds, the openness it keeps, the rows and their
// buttons, the key entry window, the re-assign question, the menu, "Reset to defaults" and the
// layout of the editor.
#include "common/app/TestControlNames.h"
#include "common/ui/dialogs/FullClientDialog.h"
#include "tests/support/MessagePump.h"
#include "tests/support/TestApp.h"
#include "ui/lobby/AssignmentTreeLayout.h"
#include "ui/lobby/LobbyKeyMappingPage.h"

#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <vector>

namespace
{
using cmn::AssignmentTreeLayout;
using cmn::LobbyKeyMappingPage;
using Editor = LobbyKeyMappingPage::ShortcutKeysEditor;
using qor::test::pumpMessagesFor;
using qor::test::pumpMessagesUntil;

// Bit flags, so they can be or-ed, as in cmd | shift. JUCE makes commandModifier the Ctrl key
// except on Apple systems, and the literal texts such as "ctrl + S" in the tests below rely on
// that.
constexpr int cmd = juce::ModifierKeys::commandModifier;
constexpr int shift = juce::ModifierKeys::shiftModifier;

// The underlying type is juce::CommandID, so the values pass to JUCE without a cast. The tests use
// 9999 as an id nobody registered, so it must stay out of this list.
enum : juce::CommandID
{
    optionsCmd = 101,
    saveCmd = 102,
    hiddenCmd = 103,
    fourKeysCmd = 104,
    nextPresetCmd = 201,
    prevPresetCmd = 202,
    onlyHiddenCmd = 301,
    // Has no row in commandRows(); SetUp registers it straight with the command manager.
    unlistedCmd = 401,
    readOnlyCmd = 501
};

// One row feeds both what the client lists and what it reports about a command, so the two can't
// drift apart.
struct CommandRow
{
    juce::CommandID id;
    const char* name;
    const char* category;
    // The order counts: it becomes the index order of the default keys, and so the order of the
    // key buttons in a row.
    std::vector<juce::KeyPress> keys;
    int flags;
};

// The tests have this table's shape written into their expectations: General shows three of its
// four commands, Presets navigation two and Read only one. Adding, hiding or moving a row changes
// the expected lists, button counts and reset button positions.
const std::vector<CommandRow>& commandRows()
{
    static const std::vector<CommandRow> rows {
        { optionsCmd, "Options", "General", { juce::KeyPress (juce::KeyPress::F2Key) }, 0 },
        { saveCmd, "Save changes", "General", { juce::KeyPress ('s', cmd, 0) }, 0 },
        { hiddenCmd, "Secret", "General", { juce::KeyPress ('q', cmd, 0) }, juce::ApplicationCommandInfo::hiddenFromKeyEditor },
        { fourKeysCmd, "Four keys", "General",
          { juce::KeyPress ('1', cmd, 0), juce::KeyPress ('2', cmd, 0), juce::KeyPress ('3', cmd, 0), juce::KeyPress ('4', cmd, 0) }, 0 },
        { nextPresetCmd, "Next preset", "Presets navigation", { juce::KeyPress (juce::KeyPress::downKey, shift, 0) }, 0 },
        { prevPresetCmd, "Prev preset", "Presets navigation", {}, 0 },
        { onlyHiddenCmd, "Hidden away", "Hidden only", {}, juce::ApplicationCommandInfo::hiddenFromKeyEditor },
        { readOnlyCmd, "Fixed", "Read only", { juce::KeyPress (juce::KeyPress::F5Key) }, juce::ApplicationCommandInfo::readOnlyInKeyEditor },
    };
    return rows;
}

/** The main client: owns the listed commands (all rows above). */
class CommandClient : public juce::Component,
                      public juce::ApplicationCommandTarget
{
public:
    // Null ends the search for a command target at this component.
    juce::ApplicationCommandTarget* getNextCommandTarget() override { return nullptr; }
    // Hidden commands are listed too; leaving them out of the tree is the page's job, which the
    // first test checks.
    void getAllCommands (juce::Array<juce::CommandID>& commands) override
    {
        for (const auto& row : commandRows())
            commands.add (row.id);
    }
    // Registration calls this for the ids listed above. An id without a row, such as unlistedCmd,
    // leaves the result as the caller passed it.
    void getCommandInfo (juce::CommandID id, juce::ApplicationCommandInfo& result) override
    {
        for (const auto& row : commandRows())
            if (row.id == id)
            {
                result.setInfo (row.name, {}, row.category, row.flags);
                for (const auto& key : row.keys)
                    result.defaultKeypresses.add (key);
            }
    }
    // Reports the command as handled and does nothing, since the tests are about the assignments
    // and not about what the commands do.
    bool perform (const InvocationInfo&) override { return true; }
};

// GoogleTest builds a new fixture for each test, so the app, client and page are not shared
// between tests. Tests call showPage() before they use editor(), row() or category(), which go
// through the page.
class LobbyKeyMappingPageTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        app->initialise();
        // Openness values are kept in these settings. Without the clearing, a category closed
        // earlier could start closed here and break the tests that count on open categories.
        app->getSettings()->clear();
        client.setBounds (0, 0, 1000, 800);
        // With a native window and visibility, the client and the page later added to it count as
        // showing in JUCE.
        client.addToDesktop (0);
        client.setVisible (true);
        app->setMainClient (&client);

        auto& manager = app->getCommandManager();
        manager.registerAllCommandsForTarget (&client);
        // Known to the command manager but not one of the application's commands.
        juce::ApplicationCommandInfo unlisted (unlistedCmd);
        unlisted.setInfo ("Not listed", {}, "Unlisted", 0);
        manager.registerCommand (unlisted);
        // Sets the assignments from the default keys of the registered commands, so it comes after
        // both registrations. Each test thus starts with exactly the keys in commandRows().
        mappings().resetToDefaultMappings();
    }

    // Dialogs go first, while the page and the buttons they were opened from still exist. The app
    // is declared before the client and so outlives it, which is why it has to let go of the
    // client's address here.
    void TearDown() override
    {
        closeDialogs();
        page.reset();
        app->setMainClient (nullptr);
    }

    // The set belongs to the app's command manager, so it can be read and changed after the page
    // has gone. Its change messages are asynchronous: call flush() before looking at the tree.
    juce::KeyPressMappingSet& mappings() { return *app->getCommandManager().getKeyMappings(); }

    /** A page in the client, laid out over it, with its tree built. */
    LobbyKeyMappingPage& showPage()
    {
        // Assigning over a living page would construct the new one before destroying the old. A
        // test that wants the old page's openness stored first calls page.reset() beforehand.
        page = std::make_unique<LobbyKeyMappingPage> ("Shortcut keys", nullptr, 3);
        page->setBounds (client.getLocalBounds());
        client.addAndMakeVisible (*page);
        // EXPECT and not ASSERT, because ASSERT returns without a value and this function must
        // return a reference.
        EXPECT_NE (page->getEditor(), nullptr);
        return *page;
    }

    // Valid only between showPage() and page.reset(); there is no check for a missing page.
    Editor& editor() { return *page->getEditor(); }

    /** The row of the command, once the tree has made it. */
    Editor::ItemComponent* row (juce::CommandID id)
    {
        Editor::ItemComponent* found = nullptr;
        // Row components are made after the tree items, so this polls for up to two seconds and
        // gives null on timeout, for instance when the command's category is closed. A rebuild
        // replaces the rows, so fetch the row again after changing a mapping.
        pumpMessagesUntil ([&] { return (found = editor().findItemComponent (id)) != nullptr; }, 2000);
        return found;
    }

    juce::StringArray shownCategories()
    {
        juce::StringArray names;
        // Categories are the direct children of the root; a child of another type is skipped.
        auto& root = editor().getRootItem();
        for (int i = 0; i < root.getNumSubItems(); ++i)
            if (auto* item = dynamic_cast<Editor::CategoryItem*> (root.getSubItem (i)))
                names.add (item->getCategory());
        return names;
    }

    // Exact match on the name, null if there is none. A rebuild makes new items, so the pointer
    // must be fetched again afterwards.
    Editor::CategoryItem* category (const juce::String& name)
    {
        auto& root = editor().getRootItem();
        for (int i = 0; i < root.getNumSubItems(); ++i)
            if (auto* item = dynamic_cast<Editor::CategoryItem*> (root.getSubItem (i)); item != nullptr && item->getCategory() == name)
                return item;
        return nullptr;
    }

    // Descriptions in index order: the position in the array is the key index that the buttons
    // use.
    juce::StringArray keysOf (juce::CommandID id)
    {
        juce::StringArray keys;
        for (const auto& key : mappings().getKeyPressesAssignedToCommand (id))
            keys.add (key.getTextDescription());
        return keys;
    }

    /** Runs the posted messages (change messages rebuild the tree). */
    static void flush()
    {
        bool ran = false;
        // Messages run in the order they were posted, so once this marker runs, those already
        // waiting have been handled. A message posted while they run lands behind the marker and
        // may need another flush().
        juce::MessageManager::callAsync ([&ran] { ran = true; });
        ASSERT_TRUE (pumpMessagesUntil ([&ran] { return ran; }));
    }

    cmn::FullClientDialog* dialog() { return app->getOpenFullClientDialog(); }

    // Dismissal is posted, not immediate, so each round waits until another dialog, or none, is
    // the open one. If that never happens the ASSERT leaves this function instead of looping
    // forever, and TearDown still carries on with its remaining steps.
    void closeDialogs()
    {
        while (auto* d = dialog())
        {
            d->postCommandMessage (cmn::FullClientDialog::fullClientDismissCommandId);
            ASSERT_TRUE (pumpMessagesUntil ([&] { return dialog() != d; }));
        }
    }

    // Looks at direct children only and wants the exact text; null if there is no such button.
    static juce::TextButton* findTextButton (juce::Component& parent, const juce::String& text)
    {
        for (auto* child : parent.getChildren())
            if (auto* button = dynamic_cast<juce::TextButton*> (child); button != nullptr && button->getButtonText() == text)
                return button;
        return nullptr;
    }

    static juce::Label* findLabel (juce::Component& parent)
    {
        for (auto* child : parent.getChildren())
            if (auto* label = dynamic_cast<juce::Label*> (child))
                return label;
        return nullptr;
    }

    std::unique_ptr<qor::test::TestApp> app = qor::test::TestApp::create();
    CommandClient client;
    // Declared last and so destroyed first, before the client that is its parent and the app
    // behind both.
    std::unique_ptr<LobbyKeyMappingPage> page;
};

// No row has this as a default key, so the tests use it as a key that is free until they assign
// it.
const juce::KeyPress ctrlShiftK ('k', cmd | shift, 0);

TEST_F (LobbyKeyMappingPageTest, TheTreeListsTheCategoriesInOrderWithoutHiddenOrUnlistedCommands)
{
    showPage();
    EXPECT_EQ (shownCategories(), juce::StringArray ({ "General", "Presets navigation", "Read only" }))
        << "a category of hidden commands only, or of commands the application does not list, is left out";

    auto* general = category ("General");
    ASSERT_NE (general, nullptr);
    EXPECT_TRUE (general->isOpen()) << "no saved value: open";
    std::vector<juce::CommandID> rows;
    // The cast to a reference throws on an item of another type, which fails the test instead of
    // dereferencing null.
    for (int i = 0; i < general->getNumSubItems(); ++i)
        rows.push_back (dynamic_cast<Editor::MappingItem&> (*general->getSubItem (i)).getCommandId());
    EXPECT_EQ (rows, (std::vector<juce::CommandID> { optionsCmd, saveCmd, fourKeysCmd }));

    // Three different reasons for leaving a command out: it carries the hidden flag, it is
    // registered but not listed by the application, or it is not known at all.
    EXPECT_FALSE (page->shouldCommandBeIncluded (hiddenCmd));
    EXPECT_FALSE (page->shouldCommandBeIncluded (unlistedCmd));
    EXPECT_FALSE (page->shouldCommandBeIncluded (9999));
    EXPECT_TRUE (page->isCommandReadOnly (readOnlyCmd));
    EXPECT_FALSE (page->isCommandReadOnly (optionsCmd));
    EXPECT_EQ (page->getNameOfCommand (saveCmd), "Save changes");
    EXPECT_EQ (page->getNameOfCommand (9999), "");

    // Every row's name, from the rows the tree made.
    auto* options = row (optionsCmd);
    ASSERT_NE (options, nullptr);
    EXPECT_EQ (options->getButton (0)->getName(), juce::KeyPress (juce::KeyPress::F2Key).getTextDescription());
}

TEST_F (LobbyKeyMappingPageTest, OpennessIsKeptUnderTheCategoryNameAcrossRebuildsAndPages)
{
    // The name goes into the settings key in lower case with underscores for blanks, while the
    // colon stays. Changing this mapping would lose the openness users have already stored.
    EXPECT_EQ (LobbyKeyMappingPage::opennessKeyFor ("Presets navigation"), "key.mapping.openness.presets_navigation");
    EXPECT_EQ (LobbyKeyMappingPage::opennessKeyFor ("Tools : Loop station"), "key.mapping.openness.tools_:_loop_station");

    showPage();
    auto* presets = category ("Presets navigation");
    ASSERT_NE (presets, nullptr);
    EXPECT_TRUE (presets->isOpen());
    presets->setOpen (false);

    // A change of the mappings rebuilds the tree: the category stays closed.
    mappings().addKeyPress (saveCmd, juce::KeyPress ('w', cmd, 0));
    flush();
    // The rebuild replaced the items, so the old pointer must not be used; the assignment inside
    // the assertion fetches the new one.
    ASSERT_NE (presets = category ("Presets navigation"), nullptr);
    EXPECT_FALSE (presets->isOpen());
    // A closed category holds no sub items; they exist only while it is open.
    EXPECT_EQ (presets->getNumSubItems(), 0);
    EXPECT_TRUE (category ("General")->isOpen());
    // The default passed is the opposite of the expected value, so a missing entry fails the test
    // as a wrong one would. The checks below do the same.
    EXPECT_FALSE (app->getSettings()->getBoolValue ("key.mapping.openness.presets_navigation", true));

    // The page goes and a new one opens with the category still closed, the others open.
    page.reset();
    EXPECT_FALSE (app->getSettings()->getBoolValue ("key.mapping.openness.presets_navigation", true));
    // General was never toggled, yet its open state is stored as well once the page has gone.
    EXPECT_TRUE (app->getSettings()->getBoolValue ("key.mapping.openness.general", false));
    showPage();
    ASSERT_NE (presets = category ("Presets navigation"), nullptr);
    EXPECT_FALSE (presets->isOpen());
    EXPECT_TRUE (category ("General")->isOpen());

    // Opened again, it lists its commands and is stored open when the page goes.
    presets->setOpen (true);
    EXPECT_EQ (presets->getNumSubItems(), 2);
    page.reset();
    EXPECT_TRUE (app->getSettings()->getBoolValue ("key.mapping.openness.presets_navigation", false));
}

TEST_F (LobbyKeyMappingPageTest, ARowShowsAtMostThreeKeysAndTheAddButtonKeepsItsPlace)
{
    showPage();
    const int rowH = AssignmentTreeLayout::rowHeight (page.get());
    // One pixel stays free above and below the buttons. This height is also the unit for their
    // widths.
    const int h = rowH - 2;

    struct Case
    {
        juce::CommandID id;
        int keys;            // key buttons shown
        bool addVisible;
        bool enabled;
    };
    const Case cases[] = {
        { prevPresetCmd, 0, true, true },
        { optionsCmd, 1, true, true },
        { fourKeysCmd, 3, false, true },  // four keys: the first three show, no add button
        { readOnlyCmd, 1, true, false },
    };
    for (const auto& c : cases)
    {
        auto* item = row (c.id);
        ASSERT_NE (item, nullptr) << c.id;
        EXPECT_EQ (item->getHeight(), rowH);
        // The add button is counted even when it is hidden, so the row with four keys has three
        // key buttons plus one.
        ASSERT_EQ (item->getNumButtons(), c.keys + 1) << c.id;
        auto* add = item->getAddButton();
        // Index -1 marks the add button; a key button has the index of its key in the mapping set.
        EXPECT_EQ (add->getKeyIndex(), -1);
        EXPECT_EQ (add->getName(), "");
        EXPECT_EQ (add->isVisible(), c.addVisible) << c.id;
        EXPECT_EQ (add->getBounds(), juce::Rectangle<int> (item->getWidth() - 4 - h, 1, h, h)) << "the add button's place, shown or not";
        // Keys are checked from right to left with a gap of 5 pixels, starting at the add button's
        // place even if it is hidden. In a row 300 wide with h = 20 the add button is at 276, the
        // last key ends at 271, and if that key is 80 wide the one before it ends at 186.
        int right = add->getX() - 5;
        for (int i = c.keys; --i >= 0;)
        {
            auto* key = item->getButton (i);
            EXPECT_EQ (key->getKeyIndex(), i);
            EXPECT_TRUE (key->isVisible());
            EXPECT_EQ (key->isEnabled(), c.enabled) << c.id;
            // Text width rounded up plus 6 pixels, held between 4 and 8 button heights. With h =
            // 20, a text of 50.3 wants 57 and gets 80, while one of 90.2 wants 97 and gets it.
            const int wanted = (int) std::ceil (AssignmentTreeLayout::baseFont (*key).getStringWidthFloat (key->getName())) + 6;
            EXPECT_EQ (key->getWidth(), juce::jlimit (4 * h, 8 * h, wanted)) << key->getName();
            EXPECT_EQ (key->getHeight(), h);
            EXPECT_EQ (key->getRight(), right) << c.id << " key " << i;
            EXPECT_EQ (key->getY(), 1);
            right = key->getX() - 5;
        }
        EXPECT_EQ (add->isEnabled(), c.enabled);
    }
    EXPECT_EQ (row (fourKeysCmd)->getButton (2)->getName(), juce::KeyPress ('3', cmd, 0).getTextDescription());
}

TEST_F (LobbyKeyMappingPageTest, ReassignmentsFollowTheThreeStepsAndAskWhenAKeyIsHeld)
{
    const auto f2 = juce::KeyPress (juce::KeyPress::F2Key);
    const auto ctrlS = juce::KeyPress ('s', cmd, 0);
    const auto ctrlW = juce::KeyPress ('w', cmd, 0);
    enum Answer { none, reassign, dismiss };
    struct Case
    {
        const char* what;
        // The complete assignment at the start of the case; commands not named here have no keys.
        std::map<juce::CommandID, std::vector<juce::KeyPress>> before;
        juce::CommandID command;
        // -1 appends the new key; any other value is the index of the key to be replaced.
        int keyIndex;
        juce::KeyPress key;
        juce::String question; // holder's name, empty: no question
        Answer answer;
        std::map<juce::CommandID, juce::StringArray> after;
    };
    const auto d = [] (const juce::KeyPress& k) { return k.getTextDescription(); };
    // The results fit three steps in this order: take the key from its holder, remove the key at
    // the button's index, insert the new key at that index. Changing index 1 of S, W to S gives W,
    // then finds nothing at index 1, then W, S. Changing index 0 to W gives S, then nothing, then
    // W. Removing by index first would leave only S in the former case.
    const std::vector<Case> cases {
        { "a free key is appended by the add button", { { saveCmd, { ctrlS } } }, saveCmd, -1, ctrlShiftK, {}, none,
          { { saveCmd, { d (ctrlS), d (ctrlShiftK) } } } },
        { "a free key replaces the key of its button", { { saveCmd, { ctrlS, ctrlW } } }, saveCmd, 0, ctrlShiftK, {}, none,
          { { saveCmd, { d (ctrlShiftK), d (ctrlW) } } } },
        { "a held key moves after Re-assign", { { optionsCmd, { f2 } }, { saveCmd, { ctrlS } } }, saveCmd, -1, f2, "Options", reassign,
          { { optionsCmd, {} }, { saveCmd, { d (ctrlS), d (f2) } } } },
        { "Dismiss changes nothing", { { optionsCmd, { f2 } }, { saveCmd, { ctrlS } } }, saveCmd, 0, f2, "Options", dismiss,
          { { optionsCmd, { d (f2) } }, { saveCmd, { d (ctrlS) } } } },
        { "the command's own key still asks", { { saveCmd, { ctrlS } } }, saveCmd, 0, ctrlS, "Save changes", reassign,
          { { saveCmd, { d (ctrlS) } } } },
        { "the second of two keys changed to the first keeps both, the first moved behind", { { saveCmd, { ctrlS, ctrlW } } }, saveCmd, 1,
          ctrlS, "Save changes", reassign, { { saveCmd, { d (ctrlW), d (ctrlS) } } } },
        { "the first of two keys changed to the second leaves one", { { saveCmd, { ctrlS, ctrlW } } }, saveCmd, 0, ctrlW,
          "Save changes", reassign, { { saveCmd, { d (ctrlW) } } } },
        { "an invalid key changes nothing", { { saveCmd, { ctrlS } } }, saveCmd, -1, juce::KeyPress(), {}, none,
          { { saveCmd, { d (ctrlS) } } } },
    };

    showPage();
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        // The page stays the same for all cases, so the keys left by the previous one, and the
        // defaults before the first, have to go.
        mappings().clearAllKeyPresses();
        for (const auto& [id, keys] : c.before)
            for (const auto& key : keys)
                mappings().addKeyPress (id, key);
        flush();

        // A button of its own, not one from a row: a rebuild of the tree can't delete it, and any
        // index can be tried. It has to live until the question is answered, which the wait
        // further down ensures.
        Editor::ChangeKeyButton button (editor(), c.command, {}, c.keyIndex);
        // With false the button asks before it takes a key that is already held.
        button.setNewKey (c.key, false);
        if (c.question.isEmpty())
        {
            // Lets waiting messages run first, so a question that opened late would be noticed
            // too.
            flush();
            EXPECT_EQ (dialog(), nullptr) << "no question";
        }
        else
        {
            // The question is up as soon as setNewKey returns, so nothing is pumped here.
            ASSERT_NE (dialog(), nullptr);
            EXPECT_EQ (dialog()->getName(), "Change key assignement");
            auto& window = *dialog()->getContent();
            auto* label = findLabel (window);
            ASSERT_NE (label, nullptr);
            EXPECT_EQ (label->getText(), "This key is already assigned to the command \"" + c.question
                                             + "\"\n\nDo you want to re-assign it to this new command instead?");
            const int u = AssignmentTreeLayout::unitHeight (&window), w = AssignmentTreeLayout::unitWidth (&window);
            EXPECT_EQ (window.getWidth(), AssignmentTreeLayout::round (40.0 * w));
            EXPECT_EQ (window.getHeight(), AssignmentTreeLayout::round (10.0 * u));
            // Kept for comparing addresses only. Once the dialog has closed, neither it nor the
            // window and label inside it may be used.
            auto* shown = dialog();
            if (c.answer == reassign)
                findTextButton (window, "Re-assign")->triggerClick();
            else
                shown->getDismissButton()->triggerClick();
            ASSERT_TRUE (pumpMessagesUntil ([&] { return dialog() != shown; }));
        }
        // The change messages of the re-assignment may still be waiting when the dialog has gone.
        flush();
        for (const auto& [id, keys] : c.after)
            EXPECT_EQ (keysOf (id), keys) << id;
        // One key press belongs to at most one command.
        if (c.key.isValid())
        {
            int holders = 0;
            for (const auto& r : commandRows())
                holders += mappings().containsMapping (r.id, c.key) ? 1 : 0;
            // Counts commands that hold the key. The upper bound is what matters: a move that
            // forgot to take the key from its old holder would give 2.
            EXPECT_LE (holders, 1);
        }
    }
}

TEST_F (LobbyKeyMappingPageTest, TheAddButtonOpensTheKeyEntryWindowWhichTakesEveryKey)
{
    showPage();
    auto* options = row (optionsCmd);
    ASSERT_NE (options, nullptr);
    options->getAddButton()->triggerClick();
    ASSERT_TRUE (pumpMessagesUntil ([&] { return dialog() != nullptr; }));
    EXPECT_EQ (dialog()->getName(), "New key assignement");
    auto* window = dynamic_cast<Editor::ChangeKeyButton::KeyEntryWindow*> (dialog()->getContent());
    ASSERT_NE (window, nullptr);
    EXPECT_EQ (window->getWidth(), AssignmentTreeLayout::round (26.0 * AssignmentTreeLayout::unitWidth (window)));
    EXPECT_EQ (window->getHeight(), AssignmentTreeLayout::round (10.0 * AssignmentTreeLayout::unitHeight (window)));
    EXPECT_EQ (window->getMessageLabel().getText(), "Please press a key combination now...");
    EXPECT_EQ (cmn::TestControlNames::get (window->getOkButton()), "keys-entry-ok");

    // Escape and Return are keys like any other; a held key names its command.
    struct Case
    {
        juce::KeyPress key;
        juce::String text;
    };
    // The order matters: OK assigns the last key pressed, so ctrlShiftK must stay at the end for
    // the checks after OK to hold. The keys before it only change the message and are not
    // assigned.
    const Case cases[] = {
        { juce::KeyPress (juce::KeyPress::escapeKey), "Key: " + juce::KeyPress (juce::KeyPress::escapeKey).getTextDescription() },
        { juce::KeyPress (juce::KeyPress::returnKey), "Key: " + juce::KeyPress (juce::KeyPress::returnKey).getTextDescription() },
        { juce::KeyPress ('s', cmd, 0), "Key: " + juce::KeyPress ('s', cmd, 0).getTextDescription() + "\n\n(Currently assigned to \"Save changes\")" },
        { ctrlShiftK, "Key: ctrl + shift + K" },
    };
    for (const auto& c : cases)
    {
        // True means the key is used up here, so Escape and Return don't travel on to a parent
        // that might close the dialog.
        EXPECT_TRUE (window->keyPressed (c.key));
        EXPECT_EQ (window->getMessageLabel().getText(), c.text);
        EXPECT_EQ (window->getLastKeyPress(), c.key);
    }
    EXPECT_TRUE (window->keyStateChanged (true));

    // OK closes the window; the key comes 100 ms later.
    auto* shown = dialog();
    window->getOkButton().triggerClick();
    ASSERT_TRUE (pumpMessagesUntil ([&] { return dialog() != shown; }));
    // Waits for the mapping itself, because the dialog closes before the key is assigned.
    ASSERT_TRUE (pumpMessagesUntil ([&] { return keysOf (optionsCmd).size() == 2; }));
    EXPECT_EQ (keysOf (optionsCmd), juce::StringArray (juce::KeyPress (juce::KeyPress::F2Key).getTextDescription(), "ctrl + shift + K"));
    // The tree shows it in a second key button.
    ASSERT_TRUE (pumpMessagesUntil ([&] { auto* r = editor().findItemComponent (optionsCmd); return r != nullptr && r->getNumButtons() == 3; }));
    EXPECT_EQ (editor().findItemComponent (optionsCmd)->getButton (1)->getName(), "ctrl + shift + K");
}

TEST_F (LobbyKeyMappingPageTest, OkWithoutAKeyOrAfterTheButtonWentChangesNothing)
{
    showPage();
    const auto before = keysOf (optionsCmd);

    // OK before any key.
    row (optionsCmd)->getAddButton()->triggerClick();
    ASSERT_TRUE (pumpMessagesUntil ([&] { return dialog() != nullptr; }));
    auto* shown = dialog();
    dynamic_cast<Editor::ChangeKeyButton::KeyEntryWindow&> (*shown->getContent()).getOkButton().triggerClick();
    ASSERT_TRUE (pumpMessagesUntil ([&] { return dialog() != shown; }));
    // Longer than the 100 ms between OK and the assignment, so a key that was wrongly applied late
    // would show in the check below.
    pumpMessagesFor (250);
    EXPECT_EQ (keysOf (optionsCmd), before);

    // A key entered just before a rebuild that deletes its button is dropped.
    row (optionsCmd)->getAddButton()->triggerClick();
    ASSERT_TRUE (pumpMessagesUntil ([&] { return dialog() != nullptr; }));
    shown = dialog();
    auto& window = dynamic_cast<Editor::ChangeKeyButton::KeyEntryWindow&> (*shown->getContent());
    window.keyPressed (ctrlShiftK);
    window.getOkButton().triggerClick();
    // Must come right after OK: the rebuild has to delete the add button before the delayed key
    // arrives.
    mappings().addKeyPress (saveCmd, juce::KeyPress ('w', cmd, 0)); // its change message rebuilds the tree
    ASSERT_TRUE (pumpMessagesUntil ([&] { return dialog() != shown; }));
    pumpMessagesFor (250);
    EXPECT_EQ (keysOf (optionsCmd), before);
}

TEST_F (LobbyKeyMappingPageTest, AKeyButtonOffersToChangeOrRemoveItsKey)
{
    showPage();
    auto* save = row (fourKeysCmd);
    ASSERT_NE (save, nullptr);

    // A click shows the menu; dismissing it does nothing.
    auto* modal = juce::ModalComponentManager::getInstance();
    // The menu is a modal component, so it is detected by the count rising above this value and
    // falling back to it.
    const int before = modal->getNumModalComponents();
    save->getButton (1)->triggerClick();
    ASSERT_TRUE (pumpMessagesUntil ([&] { return modal->getNumModalComponents() > before; }));
    juce::PopupMenu::dismissAllActiveMenus();
    ASSERT_TRUE (pumpMessagesUntil ([&] { return modal->getNumModalComponents() == before; }));
    flush();
    EXPECT_EQ (keysOf (fourKeysCmd).size(), 4);

    // Item 2 removes the key at the button's index; the fourth key then shows.
    save->getButton (1)->menuItemChosen (2);
    flush();
    EXPECT_EQ (keysOf (fourKeysCmd), juce::StringArray ({ "ctrl + 1", "ctrl + 3", "ctrl + 4" }));
    ASSERT_NE (save = row (fourKeysCmd), nullptr);
    // Until the rebuild has run, row() may still find the old row, which also has three key
    // buttons but with "ctrl + 3" as the third. Only the name tells the two apart.
    ASSERT_TRUE (pumpMessagesUntil ([&] { return (save = editor().findItemComponent (fourKeysCmd)) != nullptr && save->getButton (2)->getName() == "ctrl + 4"; }));

    // Item 1 opens the key entry window for that key.
    save->getButton (0)->menuItemChosen (1);
    ASSERT_TRUE (pumpMessagesUntil ([&] { return dialog() != nullptr; }));
    EXPECT_NE (dynamic_cast<Editor::ChangeKeyButton::KeyEntryWindow*> (dialog()->getContent()), nullptr);
}

TEST_F (LobbyKeyMappingPageTest, ResetToDefaultsAsksAndRestoresEveryDefaultKey)
{
    showPage();
    // One default key is taken away and one extra key added, so the reset has to both restore and
    // remove.
    mappings().removeKeyPress (optionsCmd, 0);
    mappings().addKeyPress (saveCmd, ctrlShiftK);
    flush();

    auto& alerts = app->alerts();
    editor().getResetButton().triggerClick();
    // The test app records alerts and leaves the answer to the test. The list grows by one per
    // question, so the index given to answer() is the number of the click.
    ASSERT_TRUE (pumpMessagesUntil ([&] { return alerts.shown.size() == 1; }));
    EXPECT_EQ (alerts.shown[0].alert.kind, cmn::AlertPresenter::Kind::question);
    EXPECT_EQ (alerts.shown[0].alert.message, "Are you sure you want to reset all the key assignemets to their default state?");
    EXPECT_EQ (alerts.shown[0].alert.buttons, juce::StringArray ({ "Reset", "Cancel" }));
    // The second argument is a result code, not an index into the button texts: 0 cancels and 1
    // resets, although "Reset" comes first in the list.
    alerts.answer (0, 0);
    flush();
    EXPECT_TRUE (keysOf (optionsCmd).isEmpty()) << "cancelled";

    editor().getResetButton().triggerClick();
    ASSERT_TRUE (pumpMessagesUntil ([&] { return alerts.shown.size() == 2; }));
    alerts.answer (1, 1);
    flush();
    EXPECT_EQ (keysOf (optionsCmd), juce::StringArray (juce::KeyPress (juce::KeyPress::F2Key).getTextDescription()));
    EXPECT_EQ (keysOf (saveCmd), juce::StringArray ("ctrl + S"));

    // An answer that comes after the page went does nothing.
    mappings().addKeyPress (saveCmd, ctrlShiftK);
    editor().getResetButton().triggerClick();
    ASSERT_TRUE (pumpMessagesUntil ([&] { return alerts.shown.size() == 3; }));
    // The page goes while the question is open. The answer then says reset, and the extra key
    // surviving shows that it had no effect.
    page.reset();
    alerts.answer (2, 1);
    flush();
    EXPECT_EQ (keysOf (saveCmd), juce::StringArray ({ "ctrl + S", "ctrl + shift + K" }));
}

TEST_F (LobbyKeyMappingPageTest, TheResetButtonFollowsTheLastShownRowUntilTheTreeFillsTheEditor)
{
    showPage();
    const int u = AssignmentTreeLayout::unitHeight (page.get()), w = AssignmentTreeLayout::unitWidth (page.get());
    const int top = AssignmentTreeLayout::round (0.2 * u);
    // With u = 20 and w = 10 the editor starts at 34, 4 and is 486 wide. In the client's height of
    // 800 it is 792 high, with the top margin repeated below.
    EXPECT_EQ (editor().getBounds(), juce::Rectangle<int> (AssignmentTreeLayout::round (1.7 * u), top,
                                                           AssignmentTreeLayout::round (48.6 * w), client.getHeight() - 2 * top));

    const int rowH = AssignmentTreeLayout::rowHeight (page.get());
    auto& reset = editor().getResetButton();
    const int buttonH = AssignmentTreeLayout::round (1.8 * u);
    EXPECT_EQ (reset.getHeight(), buttonH);
    EXPECT_EQ (reset.getWidth(), reset.getBestWidthForHeight (buttonH));
    EXPECT_EQ (cmn::TestControlNames::get (reset), "keys-reset");

    // Three categories, General (3 rows), Presets navigation (2 rows), Read only (1 row).
    const auto expectUnderRows = [&] (int rows) { EXPECT_EQ (reset.getY(), rows * rowH + 14) << rows << " rows"; };
    expectUnderRows (3 + 3 + 2 + 1);
    // Opening and closing moves the button at once, so no flush() is needed between these checks.
    category ("General")->setOpen (false);
    expectUnderRows (3 + 2 + 1);
    category ("Presets navigation")->setOpen (false);
    expectUnderRows (3 + 1);
    category ("General")->setOpen (true);
    expectUnderRows (3 + 3 + 1);

    // A short page: the tree fills the editor and the button keeps to the bottom.
    page->setSize (client.getWidth(), 5 * rowH);
    const int editorH = editor().getHeight();
    // The tree gives up the button's height plus 8 pixels. As the button ends 2 pixels above the
    // bottom, 6 pixels remain between the two.
    EXPECT_EQ (editor().getTree().getHeight(), editorH - buttonH - 8);
    EXPECT_EQ (reset.getBottom(), editorH - 2);

    // Nothing left: no negative sizes.
    page->setSize (0, 0);
    // The width comes from the font units and not from the page, so it survives a page of no size,
    // while the height is held at 0.
    EXPECT_EQ (editor().getWidth(), AssignmentTreeLayout::round (48.6 * w));
    EXPECT_EQ (editor().getHeight(), 0);
    EXPECT_GE (editor().getTree().getHeight(), 0);
}

TEST (AssignmentTreeLayout, TheDialogWindowLayoutCentresTheButtonAboveTheBottomMargin)
{
    juce::Component window;
    juce::Label label;
    juce::TextButton button;
    // Measured once, before the window has a size, and used for all cases, so the units must not
    // depend on the window's bounds.
    const int u = AssignmentTreeLayout::unitHeight (&window), w = AssignmentTreeLayout::unitWidth (&window);
    const int b = AssignmentTreeLayout::round (1.8 * u);
    const int margin = AssignmentTreeLayout::round (0.5 * w);
    const int labelH = 3 * AssignmentTreeLayout::round (1.7 * u);

    struct Case
    {
        int width, height;
        juce::Rectangle<int> label, button;
    };
    // With u = 20, b is 36, the button is 108 wide and the label 102 high. At 400 x 200 the label
    // spans 20 to 122 and the button is at 146, 144. At height 30 the label keeps 10 pixels and
    // the button has no height. At 0 x 0 centring puts the button at -54 with a width of 54.
    const Case cases[] = {
        // Room for everything: the button sits u above the bottom, centred.
        { 400, 200, { margin, u, 400 - 2 * margin, labelH }, { (400 - 3 * b) / 2, 200 - u - b, 3 * b, b } },
        // Too short for the label's three lines: the label takes what is left, no button.
        { 400, u + 10, { margin, u, 400 - 2 * margin, 10 }, { (400 - 3 * b) / 2, u + 10, 3 * b, 0 } },
        // Nothing at all.
        { 0, 0, { margin, 0, 0, 0 }, { -3 * b / 2, 0, juce::jmin (3 * b / 2, 3 * b), 0 } },
    };
    for (const auto& c : cases)
    {
        window.setSize (c.width, c.height);
        // Label and button are not children of the window here; the layout works on the components
        // it is handed and takes only the size from the window.
        AssignmentTreeLayout::layOutDialogWindow (window, label, button);
        EXPECT_EQ (label.getBounds(), c.label) << c.width << " x " << c.height;
        EXPECT_EQ (button.getBounds(), c.button) << c.width << " x " << c.height;
    }
}
} // namespace
