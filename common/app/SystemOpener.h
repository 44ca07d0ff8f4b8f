#pragma once

#include <juce_core/juce_core.h>

#include <functional>

namespace cmn
{
/** Opens web addresses and files with the desktop's handler (xdg-open) and reveals files in the
    file manager. The address is validated and passed as one element of an argument vector: no
    shell ever sees it, so quotes, semicolons or "$(...)" in a name stay plain characters. Use
    this instead of juce::URL::launchInDefaultBrowser, juce::Process::openDocument or
    juce::File::revealToUser, which hand the text to a shell on Linux. [message] */
class SystemOpener
{
public:
    /** Starts the program with the arguments (argument 0 is the program); true when started. */
    using Launcher = std::function<bool (const juce::StringArray& arguments)>;

    /** http, https and mailto addresses with no control characters (and, for http(s), a host). */
    static bool openUrl (const juce::URL& url);

    /** An address that came from outside the program (a server's reply, a stored setting): only
        http and https addresses with a host are opened. Such an address never opens a local file
        or starts a mail program, whatever its scheme says. */
    static bool openWebAddress (const juce::String& address);
    /** Whether openWebAddress would open the address. */
    static bool isWebAddress (const juce::String& address);

    /** An existing file or folder, by its absolute path. */
    static bool openFile (const juce::File& file);

    /** Shows the folder holding the file (or the folder itself). */
    static bool revealFile (const juce::File& file);

    /** The argument vector for an address, empty when the address is refused. */
    static juce::StringArray argumentsForUrl (const juce::String& address);
    static juce::StringArray argumentsForFile (const juce::File& file);

    /** Starts a program (argument 0, looked up on the PATH unless it holds a "/") with the other
        arguments as its argument vector, detached from this process; false when it is not found
        or cannot be started. The default launcher. */
    static bool startDetached (const juce::StringArray& arguments);

    /** Replaces how the program is started (tests record the arguments); null restores it. */
    static void setLauncher (Launcher launcher);
};
} // namespace cmn
