// The lobby's "Preferences" page: its switch rows bound to the settings, the preset numbering
// box, the backup name template's edits and help, the language row's download entry on the
// vendor's site (also while the start-up probe still runs), and the page's layout.
#include "common/app/Localization.h"
#include "common/app/SystemOpener.h"
#include "common/core/VendorSiteFinder.h"
#include "common/ui/dialogs/CallOutDialog.h"
#include "common/ui/dialogs/HelpCalloutComp.h"
#include "common/ui/lookandfeel/BaseLookAndFeel.h"
#include "tests/support/MessagePump.h"
#include "tests/support/TestApp.h"
#include "ui/lobby/QorLobbyPagePrefs.h"

#include <gtest/gtest.h>

#include <thread>

namespace
{
using qor::QorLobbyPagePrefs;
using qor::test::pumpMessagesUntil;

constexpr const char* templateKey = "qor.backup.name.template";
constexpr const char* defaultTemplate = "Presets %d-%b-%Y %I-%M %p";

/** A vendor site finder whose probe answers only for the second candidate, after the test lets
    the first probe go: while it waits, the start-up probe counts as running. */
class HeldVendorSite
{
public:
    static inline const juce::String first { "https://first.example.net" };
    static inline const juce::String second { "https://second.example.net" };

    // The probe callback captures this, and the events it uses are declared after the finder. It
    // may therefore run only once the constructor is done, and the object has to stay where it was
    // built.
    HeldVendorSite()
        : finder ([] { return juce::StringArray { first + "/", second }; },
                  [this] (const juce::URL& address, int) {
                      if (address.toString (false).startsWith (first))
                      {
                          probing.signal();
                          // The event remembers a signal given before the wait, so a probe that
                          // was released in advance passes straight through. The 60 s limit keeps
                          // a page that waits for the probe from hanging the run: it would come
                          // back late and fail the address check instead.
                          released.wait (60000);
                          return false;
                      }
                      return true;
                  })
    {
    }

    // The callback uses the events, so the thread has to end before they are destroyed, and a
    // std::thread still joinable at its destruction would terminate the process.
    ~HeldVendorSite()
    {
        released.signal();
        if (worker.joinable())
            worker.join();
    }

    /** Starts the probe on a thread of its own and returns once it is under way. */
    bool startProbe()
    {
        worker = std::thread ([this] { finder.find(); });
        return probing.wait (10000);
    }

    // Reaches the same state in two ways: a running probe is released and joined; without one the
    // whole search runs here, on the caller's thread, where the signal given first lets the held
    // probe through at once. Either way the first candidate fails and the second answers before
    // this returns.
    void finishProbe()
    {
        released.signal();
        if (worker.joinable())
            worker.join();
        else
            finder.find();
    }

    cmn::VendorSiteFinder finder;

private:
    juce::WaitableEvent probing, released;
    std::thread worker;
};

class QorLobbyPagePrefsTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        app->initialise();
        // Stands in for starting a program: the arguments are kept as one line of text and success
        // is reported, so a test can check the command without a browser opening.
        cmn::SystemOpener::setLauncher ([this] (const juce::StringArray& arguments) {
            launches.add (arguments.joinIntoString (" "));
            return true;
        });
        // Settles the finder before the test builds a page; pages from makePage() therefore get
        // the second candidate.
        site.finishProbe();
    }

    void TearDown() override
    {
        cmn::SystemOpener::setLauncher (nullptr);
        // The screen saver state belongs to the whole process and tests here change it; without
        // this the next test would inherit it.
        juce::Desktop::setScreenSaverEnabled (true);
    }

    juce::PropertiesFile& settings() { return *app->getSettings(); }

    /** What the settings file on the disk holds for the key (empty when it lacks it). */
    juce::String savedValue (const juce::String& key)
    {
        // A second PropertiesFile reads the file afresh, past the values that settings() holds in
        // memory. A value that was set but not saved therefore comes back old or empty.
        juce::PropertiesFile::Options options;
        juce::PropertiesFile onDisk (settings().getFile(), options);
        return onDisk.getValue (key);
    }

    /** The product's store: set and save at once; the test counts the calls. */
    qor::QorBackupNameTemplate::Store store()
    {
        return [this] (const juce::String& text) {
            stored.add (text);
            settings().setValue (templateKey, text);
            settings().saveIfNeeded();
        };
    }

    std::unique_ptr<QorLobbyPagePrefs> makePage()
    {
        return std::make_unique<QorLobbyPagePrefs> (nullptr, 0, store(), site.finder);
    }

    std::unique_ptr<qor::test::TestApp> app = qor::test::TestApp::create();
    HeldVendorSite site;
    juce::StringArray launches;
    juce::StringArray stored;
};

