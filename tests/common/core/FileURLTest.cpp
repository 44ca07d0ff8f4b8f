/*
 * Checks how cmn::FileURL treats paths, file URLs and web addresses: telling local from remote,
 * splitting names, changing extensions, deleting, and opening for reading. Local cases use names
 * that need not exist or temporary files. Web reads go to loopback servers inside the test, and an
 * observer on cmn::NetworkProbes records the addresses that the guard is asked about. Opening
 * reports through a result and a stream holder together, and the tests expect the holder to be
 * empty after a failure.
 */
#include "common/core/FileURL.h"
#include "common/core/NetworkProbes.h"
#include "tests/support/LoopbackHttpServer.h"

#include <gtest/gtest.h>

#include <atomic>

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
    // Each name has a character that a second decoding or a URL parser could change: a plus turned
    // into a blank, %41 into A, %20 into a blank, # and ? taken as the start of a fragment or a
    // query.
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
    // Query and fragment follow the last component and must not leak into the name or extension.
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

    // TemporaryFile reserves a name without creating the file; writing the text does that, so
    // exists() below has something to find. Its destructor removes what is left if the test stops
    // early.
    juce::TemporaryFile temporary (".wav");
    ASSERT_TRUE (temporary.getFile().replaceWithText ("x"));
    const cmn::FileURL local (temporary.getFile());
    EXPECT_TRUE (local.exists());
    local.deleteFile();
    EXPECT_FALSE (temporary.getFile().exists());
}

// Dots count in the last component alone: /a.b/c has no extension. A name that starts with its
// single dot, such as .hidden, is reported whole both as the name and as the extension.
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
    // Starts with a stream in it, so that the null check below proves that the failed call emptied
    // the holder.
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

using qor::test::LoopbackHttpServer;

struct WebReadCase
{
    const char* name;
    const char* path;
    bool opens;
};

class FileURLWebRead : public ::testing::TestWithParam<WebReadCase>
{
};

// A web address is read through the request mechanism: the network guard is asked first, only a
// successful answer (after redirects on the loopback) is a file, and an error page or a body cut
// short is no file at all.
TEST_P (FileURLWebRead, OnlyAWholeSuccessfulAnswerOpensAfterTheGuardWasAsked)
{
    const auto& c = GetParam();
    // The second server stands for another host: it has its own base address, which the redirect
    // of /away.dvo names in full, while /moved.dvo redirects by path alone.
    LoopbackHttpServer server, elsewhere;
    const std::string body = "DVO1 preset bytes";
    server.setReply ("/preset.dvo", LoopbackHttpServer::Reply (200, body).withContentType ("application/octet-stream"));
    server.setReply ("/moved.dvo", LoopbackHttpServer::Reply (302).redirectingTo ("/preset.dvo"));
    server.setReply ("/away.dvo", LoopbackHttpServer::Reply (302).redirectingTo (elsewhere.getBase().toStdString() + "/file.dvo"));
    elsewhere.setReply ("/file.dvo", LoopbackHttpServer::Reply (200, body));
    server.setReply ("/missing.dvo", LoopbackHttpServer::Reply (404, "<html>not here</html>"));
    server.setReply ("/short.dvo", LoopbackHttpServer::Reply (200, body).cuttingShort());

    juce::StringArray asked;
    cmn::NetworkProbes::setRequestObserver ([&asked] (const juce::URL& address) { asked.add (address.toString (false)); });
    std::unique_ptr<juce::InputStream> stream = std::make_unique<juce::MemoryInputStream> (nullptr, 0, false);
    const auto address = server.getBase() + c.path;
    const auto result = cmn::FileURL (address).openForReading (stream);
    // The observer holds a reference to the local asked, so it is taken off before the checks,
    // where a failing ASSERT would leave the function.
    cmn::NetworkProbes::setRequestObserver (nullptr);

    // A redirected read may ask about further addresses, so the list is searched for the first one
    // and not compared as a whole.
    EXPECT_TRUE (asked.contains (address)) << c.name << ": the guard was not asked";
    EXPECT_EQ (result.wasOk(), c.opens) << c.name;
    if (c.opens)
    {
        ASSERT_NE (stream, nullptr) << c.name;
        EXPECT_EQ (stream->readEntireStreamAsString().toStdString(), body) << c.name;
    }
    else
    {
        EXPECT_EQ (stream, nullptr) << c.name;
        EXPECT_EQ (result.getErrorMessage(), "Unable to open file for reading") << c.name;
    }
}

// gtest accepts letters, digits and underscores in a parameter name, so the label with its blanks
// will not do. The path serves instead: in /preset.dvo the dot is at index 7, and substr (1, 6)
// gives preset.
INSTANTIATE_TEST_SUITE_P (Cases, FileURLWebRead,
                          ::testing::Values (WebReadCase { "answer", "/preset.dvo", true },
                                             WebReadCase { "redirect on its host", "/moved.dvo", true },
                                             WebReadCase { "redirect to another loopback server", "/away.dvo", true },
                                             WebReadCase { "error page", "/missing.dvo", false },
                                             WebReadCase { "cut short", "/short.dvo", false }),
                          [] (const auto& info) { return std::string (info.param.path).substr (1, std::string (info.param.path).find ('.') - 1); });

// A server that never answers holds the reading thread only until the thread is asked to exit.
TEST (FileURL, AWebReadEndsWhenItsThreadIsAskedToExit)
{
    LoopbackHttpServer server;
    // The last argument holds the answer back until release().
    server.setReply ("/held.dvo", LoopbackHttpServer::Reply (200, "late", true));

    struct Reader : juce::Thread
    {
        explicit Reader (juce::String a) : juce::Thread ("web read"), address (std::move (a)) {}
        void run() override
        {
            std::unique_ptr<juce::InputStream> stream;
            // Either sign of success sets the flag, so the check below rules out both an ok result
            // and a stream left in the holder.
            opened = cmn::FileURL (address).openForReading (stream).wasOk() || stream != nullptr;
            finished = true;
        }
        juce::String address;
        std::atomic<bool> opened { false }, finished { false };
    } reader (server.getBase() + "/held.dvo");

    reader.startThread();
    // The request must have arrived first; otherwise the thread could be asked to exit before it
    // began to read, and the wait itself would go untested.
    ASSERT_TRUE (server.waitForRequests ("/held.dvo", 1));
    const auto asked = juce::Time::getMillisecondCounter();
    reader.signalThreadShouldExit();
    EXPECT_TRUE (reader.waitForThreadToExit (5000)) << "the read went on after its thread was asked to exit";
    // Unsigned subtraction gives the right span even if the millisecond counter wraps in between.
    EXPECT_LT (juce::Time::getMillisecondCounter() - asked, 5000u);
    EXPECT_TRUE (reader.finished);
    EXPECT_FALSE (reader.opened);
    // Released after the checks, so that the late answer cannot be what ended the read.
    server.release();
    // -1 waits without a limit; the thread must be gone before reader and its members are
    // destroyed.
    reader.stopThread (-1);
}
} // namespace
