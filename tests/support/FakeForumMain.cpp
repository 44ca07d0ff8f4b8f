// The fake forum as a program, for the end-to-end tests of the application: serves a folder of
// fixtures on an ephemeral loopback port, prints "port <n>" on standard error and appends one line
// per request to a log file, until it is sent SIGTERM or SIGINT.
//
//   fake_forum --folder <dir> --log <file> [--hostile <name>]
//
// The folder holds "threads.json" (a JSON array of thread objects, optional) and "attachments/",
// whose files named by a decimal attachment id are served as that attachment's bytes.
#include "tests/support/FakeForum.h"

#include <csignal>
#include <cstdio>
#include <iostream>

namespace
{
juce::String fakeForumArgument (const juce::StringArray& args, const juce::String& name)
{
    const int at = args.indexOf (name);
    return at >= 0 ? args[at + 1] : juce::String();
}

void loadFakeForumFolder (qor::test::FakeForum& forum, const juce::File& folder)
{
    if (const auto threads = folder.getChildFile ("threads.json"); threads.existsAsFile())
        forum.setThreadsJson (threads.loadFileAsString());
    for (const auto& entry : juce::RangedDirectoryIterator (folder.getChildFile ("attachments"), false, "*",
                                                            juce::File::findFiles))
    {
        const auto name = entry.getFile().getFileName();
        if (name.isEmpty() || ! name.containsOnly ("0123456789"))
            continue;
        juce::MemoryBlock bytes;
        entry.getFile().loadFileAsData (bytes);
        forum.setAttachment (name.getIntValue(), std::string (static_cast<const char*> (bytes.getData()), bytes.getSize()));
    }
}
} // namespace

int main (int argc, char* argv[])
{
    juce::StringArray args;
    for (int i = 1; i < argc; ++i)
        args.add (argv[i]);
    const auto folder = fakeForumArgument (args, "--folder");
    const auto log = fakeForumArgument (args, "--log");
    const auto hostile = fakeForumArgument (args, "--hostile");

    // Blocked before any thread starts, so that every thread leaves them to sigwait below.
    sigset_t stopSignals;
    sigemptyset (&stopSignals);
    sigaddset (&stopSignals, SIGTERM);
    sigaddset (&stopSignals, SIGINT);
    pthread_sigmask (SIG_BLOCK, &stopSignals, nullptr);

    qor::test::FakeForum forum;
    if (folder.isNotEmpty())
        loadFakeForumFolder (forum, juce::File::getCurrentWorkingDirectory().getChildFile (folder));
    if (hostile.isNotEmpty() && ! forum.makeHostile (hostile))
    {
        std::cerr << "unknown hostile case " << hostile << std::endl;
        return 2;
    }
    if (log.isNotEmpty())
        forum.setLogFile (juce::File::getCurrentWorkingDirectory().getChildFile (log));

    // On standard error, where the end-to-end tests read the lines of the programs they start.
    std::cerr << "port " << forum.getServer().getPort() << std::endl;

    int received = 0;
    sigwait (&stopSignals, &received);
    return 0;
}
