/*
 * Spawns a child with its standard error on a pipe and turns what comes through into lines that
 * callers can wait for. The constructor prepares the environment and starts the child through a
 * shell; after that readSome alone reads the pipe, and the waits call it in a loop until their
 * condition or deadline is met. No thread reads in the background, so output is collected only
 * while a caller is inside one of these calls. The child is reaped once, by waitForExit or else by
 * the destructor.
 */
#include "tests/app/ChildProgram.h"

#include "tests/support/Timeouts.h"

#if QOR_CHILD_REFUSALS_FAIL_TESTS
    #include <gtest/gtest.h>
#endif

#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <string>
#include <vector>

extern char** environ;

namespace qor::test
{
ChildProgram::ChildProgram (const juce::String& program, const juce::StringArray& arguments,
                            const juce::StringPairArray& environment, const juce::File& workingFolder)
{
    int fds[2];
    // Close-on-exec keeps both pipe ends out of other programs started meanwhile, which would
    // otherwise hold the pipe open after the child has gone. On failure pid and errFd stay -1, so
    // isStarted is false.
    if (::pipe2 (fds, O_CLOEXEC) != 0)
        return;

    std::vector<std::string> argStorage { program.toStdString() };
    for (const auto& a : arguments)
        argStorage.push_back (a.toStdString());
    std::vector<char*> argv;
    for (auto& a : argStorage)
        argv.push_back (a.data());
    argv.push_back (nullptr);

    std::vector<std::string> envStorage;
    for (char** e = environ; *e != nullptr; ++e)
    {
        // An inherited variable gives way to the caller's one of the same name: with HOME in
        // environment, the parent's "HOME=..." entry is left out here and the new one added below.
        const juce::String entry (*e);
        if (! environment.containsKey (entry.upToFirstOccurrenceOf ("=", false, false)))
            envStorage.emplace_back (*e);
    }
    for (const auto& key : environment.getAllKeys())
        envStorage.push_back ((key + "=" + environment[key]).toStdString());
    // The pointers are taken only once envStorage is complete, because a growing vector moves its
    // strings.
    std::vector<char*> envp;
    for (auto& e : envStorage)
        envp.push_back (e.data());
    envp.push_back (nullptr);

    // The child starts in the working folder through a small shell step: posix_spawn has no
    // portable change of folder.
    const auto folder = workingFolder.getFullPathName().toStdString();
    // With -c the shell takes the first word after the script as $0, here the folder, and the rest
    // as "$@", here the program and its arguments; the quotes keep spaces intact. A failed cd ends
    // the shell without running the program, so isStarted can be true although the program never
    // ran.
    std::vector<std::string> shellArgs { "/bin/sh", "-c", "cd \"$0\" && exec \"$@\"", folder };
    for (auto& a : argStorage)
        shellArgs.push_back (a);
    std::vector<char*> shellArgv;
    for (auto& a : shellArgs)
        shellArgv.push_back (a.data());
    shellArgv.push_back (nullptr);

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init (&actions);
    posix_spawn_file_actions_adddup2 (&actions, fds[1], 2);
    posix_spawn_file_actions_addopen (&actions, 1, "/dev/null", O_WRONLY, 0);
    if (::posix_spawn (&pid, "/bin/sh", &actions, nullptr, shellArgv.data(), envp.data()) != 0)
        pid = -1;
    // The parent's write end has to be closed as well: while it is open, the pipe never reports
    // its end and readSome cannot return -1 for a child that has gone.
    posix_spawn_file_actions_destroy (&actions);
    ::close (fds[1]);
    errFd = fds[0];
}

ChildProgram::~ChildProgram()
{
    // A reaped child is left alone, since the system may have given its pid to another process.
    if (pid > 0 && ! exited)
    {
        ::kill (pid, SIGKILL);
        ::waitpid (pid, nullptr, 0);
    }
    if (errFd >= 0)
        ::close (errFd);
}

int ChildProgram::readSome (int timeoutMs)
{
    pollfd p { errFd, POLLIN, 0 };
    const int ready = ::poll (&p, 1, timeoutMs);
    // An interrupted poll counts as nothing arrived, so the callers go on until their own
    // deadline.
    if (ready <= 0)
        return ready == 0 || errno == EINTR ? 0 : -1;
    char buffer[4096];
    const auto n = ::read (errFd, buffer, sizeof (buffer));
    if (n <= 0)
        return -1;
    // A read can end in the middle of a line: after "ab\ncd" the line "ab" is added and "cd" waits
    // in partial for its newline.
    partial += juce::String::fromUTF8 (buffer, (int) n);
    for (int newline = partial.indexOfChar ('\n'); newline >= 0; newline = partial.indexOfChar ('\n'))
    {
        lines.add (partial.substring (0, newline));
        partial = partial.substring (newline + 1);
#if QOR_CHILD_REFUSALS_FAIL_TESTS
        // The program runs with the loopback guard on: a request it refused was one to another
        // host, which fails the test whatever else it checks (the benchmarks reuse this file
        // without a test framework).
        if (lines.getReference (lines.size() - 1).startsWith ("network refused "))
            ADD_FAILURE() << "the program asked for a host off the loopback: " << lines[lines.size() - 1];
#endif
    }
    return 1;
}

bool ChildProgram::waitForLine (const juce::String& text, int timeoutMs, bool prefix)
{
    return waitForLineMatching ([&text, prefix] (const juce::String& line) { return prefix ? line.startsWith (text) : line == text; },
                                timeoutMs)
        >= 0;
}

int ChildProgram::waitForLineMatching (const std::function<bool (const juce::String&)>& matches, int timeoutMs, int fromLine)
{
    const auto deadline = juce::Time::getMillisecondCounter() + (juce::uint32) scaledTimeoutMs (timeoutMs);
    int checked = juce::jmax (0, fromLine);
    for (;;)
    {
        // Lines already read are tested before the clock, so a line that came before the call
        // counts, even with no time left.
        for (; checked < lines.size(); ++checked)
            if (matches (lines[checked]))
                return checked;
        const auto now = juce::Time::getMillisecondCounter();
        // The deadline is tested first because a negative time would make poll wait without limit.
        if (now >= deadline || readSome ((int) (deadline - now)) < 0)
            return -1;
    }
}

bool ChildProgram::sendSignal (int signal)
{
    return pid > 0 && ! exited && ::kill (pid, signal) == 0;
}

int ChildProgram::waitForExit (int timeoutMs)
{
    const auto deadline = juce::Time::getMillisecondCounter() + (juce::uint32) scaledTimeoutMs (timeoutMs);
    while (! exited && pid > 0)
    {
        int status = 0;
        const auto done = ::waitpid (pid, &status, WNOHANG);
        if (done == pid)
        {
            exited = true;
            // An exit with 3 gives 3, a death by SIGKILL gives -1; later calls return the stored
            // value without waiting again.
            exitCode = WIFEXITED (status) ? WEXITSTATUS (status) : -1;
            break;
        }
        if (juce::Time::getMillisecondCounter() >= deadline)
        {
            addStacksOfHungChild();
            return -1;
        }
        // Keep draining standard error so the child never blocks on a full pipe; the pause is
        // only the poll interval of waitpid.
        if (readSome (20) < 0)
            juce::Thread::sleep (20);
    }
    // Output written just before the end may still be in the pipe; the zero time-out collects it
    // without blocking.
    while (readSome (0) > 0)
        ;
    return exitCode;
}

void ChildProgram::addStacksOfHungChild()
{
    // A child that does not end is where a hang shows: where its threads stand says why. Only
    // where a debugger is installed; its lines join the child's own, marked.
    const juce::File debugger ("/usr/bin/gdb");
    if (pid <= 0 || ! debugger.existsAsFile())
        return;
    juce::ChildProcess gdb;
    if (! gdb.start (juce::StringArray { debugger.getFullPathName(), "-p", juce::String ((int) pid), "-batch", "-nx",
                                         "-ex", "thread apply all bt 30" }))
        return;
    // This blocks until the debugger ends, so a timed-out wait can last longer than its limit.
    const auto text = gdb.readAllProcessOutput();
    for (const auto& line : juce::StringArray::fromLines (text))
        lines.add ("stack " + line);
}
} // namespace qor::test
