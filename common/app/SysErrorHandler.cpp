#include "common/app/SysErrorHandler.h"

#include "common/app/AppBase.h"

#include <array>
#include <csignal>
#include <string>
#include <sys/syscall.h>
#include <unistd.h>
#include <vector>

namespace cmn
{
namespace
{
constexpr std::array<int, 6> fatalSignals { SIGFPE, SIGILL, SIGSEGV, SIGBUS, SIGABRT, SIGSYS };

// What the handler does for one signal, built in advance. The argument pointers point into
// `storage`; nothing here changes once published.
struct RelaunchPlan
{
    int signal = 0;
    bool relaunch = false;
    std::vector<std::string> storage;
    std::vector<char*> argv;
};

struct Plans
{
    std::string executable;
    std::array<RelaunchPlan, fatalSignals.size()> plans;
};

std::atomic<const Plans*> publishedPlans { nullptr };
std::string relaunchExecutable;

// "Fatal signal N" on standard error, with only async-signal-safe calls.
void reportSignal (int signal)
{
    char text[32] = "Fatal signal ";
    size_t length = 13;
    char digits[12];
    size_t count = 0;
    auto value = (unsigned) (signal < 0 ? -signal : signal);
    do
    {
        digits[count++] = (char) ('0' + value % 10);
        value /= 10;
    } while (value != 0 && count < sizeof (digits));
    while (count > 0 && length < sizeof (text) - 1)
        text[length++] = digits[--count];
    text[length++] = '\n';
    [[maybe_unused]] const auto written = write (STDERR_FILENO, text, length);
}

// A copy of the process made by the system call itself. glibc's fork() runs the atfork handlers
// and takes the library's own locks, which another thread may hold while this one crashed; the
// system call does neither. The child only calls execv and _exit, both async-signal-safe.
pid_t forkInSignalHandler() noexcept
{
#if defined(SYS_fork)
    return (pid_t) syscall (SYS_fork);
#else
    return (pid_t) syscall (SYS_clone, SIGCHLD, 0, 0, 0, 0);
#endif
}

// [any] Runs inside the signal handler on the faulting thread.
void crashHandler (void* signalNumber)
{
    const auto signal = (int) (juce::pointer_sized_int) signalNumber;
    reportSignal (signal);

    if (AppBase::getInstance() == nullptr)
        _exit (1);

    if (const auto* plans = publishedPlans.load())
    {
        for (auto& plan : plans->plans)
        {
            if (plan.signal != signal || ! plan.relaunch || plans->executable.empty())
                continue;

            if (forkInSignalHandler() == 0)
            {
                execv (plans->executable.c_str(), plan.argv.data());
                _exit (127);
            }
        }
    }
    _exit (1);
}
} // namespace

SysErrorHandler::SysErrorHandler()
{
    juce::SystemStats::setApplicationCrashHandler (crashHandler);
}

juce::String SysErrorHandler::systemDescription()
{
    juce::String distribution;
    juce::StringArray lines;
    juce::File ("/etc/os-release").readLines (lines);
    for (auto& line : lines)
        if (line.startsWith ("PRETTY_NAME="))
            distribution = line.fromFirstOccurrenceOf ("=", false, false).trim().unquoted();

    return "Linux " + distribution + " 64-bit";
}

void SysErrorHandler::setRelaunchExecutable (const juce::File& executable)
{
    relaunchExecutable = executable.getFullPathName().toStdString();
}

void SysErrorHandler::prepare (AppBase& app)
{
    auto plans = std::make_unique<Plans>();
    plans->executable = relaunchExecutable;
    if (plans->executable.empty())
    {
        const auto self = juce::File::getSpecialLocation (juce::File::currentExecutableFile);
        if (self.existsAsFile())
            plans->executable = self.getFullPathName().toStdString();
    }

    const auto description = systemDescription();
    for (size_t i = 0; i < fatalSignals.size(); ++i)
    {
        auto& plan = plans->plans[i];
        plan.signal = fatalSignals[i];

        bool restart = false;
        juce::String arguments;
        app.fatalSignalReceived (description, plan.signal, restart, arguments);
        plan.relaunch = restart;

        juce::StringArray tokens;
        tokens.addTokens (arguments, true);
        tokens.removeEmptyStrings();
        plan.storage.push_back (plans->executable);
        for (auto& token : tokens)
            plan.storage.push_back (token.unquoted().toStdString());
        for (auto& s : plan.storage)
            plan.argv.push_back (s.data());
        plan.argv.push_back (nullptr);
    }

    // An older plan may still be read by a handler running on another thread: it is kept for the
    // rest of the process, in a list that stays reachable (so it is not reported as a leak).
    static auto* retired = new std::vector<const Plans*>();
    if (const auto* old = publishedPlans.exchange (plans.release()))
        retired->push_back (old);
}
} // namespace cmn