TEST_F (QorLobbyPagePrefsTest, EachSwitchShowsItsStoredStateAndStoresAndSavesEveryFlip)
{
    struct Case
    {
        const char* key;
        cmn::LobbySwitchButton& (QorLobbyPagePrefs::*row)();
        const char* text;
        bool emptyFileState; // the row's own fallback, with nothing registered
    };
    const Case cases[] = {
        { "qor.prevent.screensaver", &QorLobbyPagePrefs::getPreventScreensaverSwitch, "Prevent Screensaver while running", false },
        { "qor.check.updates.on.startup", &QorLobbyPagePrefs::getCheckUpdatesSwitch, "Check for updates on startup", true },
        { "qor.auto.save.changes", &QorLobbyPagePrefs::getAutoSaveSwitch, "Auto save changes", false },
        { "qor.show.effect.tooltips", &QorLobbyPagePrefs::getTooltipsSwitch, "Show tooltips", true },
        { "qor.show.splitter.bypass.switch", &QorLobbyPagePrefs::getSplitterBypassSwitch, "Show splitter bypass switch", false },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.key);
        auto page = makePage();
        auto& row = ((*page).*c.row)();
        EXPECT_EQ (row.getLabel().getText(), c.text);
        EXPECT_EQ (row.getSwitch().getToggleState(), c.emptyFileState);

        // Flips the row away from its start state and back. The screen saver row starts off, so it
        // goes on and then off, stored as "1" and then "0"; a row that starts on runs the other
        // way.
        for (const bool expected : { ! c.emptyFileState, c.emptyFileState })
        {
            // triggerClick() only posts the click, so the state changes once messages are run.
            row.getSwitch().triggerClick();
            ASSERT_TRUE (pumpMessagesUntil ([&] { return row.getSwitch().getToggleState() == expected; }));
            // The fallback is the opposite of the expected value, so a key that was never stored
            // fails here and cannot pass by its default.
            EXPECT_EQ (settings().getBoolValue (c.key, ! expected), expected);
            EXPECT_EQ (savedValue (c.key), expected ? "1" : "0") << "saved at once";
        }

        // A page built later shows what is stored.
        settings().setValue (c.key, ! c.emptyFileState);
        EXPECT_EQ ((((*makePage()).*c.row)()).getSwitch().getToggleState(), ! c.emptyFileState);
    }
}

TEST_F (QorLobbyPagePrefsTest, TheScreenSaverSwitchHoldsTheScreenSaverOffWhileOn)
{
    juce::Desktop::setScreenSaverEnabled (true);
    auto page = makePage();
    auto& toggle = page->getPreventScreensaverSwitch().getSwitch();

    toggle.triggerClick();
    ASSERT_TRUE (pumpMessagesUntil ([&] { return toggle.getToggleState(); }));
    EXPECT_FALSE (juce::Desktop::isScreenSaverEnabled());
    EXPECT_TRUE (settings().getBoolValue ("qor.prevent.screensaver", false));

    toggle.triggerClick();
    ASSERT_TRUE (pumpMessagesUntil ([&] { return ! toggle.getToggleState(); }));
    EXPECT_TRUE (juce::Desktop::isScreenSaverEnabled());
    EXPECT_FALSE (settings().getBoolValue ("qor.prevent.screensaver", true));
}

