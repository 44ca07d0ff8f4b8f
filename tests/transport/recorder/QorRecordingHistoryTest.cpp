// The recording history: what loads, in which order, and how entries are updated and removed.
#include "tests/transport/recorder/RecorderTestSupport.h"

#include <gtest/gtest.h>

using namespace qor;
using namespace qor::test;

namespace
{
// Writes the stored form directly, with paths only and no times, so a test can supply orders and
// entries the history itself would not produce.
void storeHistory (juce::PropertiesFile& properties, const juce::StringArray& paths)
{
    juce::XmlElement root ("rec_history");
    for (const auto& path : paths)
        root.createNewChildElement ("file")->setAttribute ("path", path);
    properties.setValue (QorRecordingHistory::historyKey, &root);
}

// Flattens the entries to paths in list order, so one comparison checks both content and order.
juce::StringArray pathsOf (const cmn::BaseRecorderHistory& history)
{
    juce::StringArray paths;
    for (const auto& item : history.getItems())
        paths.add (item->path);
    return paths;
}

// Makes a file whose creation time (in ms) is later than after's.
juce::File makeFileAfter (const juce::File& file, juce::int64 after)
{
    file.replaceWithText ("x");
    // An equal time counts as too early, because two files made in the same millisecond would have
    // no defined order. The file is remade until the clock has moved on.
    while (cmn::BaseRecorderHistory::getCreationTime (file) <= after)
    {
        file.deleteFile();
        file.replaceWithText ("x");
    }
    return file;
}

// Three files with strictly increasing creation times, so index 0 is the oldest and sorting has
// only one right answer.
struct HistoryFiles
{
    explicit HistoryFiles (const juce::File& folder)
    {
        // With zero as the bound, the first file needs no waiting.
        juce::int64 last = 0;
        for (const auto* name : { "a.wav", "b.wav", "c.wav" })
        {
            files.add (makeFileAfter (folder.getChildFile (name), last));
            last = cmn::BaseRecorderHistory::getCreationTime (files.getLast());
        }
    }
    juce::Array<juce::File> files; // oldest first
};

// A missing value makes load return false, which is distinct from a list that loads.
TEST (QorRecordingHistory, AbsentValueLoadsNothing)
{
    RecorderRig rig;
    QorRecordingHistory history (rig.properties.get());
    EXPECT_FALSE (history.load());
    EXPECT_TRUE (history.getItems().empty());
}

TEST (QorRecordingHistory, LoadsOldestFirstWhateverTheStoredOrder)
{
    RecorderRig rig;
    HistoryFiles made (rig.home.folder);
    // Stored as third, first, second, so neither keeping nor reversing the order would pass.
    storeHistory (*rig.properties, { made.files[2].getFullPathName(), made.files[0].getFullPathName(),
                                     made.files[1].getFullPathName() });
    QorRecordingHistory history (rig.properties.get());
    ASSERT_TRUE (history.load());
    EXPECT_EQ (pathsOf (history), (juce::StringArray { made.files[0].getFullPathName(), made.files[1].getFullPathName(),
                                                       made.files[2].getFullPathName() }));
    // Sorting alone doesn't count as a change; only dropped entries do, as the next test shows.
    EXPECT_FALSE (history.isModified());
    // The stored XML has no times, so this one was taken from the file while loading.
    EXPECT_EQ (history.getItems()[0]->time, cmn::BaseRecorderHistory::getCreationTime (made.files[0]));
}

TEST (QorRecordingHistory, DropsGoneFilesFoldersAndEmptyPathsAndSavesTheCleanedList)
{
    RecorderRig rig;
    HistoryFiles made (rig.home.folder);
    ASSERT_TRUE (made.files[1].deleteFile());
    // Six entries, of which two survive: the deleted file, a folder that exists, an empty path and
    // a relative path are all dropped.
    storeHistory (*rig.properties, { made.files[0].getFullPathName(), made.files[1].getFullPathName(),
                                     made.files[2].getFullPathName(), rig.home.folder.getFullPathName(), "",
                                     "relative.wav" });
    {
        QorRecordingHistory history (rig.properties.get());
        ASSERT_TRUE (history.load());
        EXPECT_EQ (pathsOf (history),
                   (juce::StringArray { made.files[0].getFullPathName(), made.files[2].getFullPathName() }));
        EXPECT_TRUE (history.isModified());
    } // saved as it goes

    // Reads the value back from the properties after the history's destructor has run, which is
    // what stored the shortened list.
    const auto root = juce::parseXML (rig.properties->getValue (QorRecordingHistory::historyKey));
    ASSERT_NE (root, nullptr);
    EXPECT_EQ (root->getNumChildElements(), 2);
}

TEST (QorRecordingHistory, DuplicatePathsBothLoadAndOnlyTheFirstIsUpdatedOrRemoved)
{
    RecorderRig rig;
    HistoryFiles made (rig.home.folder);
    const auto path = made.files[0].getFullPathName();
    storeHistory (*rig.properties, { path, path });
    QorRecordingHistory history (rig.properties.get());
    ASSERT_TRUE (history.load());
    ASSERT_EQ (history.getItems().size(), 2u);
    const auto loadedTime = history.getItems()[1]->time;

    // False means an existing entry was updated instead of a new one being added. The search stops
    // at the first match, so the second keeps its loaded time.
    EXPECT_FALSE (history.addOrUpdate (made.files[0], 12345));
    EXPECT_EQ (history.getItems()[0]->time, 12345);
    EXPECT_EQ (history.getItems()[1]->time, loadedTime);

    history.removeFile (made.files[0]);
    ASSERT_EQ (history.getItems().size(), 1u);
    // The remaining entry has the loaded time, not 12345, so it was the first duplicate that was
    // removed.
    EXPECT_EQ (history.getItems()[0]->time, loadedTime);
    EXPECT_TRUE (history.isModified());

    // Reset so that the next check sees only the effect of removing a file that is not in the
    // list, which must change nothing.
    history.setModified (false);
    history.removeFile (made.files[2]);
    EXPECT_FALSE (history.isModified());
}

// The history sorts by this time, so it must survive a rename.
TEST (QorRecordingHistory, CreationTimeIsTheBirthOrModificationTime)
{
    RecorderRig rig;
    const auto file = rig.home.folder.getChildFile ("t.wav");
    ASSERT_TRUE (file.replaceWithText ("x"));
    const auto created = cmn::BaseRecorderHistory::getCreationTime (file);
    EXPECT_GT (created, 0);
    // A rename moves the inode change time but not the birth time.
    const auto renamed = rig.home.folder.getChildFile ("u.wav");
    ASSERT_TRUE (file.moveFileTo (renamed));
    EXPECT_EQ (cmn::BaseRecorderHistory::getCreationTime (renamed), created);
    // The old name no longer exists, and a missing file gives 0 rather than an error.
    EXPECT_EQ (cmn::BaseRecorderHistory::getCreationTime (file), 0);
}
} // namespace
