/*
 * Checks which addresses and files may be handed to the desktop's opener, and that they arrive as
 * whole arguments. The table test looks only at the argument list built for an address. The tests
 * of the open functions put a recorder in place of the launcher, so they start no program and can
 * compare what would have been run. The last test starts a real program, to show that the argument
 * vector arrives unchanged.
 */
#include "common/app/SystemOpener.h"
#include "tests/support/MessagePump.h"

#include <gtest/gtest.h>

namespace
{
using cmn::SystemOpener;

struct UrlCase
{
    const char* address;
    bool accepted;
};

class SystemOpenerUrls : public ::testing::TestWithParam<UrlCase>
{
};

// An accepted address gives exactly two arguments, the program and the address with its spelling
// kept, so HTTPS stays in capitals. A refused one gives an empty list.
TEST_P (SystemOpenerUrls, OnlyWebAndMailAddressesPassAsOneArgument)
{
    const auto& c = GetParam();
    const auto args = SystemOpener::argumentsForUrl (juce::String::fromUTF8 (c.address));
    if (c.accepted)
        EXPECT_EQ (args, juce::StringArray (juce::String ("xdg-open"), juce::String::fromUTF8 (c.address)));
    else
        EXPECT_TRUE (args.isEmpty()) << args.joinIntoString (" ");
}

// Shell characters and blanks after the host may pass, since the address stays one argument. A
// blank in the host, a line break, a missing host or another scheme is refused. "--help" has no
// scheme and would otherwise reach the program as an option.
INSTANTIATE_TEST_SUITE_P (Cases, SystemOpenerUrls,
                          ::testing::Values (UrlCase { "https://example.org/vantrel-qor-language-files", true },
                                             UrlCase { "http://example.org/a;rm -rf ~;$(reboot)", true },
                                             UrlCase { "HTTPS://example.org", true },
                                             UrlCase { "mailto:help@example.org", true },
                                             UrlCase { "", false },
                                             UrlCase { "https://", false },
                                             UrlCase { "https:/example.org", false },
                                             UrlCase { "https://exa mple.org/", false },
                                             UrlCase { "https://example.org/\nsecond line", false },
                                             UrlCase { "javascript:alert(1)", false },
                                             UrlCase { "file:///etc/passwd", false },
                                             UrlCase { "--help", false },
                                             UrlCase { "example.org", false }));

// Replaces the launcher for the lifetime of this object and reports each launch as successful. The
// launcher is shared by the whole process and holds a pointer to this object, so the destructor
// has to take it out again. The arguments are joined with "|" to keep their borders visible.
struct RecordedLaunches
{
    RecordedLaunches()
    {
        SystemOpener::setLauncher ([this] (const juce::StringArray& args) {
            launches.add (args.joinIntoString ("|"));
            return true;
        });
    }
    ~RecordedLaunches() { SystemOpener::setLauncher (nullptr); }
    juce::StringArray launches;
};

TEST (SystemOpener, FileWithShellCharactersIsPassedVerbatim)
{
    RecordedLaunches recorded;
    juce::TemporaryFile temporary (".txt");
    const auto awkward = temporary.getFile().getSiblingFile ("a'b $(touch x); c.txt");
    // The file has to exist, because openFile refuses a missing one.
    ASSERT_TRUE (awkward.replaceWithText ("x"));

    EXPECT_TRUE (SystemOpener::openFile (awkward));
    EXPECT_TRUE (SystemOpener::revealFile (awkward));
    // juce::URL escapes the special characters of the path, so openUrl has to decode them again to
    // pass the plain file name. It accepts a local file, which openWebAddress does not.
    EXPECT_TRUE (SystemOpener::openUrl (juce::URL (awkward)));
    juce::StringArray expected;
    expected.add ("xdg-open|" + awkward.getFullPathName());
    // Revealing a file opens its parent folder.
    expected.add ("xdg-open|" + awkward.getParentDirectory().getFullPathName());
    expected.add ("xdg-open|" + awkward.getFullPathName());
    EXPECT_EQ (recorded.launches, expected);
    // The temporary file object deletes only its own file, not this sibling.
    awkward.deleteFile();
}

// Addresses from a server or a setting: a file: or mail address must not open anything, even
// where the file exists.
TEST (SystemOpener, AddressesFromOutsideOpenOnlyWebPagesWithAHost)
{
    RecordedLaunches recorded;
    juce::TemporaryFile temporary (".desktop");
    // The file is really there, so a refusal below comes from the kind of address and not from a
    // missing file.
    ASSERT_TRUE (temporary.getFile().replaceWithText ("[Desktop Entry]"));
    const auto local = juce::URL (temporary.getFile()).toString (false);
    ASSERT_TRUE (local.startsWith ("file:"));

    struct Case { juce::String address; bool opened; };
    for (const auto& c : { Case { local, false }, Case { "FILE:" + temporary.getFile().getFullPathName(), false },
                           Case { "mailto:help@example.org", false }, Case { "https://", false },
                           Case { "ftp://example.org/", false }, Case { "https://example.org/forum/", true },
                           Case { "HTTP://example.org", true } })
    {
        SCOPED_TRACE (c.address);
        // Cleared for every case, so that the count below belongs to this address alone.
        recorded.launches.clear();
        EXPECT_EQ (SystemOpener::openWebAddress (c.address), c.opened);
        EXPECT_EQ (SystemOpener::isWebAddress (c.address), c.opened);
        EXPECT_EQ (recorded.launches.size(), c.opened ? 1 : 0) << recorded.launches.joinIntoString (" ");
    }
}

TEST (SystemOpener, MissingFilesAndRefusedAddressesStartNothing)
{
    RecordedLaunches recorded;
    EXPECT_FALSE (SystemOpener::openFile (juce::File ("/no/such/file.txt")));
    EXPECT_FALSE (SystemOpener::openFile (juce::File()));
    EXPECT_FALSE (SystemOpener::openUrl (juce::URL ("javascript:alert(1)")));
    EXPECT_TRUE (recorded.launches.isEmpty());

    // An accepted address at the end shows that the recorder was working while the list stayed
    // empty.
    EXPECT_TRUE (SystemOpener::openUrl (juce::URL ("https://example.org/page")));
    EXPECT_EQ (recorded.launches, juce::StringArray ("xdg-open|https://example.org/page"));
}
} // namespace

namespace
{
// The argument reaches the program as one word, shell characters and all: "touch" makes a file
// of exactly that name.
TEST (SystemOpener, DetachedProgramGetsTheArgumentVectorVerbatim)
{
    // A fresh folder with a unique name, so that the count of its children below sees only what
    // this test made.
    const auto folder = juce::File::getSpecialLocation (juce::File::tempDirectory).getChildFile ("qor-opener-" + juce::Uuid().toString());
    ASSERT_TRUE (folder.createDirectory());
    const auto marker = folder.getChildFile ("a b;$(touch x)'\".txt");

    EXPECT_TRUE (SystemOpener::startDetached ({ "touch", marker.getFullPathName() }));
    // The program runs detached and startDetached does not wait for its end, so the test waits for
    // the file to appear.
    EXPECT_TRUE (qor::test::pumpMessagesUntil ([&] { return marker.existsAsFile(); }));
    EXPECT_EQ (folder.getNumberOfChildFiles (juce::File::findFilesAndDirectories), 1);

    // A program that cannot be started is reported to the caller as false, and so is an empty
    // argument list.
    EXPECT_FALSE (SystemOpener::startDetached ({ "qor-no-such-program" }));
    EXPECT_FALSE (SystemOpener::startDetached ({}));
    folder.deleteRecursively();
}
} // namespace
