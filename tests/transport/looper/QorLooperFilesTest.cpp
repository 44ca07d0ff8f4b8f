/*
 * Checks how the looper picks the folder and the name for its next loop file. The looper's random
 * source is replaced by a queue of numbers, so the names can be foretold: two draws, written in
 * hex one after the other, make one name. Folder and name are settled before anything is recorded,
 * so the tests look at the returned path and at the disk, not at audio.
 */
#include "tests/transport/looper/LooperTestSupport.h"
#include "transport/looper/QorLooper.h"

#include <deque>

namespace
{
struct LoopFilesTest : public ::testing::Test
{
    qor::test::LooperFolder data;
    qor::QorLooper looper { nullptr };
    std::deque<int> draws;

    void SetUp() override
    {
        looper.randomSource = [this]
        {
            // An empty queue gives 7, so tests that do not care about the name need no numbers.
            const auto next = draws.empty() ? 7 : draws.front();
            if (! draws.empty())
                draws.pop_front();
            return next;
        };
    }
};
} // namespace

TEST_F (LoopFilesTest, LoopFilesLieInLooperFilesBesideTheConfigurationAndAreNotCreated)
{
    // -1 is written as its unsigned bits, ffffffff, and 0x0000abcd without its leading zeros.
    draws = { 0x0000abcd, -1 };
    const auto path = looper.prepareNextLoopFile();
    const auto folder = data.folder.getChildFile ("LooperFiles");
    EXPECT_EQ (path, folder.getChildFile ("loop_abcdffffffff.aiff").getFullPathName());
    EXPECT_TRUE (folder.isDirectory());
    EXPECT_FALSE (juce::File (path).exists());
    EXPECT_EQ (looper.loopsFolder, folder.getFullPathName());
    EXPECT_TRUE (data.services->errors.isEmpty());
}

TEST_F (LoopFilesTest, ATakenNameIsDrawnAgain)
{
    const auto folder = data.folder.getChildFile ("LooperFiles");
    folder.createDirectory();
    folder.getChildFile ("loop_12.aiff").replaceWithText ("taken");
    // The first pair gives loop_12.aiff, which exists, so a second pair is drawn and gives
    // loop_3f40.aiff.
    draws = { 1, 2, 0x3f, 0x40 };
    EXPECT_EQ (looper.makeUniqueLoopFile (folder), folder.getChildFile ("loop_3f40.aiff").getFullPathName());
}

TEST_F (LoopFilesTest, APlainFileNamedLooperFilesGivesTheNumberedNames)
{
    data.folder.getChildFile ("LooperFiles").replaceWithText ("a file");
    EXPECT_TRUE (looper.prepareNextLoopFile().startsWith (data.folder.getChildFile ("LooperFiles0").getFullPathName() + "/loop_"));

    // The looper remembers the folder it chose, so the memory is cleared to make it choose again.
    looper.loopsFolder.clear();
    data.folder.getChildFile ("LooperFiles0").deleteRecursively();
    data.folder.getChildFile ("LooperFiles0").replaceWithText ("another file");
    // The digits add up: LooperFiles and LooperFiles0 are both plain files now, so 1 is appended
    // to the latter.
    EXPECT_TRUE (looper.prepareNextLoopFile().startsWith (data.folder.getChildFile ("LooperFiles01").getFullPathName() + "/loop_"));
    EXPECT_TRUE (data.folder.getChildFile ("LooperFiles01").isDirectory());
}

TEST_F (LoopFilesTest, AFolderThatCannotBeMadeIsReportedAndGivesNoPath)
{
    const auto blocker = data.folder.getChildFile ("blocker");
    blocker.replaceWithText ("in the way");
    // A folder cannot be created below a plain file, whatever the user's permissions.
    data.services->appDataFolder = blocker.getChildFile ("data");
    // Started first, so that the check for a stopped looper below means something.
    looper.start();

    EXPECT_TRUE (looper.prepareNextLoopFile().isEmpty());
    ASSERT_EQ (data.services->errors.size(), 1);
    const auto expectedStart = "Looper error: Unable to create folder " + blocker.getChildFile ("data/LooperFiles").getFullPathName() + "\n";
    EXPECT_TRUE (data.services->errors[0].startsWith (expectedStart)) << data.services->errors[0];
    EXPECT_GT (data.services->errors[0].length(), expectedStart.length()) << "the system's reason follows";
    EXPECT_FALSE (looper.isStarted()) << "an error stops the looper";
    EXPECT_TRUE (looper.loopsFolder.isEmpty());
}
