/*
 * Drives cmn::Localization through a test application with its own root folder. A test writes
 * language files with LanguageApp, then compares the localization's public fields, the results of
 * TRANS and the stored trans.lang value. The first getLocalization() call makes the folder, scans
 * it and reselects the remembered language, so files and settings meant for that scan must be in
 * place before it. Notifications and alert boxes are posted, so a test has to pump messages before
 * it can count them.
 */
#include "common/app/Localization.h"
#include "tests/support/MessagePump.h"
#include "tests/support/TestApp.h"

#include <gtest/gtest.h>

namespace
{
using qor::test::TestApp;

// The product's configuration: its own language-file suffix.
class LanguageApp : public TestApp
{
public:
    static std::unique_ptr<LanguageApp> create()
    {
        auto* created = cmn::AppBase::getOrCreateInstance ([] { return new LanguageApp(); });
        // The cast is unchecked, so the instance returned must be a LanguageApp. The unique_ptr
        // owns it, and the end of the test runs the clean-up in the destructor.
        return std::unique_ptr<LanguageApp> (static_cast<LanguageApp*> (created));
    }

    ~LanguageApp() override
    {
        // Runs while the object is still a LanguageApp, so virtual calls made during the release
        // still reach its overrides; from the base destructor they no longer would.
        releaseServices();
        cmn::Localization::languageFileSuffix = "vn_lang";
        // The mappings belong to the whole process. Left in place, "Cancel" would still read
        // "Abbrechen" in the next test.
        juce::LocalisedStrings::setCurrentMappings (nullptr);
    }

    void configureLocalization (cmn::Localization&) override { cmn::Localization::languageFileSuffix = "dvo_lang"; }

    juce::File languagesFolder() const
    {
        // Written out as a literal, so the comparison with loc.languagesFolder does not lean on
        // editionFolderName().
        return getRoot().getChildFile ("Morvik/Shared/languages/vantrel_dravo_1");
    }