// The box's ids are one above the stored numbers, since a ComboBox keeps id 0 for no selection: id
// 1, "000-127", is stored as 0 and id 2, "01A-32D", as 1. Both directions are checked.
TEST_F (QorLobbyPagePrefsTest, TheNumberingBoxOffersBothFormatsAndStoresTheChoice)
{
    auto page = makePage();
    auto& box = page->getNumberingFormat().getComboBox();
    EXPECT_EQ (page->getNumberingFormat().getLabel().getText(), "Preset numbering format");
    ASSERT_EQ (box.getNumItems(), 2);
    EXPECT_EQ (box.getItemText (0), "000-127");
    EXPECT_EQ (box.getItemText (1), "01A-32D");
    EXPECT_EQ (box.getSelectedId(), 2) << "without a stored format the lists number by bank and letter";
    EXPECT_FALSE (settings().containsKey ("qor.preset.num.format")) << "showing stores nothing";

    // A synchronous notification runs the listeners before the call returns, so the setting can be
    // read without pumping messages. The fallback -1 is neither format and shows up a missing key.
    box.setSelectedId (1, juce::sendNotificationSync);
    EXPECT_EQ (settings().getIntValue ("qor.preset.num.format", -1), 0);
    box.setSelectedId (2, juce::sendNotificationSync);
    EXPECT_EQ (settings().getIntValue ("qor.preset.num.format", -1), 1);

    settings().setValue ("qor.preset.num.format", 0);
    EXPECT_EQ (makePage()->getNumberingFormat().getComboBox().getSelectedId(), 1);
}

/** The template row on the desktop, so that the keyboard focus moves as it does for a player. */
class QorBackupTemplateEdits : public QorLobbyPagePrefsTest
{
protected:
    void SetUp() override
    {
        QorLobbyPagePrefsTest::SetUp();
        settings().setValue (templateKey, defaultTemplate);
        page = makePage();
        page->setBounds (0, 0, 900, 600);
        // Keyboard focus can only go to a component that is showing in a window, so the page needs
        // one of its own.
        page->addToDesktop (0);
        page->setVisible (true);
        stored.clear();
    }

    void TearDown() override
    {
        page.reset();
        QorLobbyPagePrefsTest::TearDown();
    }

    qor::QorBackupNameTemplate& row() { return page->getBackupTemplate(); }
    /** Where a click away from the editor puts the focus. */
    juce::Component& elsewhere() { return page->getNumberingFormat().getComboBox(); }
    juce::TextEditor& editor() { return row().getEditor(); }

    /** Runs what the editor posts (its change, return, escape and focus notices) and what
        those post in turn. */
    void settle()
    {
        // The callback is queued behind what is already posted, so by the time it runs those
        // notices have been delivered. The second round does the same for the messages they
        // posted. A timeout fails the test but returns only from this helper.
        for (int round = 0; round < 2; ++round)
        {
            bool ran = false;
            juce::MessageManager::callAsync ([&ran] { ran = true; });
            ASSERT_TRUE (pumpMessagesUntil ([&ran] { return ran; }));
        }
    }

    /** Plays a key sequence: letters are typed at the end of the text, "\r" is Return, "\x1b"
        Escape, "|" moves the focus away (a click elsewhere) and back. */
    void play (const juce::String& keys)
    {
        for (auto c : keys)
        {
            // Asked for every key, so the one after "|" or Return comes back to the editor first.
            // With "ab|c\x1b" the c takes the focus back, is typed behind "ab", and Escape then
            // returns to the text as it was after "ab".
            if (! editor().hasKeyboardFocus (false))
            {
                editor().grabKeyboardFocus();
                editor().moveCaretToEnd();
            }
            if (c == '\r')
                editor().keyPressed (juce::KeyPress (juce::KeyPress::returnKey));
            else if (c == 0x1b)
                editor().keyPressed (juce::KeyPress (juce::KeyPress::escapeKey));
            else if (c == '|')
                elsewhere().grabKeyboardFocus();
            else
                editor().keyPressed (juce::KeyPress (c, juce::ModifierKeys(), c));
            settle();
        }
    }

    std::unique_ptr<QorLobbyPagePrefs> page;
};

