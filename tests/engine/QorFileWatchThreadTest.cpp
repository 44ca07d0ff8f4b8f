#include "engine/QorFileWatchThread.h"

#include "tests/support/MessagePump.h"

#include <gtest/gtest.h>

#include <atomic>
#include <map>

#include <fcntl.h>
#include <sys/stat.h>

namespace
{
struct Recorder : qor::QorFileWatchThread::Listener
{
    void watchedFileChanged (int index) override { ++counts[index]; }
    std::map<int, int> counts;
};

class FileWatchTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        folder = juce::File::createTempFile ("filewatch");
        ASSERT_TRUE (folder.createDirectory());
        fileA = folder.getChildFile ("a.txt");
        fileB = folder.getChildFile ("b.txt");
        ASSERT_TRUE (fileA.replaceWithText ("a"));
        ASSERT_TRUE (fileB.replaceWithText ("b"));
        watcher.setSweepInterval (5);
        watcher.addListener (&recorder);
    }

    void TearDown() override
    {
        watcher.stop();
        watcher.removeListener (&recorder);
        folder.deleteRecursively();
    }

    static void touch (const juce::File& f)
    {
        f.setLastModificationTime (f.getLastModificationTime() + juce::RelativeTime::seconds (5));
    }

    juce::File folder, fileA, fileB;
    qor::QorFileWatchThread watcher { 3 };
    Recorder recorder;
};

TEST_F (FileWatchTest, ThreadIsNamedAndNotStartedByItsConstructor)
{
    EXPECT_EQ (watcher.getThreadName(), "FileWatch");
    EXPECT_FALSE (watcher.isThreadRunning());
    EXPECT_EQ (watcher.getNumFiles(), 3);
}

TEST_F (FileWatchTest, ModificationTimeIsWholeMilliseconds)
{
    // 1734238700 s and 123 456 789 ns: the nanoseconds are cut to whole milliseconds.
    const struct timespec times[2] = { { 1734238700, 123456789 }, { 1734238700, 123456789 } };
    ASSERT_EQ (::utimensat (AT_FDCWD, fileA.getFullPathName().toRawUTF8(), times, 0), 0);
    EXPECT_EQ (qor::QorFileWatchThread::readModificationTime (fileA.getFullPathName()), 1734238700123);
    EXPECT_EQ (qor::QorFileWatchThread::readModificationTime (""), 0);
    EXPECT_EQ (qor::QorFileWatchThread::readModificationTime (folder.getChildFile ("none").getFullPathName()), 0);
}

TEST_F (FileWatchTest, UnchangedFilesAndEmptyEntriesAreNeverReported)
{
    watcher.setWatchedFile (0, fileA);
    watcher.setWatchedFile (1, fileB);
    watcher.restart();

    // Entry 2 has an empty path; touching B after recording it lets us wait for a full sweep.
    touch (fileB);
    ASSERT_TRUE (qor::test::pumpMessagesUntil ([&] { return recorder.counts[1] >= 3; }));
    EXPECT_EQ (recorder.counts[0], 0);
    EXPECT_EQ (recorder.counts[2], 0);
}

TEST_F (FileWatchTest, ChangeIsReportedEverySweepUntilRecorded)
{
    watcher.setWatchedFile (0, fileA);
    watcher.restart();
    touch (fileA);

    ASSERT_TRUE (qor::test::pumpMessagesUntil ([&] { return recorder.counts[0] >= 2; }));

    // Recording the new time ends the reports: a later change of another entry proves that
    // further sweeps ran without reporting entry 0 again.
    watcher.setWatchedFile (0, fileA);
    qor::test::pumpMessagesFor (20); // deliver notifications posted before the record
    const auto reportsAfterRecord = recorder.counts[0];
    watcher.setWatchedFile (1, fileB);
    touch (fileB);
    ASSERT_TRUE (qor::test::pumpMessagesUntil ([&] { return recorder.counts[1] >= 3; }));
    EXPECT_EQ (recorder.counts[0], reportsAfterRecord);
}