    // With installed false the file goes to the root, outside the scanned folder, to serve as a
    // source for installLanguageFile(). A file of the same name is overwritten, which the
    // reinstall test uses to change its source.
    juce::File writeLanguageFile (const juce::String& name, const juce::String& text, bool installed = true) const
    {
        const auto file = (installed ? languagesFolder() : getRoot()).getChildFile (name);
        file.getParentDirectory().createDirectory();
        file.replaceWithText (text);
        return file;
    }
};

struct LanguageCountingListener : cmn::Localization::Listener
{
    void languageChanged() override { ++calls; }
    int calls = 0;
};

// Posts a marker behind whatever is already queued and pumps until it has run. Posted calls run in
// order, so earlier notifications have had their turn by then and a count that did not rise means
// none was sent.
void flushPostedCalls()
{
    bool done = false;
    juce::MessageManager::callAsync ([&] { done = true; });
    ASSERT_TRUE (qor::test::pumpMessagesUntil ([&] { return done; }));
}

const char* const german = "language: Deutsch\ncontributor: Anna\ncountries: de at ch\n\"Cancel\" = \"Abbrechen\"\n";

TEST (Localization, LanguagesFolderIsMadeBelowTheSharedFolder)
{
    auto app = LanguageApp::create();
    auto& loc = app->getLocalization();
    EXPECT_EQ (loc.languagesFolder, app->languagesFolder());
    EXPECT_TRUE (loc.languagesFolder.isDirectory());
    // The three lists run in parallel by index, and entry 0 is the built-in English.
    EXPECT_EQ (loc.languageNames, juce::StringArray ("English (default)"));
    EXPECT_EQ (loc.contributors, juce::StringArray ("Default English language"));
    // This is a list holding one empty string, not an empty list: the built-in entry has no file
    // behind it.
    EXPECT_EQ (loc.fileNames, juce::StringArray (""));
}

TEST (Localization, PlainFileInPlaceOfTheFolderIsReplaced)
{
    auto app = LanguageApp::create();
    // The file blocks a parent of the edition folder, and it has to exist before the first
    // getLocalization() call, which makes the folders.
    const auto languages = app->getRoot().getChildFile ("Morvik/Shared/languages");
    languages.getParentDirectory().createDirectory();
    ASSERT_TRUE (languages.replaceWithText ("in the way"));
    EXPECT_TRUE (app->getLocalization().languagesFolder.isDirectory());
}

TEST (Localization, EditionFolderIgnoresPlugin)
{
    EXPECT_EQ (cmn::Localization::editionFolderName ("Vantrel Dravo", 1), "vantrel_dravo_1");
    EXPECT_EQ (cmn::Localization::editionFolderName ("Vantrel Dravo Plugin", 1), "vantrel_dravo_1");
    // Inside the name the dropped word leaves three underscores, since runs are not collapsed; at
    // the end, as in the case above, it leaves nothing.
    EXPECT_EQ (cmn::Localization::editionFolderName ("Vantrel plugin Dravo", 2), "vantrel___dravo_2");
}

TEST (Localization, HeadersInAnyCaseAndTheTranslationTable)
{
    auto app = LanguageApp::create();
    auto& loc = app->getLocalization();
    const auto file = app->writeLanguageFile ("de.dvo_lang",
                                              "  LANGUAGE:   Deutsch  \nContributor: Anna\nCOUNTRIES: de at\n"
                                              "comments:  a note \n\"Cancel\" = \"Abbrechen\"\n");
    // Keys match in any case and blanks around key and value are trimmed: "  LANGUAGE:   Deutsch
    // " gives "Deutsch".
    loc.changeLanguage (file);
    EXPECT_EQ (loc.currentFileName, "de.dvo_lang");
    EXPECT_EQ (loc.language, "Deutsch");
    EXPECT_EQ (loc.contributor, "Anna");
    EXPECT_EQ (loc.countries, "de at");
    EXPECT_EQ (loc.comments, "a note");
    EXPECT_EQ (TRANS ("Cancel"), "Abbrechen");
    EXPECT_EQ (app->getSettings()->getValue ("trans.lang"), "de.dvo_lang");

    // A default File selects the built-in English: the header fields are cleared and TRANS gives
    // back its argument.
    loc.changeLanguage (juce::File());
    EXPECT_EQ (TRANS ("Cancel"), "Cancel");
    EXPECT_EQ (loc.currentFileName, "");
    EXPECT_EQ (loc.language, "");
    // The fallback "absent" tells a stored empty value from a missing key; the choice of English
    // is stored as empty.
    EXPECT_EQ (app->getSettings()->getValue ("trans.lang", "absent"), "");
}

TEST (Localization, LaterHeaderLineWinsAndAnEmptyValueClears)
{
    auto app = LanguageApp::create();
    auto& loc = app->getLocalization();
    loc.changeLanguage (app->writeLanguageFile ("a.dvo_lang", "language: First\nlanguage: Second\ncontributor: X\n"
                                                              "contributor:\ncountries: c\ncomments: d\n"));
    EXPECT_EQ (loc.language, "Second");
    // The second contributor line has no value and still counts, so it wipes the X of the first.
    EXPECT_EQ (loc.contributor, "");
}

TEST (Localization, ScanListsValidFilesAndReselectsTheRememberedOne)
{
    auto app = LanguageApp::create();
    app->writeLanguageFile ("de.dvo_lang", german);
    app->writeLanguageFile ("fr.dvo_lang", "language: Francais\n");
    app->writeLanguageFile ("nolanguage.dvo_lang", "contributor: Nobody\n");
    app->writeLanguageFile ("other.txt", "language: Ignored\n");
    // Must be set before getLocalization(), as the reselection happens during that first call.
    app->getSettings()->setValue ("trans.lang", "de.dvo_lang");

    auto& loc = app->getLocalization();
    // English, Deutsch and Francais. The file without a language header and the one with another
    // suffix are left out.
    ASSERT_EQ (loc.languageNames.size(), 3);
    EXPECT_EQ (loc.languageNames[0], "English (default)");
    EXPECT_TRUE (loc.languageNames.contains ("Deutsch"));
    // Looked up by name because the test assumes no order among the files; only English has a
    // fixed place. indexOf() gives -1 for a missing name, so the assertion below also guards the
    // indexing.
    const auto fr = loc.languageNames.indexOf ("Francais");
    ASSERT_GT (fr, 0);
    EXPECT_EQ (loc.contributors[fr], " ") << "a missing contributor is listed as one blank";
    EXPECT_EQ (loc.fileNames[fr], "fr.dvo_lang");
    EXPECT_EQ (loc.currentFileName, "de.dvo_lang");
    EXPECT_EQ (TRANS ("Cancel"), "Abbrechen");
}

TEST (Localization, RememberedFileThatIsGoneSelectsEnglish)
{
    auto app = LanguageApp::create();
    app->getSettings()->setValue ("trans.lang", "gone.dvo_lang");
    auto& loc = app->getLocalization();
    EXPECT_EQ (loc.currentFileName, "");
    // The stale name is not kept: falling back to English overwrites it with an empty value.
    EXPECT_EQ (app->getSettings()->getValue ("trans.lang", "absent"), "");
}

TEST (Localization, ListenersAreToldAsynchronouslyAndOnlyOfRealChanges)
{
    auto app = LanguageApp::create();
    auto& loc = app->getLocalization();
    LanguageCountingListener listener;
    loc.addListener (&listener);
    const auto file = app->writeLanguageFile ("de.dvo_lang", german);

    loc.changeLanguage (file);
    EXPECT_EQ (listener.calls, 0) << "never called directly";
    flushPostedCalls();
    EXPECT_EQ (listener.calls, 1);

    loc.changeLanguage (file);
    // Without this flush a second notification could still be waiting in the queue and the count
    // of 1 would prove nothing.
    flushPostedCalls();
    EXPECT_EQ (listener.calls, 1) << "the same file again is no change";
    // The listener is declared after app and so is destroyed first; it has to leave the list
    // before that.
    loc.removeListener (&listener);
}

TEST (Localization, InstallCopiesSelectsAndAsksForARestart)
{
    auto app = LanguageApp::create();
    auto& loc = app->getLocalization();
    const auto source = app->writeLanguageFile ("German.txt", german, false);

    loc.installLanguageFile (source);
    // The copy keeps the base name and takes the product's suffix: German.txt becomes
    // German.dvo_lang.
    const auto installed = app->languagesFolder().getChildFile ("German.dvo_lang");
    ASSERT_TRUE (installed.existsAsFile());
    EXPECT_EQ (installed.loadFileAsString(), source.loadFileAsString());
    EXPECT_EQ (loc.currentFileName, "German.dvo_lang");
    EXPECT_EQ (loc.languageNames.size(), 2);

    ASSERT_TRUE (qor::test::pumpMessagesUntil ([&] { return ! app->alerts().shown.empty(); }));
    // The product's name stands where the notice has its _APP_ placeholder. The text stays English
    // because the installed file does not translate it.
    EXPECT_EQ (app->alerts().shown[0].alert.message,
               "Please restart the Vantrel Dravo for the new display language to take effect.");
}

TEST (Localization, ReinstallSameHeadersOverwritesOtherHeadersNumbers)
{
    auto app = LanguageApp::create();
    auto& loc = app->getLocalization();
    loc.installLanguageFile (app->writeLanguageFile ("German.txt", german, false));
    // Only the translations differ here, so the file counts as the same one and replaces
    // German.dvo_lang.
    loc.installLanguageFile (app->writeLanguageFile ("German.txt", juce::String (german) + "\"OK\" = \"Gut\"\n", false));
    EXPECT_EQ (loc.languageNames.size(), 2) << "same language and contributor: overwritten";
    EXPECT_EQ (TRANS ("OK"), "Gut");
    EXPECT_FALSE (app->languagesFolder().getChildFile ("German1.dvo_lang").exists());

    // Another contributor makes it a different translation. The name German.dvo_lang is taken, so
    // a number is put before the suffix.
    loc.installLanguageFile (app->writeLanguageFile ("German.txt", "language: Deutsch\ncontributor: Ben\n", false));
    EXPECT_EQ (loc.languageNames.size(), 3);
    EXPECT_TRUE (app->languagesFolder().getChildFile ("German1.dvo_lang").existsAsFile());
    EXPECT_EQ (loc.currentFileName, "German1.dvo_lang");
}

TEST (Localization, InvalidFileIsRefusedWithItsPath)
{
    auto app = LanguageApp::create();
    auto& loc = app->getLocalization();
    const auto source = app->writeLanguageFile ("Broken.txt", "contributor: Someone\n", false);
    loc.installLanguageFile (source);
    // A source that does not exist is refused with an error box as well, hence the wait for two.
    loc.installLanguageFile (app->getRoot().getChildFile ("missing.txt"));

    ASSERT_TRUE (qor::test::pumpMessagesUntil ([&] { return app->alerts().shown.size() == 2; }));
    EXPECT_EQ (app->alerts().shown[0].alert.kind, cmn::AlertPresenter::Kind::error);
    EXPECT_EQ (app->alerts().shown[0].alert.message, "Invalid language file format: " + source.getFullPathName());
    EXPECT_EQ (loc.languageNames.size(), 1);
    EXPECT_EQ (app->languagesFolder().getNumberOfChildFiles (juce::File::findFiles), 0);
}

// An English entry matching the file's headers must not turn the languages folder into the
// write target.
TEST (Localization, FileWithTheBuiltInHeadersIsInstalledAsAFile)
{
    auto app = LanguageApp::create();
    auto& loc = app->getLocalization();
    // These headers equal entry 0, whose file name is empty. getChildFile() with an empty name
    // gives the folder itself, so overwriting the matching entry would aim at the folder.
    loc.installLanguageFile (app->writeLanguageFile (
        "English.txt", "language: English (default)\ncontributor: Default English language\n", false));
    EXPECT_TRUE (app->languagesFolder().isDirectory());
    EXPECT_TRUE (app->languagesFolder().getChildFile ("English.dvo_lang").existsAsFile());
    EXPECT_EQ (loc.languageNames.size(), 2);
}

TEST (Localization, RestartNoticeWithoutThePlaceholderIsShownAsTranslated)
{
    auto app = LanguageApp::create();
    auto& loc = app->getLocalization();
    loc.changeLanguage (app->writeLanguageFile (
        "x.dvo_lang", "language: X\n\"Please restart the _APP_ for the new display language to take effect.\" = \"Neu starten\"\n"));
    EXPECT_EQ (cmn::Localization::getRestartNotice(), "Neu starten");
}

TEST (Localization, SelectionIsStoredWhenTheLocalizationGoes)
{
    auto app = LanguageApp::create();
    app->initialise();
    app->getLocalization().changeLanguage (app->writeLanguageFile ("de.dvo_lang", german));
    // Changes the setting behind the localization's back; shutdown() must write the current
    // selection over it.
    app->getSettings()->setValue ("trans.lang", "tampered");
    app->shutdown();
    EXPECT_EQ (app->getSettings()->getValue ("trans.lang"), "de.dvo_lang");
}
} // namespace

namespace
{
TEST (Localization, NotificationIsDroppedWhenTheLocalizationIsGone)
{
    auto app = LanguageApp::create();
    LanguageCountingListener listener;
    app->getLocalization().addListener (&listener);
    app->getLocalization().changeLanguage (app->writeLanguageFile ("de.dvo_lang", german));
    app->initialise();
    // The notification is still queued when the localization goes, so the flush below runs it with
    // nobody left to tell.
    app->shutdown();
    flushPostedCalls();
    EXPECT_EQ (listener.calls, 0);
}
} // namespace
