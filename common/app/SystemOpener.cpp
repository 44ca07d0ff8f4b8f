/*
 * Validates an address or file, turns it into an argument vector for xdg-open and starts that
 * program detached. The two argumentsFor functions do the checking and answer a refusal with an
 * empty vector, which launch turns into false. A vector that passes goes to the launcher set by
 * setLauncher, or to startDetached when none is set. That launcher is shared by the whole process,
 * so it stays in force until it is replaced.
 */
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
    // Tabs and line breaks count as control characters too, and 0x7f is DEL, which lies outside
    // the range below 0x20.
    for (auto c : text)
        if (c < 0x20 || c == 0x7f)
            return true;
    return false;
}

// The program's path: as given when it holds a "/", else the first executable of that name on
// the PATH; empty when there is none.
juce::String findProgram (const juce::String& name)
{
    if (name.containsChar ('/'))
        return name;

    juce::StringArray folders;
    folders.addTokens (juce::SystemStats::getEnvironmentVariable ("PATH", "/usr/local/bin:/usr/bin:/bin"), ":", "");
    for (auto& folder : folders)
    {
        // A relative entry such as "." would make the result depend on the current folder.
        if (! juce::File::isAbsolutePath (folder))
            continue;
        const auto candidate = juce::File (folder).getChildFile (name);
        // A folder can pass the X_OK test as well, so the candidate must also be a regular file.
        if (candidate.existsAsFile() && access (candidate.getFullPathName().toRawUTF8(), X_OK) == 0)
            return candidate.getFullPathName();
    }
    return {};
}

} // namespace

// The intermediate child exits at once and is reaped here, so the program never lingers as a
// zombie. No shell is involved, and the program is found before forking so that the children
// only call fork, setsid, execv and _exit.
bool SystemOpener::startDetached (const juce::StringArray& arguments)
{
    if (arguments.isEmpty())
        return false;

    const auto program = findProgram (arguments[0]).toStdString();
    if (program.empty())
        return false;

    // All strings are stored before any pointer is taken: a growing vector moves its strings,
    // which would leave earlier data() pointers dangling.
    std::vector<std::string> storage;
    for (auto& a : arguments)
        storage.push_back (a.toStdString());
    std::vector<char*> argv;
    for (auto& s : storage)
        argv.push_back (s.data());
    // execv finds the end of the arguments by this null pointer.
    argv.push_back (nullptr);

    const auto child = fork();
    if (child < 0)
        return false;
    if (child == 0)
    {
        if (fork() == 0)
        {
            // A session of its own separates the program from this process's controlling terminal
            // and its signals.
            setsid();
            execv (program.c_str(), argv.data());
            // Reached only when execv fails; _exit skips the exit handlers and stream buffers
            // copied from the parent.
            _exit (127);
        }
        _exit (0);
    }

    int status = 0;
    waitpid (child, &status, 0);
    return WIFEXITED (status) && WEXITSTATUS (status) == 0;
}

namespace
{
SystemOpener::Launcher& launcher()
{
    static SystemOpener::Launcher current;
    return current;
}

bool launch (const juce::StringArray& arguments)
{
    // Stops a refusal here, so that a custom launcher is never called with an empty vector.
    if (arguments.isEmpty())
        return false;
    if (auto& custom = launcher())
        return custom (arguments);
    return SystemOpener::startDetached (arguments);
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
        // "mailto:" alone is 7 characters, so at least one must follow it.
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

bool SystemOpener::isWebAddress (const juce::String& address)
{
    return (address.startsWithIgnoreCase ("http://") || address.startsWithIgnoreCase ("https://"))
           && ! argumentsForUrl (address).isEmpty();
}

bool SystemOpener::openWebAddress (const juce::String& address)
{
    return isWebAddress (address) && launch (argumentsForUrl (address));
}

bool SystemOpener::openFile (const juce::File& file)
{
    return launch (argumentsForFile (file));
}

bool SystemOpener::revealFile (const juce::File& file)
{
    // Only the folder has to exist: a file that is already gone still opens its parent.
    return launch (argumentsForFile (file.isDirectory() ? file : file.getParentDirectory()));
}

void SystemOpener::setLauncher (Launcher newLauncher)
{
    launcher() = std::move (newLauncher);
}
} // namespace cmn
