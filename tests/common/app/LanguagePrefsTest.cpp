// The language row of the preferences: its layout, the list of installed languages with the
// download entry, the posted reactions to a choice and the language file information call-out.
// Runs real components under a virtual display.
#include "common/app/LanguagePrefs.h"
#include "common/app/SystemOpener.h"
#include "common/ui/dialogs/CallOutDialog.h"
#include "common/ui/dialogs/HelpCalloutComp.h"
#include "tests/support/MessagePump.h"
#include "tests/support/TestApp.h"

#include <gtest/gtest.h>

#include <set>

namespace
{
using cmn::LanguagePrefs;
using qor::test::TestApp;

// The message goes to the end of the queue, so those posted earlier have been handled once it
// runs. Messages that these handlers post in turn land behind it, which is why some tests flush
// twice.
void flushLanguageRowMessages()
{
    bool done = false;
    juce::MessageManager::callAsync ([&] { done = true; });
    ASSERT_TRUE (qor::test::pumpMessagesUntil ([&] { return done; }));
}

struct ShownHelp
{
    juce::String title;
    juce::String text;
};

// Reads and closes the call-outs that are open, topmost first.
std::vector<ShownHelp> takeShownHelp()
{
    std::vector<ShownHelp> shown;
    for (auto* callOut : cmn::CallOutDialog::getModalCallOuts())
    {
        ShownHelp help;
        // A call-out with other content still adds an entry, with an empty text, so the number of
        // entries equals the number of open call-outs.
        if (auto* content = dynamic_cast<cmn::HelpCalloutComp*> (&callOut->getContent()))
            help.text = content->getLines().joinIntoString ("\n");
        help.title = callOut->getName();
        shown.push_back (help);
    }
    // Dismissed only after the loop has read them. The flush lets the closing finish, so a second
    // call finds none of these again.
    cmn::CallOutDialog::dismissAllModalCallOuts();
    flushLanguageRowMessages();
    return shown;
}

// Each test gets its own application and works in that application's languages folder. Launch
// requests are recorded instead of opening a browser.
class LanguagePrefsTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        app = TestApp::create();
        folder = app->getLocalization().languagesFolder;
        // The launcher captures this fixture, so TearDown has to remove it before the fixture
        // goes. Returning true reports a successful launch.
        cmn::SystemOpener::setLauncher ([this] (const juce::StringArray& args) {
            launches.add (args.joinIntoString ("|"));
            return true;
        });
    }

    void TearDown() override
    {
        // Closes call-outs a test left open while the application they belong to still exists.
        takeShownHelp();
        cmn::SystemOpener::setLauncher (nullptr);
        // JUCE keeps the current translations globally. Left in place, they would reach the tests
        // that follow.
        juce::LocalisedStrings::setCurrentMappings (nullptr);
        app.reset();
    }

    juce::String fileName (const juce::String& stem) const
    {
        return stem + "." + cmn::Localization::languageFileSuffix;
    }

    juce::File writeLanguage (const juce::String& stem, const juce::String& language, const juce::String& contributor)
    {
        const auto file = folder.getChildFile (fileName (stem));
        // Header lines come first, then one translation. Only the contributor and the file name
        // tell twin files apart.
        file.replaceWithText ("language: " + language + "\ncontributor: " + contributor
                              + "\ncountries: xx\n\"Cancel\" = \"Abbrechen\"\n");
        return file;
    }

    // Two files with the same language name by different contributors.
    void installTwinLanguages()
    {
        writeLanguage ("de_anna", "Deutsch", "Anna");
        writeLanguage ("de_bernd", "Deutsch", "Bernd");
        // Files written to the folder are listed only after a scan. A box id is the index in the
        // file list plus one: the built-in English comes first with id 1, so the twins get 2 and
        // 3. A name not in the list gives -1 + 1 = 0, which JUCE's combo box uses for no
        // selection.
        app->getLocalization().scanLanguageFiles();
        // Both are listed after English, in either order.
        EXPECT_EQ (std::set<int> ({ idOf ("de_anna"), idOf ("de_bernd") }), std::set<int> ({ 2, 3 }));
    }

    cmn::Localization& loc() { return app->getLocalization(); }

    /** The box id of an installed language file. The scan keeps the folder's listing order,
        which differs between file systems, so twins are found by their file names. */
    int idOf (const juce::String& stem) { return loc().fileNames.indexOf (fileName (stem)) + 1; }

    static juce::StringArray itemTexts (const juce::ComboBox& box)
    {
        juce::StringArray texts;
        // Each entry reads "text#id", which tells equal language names apart. Separators do not
        // show up here, so tests that care about them walk the root menu.
        for (int i = 0; i < box.getNumItems(); ++i)
            texts.add (box.getItemText (i) + "#" + juce::String (box.getItemId (i)));
        return texts;
    }

    std::unique_ptr<TestApp> app;
    juce::File folder;
    juce::StringArray launches;
};

