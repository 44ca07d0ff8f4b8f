#include "common/app/WindowEventPump.h"

#include <juce_events/native/juce_linux_EventLoopInternal.h>

#include <sys/eventfd.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <cstdint>

namespace cmn
{
namespace
{
/** Whether the descriptor is a connection to a named peer: the display server listens on a named
    socket (a path, an abstract name or a network address), while the message loop's own wake-up
    pair is unnamed. */
bool connectsToNamedPeer (int fd)
{
    sockaddr_storage peer {};
    socklen_t length = sizeof (peer);
    if (getpeername (fd, reinterpret_cast<sockaddr*> (&peer), &length) != 0)
        return false;
    if (peer.ss_family == AF_INET || peer.ss_family == AF_INET6)
        return true;
    return peer.ss_family == AF_UNIX && length > (socklen_t) offsetof (sockaddr_un, sun_path) + 1;
}

/** The display connection among the descriptors the message loop watches, or -1. */
int displayConnection()
{
    for (const auto fd : juce::LinuxEventLoopInternal::getRegisteredFds())
        if (connectsToNamedPeer (fd))
            return fd;
    return -1;
}
/** A descriptor the message loop watches that, once raised, stays readable for good: its
    reader leaves it as it is. Made on the first quit; closed when the program ends. */
class QuitSignal
{
public:
    ~QuitSignal()
    {
        if (fd >= 0)
        {
            if (registered)
                juce::LinuxEventLoop::unregisterFdCallback (fd);
            ::close (fd);
        }
    }

    void raise()
    {
        if (fd < 0)
            fd = ::eventfd (0, EFD_NONBLOCK | EFD_CLOEXEC);
        if (fd < 0)
            return;
        if (! registered)
        {
            juce::LinuxEventLoop::registerFdCallback (fd, [] (int) {});
            registered = true;
        }
        const std::uint64_t one = 1;
        [[maybe_unused]] const auto written = ::write (fd, &one, sizeof (one));
    }

private:
    int fd = -1;
    bool registered = false;
};
} // namespace

void quitMessageLoop()
{
    JUCE_ASSERT_MESSAGE_THREAD
    juce::JUCEApplicationBase::quit();
    static QuitSignal signal;
    signal.raise();
}

void pumpWindowEvents()
{
    JUCE_ASSERT_MESSAGE_THREAD
    // Looked up each time: the display connection is opened with the first window and closed
    // with the last, and a descriptor number can be reused in between.
    if (const auto fd = displayConnection(); fd >= 0)
        juce::LinuxEventLoopInternal::invokeEventLoopCallbackForFd (fd);
}

WindowEventPump::WindowEventPump()
{
    startTimer (periodMs);
}

WindowEventPump::~WindowEventPump()
{
    stopTimer();
}

void WindowEventPump::timerCallback()
{
    pumpWindowEvents();
}
} // namespace cmn