TEST_F (FileWatchTest, DeletedFileIsReportedWhileMissing)
{
    watcher.setWatchedFile (0, fileA);
    watcher.restart();
    ASSERT_TRUE (fileA.deleteFile());
    EXPECT_TRUE (qor::test::pumpMessagesUntil ([&] { return recorder.counts[0] >= 3; }));
}

TEST_F (FileWatchTest, DirectoryOrMissingFileLeavesTheEntry)
{
    watcher.setWatchedFile (0, fileA);
    watcher.setWatchedFile (0, folder);
    watcher.setWatchedFile (0, folder.getChildFile ("missing"));
    watcher.restart();

    // Still watching A: touching it is reported.
    touch (fileA);
    EXPECT_TRUE (qor::test::pumpMessagesUntil ([&] { return recorder.counts[0] >= 1; }));
}

TEST_F (FileWatchTest, StopEndsASleepingThreadAndRestartResumes)
{
    watcher.setSweepInterval (60 * 1000);
    watcher.setWatchedFile (0, fileA);
    watcher.restart();
    ASSERT_TRUE (watcher.isThreadRunning());

    watcher.stop();
    EXPECT_FALSE (watcher.isThreadRunning());

    // The stored time survives the stop: a change made while stopped is reported afterwards.
    touch (fileA);
    watcher.setSweepInterval (5);
    watcher.restart();
    EXPECT_TRUE (qor::test::pumpMessagesUntil ([&] { return recorder.counts[0] >= 1; }));
}

TEST_F (FileWatchTest, StopDuringASweepEndsTheThreadWithoutForce)
{
    // A long sweep (128 entries with a pause after each) and an hour between sweeps: the stop
    // lands in a pause between two files. The wake-up it sends must end the thread there, not
    // leave it asleep for the interval until the stop's time-out kills it.
    struct KillRecorder : juce::Logger
    {
        void logMessage (const juce::String& message) override
        {
            if (message.contains ("killing thread by force"))
                ++kills;
        }
        std::atomic<int> kills { 0 };
    } logger;
    juce::Logger::setCurrentLogger (&logger);

    qor::QorFileWatchThread longSweep { 128 };
    Recorder reports;
    longSweep.addListener (&reports);
    for (int i = 0; i < 128; ++i)
        longSweep.setWatchedFile (i, fileA);
    longSweep.setSweepInterval (60 * 60 * 1000);
    touch (fileA);   // every entry now reports as the sweep passes it
    for (int round = 1; round <= 3; ++round)
    {
        longSweep.restart();
        ASSERT_TRUE (longSweep.isThreadRunning());
        // Somewhere inside the sweep: a few entries reported, most of the 128 still to come.
        ASSERT_TRUE (qor::test::pumpMessagesUntil ([&] { return reports.counts[round * 3] >= 1; }));
        longSweep.stop();
        EXPECT_FALSE (longSweep.isThreadRunning());
    }
    longSweep.removeListener (&reports);
    juce::Logger::setCurrentLogger (nullptr);
    EXPECT_EQ (logger.kills.load(), 0);
}

} // namespace

namespace
{
TEST_F (FileWatchTest, MarkedMissingFileStaysQuietUntilItAppears)
{
    // A file that could not be written is marked as it is (missing): sweeps leave it alone, and
    // the file's arrival is reported.
    watcher.setWatchedFile (0, fileA);
    ASSERT_TRUE (fileA.deleteFile());
    EXPECT_TRUE (watcher.hasChanged (0));
    watcher.markWatchedFile (0, fileA);
    EXPECT_FALSE (watcher.hasChanged (0));

    watcher.setWatchedFile (1, fileB);
    watcher.restart();
    touch (fileB); // B is reported at every sweep, so three reports of B span two full sweeps
    ASSERT_TRUE (qor::test::pumpMessagesUntil ([&] { return recorder.counts[1] >= 3; }));
    EXPECT_EQ (recorder.counts[0], 0);

    ASSERT_TRUE (fileA.replaceWithText ("back"));
    EXPECT_TRUE (watcher.hasChanged (0));
    EXPECT_TRUE (qor::test::pumpMessagesUntil ([&] { return recorder.counts[0] >= 1; }));
}
} // namespace