TEST_F (LanguagePrefsTest, LayoutOfTheRow)
{
    LanguagePrefs row ({});
    row.setBounds (0, 0, 400, 28);
    // The caption takes half of the 400 pixels. The button is a square of the row's height at the
    // right edge, starting at 400 - 28 = 372. The box ends at 365, which leaves a gap of 7 before
    // the button.
    EXPECT_EQ (row.getCaptionLabel().getBounds(), juce::Rectangle<int> (0, 0, 200, 28));
    EXPECT_EQ (row.getInfoButton().getBounds(), juce::Rectangle<int> (372, 0, 28, 28));
    EXPECT_EQ (row.getLanguageBox().getBounds(), juce::Rectangle<int> (200, 0, 165, 28));
    EXPECT_FALSE (row.isOpaque());

    // Too narrow for everything: nothing gets a negative width.
    row.setBounds (0, 0, 30, 28);
    // Half of 30 is 15, and the button has to make do with the other 15 instead of 28. That leaves
    // the box a width of zero.
    EXPECT_EQ (row.getCaptionLabel().getBounds(), juce::Rectangle<int> (0, 0, 15, 28));
    EXPECT_EQ (row.getInfoButton().getBounds(), juce::Rectangle<int> (15, 0, 15, 28));
    EXPECT_EQ (row.getLanguageBox().getBounds(), juce::Rectangle<int> (15, 0, 0, 28));
}

TEST_F (LanguagePrefsTest, CaptionAndInfoButtonSetUp)
{
    LanguagePrefs row ({});
    EXPECT_EQ (row.getCaptionLabel().getText(), "UI Language");
    // Both start as true, so a false below must come from the label.
    bool clicks = true, childClicks = true;
    row.getCaptionLabel().getInterceptsMouseClicks (clicks, childClicks);
    EXPECT_FALSE (clicks);
    EXPECT_EQ (row.getInfoButton().getTooltip(), "Language file info");
    EXPECT_FALSE (row.getInfoButton().getWantsKeyboardFocus());
    EXPECT_EQ (row.getInfoButton().resourceIndex, LanguagePrefs::infoIconResource);
    EXPECT_FLOAT_EQ (row.getInfoButton().imageOpacity, 0.75f);
}

TEST_F (LanguagePrefsTest, BoxListsTheEntriesAndTheDownloadItemOnlyWithAnAddress)
{
    installTwinLanguages();
    const juce::StringArray entries { "English (default)#1", "Deutsch#2", "Deutsch#3" };

    LanguagePrefs withoutAddress ({});
    EXPECT_EQ (itemTexts (withoutAddress.getLanguageBox()), entries);
    EXPECT_EQ (withoutAddress.getLanguageBox().getSelectedId(), 1);
    // Counts separators too, so three means that no stray separator follows the languages when
    // there is no download address.
    EXPECT_EQ (withoutAddress.getLanguageBox().getRootMenu()->getNumItems(), 3);

    LanguagePrefs withAddress ("https://vendor.test/vantrel-qor-language-files");
    auto expected = entries;
    // The id lies far above those of the listed languages, so the two do not collide.
    expected.add ("Download Language Files...#16384");
    EXPECT_EQ (itemTexts (withAddress.getLanguageBox()), expected);
    // The separator stands between the last language and the download item.
    juce::StringArray kinds;
    for (juce::PopupMenu::MenuItemIterator it (*withAddress.getLanguageBox().getRootMenu()); it.next();)
        kinds.add (it.getItem().isSeparator ? "-" : juce::String (it.getItem().itemID));
    EXPECT_EQ (kinds, juce::StringArray ({ "1", "2", "3", "-", "16384" }));
}