TEST_F (QorBackupTemplateEdits, EscapeRestoresWhereTheEditStartedAndReturnKeepsTheText)
{
    const juce::String start (defaultTemplate);
    struct Case
    {
        const char* keys;
        juce::String expected;
    };
    // The fifth sequence is split into two literals because a \x escape takes in every hex digit
    // after it, and c and d are such digits.
    const Case cases[] = {
        { "abc\x1b", start },                       // the first edit after the page opened
        { "abc\r", start + "abc" },                 // Return keeps it
        { "ab\rc\x1b", start + "ab" },              // two edits: the second restores its own start
        { "ab|c\x1b", start + "ab" },               // the same with the focus moved away between them
        { "ab\x1b" "cd\r", start + "cd" },          // after Escape a new edit starts
        { "\x1b", start },                          // Escape without an edit changes nothing
        { "a\r\x1b", start + "a" },                 // nor Escape after the edit ended
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (juce::String (c.keys).replace ("\x1b", "<esc>").replace ("\r", "<ret>").toStdString());
        settings().setValue (templateKey, start);
        ASSERT_TRUE (settings().saveIfNeeded());
        editor().setText (start, false);
        // Ends an edit left open by the case before. The start text belongs to the edit, so an old
        // one would make Escape restore the wrong text.
        elsewhere().grabKeyboardFocus();
        settle();
        ASSERT_FALSE (row().isEditing());

        play (c.keys);
        // Escape has to store the restored text too: "abc\x1b" has already saved three longer
        // versions by then, and the setting and the file must be back at the start text.
        EXPECT_EQ (editor().getText(), c.expected);
        EXPECT_EQ (settings().getValue (templateKey), c.expected);
        EXPECT_EQ (savedValue (templateKey), c.expected);
    }
}

TEST_F (QorBackupTemplateEdits, EveryKeystrokeIsStoredAtOnceAndTheEditEndsOnTheHelpButton)
{
    play ("xy");
    EXPECT_EQ (stored, juce::StringArray (juce::String (defaultTemplate) + "x", juce::String (defaultTemplate) + "xy"));
    EXPECT_TRUE (row().isEditing());
    play ("\r");
    EXPECT_TRUE (row().getHelpButton().hasKeyboardFocus (false));
    EXPECT_FALSE (row().isEditing());

    // An empty template is stored as typed.
    editor().grabKeyboardFocus();
    editor().selectAll();
    editor().keyPressed (juce::KeyPress (juce::KeyPress::backspaceKey));
    settle();
    // The fallback "unset" tells a stored empty text from a missing key.
    EXPECT_EQ (settings().getValue (templateKey, "unset"), "");
    EXPECT_EQ (stored[stored.size() - 1], "");
}

TEST_F (QorBackupTemplateEdits, EscapeStaysInTheRow)
{
    editor().grabKeyboardFocus();
    // A key press answered with false goes on to the parent component. The row must take Escape
    // while its editor has the focus, and must pass it on when the focus is elsewhere, or the key
    // would have no effect there.
    EXPECT_TRUE (row().keyPressed (juce::KeyPress (juce::KeyPress::escapeKey))) << "the lobby would leave on it";
    elsewhere().grabKeyboardFocus();
    EXPECT_FALSE (row().keyPressed (juce::KeyPress (juce::KeyPress::escapeKey)));
}

TEST_F (QorBackupTemplateEdits, TheHelpButtonExplainsTheFormattingCodes)
{
    EXPECT_EQ (row().getLabel().getText(), "Back-up presets file name template");
    EXPECT_EQ (row().getHelpButton().getTooltip(), "Template help");
    row().getHelpButton().triggerClick();
    ASSERT_TRUE (pumpMessagesUntil ([] { return cmn::CallOutDialog::getModalCallOuts().size() == 1; }));
    auto& bubble = *cmn::CallOutDialog::getModalCallOuts().getFirst();
    EXPECT_EQ (bubble.getName(), "Back-up presets file name template");
    EXPECT_EQ (bubble.getTargetArea(), editor().getScreenBounds());
    auto* help = dynamic_cast<cmn::HelpCalloutComp*> (&bubble.getContent());
    ASSERT_NE (help, nullptr);

    const auto lines = help->getLines();
    // Three lines of introduction, one empty line and 17 codes make 21: %app at index 4 and the
    // sixteen single letters from 5 to 20. The letter p is number 12 in the string, counted from
    // 0, so its line is 5 + 12 = 17.
    ASSERT_EQ (lines.size(), 3 + 1 + 17);
    EXPECT_EQ (lines[0], "The 'Back-up presets file name template' may consist of one or more formatting codes.");
    EXPECT_TRUE (lines[3].trim().isEmpty());
    EXPECT_EQ (lines[4], "- %app is replaced by the application name.");
    const juce::String codes ("aAbBcxXdHImMpSyY");
    for (int i = 0; i < codes.length(); ++i)
        EXPECT_TRUE (lines[5 + i].startsWith ("- %" + codes.substring (i, i + 1) + "   is replaced by ")) << lines[5 + i];
    EXPECT_EQ (lines[17], "- %p   is replaced by the either AM or PM");

    juce::ModalComponentManager::getInstance()->cancelAllModalComponents();
    EXPECT_TRUE (pumpMessagesUntil ([] { return juce::ModalComponentManager::getInstance()->getNumModalComponents() == 0; }));
}

