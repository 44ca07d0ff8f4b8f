#include "common/app/SystemOpener.h"

#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace cmn
{
namespace
{
constexpr const char* opener = "xdg-open";

bool hasControlCharacters (const juce::String& text)
{
    for (auto c : text)
        if (c < 0x20 || c == 0x7f)
            return true;
    return false;
}

// Starts the program detached: the intermediate child exits at once and is reaped here, so
// the opener never lingers as a zombie. No shell is involved.
bool spawnDetached (const juce::StringArray& arguments)
{
    if (arguments.isEmpty())
        return false;

    std::vector<std::string> storage;
    for (auto& a : arguments)
        storage.push_back (a.toStdString());
    std::vector<char*> argv;
    for (auto& s : storage)
        argv.push_back (s.data());
    argv.push_back (nullptr);

    const auto child = fork();
    if (child < 0)
        return false;
    if (child == 0)
    {
        if (fork() == 0)
        {
            setsid();
            execvp (argv[0], argv.data());
            _exit (127);
        }
        _exit (0);
    }

    int status = 0;
    waitpid (child, &status, 0);
    return WIFEXITED (status) && WEXITSTATUS (status) == 0;
}

SystemOpener::Launcher& launcher()
{
    static SystemOpener::Launcher current;
    return current;
}

bool launch (const juce::StringArray& arguments)
{
    if (arguments.isEmpty())
        return false;
    if (auto& custom = launcher())
        return custom (arguments);
    return spawnDetached (arguments);
}
} // namespace

juce::StringArray SystemOpener::argumentsForUrl (const juce::String& address)
{
    if (address.isEmpty() || hasControlCharacters (address))
        return {};

    const auto scheme = address.upToFirstOccurrenceOf (":", false, false).toLowerCase();
    if (scheme == "http" || scheme == "https")
    {
        if (! address.substring (scheme.length()).startsWith ("://"))
            return {};
        const auto host = address.fromFirstOccurrenceOf ("://", false, false).upToFirstOccurrenceOf ("/", false, false);
        if (host.isEmpty() || host.containsAnyOf (" \"'<>\\`"))
            return {};
    }
    else if (scheme == "mailto")
    {
        if (address.length() <= 7)
            return {};
    }
    else
    {
        return {};
    }
    return { opener, address };
}

juce::StringArray SystemOpener::argumentsForFile (const juce::File& file)
{
    const auto path = file.getFullPathName();
    if (path.isEmpty() || ! juce::File::isAbsolutePath (path) || hasControlCharacters (path) || ! file.exists())
        return {};
    return { opener, path };
}

bool SystemOpener::openUrl (const juce::URL& url)
{
    if (url.isLocalFile())
        return openFile (url.getLocalFile());
    return launch (argumentsForUrl (url.toString (true)));
}

bool SystemOpener::openFile (const juce::File& file)
{
    return launch (argumentsForFile (file));
}

bool SystemOpener::revealFile (const juce::File& file)
{
    return launch (argumentsForFile (file.isDirectory() ? file : file.getParentDirectory()));
}

void SystemOpener::setLauncher (Launcher newLauncher)
{
    launcher() = std::move (newLauncher);
}
} // namespace cmn