TEST_F (LanguagePrefsTest, TwinLanguageNamesShowTheSelectedFile)
{
    installTwinLanguages();
    // Changed before the row exists, so the row has to find the selection while it is being built.
    // Both entries read "Deutsch", so only the id shows that the right file was chosen.
    loc().changeLanguage (folder.getChildFile (fileName ("de_bernd")));
    LanguagePrefs row ({});
    EXPECT_EQ (row.getLanguageBox().getSelectedId(), idOf ("de_bernd"));
    EXPECT_TRUE (row.getInfoButton().isEnabled());
}

TEST_F (LanguagePrefsTest, InfoButtonIsDisabledForTheBuiltInEnglish)
{
    installTwinLanguages();
    LanguagePrefs row ({});
    // An empty file name stands for the built-in English. It has no file, so the button has
    // nothing to show.
    EXPECT_EQ (loc().currentFileName, "");
    EXPECT_FALSE (row.getInfoButton().isEnabled());
}

TEST_F (LanguagePrefsTest, ChoosingALanguageChangesItLaterAndShowsTheRestartNotice)
{
    installTwinLanguages();
    LanguagePrefs row ({});
    // The synchronous notification runs the box's listeners before this call returns. What has not
    // happened by the next line was therefore posted for later.
    row.getLanguageBox().setSelectedId (idOf ("de_anna"), juce::sendNotificationSync);

    // Nothing happens inside the box's own notification.
    EXPECT_EQ (loc().currentFileName, "");
    EXPECT_TRUE (cmn::CallOutDialog::getModalCallOuts().isEmpty());

    flushLanguageRowMessages();
    EXPECT_EQ (loc().currentFileName, fileName ("de_anna"));
    EXPECT_TRUE (row.getInfoButton().isEnabled());
    const auto shown = takeShownHelp();
    ASSERT_EQ (shown.size(), 1u);
    EXPECT_EQ (shown[0].title, row.getCaptionLabel().getText());
    // The help content keeps the text line by line.
    const auto notice = "\n" + cmn::Localization::getRestartNotice() + "\n";
    // The expected text goes through the same splitting and joining as the content, so the line
    // break at its end is treated alike on both sides.
    EXPECT_EQ (shown[0].text, juce::StringArray::fromLines (notice).joinIntoString ("\n"));
    EXPECT_TRUE (shown[0].text.startsWith ("\n" + cmn::Localization::getRestartNotice()));

    // Back to English: the button goes off again.
    row.getLanguageBox().setSelectedId (1, juce::sendNotificationSync);
    flushLanguageRowMessages();
    EXPECT_EQ (loc().currentFileName, "");
    EXPECT_FALSE (row.getInfoButton().isEnabled());
    // Going back to English is a change of language as well and shows the notice again.
    EXPECT_EQ (takeShownHelp().size(), 1u);
}

TEST_F (LanguagePrefsTest, UnloadableFileSelectsEnglishAndStillShowsTheNotice)
{
    installTwinLanguages();
    LanguagePrefs row ({});
    // Starts from a loaded file, so the empty name checked at the end proves a real fall back to
    // English and not just the initial state.
    loc().changeLanguage (folder.getChildFile (fileName ("de_anna")));
    flushLanguageRowMessages();
    // Deleted after the scan, so the file is still in the list and can be chosen but no longer
    // loaded.
    ASSERT_TRUE (folder.getChildFile (fileName ("de_bernd")).deleteFile());

    row.getLanguageBox().setSelectedId (idOf ("de_bernd"), juce::sendNotificationSync);
    flushLanguageRowMessages();
    // The second flush handles messages that were posted while the first one ran.
    flushLanguageRowMessages();
    EXPECT_EQ (loc().currentFileName, "");
    EXPECT_FALSE (row.getInfoButton().isEnabled());
    EXPECT_EQ (takeShownHelp().size(), 1u);
    EXPECT_EQ (row.getLanguageBox().getSelectedId(), 1);
}