TEST_F (QorLobbyPagePrefsTest, TheLanguageRowEndsWithTheDownloadPageWhichOpensWithoutChangingTheLanguage)
{
    auto page = makePage();
    auto& row = page->getLanguagePrefs();
    EXPECT_EQ (row.getDownloadUrl(), HeldVendorSite::second + "/vantrel-qor-language-files");
    auto& box = row.getLanguageBox();
    ASSERT_GE (box.getNumItems(), 2);
    EXPECT_EQ (box.getItemId (box.getNumItems() - 1), cmn::LanguagePrefs::downloadItemId);
    EXPECT_EQ (box.getItemText (box.getNumItems() - 1), "Download Language Files...");
    // The separator sits just before it in the box's menu.
    int separators = 0;
    // The box's own item count leaves separators out, so they are counted in its menu. The
    // iterator stays on the top level.
    for (juce::PopupMenu::MenuItemIterator item (*box.getRootMenu()); item.next();)
        separators += item.getItem().isSeparator ? 1 : 0;
    EXPECT_EQ (separators, 1);

    // Both are noted before the entry is chosen, as choosing it selects its id in the box for a
    // moment and must not switch the language.
    const auto language = app->getLocalization().currentFileName;
    const int selected = box.getSelectedId();
    box.setSelectedId (cmn::LanguagePrefs::downloadItemId, juce::sendNotificationSync);
    ASSERT_TRUE (pumpMessagesUntil ([this] { return launches.size() == 1; }));
    EXPECT_EQ (launches[0], "xdg-open " + HeldVendorSite::second + "/vantrel-qor-language-files");
    EXPECT_EQ (app->getLocalization().currentFileName, language);
    EXPECT_TRUE (pumpMessagesUntil ([&] { return box.getSelectedId() == selected; })) << "the box shows the language again";
}

TEST_F (QorLobbyPagePrefsTest, WhileTheStartUpProbeRunsThePageOpensAtOnceOnTheFirstCandidate)
{
    HeldVendorSite running;
    ASSERT_TRUE (running.startProbe());

    // Were the page to wait for the probe it would not come back before the probe is let go,
    // and then with the second candidate.
    auto page = std::make_unique<QorLobbyPagePrefs> (nullptr, 0, store(), running.finder);
    EXPECT_EQ (page->getLanguagePrefs().getDownloadUrl(), HeldVendorSite::first + "/vantrel-qor-language-files");

    running.finishProbe();
    auto later = std::make_unique<QorLobbyPagePrefs> (nullptr, 0, store(), running.finder);
    EXPECT_EQ (later->getLanguagePrefs().getDownloadUrl(), HeldVendorSite::second + "/vantrel-qor-language-files");
}

