// One instance per user: a second launch hands its files to the first over a private socket.
#include "app/QorSingleInstance.h"
#include "tests/support/MessagePump.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstring>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

namespace
{
using qor::QorSingleInstance;

// A folder of its own for each test. createTempFile only picks an unused name, so the constructor
// has to make the folder. The socket path is built from root, which must therefore stay declared
// before it.
struct Folder
{
    Folder() { root.createDirectory(); }
    ~Folder() { root.deleteRecursively(); }
    juce::File root = juce::File::createTempFile ("qor-instance");
    juce::File socket = root.getChildFile ("instance.sock");
};

TEST (QorSingleInstance, SecondLaunchHandsItsFilesToTheFirstAsAbsolutePaths)
{
    Folder folder;
    QorSingleInstance first (folder.socket);
    ASSERT_TRUE (first.tryBecomeFirst());
    juce::StringArray received;
    // The listener writes to the test's own array, so the test pumps messages before it reads what
    // arrived.
    first.startListening ([&] (const juce::String& line) { received.add (line); });

    QorSingleInstance second (folder.socket);
    EXPECT_FALSE (second.tryBecomeFirst()) << "the live instance keeps the lock";

    const auto workingFolder = folder.root.getChildFile ("work");
    // One relative and one absolute name: the first is to be resolved against the sender's working
    // folder, the second kept as it is, space included. The work folder is never created, since
    // only its path matters.
    EXPECT_TRUE (QorSingleInstance::sendToFirst (folder.socket, { "a.vndvo", "/abs/with space.vndvo" }, workingFolder));
    ASSERT_TRUE (qor::test::pumpMessagesUntil ([&] { return received.size() == 1; }));
    EXPECT_EQ (received[0], workingFolder.getChildFile ("a.vndvo").getFullPathName().quoted() + " \"/abs/with space.vndvo\"");

    // A launch without files still reaches the running instance (which brings its window up).
    EXPECT_TRUE (QorSingleInstance::sendToFirst (folder.socket, {}, workingFolder));
    ASSERT_TRUE (qor::test::pumpMessagesUntil ([&] { return received.size() == 2; }));
    // An empty file list still makes one call, with an empty line.
    EXPECT_EQ (received[1], "");
}

TEST (QorSingleInstance, StaleSocketDoesNotBlockTheNextLaunch)
{
    Folder folder;
    {
        // A socket file left behind by an instance that died: bound, never removed.
        const int fd = ::socket (AF_UNIX, SOCK_STREAM, 0);
        sockaddr_un address {};
        address.sun_family = AF_UNIX;
        // The zeroed address and the size less one keep the path terminated.
        std::strncpy (address.sun_path, folder.socket.getFullPathName().toRawUTF8(), sizeof (address.sun_path) - 1);
        // Binding creates the socket file, and closing the descriptor does not remove it. Without
        // a listen call, a later connect to it is refused.
        ASSERT_EQ (::bind (fd, reinterpret_cast<sockaddr*> (&address), sizeof (address)), 0);
        ::close (fd);
    }
    ASSERT_TRUE (folder.socket.exists());
    EXPECT_FALSE (QorSingleInstance::sendToFirst (folder.socket, { "x.vndvo" }, folder.root)) << "nobody answers";

    QorSingleInstance next (folder.socket);
    EXPECT_TRUE (next.tryBecomeFirst());
}

TEST (QorSingleInstance, RefusedPeersOversizedAndMalformedMessagesAreDropped)
{
    Folder folder;
    QorSingleInstance first (folder.socket);
    ASSERT_TRUE (first.tryBecomeFirst());
    // Atomic, so the callback may read it on another thread while the test changes it.
    std::atomic<bool> acceptPeers { false };
    // Set before listening starts, so that the very first connection is already judged by it.
    first.acceptUser = [&] (unsigned int) { return acceptPeers.load(); };
    juce::StringArray received;
    first.startListening ([&] (const juce::String& line) { received.add (line); });

    // Another user's launch gets no acknowledgement.
    EXPECT_FALSE (QorSingleInstance::sendToFirst (folder.socket, { "a.vndvo" }, folder.root));
    acceptPeers = true;

    // Raw messages: too long, a relative path, a path without its end mark.
    auto sendRaw = [&] (juce::uint32 declaredLength, const std::string& body) {
        const int fd = ::socket (AF_UNIX, SOCK_STREAM, 0);
        sockaddr_un address {};
        address.sun_family = AF_UNIX;
        std::strncpy (address.sun_path, folder.socket.getFullPathName().toRawUTF8(), sizeof (address.sun_path) - 1);
        if (::connect (fd, reinterpret_cast<sockaddr*> (&address), sizeof (address)) != 0)
            return false;
        // The length goes first as four bytes, highest byte first: 8 is sent as 0, 0, 0, 8.
        const unsigned char header[4] { (unsigned char) (declaredLength >> 24), (unsigned char) (declaredLength >> 16),
                                        (unsigned char) (declaredLength >> 8), (unsigned char) declaredLength };
        // The instance may hang up before the body arrives: no SIGPIPE for that.
        [[maybe_unused]] auto a = ::send (fd, header, 4, MSG_NOSIGNAL);
        [[maybe_unused]] auto b = ::send (fd, body.data(), body.size(), MSG_NOSIGNAL);
        char reply[2] {};
        // Waits until the instance answers or hangs up; only a full two-byte reply counts as
        // acknowledged.
        const bool acknowledged = ::read (fd, reply, 2) == 2;
        ::close (fd);
        return acknowledged;
    };
    // Only 16 bytes follow, so the declared length alone has to cause the refusal.
    EXPECT_FALSE (sendRaw ((juce::uint32) QorSingleInstance::maxMessageBytes + 1, std::string (16, 'x')));
    // The explicit count of 8 keeps the closing zero byte in the string, so the path is properly
    // ended and fails only for being relative.
    EXPECT_FALSE (sendRaw (8, std::string ("rel.dvo\0", 8)));
    // Seven bytes and no zero at the end, though the path is absolute.
    EXPECT_FALSE (sendRaw (7, "/no-end"));
    const std::string tooMany (QorSingleInstance::maxMessageBytes + 10, 'a');
    EXPECT_FALSE (QorSingleInstance::sendToFirst (folder.socket, { juce::String (tooMany) }, folder.root));

    // The instance still serves a good message afterwards, and only that one arrived.
    EXPECT_TRUE (QorSingleInstance::sendToFirst (folder.socket, { "/good.vndvo" }, folder.root));
    ASSERT_TRUE (qor::test::pumpMessagesUntil ([&] { return received.size() == 1; }));
    // A late line from one of the dropped messages would turn up in this time and break the
    // comparison below.
    qor::test::pumpMessagesFor (50);
    EXPECT_EQ (received, juce::StringArray { "\"/good.vndvo\"" });
}

TEST (QorSingleInstance, SocketFolderIsPrivate)
{
    Folder folder;
    const auto runtime = folder.root.getChildFile ("runtime");
    ASSERT_TRUE (runtime.createDirectory());
    const auto previous = juce::SystemStats::getEnvironmentVariable ("XDG_RUNTIME_DIR", {});
    ::setenv ("XDG_RUNTIME_DIR", runtime.getFullPathName().toRawUTF8(), 1);
    const auto socket = QorSingleInstance::defaultSocketPath ("Vantrel Dravo");
    // The variable is put back before the assertions, because a failed ASSERT leaves the test at
    // once.
    if (previous.isNotEmpty())
        ::setenv ("XDG_RUNTIME_DIR", previous.toRawUTF8(), 1);
    else
        ::unsetenv ("XDG_RUNTIME_DIR");

    ASSERT_EQ (socket.getParentDirectory().getParentDirectory(), runtime);
    struct stat info {};
    ASSERT_EQ (::stat (socket.getParentDirectory().getFullPathName().toRawUTF8(), &info), 0);
    // The mask drops the file type bits; 0700 leaves access to the owner alone.
    EXPECT_EQ (info.st_mode & 0777, 0700u);
    EXPECT_EQ (info.st_uid, ::getuid());
}
} // namespace