TEST_F (LanguagePrefsTest, DownloadItemOpensThePageAndPutsTheSelectionBack)
{
    installTwinLanguages();
    loc().changeLanguage (folder.getChildFile (fileName ("de_bernd")));
    const juce::String address ("https://vendor.test/vantrel-qor-language-files");
    LanguagePrefs row (address);
    row.getLanguageBox().setSelectedId (LanguagePrefs::downloadItemId, juce::sendNotificationSync);
    EXPECT_TRUE (launches.isEmpty());

    flushLanguageRowMessages();
    ASSERT_EQ (launches.size(), 1);
    // The launcher's arguments were joined with "|", so this checks that the address is the last
    // of them, whole and unchanged.
    EXPECT_TRUE (launches[0].endsWith ("|" + address)) << launches[0];
    // The download entry is an action and not a language, so the box must return to the file in
    // use. No restart notice appears either, as the language stays the same.
    EXPECT_EQ (row.getLanguageBox().getSelectedId(), idOf ("de_bernd"));
    EXPECT_EQ (loc().currentFileName, fileName ("de_bernd"));
    EXPECT_TRUE (takeShownHelp().empty());
}

TEST_F (LanguagePrefsTest, ADownloadAddressThatIsNotAWebPageOpensNothing)
{
    // The address comes from the settings or the vendor site: a local file is never opened.
    juce::TemporaryFile temporary (".sh");
    // The file really exists, so a launch cannot fail to happen just because its target is
    // missing.
    ASSERT_TRUE (temporary.getFile().replaceWithText ("echo"));
    LanguagePrefs row (juce::URL (temporary.getFile()).toString (false));
    row.getLanguageBox().setSelectedId (LanguagePrefs::downloadItemId, juce::sendNotificationSync);
    flushLanguageRowMessages();
    EXPECT_TRUE (launches.isEmpty()) << launches.joinIntoString (" ");
}

TEST_F (LanguagePrefsTest, RowDeletedBeforeThePostedStepStillChangesTheLanguage)
{
    installTwinLanguages();
    auto row = std::make_unique<LanguagePrefs> (juce::String());
    row->getLanguageBox().setSelectedId (idOf ("de_anna"), juce::sendNotificationSync);
    // Deleted between the choice and its posted reaction. That step must not rely on the row: the
    // language still changes, while the notice is left out.
    row.reset();
    flushLanguageRowMessages();
    EXPECT_EQ (loc().currentFileName, fileName ("de_anna"));
    EXPECT_TRUE (takeShownHelp().empty());
}

TEST_F (LanguagePrefsTest, ChangeMadeElsewhereRefillsTheBoxAndKeepsTheButtonState)
{
    LanguagePrefs row ({});
    EXPECT_FALSE (row.getInfoButton().isEnabled());

    // Lies outside the languages folder and is brought in by the install call, so the row can
    // learn of it only through the change it is told about.
    const auto source = app->getRoot().getChildFile (fileName ("fr"));
    source.replaceWithText ("language: Francais\ncontributor: Marie\n\"Cancel\" = \"Annuler\"\n");
    loc().installLanguageFile (source);
    flushLanguageRowMessages();
    flushLanguageRowMessages();

    ASSERT_EQ (loc().language, "Francais");
    EXPECT_EQ (row.getLanguageBox().getText(), "Francais");
    // The refill updates the entries and the selection but leaves the button as it was when the
    // row was built.
    EXPECT_FALSE (row.getInfoButton().isEnabled());
    takeShownHelp();
}

TEST (LanguagePrefsInfo, DownloadPageLiesBelowTheVendorSite)
{
    EXPECT_EQ (LanguagePrefs::downloadAddressFor ("https://vendor.test"), "https://vendor.test/vantrel-qor-language-files");
    EXPECT_EQ (LanguagePrefs::downloadAddressFor (""), "");
    // An address of blanks counts as none, so it yields an empty address. An empty address is what
    // keeps the download entry out of the box.
    EXPECT_EQ (LanguagePrefs::downloadAddressFor ("  "), "");
}

