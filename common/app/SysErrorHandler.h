#pragma once

#include <juce_core/juce_core.h>

namespace cmn
{
class AppBase;

/** Turns a fatal signal (SIGFPE, SIGILL, SIGSEGV, SIGBUS, SIGABRT, SIGSYS) into an orderly end:
    exit status 1, after relaunching the application when the service object asked for it.

    A signal handler may only make async-signal-safe calls, so everything it needs is worked out
    beforehand by prepare(): the system description ("Linux " + the distribution's name +
    " 64-bit") and, for each signal, the service's answer to fatalSignalReceived (relaunch or
    not, and the argument vector). Inside the handler only write, the fork system call (not glibc's fork(), which runs
    atfork handlers and takes locks), execv and _exit run. The
    handlers stay installed for the rest of the process. */
class SysErrorHandler
{
public:
    /** Installs the process crash handler. */
    SysErrorHandler();
    virtual ~SysErrorHandler() = default;

    /** Asks the service object, once per signal, whether to relaunch and with which arguments,
        and stores the answers for the handler. Call once the object is fully built. */
    static void prepare (AppBase& app);

    /** "Linux " + the PRETTY_NAME of /etc/os-release (empty when unreadable) + " 64-bit". */
    static juce::String systemDescription();

    /** The program started on a relaunch (the running executable unless replaced, e.g. in tests). */
    static void setRelaunchExecutable (const juce::File& executable);
};
} // namespace cmn
