#pragma once

#include <juce_core/juce_core.h>

#include <atomic>
#include <functional>
#include <memory>
#include <thread>
#include <utility>

namespace qor
{
/**
    Keeps one running instance per user and hands the files of a second launch to it (Linux).

    The first instance binds a Unix-domain socket in a folder of its own (mode 0700, below
    $XDG_RUNTIME_DIR, else in the temporary folder with its owner checked); binding is the lock,
    and a stale socket that refuses connections is removed and bound again. A second launch
    connects before the application starts, sends its arguments as absolute paths in one message
    of at most 64 KiB, waits for a short acknowledgement and exits. The first instance accepts only
    peers of its own uid, reads with a time-out on its own thread and hands each command line (the
    paths quoted) to the receiver on the message thread. Anything longer, malformed, late or from
    another user is dropped.
*/
class QorSingleInstance
{
public:
    static constexpr size_t maxMessageBytes = 64 * 1024;
    static constexpr int readTimeoutMs = 2000;

    /** The socket of the application's instance lock: "<folder>/instance.sock", where the folder
        is made (mode 0700) when missing; an empty path when no safe folder can be had. */
    static juce::File defaultSocketPath (const juce::String& applicationName);

    explicit QorSingleInstance (juce::File socketPath);
    /** Stops listening, closes the socket and removes its file when this instance bound it. */
    ~QorSingleInstance();

    /** Binds the socket; false when another live instance holds it (or it cannot be bound). */
    bool tryBecomeFirst();
    bool isFirst() const noexcept { return listenFd >= 0; }

    /** Accepts second launches on a background thread; the receiver gets each command line on
        the message thread. Only after tryBecomeFirst succeeded. */
    void startListening (std::function<void (const juce::String&)> receiver);

    /** A second launch: sends the arguments (made absolute against the folder) to the instance
        on the socket; true once it acknowledged them. */
    static bool sendToFirst (const juce::File& socketPath, const juce::StringArray& arguments,
                             const juce::File& workingFolder);

    /** The command line handed to the receiver for the message's paths: each one quoted. */
    static juce::String commandLineFor (const juce::StringArray& paths);

    /** Which peer users are accepted (tests refuse their own); by default only our own uid. */
    std::function<bool (unsigned int uid)> acceptUser;

private:
    void serve();
    void handleConnection (int fd);

    juce::File socketPath;
    int listenFd = -1;
    int wakePipe[2] { -1, -1 };
    std::thread listener;
    std::function<void (const juce::String&)> receiver;
};
} // namespace qor