TEST (LanguagePrefsInfo, WidthFollowsLongTitles)
{
    EXPECT_EQ (LanguagePrefs::infoWidthFor ("Language file info"), 105);
    // Three units for each character, but at least 105. A title of 35 characters gives exactly
    // 105, and the 36th is the first to widen it, to 108.
    EXPECT_EQ (LanguagePrefs::infoWidthFor (juce::String::repeatedString ("x", 35)), 105);
    EXPECT_EQ (LanguagePrefs::infoWidthFor (juce::String::repeatedString ("x", 36)), 108);
    EXPECT_EQ (LanguagePrefs::infoWidthFor ({}), 105);
}

TEST (LanguagePrefsInfo, CommentWrappingTable)
{
    struct Case
    {
        const char* comments;
        int width;
        juce::StringArray lines;
    };
    // Each word is added together with a blank, and the length is compared afterwards. With "ab cd
    // ef" and width 6, "ab cd " reaches 6 and closes, so "ef " starts a new line. With width 7
    // those 6 are too few, "ef " joins them and closes the line at 9, and an empty last line
    // remains.
    const Case cases[] = {
        { "one", 10, { "one " } },
        // The word that makes the line reach the width closes it; the last line may be empty.
        { "abcd efgh", 5, { "abcd ", "efgh ", "" } },
        { "ab cd ef", 6, { "ab cd ", "ef " } },
        { "ab cd ef", 7, { "ab cd ef ", "" } },
        // Two adjacent blanks give an empty word, which still adds its blank.
        { "ab  cd", 20, { "ab  cd " } },
        // A stretch between apostrophes is one word, apostrophes kept.
        { "say 'a b c' now", 4, { "say ", "'a b c' ", "now ", "" } },
        { "say 'a b c' now", 9, { "say 'a b c' ", "now " } },
        // Surrounding blanks are trimmed first.
        { "   padded   ", 50, { "padded " } },
    };
    for (const auto& c : cases)
        EXPECT_EQ (LanguagePrefs::wrapComments (c.comments, c.width), c.lines) << c.comments << " / " << c.width;
}

TEST_F (LanguagePrefsTest, InfoTextHoldsTheHeadersAndEndsWithABlankLine)
{
    auto& l = loc();
    // The headers are set directly, so the text can be checked without writing or loading a file.
    l.currentFileName = "de.vn_lang";
    l.language = "Deutsch";
    l.countries = "";
    l.contributor = "Anna";
    l.comments = "  short note  ";
    const auto text = LanguagePrefs::buildInfoText (l, 105);
    // The comments pass through the wrapping, which trims them and leaves one blank after the last
    // word. The final line holds as many blanks as the width passed in, here 105.
    const juce::String expected = "File:\nde.vn_lang\n\nLanguage:\nDeutsch\n\nContributor:\nAnna\n\n"
                                  "Comments:\nshort note \n\n"
                                  + juce::String::repeatedString (" ", 105);
    EXPECT_EQ (text, expected);

    l.currentFileName = l.language = l.contributor = l.comments = {};
    // Empty headers drop out together with their titles, which leaves just the last line. At width
    // 0 it still holds one blank.
    EXPECT_EQ (LanguagePrefs::buildInfoText (l, 0), " ");
}

TEST_F (LanguagePrefsTest, InfoButtonShowsTheFileHeaderInACallOut)
{
    installTwinLanguages();
    loc().changeLanguage (folder.getChildFile (fileName ("de_anna")));
    LanguagePrefs row ({});
    // triggerClick posts the click instead of running it, so the call-out appears during the
    // flush.
    row.getInfoButton().triggerClick();
    flushLanguageRowMessages();
    const auto shown = takeShownHelp();
    ASSERT_EQ (shown.size(), 1u);
    EXPECT_EQ (shown[0].title, "Language file info");
    EXPECT_TRUE (shown[0].text.startsWith ("File:\n" + fileName ("de_anna") + "\n\nLanguage:\nDeutsch\n")) << shown[0].text;
}
} // namespace
