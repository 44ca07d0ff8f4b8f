#include "common/core/FileURL.h"

#include <gtest/gtest.h>

namespace
{
TEST (FileURL, PlainPathIsLocalFileWithItsOwnNames)
{
    const cmn::FileURL url ("/Users/me/My Song.wav");
    EXPECT_TRUE (url.isLocalFile());
    EXPECT_EQ (url.getFullPathName(), "/Users/me/My Song.wav");
    EXPECT_EQ (url.getFileExtension(), ".wav");
    EXPECT_EQ (url.getFileNameWithoutExtension(), "My Song");
    EXPECT_EQ (url.getParentDirectory(), juce::File ("/Users/me"));
}

TEST (FileURL, EscapedAndDecodedFileTextsNameTheSameFile)
{
    const cmn::FileURL escaped ("file:///Users/me/My%20Song.wav");
    const cmn::FileURL decoded ("file:///Users/me/My Song.wav");
    ASSERT_TRUE (escaped.isLocalFile());
    ASSERT_TRUE (decoded.isLocalFile());
    EXPECT_EQ (escaped.getLocalFile(), juce::File ("/Users/me/My Song.wav"));
    EXPECT_EQ (decoded.getLocalFile(), juce::File ("/Users/me/My Song.wav"));
}

// Names that look like escapes survive a round trip through the decoded text kept in lists.
TEST (FileURL, DecodedTextReopensAsTheSameFile)
{
    for (auto* name : { "/tmp/Solo+Rhythm.wav", "/tmp/100%41.wav", "/tmp/a%20b.wav", "/tmp/x #1?.wav" })
    {
        const juce::File file (name);
        const cmn::FileURL url (file);
        const auto text = url.toDecodedString();
        EXPECT_EQ (cmn::FileURL::fromDecodedText (text).getLocalFile(), file) << name << " kept as " << text;
        EXPECT_EQ (cmn::FileURL (url.toString (false)).getLocalFile(), file) << name;
    }
}

TEST (FileURL, PlusInAFilePathIsNotABlank)
{
    EXPECT_EQ (cmn::FileURL ("file:///tmp/Solo+Rhythm.wav").getLocalFile(), juce::File ("/tmp/Solo+Rhythm.wav"));
    EXPECT_EQ (cmn::FileURL ("/tmp/Solo+Rhythm.wav").getLocalFile(), juce::File ("/tmp/Solo+Rhythm.wav"));
}

TEST (FileURL, WebAddressNamesComeFromTheAddressText)
{
    const cmn::FileURL url ("https://example.org/files/take1.flac?x=1#top");
    EXPECT_FALSE (url.isLocalFile());
    EXPECT_EQ (url.getFileNameWithoutExtension(), "take1");
    EXPECT_EQ (url.getFileExtension(), ".flac");
    EXPECT_EQ (url.getFullPathName(), "example.org/files/take1.flac");
    EXPECT_FALSE (url.getParentDirectory().exists());
}

TEST (FileURL, DeleteFileLeavesWebAddressesAlone)
{
    const cmn::FileURL web ("https://example.org/files/take1.flac");
    web.deleteFile(); // no local file is touched, nothing thrown
    EXPECT_FALSE (web.isLocalFile());

    juce::TemporaryFile temporary (".wav");
    ASSERT_TRUE (temporary.getFile().replaceWithText ("x"));
    const cmn::FileURL local (temporary.getFile());
    EXPECT_TRUE (local.exists());
    local.deleteFile();
    EXPECT_FALSE (temporary.getFile().exists());
}

struct NameCase
{
    const char* text;
    const char* nameWithoutExtension;
    const char* extension;
};

class FileURLNames : public ::testing::TestWithParam<NameCase>
{
};

TEST_P (FileURLNames, NameAndExtension)
{
    const auto& c = GetParam();
    const cmn::FileURL url (c.text);
    EXPECT_EQ (url.getFileNameWithoutExtension(), c.nameWithoutExtension);
    EXPECT_EQ (url.getFileExtension(), c.extension);
}

INSTANTIATE_TEST_SUITE_P (Cases, FileURLNames,
                          ::testing::Values (NameCase { "/home/me/.hidden", ".hidden", ".hidden" },
                                             NameCase { "/a.b/c", "c", "" },
                                             NameCase { "https://h.org/.hidden", ".hidden", ".hidden" },
                                             NameCase { "https://h.org/a.b/c", "c", "" },
                                             NameCase { "https://h.org/a/notes.old", "notes", ".old" }));

struct ExtensionCase
{
    const char* text;
    const char* extension;
    const char* expectedEnding;
};

class FileURLWithExtension : public ::testing::TestWithParam<ExtensionCase>
{
};

TEST_P (FileURLWithExtension, ReplacesOnlyTheLastComponentsExtension)
{
    const auto& c = GetParam();
    const auto result = cmn::FileURL (c.text).withFileExtension (c.extension);
    EXPECT_TRUE (result.toString (false).endsWith (c.expectedEnding)) << result.toString (false);
}

INSTANTIATE_TEST_SUITE_P (Cases, FileURLWithExtension,
                          ::testing::Values (ExtensionCase { "/home/me/notes", "txt", "/notes.txt" },
                                             ExtensionCase { "/home/me/notes", ".txt", "/notes.txt" },
                                             ExtensionCase { "/home/me/notes.old", "txt", "/notes.txt" },
                                             ExtensionCase { "/home/me/notes.old", ".txt", "/notes.txt" },
                                             ExtensionCase { "/home/me/notes.old", "", "/me/notes" },
                                             ExtensionCase { "/home/old.takes/notes", "txt", "/old.takes/notes.txt" },
                                             ExtensionCase { "https://h.org/a/notes.old", "txt", "/a/notes.txt" }));

TEST (FileURL, WithExtensionOfAnEmptyURLIsEmpty)
{
    EXPECT_TRUE (cmn::FileURL().withFileExtension ("txt").toString (false).isEmpty());
}

TEST (FileURL, OpenForReadingAMissingFileFailsAndEmptiesTheHolder)
{
    const auto missing = juce::File::getSpecialLocation (juce::File::tempDirectory).getNonexistentChildFile ("missing", ".wav");
    std::unique_ptr<juce::InputStream> stream = std::make_unique<juce::MemoryInputStream> (nullptr, 0, false);

    const auto result = cmn::FileURL (missing).openForReading (stream);
    EXPECT_TRUE (result.failed());
    EXPECT_EQ (result.getErrorMessage(), "Unable to open file for reading");
    EXPECT_EQ (stream, nullptr);
    EXPECT_FALSE (cmn::FileURL (missing).exists());
}

TEST (FileURL, OpenForReadingAnExistingFileGivesItsBytes)
{
    juce::TemporaryFile temporary (".txt");
    ASSERT_TRUE (temporary.getFile().replaceWithText ("hello"));
    std::unique_ptr<juce::InputStream> stream;
    const auto result = cmn::FileURL (temporary.getFile()).openForReading (stream);
    ASSERT_TRUE (result.wasOk());
    ASSERT_NE (stream, nullptr);
    EXPECT_EQ (stream->readEntireStreamAsString(), "hello");
}

TEST (FileURL, FolderIsNotAnExistingFile)
{
    EXPECT_FALSE (cmn::FileURL (juce::File::getSpecialLocation (juce::File::tempDirectory)).exists());
}
} // namespace
