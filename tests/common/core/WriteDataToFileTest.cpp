/*
 * Checks that cmn::writeDataToFile replaces a file's whole content or reports failure and leaves
 * the old content in place. Each test writes inside its own TempFolder, then reads the result back
 * and in some cases counts the folder's children to catch leftover temporaries. Failures are
 * forced from outside the function, by folder permissions, an impossible parent path and a
 * file-size limit.
 */
#include "common/core/WriteDataToFile.h"

#include <gtest/gtest.h>

#include <csignal>
#include <sys/resource.h>

namespace
{
struct TempFolder
{
    TempFolder() { folder.createDirectory(); }
    ~TempFolder()
    {
        // One test leaves the folder read-only, and entries of a read-only folder cannot be
        // removed, so write access has to come back before the delete.
        folder.setReadOnly (false, true);
        folder.deleteRecursively();
    }
    // The Uuid keeps tests that run at the same time out of each other's folders. As a member
    // initialiser it runs before the constructor body creates the directory.
    juce::File folder = juce::File::getSpecialLocation (juce::File::tempDirectory).getChildFile ("qor-write-" + juce::Uuid().toString());
};

juce::MemoryBlock contentOf (const juce::File& file)
{
    juce::MemoryBlock block;
    file.loadFileAsData (block);
    return block;
}

TEST (WriteDataToFile, SizeZeroLeavesAnEmptyFileAndMakesFolders)
{
    TempFolder temp;
    const auto file = temp.folder.getChildFile ("a/b/empty.bin");
    EXPECT_TRUE (cmn::writeDataToFile (file, "xyz", 0));
    EXPECT_TRUE (file.existsAsFile());
    EXPECT_EQ (file.getSize(), 0);

    const auto existing = temp.folder.getChildFile ("full.bin");
    ASSERT_TRUE (existing.replaceWithText ("old content"));
    // A null source counts as empty even with a size of 10, and still truncates the existing file.
    EXPECT_TRUE (cmn::writeDataToFile (existing, nullptr, 10));
    EXPECT_EQ (existing.getSize(), 0);
}

TEST (WriteDataToFile, ShorterWriteLeavesExactlyTheNewBytes)
{
    TempFolder temp;
    const auto file = temp.folder.getChildFile ("data.bin");
    // 20000 old bytes against 5 new ones: a write that did not shorten the file would leave a
    // visible tail.
    ASSERT_TRUE (file.replaceWithText (juce::String::repeatedString ("0123456789", 2000)));

    // The zero byte in the middle shows that the size, not a terminator, decides the length.
    const char bytes[] = { 'n', 'e', 'w', '\0', 'x' };
    EXPECT_TRUE (cmn::writeDataToFile (file, bytes, sizeof (bytes)));
    EXPECT_EQ (contentOf (file), juce::MemoryBlock (bytes, sizeof (bytes)));
    EXPECT_EQ (temp.folder.getNumberOfChildFiles (juce::File::findFilesAndDirectories), 1) << "no temporary left behind";
}

TEST (WriteDataToFile, LargeWriteIsCompleteAcrossTheBuffer)
{
    TempFolder temp;
    juce::MemoryBlock data (100000);
    juce::Random random (7);
    random.fillBitsRandomly (data.getData(), data.getSize());
    const auto file = temp.folder.getChildFile ("big.bin");
    EXPECT_TRUE (cmn::writeDataToFile (file, data.getData(), data.getSize()));
    EXPECT_EQ (contentOf (file), data);
}

TEST (WriteDataToFile, UnopenableFileFailsWithBangTextAndKeepsTheOldFile)
{
    if (geteuid() == 0)
        GTEST_SKIP() << "permissions do not bind the superuser";

    TempFolder temp;
    const auto file = temp.folder.getChildFile ("kept.txt");
    ASSERT_TRUE (file.replaceWithText ("previous"));
    // The folder is locked, not the file, so the expected failure depends on the write needing to
    // create an entry beside the target.
    ASSERT_TRUE (temp.folder.setReadOnly (true));

    auto error = juce::Result::ok();
    EXPECT_FALSE (cmn::writeDataToFile (file, "new", 3, &error));
    EXPECT_TRUE (error.failed());
    EXPECT_TRUE (error.getErrorMessage().endsWith ("!!!")) << error.getErrorMessage();
    EXPECT_GT (error.getErrorMessage().length(), 3);
    EXPECT_EQ (file.loadFileAsString(), "previous");
}

TEST (WriteDataToFile, FileUnderARegularFileCannotBeOpened)
{
    TempFolder temp;
    const auto notAFolder = temp.folder.getChildFile ("plain");
    ASSERT_TRUE (notAFolder.replaceWithText ("I am a file"));

    auto error = juce::Result::ok();
    EXPECT_FALSE (cmn::writeDataToFile (notAFolder.getChildFile ("x.bin"), "new", 3, &error));
    EXPECT_TRUE (error.getErrorMessage().endsWith ("!!!")) << error.getErrorMessage();
    EXPECT_GT (error.getErrorMessage().length(), 3);
    EXPECT_EQ (notAFolder.loadFileAsString(), "I am a file");
}

// The file-size limit makes the write fail after its first bytes, as a full disk would.
TEST (WriteDataToFile, WriteFailingPartWayKeepsTheOldFile)
{
    TempFolder temp;
    const auto file = temp.folder.getChildFile ("kept.bin");
    ASSERT_TRUE (file.replaceWithText ("previous"));

    rlimit old {};
    ASSERT_EQ (getrlimit (RLIMIT_FSIZE, &old), 0);
    // By default SIGXFSZ ends the process. When ignored, the write past the limit returns an error
    // instead.
    const auto oldHandler = std::signal (SIGXFSZ, SIG_IGN);
    rlimit small = old;
    // Lowering just the soft limit lets an unprivileged process raise it again afterwards.
    small.rlim_cur = 16384;
    ASSERT_EQ (setrlimit (RLIMIT_FSIZE, &small), 0);

    juce::MemoryBlock data (200000, true);
    auto error = juce::Result::ok();
    const bool written = cmn::writeDataToFile (file, data.getData(), data.getSize(), &error);

    // The limit covers the whole process, so it is lifted before any expectation can print or log.
    setrlimit (RLIMIT_FSIZE, &old);
    std::signal (SIGXFSZ, oldHandler);

    EXPECT_FALSE (written);
    EXPECT_EQ (file.loadFileAsString(), "previous");
    EXPECT_EQ (temp.folder.getNumberOfChildFiles (juce::File::findFilesAndDirectories), 1) << "the partial temporary is removed";
}
} // namespace
