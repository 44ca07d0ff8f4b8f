/*
 * Checks the lists of recent files and folders that an application object keeps under registered
 * keys, from adding an entry to restoring it from the settings. A test makes its own application,
 * registers a key, except where the lack of one is tested, and then adds files or fills the
 * settings. Adding a local file updates two lists, one of files and one of their parent folders.
 * The lists run from newest to oldest, and a file list holds at most ten entries. None of the
 * files added here is created on disk.
 */
#include "tests/support/TestApp.h"

#include "common/core/DialogFolder.h"

#include <gtest/gtest.h>

namespace
{
using qor::test::TestApp;

// Gives the entries as texts, newest first. A test that compares files turns a text back with
// FileURL::fromDecodedText.
juce::StringArray entries (cmn::AppBase& app, const juce::String& key)
{
    return cmn::RecentLists::entriesOf (app.getRecentFiles (key));
}

TEST (RecentLists, RepeatedFileMovesToTheFrontAndTheEleventhPushesTheOldestOut)
{
    auto app = TestApp::create();
    app->registerRecentListKey ("qor.preset");
    const auto folder = app->getRoot();

    for (int i = 0; i < 10; ++i)
        app->addRecentFile ("qor.preset", cmn::FileURL (folder.getChildFile ("p" + juce::String (i) + ".xml")));
    ASSERT_EQ (entries (*app, "qor.preset").size(), 10);

    // The order is now p9 down to p0, so p3 is the seventh entry. Adding it again moves it to the
    // front, and the count stays ten.
    app->addRecentFile ("qor.preset", cmn::FileURL (folder.getChildFile ("p3.xml")));
    auto list = entries (*app, "qor.preset");
    EXPECT_EQ (list.size(), 10);
    EXPECT_EQ (cmn::FileURL::fromDecodedText (list[0]).getLocalFile(), folder.getChildFile ("p3.xml"));
    // The search starts at index 1, behind the front entry, so -1 means that no second p3 was left
    // at its old place.
    EXPECT_EQ (list.indexOf (list[0], false, 1), -1) << "one entry per file";

    // The list is now p3, p9 to p4, p2, p1, p0, so one more file pushes out p0.
    app->addRecentFile ("qor.preset", cmn::FileURL (folder.getChildFile ("new.xml")));
    list = entries (*app, "qor.preset");
    EXPECT_EQ (list.size(), 10);
    EXPECT_EQ (cmn::FileURL::fromDecodedText (list[0]).getLocalFile(), folder.getChildFile ("new.xml"));
    for (auto& e : list)
        EXPECT_NE (cmn::FileURL::fromDecodedText (e).getLocalFile(), folder.getChildFile ("p0.xml")) << "the oldest is gone";
}

TEST (RecentLists, UnregisteredKeyDoesNothing)
{
    auto app = TestApp::create();
    app->addRecentFile ("nobody", cmn::FileURL (juce::File ("/tmp/a.wav")));
    // The file list of an unregistered key can still be asked for its count, unlike the folder
    // list, which is a null pointer.
    EXPECT_EQ (app->getRecentFiles ("nobody").getNumFiles(), 0);
    EXPECT_FALSE (app->getSettings()->containsKey ("recent_nobody_files"));
}

TEST (RecentLists, KeyWithBlankIsStoredAndRestoredUnderUnderscores)
{
    // The name tells one decoding from two: a second pass would turn %41 into A and, with JUCE's
    // URL decoding, the plus into a blank, which names another file.
    const juce::File awkward ("/tmp/My Takes/Solo+Rhythm 100%41.wav");
    juce::File settingsFile;
    {
        auto app = TestApp::create();
        app->registerRecentListKey ("my key");
        app->addRecentFile ("my key", cmn::FileURL (awkward));
        EXPECT_TRUE (app->getSettings()->containsKey ("recent_my_key_files"));
        EXPECT_EQ (app->getSettings()->getValue ("recent_my_key_dirs"), "/tmp/My Takes");

        // A second instance over the same stored settings restores the lists at initialise.
        const auto stored = app->getSettings()->getAllProperties();
        // The stored properties were copied, so they outlive the first application.
        app.reset();

        auto restored = TestApp::create();
        restored->registerRecentListKey ("my key");
        for (int i = 0; i < stored.size(); ++i)
            restored->getSettings()->setValue (stored.getAllKeys()[i], stored.getAllValues()[i]);
        // The key and the settings have to be in place before this call, because it fills the
        // lists from them.
        restored->initialise();
        const auto list = entries (*restored, "my key");
        ASSERT_EQ (list.size(), 1);
        EXPECT_EQ (cmn::FileURL::fromDecodedText (list[0]).getLocalFile(), awkward) << "decoded exactly once";
    }
}

TEST (RecentLists, RecentDirectorySkipsDeletedFoldersThenFallsBack)
{
    auto app = TestApp::create();
    app->registerRecentListKey ("qor.audio");
    const auto a = app->getRoot().getChildFile ("a");
    const auto b = app->getRoot().getChildFile ("b");
    ASSERT_TRUE (a.createDirectory());
    ASSERT_TRUE (b.createDirectory());
    app->addRecentFile ("qor.audio", cmn::FileURL (a.getChildFile ("1.wav")));
    app->addRecentFile ("qor.audio", cmn::FileURL (b.getChildFile ("2.wav")));

    // b was added last, so it is the first choice. With b deleted the answer is the next older
    // folder, a.
    EXPECT_EQ (app->getRecentDirectory ("qor.audio", {}), b);
    ASSERT_TRUE (b.deleteRecursively());
    EXPECT_EQ (app->getRecentDirectory ("qor.audio", {}), a);
    ASSERT_TRUE (a.deleteRecursively());

    const auto fallback = app->getRoot();
    EXPECT_EQ (app->getRecentDirectory ("qor.audio", fallback), fallback);
    // Past a missing fallback, the folder every dialog starts in without one of its own: the
    // documents folder when it exists, else the home folder.
    EXPECT_EQ (app->getRecentDirectory ("qor.audio", app->getRoot().getChildFile ("missing")), cmn::DialogFolder::getDefault());
    EXPECT_TRUE (app->getRecentDirectory ("qor.audio", app->getRoot().getChildFile ("missing")).isDirectory());
    // A file is no folder to start in.
    const auto file = app->getRoot().getChildFile ("notes.txt");
    ASSERT_TRUE (file.replaceWithText ("x"));
    EXPECT_EQ (app->getRecentDirectory ("qor.audio", file), cmn::DialogFolder::getDefault());
}

TEST (RecentLists, WebAddressHasNoFolderEntry)
{
    auto app = TestApp::create();
    app->registerRecentListKey ("qor.impulse");
    // A web address goes into the file list unchanged, but it has no local parent folder to
    // remember.
    app->addRecentFile ("qor.impulse", cmn::FileURL ("https://example.org/ir/room.wav"));
    EXPECT_EQ (entries (*app, "qor.impulse"), juce::StringArray ("https://example.org/ir/room.wav"));
    EXPECT_EQ (app->getSettings()->getValue ("recent_qor.impulse_dirs"), "");
}
} // namespace

