/*
 * Uses a Unix-domain socket both as a lock and as a way to pass file paths between launches.
 * tryBecomeFirst binds the socket, and startListening then runs serve on a thread that takes one
 * connection at a time. sendToFirst is the other end: it writes a four-byte length and the
 * zero-ended paths, then waits for the acknowledgement that handleConnection sends once it has
 * checked the message. Both ends must agree on that layout and on the size limit. A byte in the
 * wake pipe ends the thread.
 */
#include "app/QorSingleInstance.h"

#include <juce_events/juce_events.h>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

namespace qor
{
namespace
{
// Sent without its closing zero, hence the "sizeof - 1" at both ends.
const char acknowledgement[] = "OK";

// The path must leave room for a closing zero, which the memset provides: with the 108-byte field
// of Linux, 107 bytes fit and 108 are refused. An empty path, as defaultSocketPath returns on
// failure, is refused too, so neither binding nor sending goes ahead with it.
bool fillAddress (const juce::File& path, sockaddr_un& address)
{
    std::memset (&address, 0, sizeof (address));
    address.sun_family = AF_UNIX;
    const auto text = path.getFullPathName().toStdString();
    if (text.empty() || text.size() >= sizeof (address.sun_path))
        return false;
    std::memcpy (address.sun_path, text.c_str(), text.size());
    return true;
}

/** A folder only we may use: made with mode 0700 when missing; an existing one must be ours, a
    real folder (not a link) and closed to others. */
bool ensurePrivateFolder (const juce::File& folder)
{
    const auto path = folder.getFullPathName().toStdString();
    if (::mkdir (path.c_str(), 0700) != 0 && errno != EEXIST)
        return false;
    // lstat describes a link itself instead of its target, so a link to a folder fails the folder
    // test.
    struct stat info {};
    if (::lstat (path.c_str(), &info) != 0 || ! S_ISDIR (info.st_mode) || info.st_uid != ::getuid())
        return false;
    // A folder of ours that is open to others is tightened, not refused: 0755 leaves 0055 under
    // the mask, so it is set to 0700.
    if ((info.st_mode & 0077) != 0 && ::chmod (path.c_str(), 0700) != 0)
        return false;
    return true;
}

// send may take only part of the data, so the loop goes on from where it stopped. MSG_NOSIGNAL
// turns a closed peer into an error return; without it SIGPIPE could end the process.
bool writeAll (int fd, const void* data, size_t size)
{
    auto* bytes = static_cast<const char*> (data);
    while (size > 0)
    {
        const auto n = ::send (fd, bytes, size, MSG_NOSIGNAL);
        if (n <= 0)
        {
            if (n < 0 && errno == EINTR)
                continue;
            return false;
        }
        bytes += n;
        size -= (size_t) n;
    }
    return true;
}

// A return of 0 means that the peer closed before all bytes came, which counts as failure just
// like a time-out.
bool readAll (int fd, void* data, size_t size)
{
    auto* bytes = static_cast<char*> (data);
    while (size > 0)
    {
        const auto n = ::recv (fd, bytes, size, 0);
        if (n <= 0)
        {
            if (n < 0 && errno == EINTR)
                continue;
            return false;
        }
        bytes += n;
        size -= (size_t) n;
    }
    return true;
}

void setTimeouts (int fd, int milliseconds)
{
    timeval tv {};
    // 2000 ms becomes 2 s and 0 us; 2500 ms would become 2 s and 500000 us.
    tv.tv_sec = milliseconds / 1000;
    tv.tv_usec = (milliseconds % 1000) * 1000;
    ::setsockopt (fd, SOL_SOCKET, SO_RCVTIMEO, &tv, sizeof (tv));
    ::setsockopt (fd, SOL_SOCKET, SO_SNDTIMEO, &tv, sizeof (tv));
}
} // namespace

juce::File QorSingleInstance::defaultSocketPath (const juce::String& applicationName)
{
    // Dropping other characters, separators included, keeps the name a single path component: "My
    // App 2" becomes "myapp2".
    const auto leaf = applicationName.retainCharacters ("abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789-_")
                      .toLowerCase();
    juce::File folder;
    const auto runtime = juce::SystemStats::getEnvironmentVariable ("XDG_RUNTIME_DIR", {});
    if (juce::File::isAbsolutePath (runtime) && juce::File (runtime).isDirectory())
        folder = juce::File (runtime).getChildFile (leaf);
    if (folder == juce::File() || ! ensurePrivateFolder (folder))
    {
        // The temporary folder is shared between users, so the uid keeps their folders apart:
        // "myapp2-1000" for uid 1000.
        folder = juce::File::getSpecialLocation (juce::File::tempDirectory)
                     .getChildFile (leaf + "-" + juce::String ((int) ::getuid()));
        if (! ensurePrivateFolder (folder))
            return {};
    }
    return folder.getChildFile ("instance.sock");
}

QorSingleInstance::QorSingleInstance (juce::File path)
    : acceptUser ([] (unsigned int uid) { return uid == (unsigned int) ::getuid(); }), socketPath (std::move (path))
{
}

QorSingleInstance::~QorSingleInstance()
{
    // The thread polls the pipe and the socket, so it is woken and joined before either is closed.
    // Destroying a thread that is still joinable would end the program.
    if (listener.joinable())
    {
        const char stop = 1;
        [[maybe_unused]] auto written = ::write (wakePipe[1], &stop, 1);
        listener.join();
    }
    for (int& fd : wakePipe)
        if (fd >= 0)
            ::close (std::exchange (fd, -1));
    // Only the instance that bound the socket gets here, so a second launch does not remove the
    // first one's file.
    if (listenFd >= 0)
    {
        ::close (std::exchange (listenFd, -1));
        ::unlink (socketPath.getFullPathName().toRawUTF8());
    }
}

bool QorSingleInstance::tryBecomeFirst()
{
    if (listenFd >= 0)
        return true;
    sockaddr_un address;
    if (! fillAddress (socketPath, address))
        return false;

    // The second round exists only to bind again after a stale file was removed; if the address is
    // in use once more, the instance gives up.
    for (int attempt = 0; attempt < 2; ++attempt)
    {
        const int fd = ::socket (AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
        if (fd < 0)
            return false;
        if (::bind (fd, reinterpret_cast<sockaddr*> (&address), sizeof (address)) == 0 && ::listen (fd, 8) == 0)
        {
            listenFd = fd;
            return true;
        }
        // Kept now because close may overwrite errno.
        const int bindError = errno;
        ::close (fd);
        if (bindError != EADDRINUSE || attempt > 0)
            return false;

        // Someone's socket file: a live instance answers; a stale one refuses and is replaced.
        const int probe = ::socket (AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
        if (probe < 0)
            return false;
        // The kernel completes a connection while the backlog has room, so an instance that is
        // bound but has not yet called startListening also counts as alive.
        const bool alive = ::connect (probe, reinterpret_cast<sockaddr*> (&address), sizeof (address)) == 0;
        ::close (probe);
        if (alive)
            return false;
        // Only a socket file of our own is deleted; an ordinary file or another user's socket at
        // this path stays.
        struct stat info {};
        if (::lstat (address.sun_path, &info) != 0 || ! S_ISSOCK (info.st_mode) || info.st_uid != ::getuid())
            return false;
        ::unlink (address.sun_path);
    }
    return false;
}

void QorSingleInstance::startListening (std::function<void (const juce::String&)> newReceiver)
{
    // The pipe is made last in this test, so a call refused for the other reasons creates no
    // descriptors.
    if (listenFd < 0 || listener.joinable() || ::pipe2 (wakePipe, O_CLOEXEC) != 0)
        return;
    // Set before the thread starts, which then reads it without a lock.
    receiver = std::move (newReceiver);
    listener = std::thread ([this] { serve(); });
}

void QorSingleInstance::serve()
{
    for (;;)
    {
        pollfd fds[2] { { listenFd, POLLIN, 0 }, { wakePipe[0], POLLIN, 0 } };
        if (::poll (fds, 2, -1) < 0)
        {
            if (errno == EINTR)
                continue;
            return;
        }
        // Checked before the socket, so stopping takes precedence over waiting connections.
        if (fds[1].revents != 0)
            return;
        if ((fds[0].revents & POLLIN) == 0)
            continue;
        const int fd = ::accept4 (listenFd, nullptr, nullptr, SOCK_CLOEXEC);
        if (fd < 0)
            continue;
        handleConnection (fd);
        ::close (fd);
    }
}

// serve closes the descriptor afterwards, so a plain return is enough to drop a connection. The
// peer's uid comes from the kernel, and is checked before a byte is read.
void QorSingleInstance::handleConnection (int fd)
{
    ucred peer {};
    socklen_t size = sizeof (peer);
    if (::getsockopt (fd, SOL_SOCKET, SO_PEERCRED, &peer, &size) != 0 || ! acceptUser || ! acceptUser ((unsigned int) peer.uid))
        return;

    setTimeouts (fd, readTimeoutMs);
    unsigned char header[4];
    if (! readAll (fd, header, sizeof (header)))
        return;
    // Highest byte first: 00 00 01 2C is 300. The limit is tested before the buffer is allocated,
    // as four bytes could announce almost 4 GiB.
    const size_t length = ((size_t) header[0] << 24) | ((size_t) header[1] << 16) | ((size_t) header[2] << 8) | header[3];
    if (length > maxMessageBytes)
        return;
    juce::MemoryBlock body (length);
    if (length > 0 && ! readAll (fd, body.getData(), length))
        return;

    // The paths, each ended by a zero byte, as UTF-8; anything else is malformed.
    juce::StringArray paths;
    const auto* bytes = static_cast<const char*> (body.getData());
    size_t start = 0;
    // Six bytes "/a", 0, "/b", 0 give two paths and leave start at 6, equal to the length. Without
    // the last zero, start stays at 3 and the whole message is dropped.
    for (size_t i = 0; i < length; ++i)
        if (bytes[i] == 0)
        {
            const auto text = juce::String::fromUTF8 (bytes + start, (int) (i - start));
            if (! juce::File::isAbsolutePath (text))
                return;
            paths.add (text);
            start = i + 1;
        }
    if (start != length)
        return;

    // This confirms a well-formed message, not that the receiver has run. The result is ignored,
    // so the paths are still handed on if the sender has gone.
    writeAll (fd, acknowledgement, sizeof (acknowledgement) - 1);
    // The receiver and the text are copied into the call, which therefore does not touch this
    // object when it runs later.
    if (receiver && juce::MessageManager::getInstanceWithoutCreating() != nullptr)
        juce::MessageManager::callAsync ([r = receiver, line = commandLineFor (paths)] { r (line); });
}

juce::String QorSingleInstance::commandLineFor (const juce::StringArray& paths)
{
    juce::StringArray quoted;
    for (const auto& p : paths)
        quoted.add (p.quoted());
    return quoted.joinIntoString (" ");
}

bool QorSingleInstance::sendToFirst (const juce::File& socketPath, const juce::StringArray& arguments,
                                     const juce::File& workingFolder)
{
    juce::MemoryOutputStream body;
    for (const auto& argument : arguments)
    {
        // Resolved here because the first instance may have another working folder; an absolute
        // argument stays as it is.
        const auto path = workingFolder.getChildFile (argument).getFullPathName();
        body.write (path.toRawUTF8(), path.getNumBytesAsUTF8());
        body.writeByte (0);
    }
    if (body.getDataSize() > maxMessageBytes)
        return false;

    sockaddr_un address;
    if (! fillAddress (socketPath, address))
        return false;
    const int fd = ::socket (AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0)
        return false;
    bool acknowledged = false;
    if (::connect (fd, reinterpret_cast<sockaddr*> (&address), sizeof (address)) == 0)
    {
        setTimeouts (fd, readTimeoutMs);
        const auto length = (juce::uint32) body.getDataSize();
        const unsigned char header[4] { (unsigned char) (length >> 24), (unsigned char) (length >> 16),
                                        (unsigned char) (length >> 8), (unsigned char) length };
        char reply[sizeof (acknowledgement) - 1] {};
        // The chain stops at the first failure. A message without arguments is only the header,
        // since writeAll succeeds at once for size 0.
        acknowledged = writeAll (fd, header, sizeof (header)) && writeAll (fd, body.getData(), body.getDataSize())
                       && readAll (fd, reply, sizeof (reply))
                       && std::memcmp (reply, acknowledgement, sizeof (reply)) == 0;
    }
    ::close (fd);
    return acknowledged;
}
} // namespace qor