TEST_F (QorLobbyPagePrefsTest, RowsStackFromTheTopAndTheLastShrinkToNothingOnAShortPage)
{
    const int uh = cmn::getLookAndFeelUnitHeight(), uw = cmn::getLookAndFeelUnitWidth();
    // With a unit height of 20 and a unit width of 10, a row is 34 high, the margin is 12, a
    // caption is max (226, 272) = 272 wide and a row 476 wide.
    const int rowHeight = juce::roundToInt (1.7 * uh), top = juce::roundToInt (0.6 * uh);
    const int captionWidth = juce::jmax (juce::roundToInt (22.6 * uw), 8 * rowHeight);
    const int rowWidth = juce::roundToInt (1.75 * captionWidth);

    auto page = makePage();
    const std::vector<juce::Component*> rows { &page->getGeneralLabel(), &page->getLanguagePrefs(),
                                               &page->getPreventScreensaverSwitch(), &page->getCheckUpdatesSwitch(),
                                               &page->getNumberingFormat(), &page->getAutoSaveSwitch(),
                                               &page->getBackupTemplate(), &page->getEffectsLabel(),
                                               &page->getTooltipsSwitch(), &page->getSplitterBypassSwitch() };

    // A tall page: every row full height, the captions narrower than the rows.
    page->setBounds (0, 0, 1200, 2000);
    EXPECT_EQ (page->getGeneralLabel().getBounds(), juce::Rectangle<int> (rowHeight, top, captionWidth, rowHeight));
    for (auto* row : rows)
    {
        EXPECT_EQ (row->getX(), rowHeight);
        EXPECT_EQ (row->getHeight(), rowHeight);
        EXPECT_EQ (row->getWidth(), (row == &page->getGeneralLabel() || row == &page->getEffectsLabel()) ? captionWidth : rowWidth);
    }
    // The switch rows follow each other without gaps; the empty row stands before "Effects:".
    EXPECT_EQ (page->getCheckUpdatesSwitch().getY(), page->getPreventScreensaverSwitch().getBottom());
    EXPECT_GE (page->getEffectsLabel().getY() - page->getBackupTemplate().getBottom(), rowHeight);
    // The smallest height at which everything fits: the last row's bottom at full height plus the
    // margin below it.
    const int needed = page->getSplitterBypassSwitch().getBottom() + top;

    // Shorter pages: nothing overlaps, nothing passes the bottom margin, and the rows that do
    // not fit any more get no height.
    for (const int height : { needed, needed - 1, needed - rowHeight - 3, needed / 2, 2 * top + 5, 2 * top, top, 0 })
    {
        SCOPED_TRACE (height);
        page->setBounds (0, 0, 1200, height);
        // On a page lower than both margins height - top falls below top, so the limit stays at
        // top: there every row must lie at top with no height. With a margin of 12, a height of 29
        // gives 17 and a height of 0 gives 12.
        const int limit = juce::jmax (top, height - top);
        int previousBottom = top;
        bool shrunk = false;
        for (auto* row : rows)
        {
            EXPECT_GE (row->getY(), previousBottom);
            EXPECT_LE (row->getBottom(), limit);
            // Tested before shrunk is updated: the first row that does not fit may keep part of
            // its height, those after it may not.
            if (shrunk)
            {
                EXPECT_EQ (row->getHeight(), 0) << "after a shrunk row every row is empty";
            }
            shrunk = shrunk || row->getHeight() < rowHeight;
            previousBottom = row->getBottom();
        }
        EXPECT_EQ (shrunk, height < needed);
    }
}

TEST_F (QorLobbyPagePrefsTest, SwitchesFlippedOnOnePageShowOnTheNextAfterTheSettingsAreReloaded)
{
    {
        auto page = makePage();
        for (auto* row : { &page->getAutoSaveSwitch(), &page->getTooltipsSwitch(), &page->getSplitterBypassSwitch() })
        {
            auto& toggle = row->getSwitch();
            const bool before = toggle.getToggleState();
            toggle.triggerClick();
            ASSERT_TRUE (pumpMessagesUntil ([&] { return toggle.getToggleState() != before; }));
        }
    }
    // Reads the file's values in again, so an older value left on the disk would replace the
    // flipped one and show up below.
    ASSERT_TRUE (settings().reload());
    auto page = makePage();
    EXPECT_TRUE (page->getAutoSaveSwitch().getSwitch().getToggleState());
    EXPECT_FALSE (page->getTooltipsSwitch().getSwitch().getToggleState());
    EXPECT_TRUE (page->getSplitterBypassSwitch().getSwitch().getToggleState());
    EXPECT_TRUE (page->getCheckUpdatesSwitch().getSwitch().getToggleState()) << "an untouched row keeps its state";
}
} // namespace