namespace
{
TEST (RecentLists, RestoredListIsCutToItsMaximum)
{
    auto app = qor::test::TestApp::create();
    app->registerRecentListKey ("qor.backup");
    juce::StringArray lines;
    for (int i = 0; i < 12; ++i)
        lines.add ("/tmp/backup" + juce::String (i) + ".bak");
    // The line break at the start and the blank last line must not become entries, so index 0 has
    // to be backup0. Of the twelve lines the first ten stay, and backup10 and backup11 are
    // dropped.
    app->getSettings()->setValue ("recent_qor.backup_files", "\n" + lines.joinIntoString ("\n") + "\n  ");
    app->initialise();

    const auto list = cmn::RecentLists::entriesOf (app->getRecentFiles ("qor.backup"));
    ASSERT_EQ (list.size(), 10);
    EXPECT_EQ (list[0], lines[0]);
    EXPECT_EQ (list[9], lines[9]);
}
} // namespace

namespace
{
TEST (RecentLists, FoldersListIsReachableForARegisteredKeyOnly)
{
    auto app = qor::test::TestApp::create();
    // Without a registration the result is a null pointer, so a caller has to check it. A
    // registered key has a list even while that is empty.
    EXPECT_EQ (app->getRecentFolders ("qor.audio"), nullptr);
    app->registerRecentListKey ("qor.audio");
    auto* folders = app->getRecentFolders ("qor.audio");
    ASSERT_NE (folders, nullptr);
    EXPECT_EQ (folders->getNumFiles(), 0);

    const auto file = app->getRoot().getChildFile ("takes/a.wav");
    // The pointer taken before this call stays valid and shows the new folder, although "takes"
    // does not exist on disk.
    app->addRecentFile ("qor.audio", cmn::FileURL (file));
    EXPECT_EQ (cmn::RecentLists::entriesOf (*folders), juce::StringArray (file.getParentDirectory().getFullPathName()));
    EXPECT_EQ (folders, app->getRecentFolders ("qor.audio")) << "the same list, not a copy";
}
} // namespace
