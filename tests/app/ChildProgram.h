#pragma once

#include <juce_core/juce_core.h>

#include <sys/types.h>

#include <functional>

namespace qor::test
{
/** Runs a program as a child with extra environment variables and reads its standard error line
    by line; the child's standard output is discarded. */
class ChildProgram
{
public:
    ChildProgram (const juce::String& program, const juce::StringArray& arguments, const juce::StringPairArray& environment,
                  const juce::File& workingFolder);
    /** Kills the child when it still runs. */
    ~ChildProgram();

    bool isStarted() const noexcept { return pid > 0; }
    /** The child's process id (the shell step execs the program, so it is the program's). */
    int getProcessId() const noexcept { return (int) pid; }

    /** Reads until a line equal to the text (or, with prefix, starting with it) has arrived;
        false after the time-out (scaled, see Timeouts.h) or when the child closed its standard
        error first. */
    bool waitForLine (const juce::String& text, int timeoutMs, bool prefix = false);
    /** Reads until a line from index fromLine on matches; its index, or -1 after the time-out
        (scaled, see Timeouts.h) or when the child closed its standard error first. */
    int waitForLineMatching (const std::function<bool (const juce::String&)>& matches, int timeoutMs, int fromLine = 0);
    /** Every line read so far. */
    const juce::StringArray& getLines() const noexcept { return lines; }

    /** Reads whatever standard error brings within the time. */
    void readFor (int timeoutMs) { readSome (timeoutMs); }

    bool sendSignal (int signal);
    /** Waits for the child to end; its exit code, or -1 after the time-out (scaled, see
        Timeouts.h) or a death by signal. */
    int waitForExit (int timeoutMs);

private:
    /** Adds the call stacks of the child's threads to the lines, when a debugger is at hand. */
    void addStacksOfHungChild();
    /** 1 after reading, 0 when nothing came within the time, -1 when the pipe closed. */
    int readSome (int timeoutMs);

    pid_t pid = -1;
    int errFd = -1;
    juce::String partial;
    juce::StringArray lines;
    bool exited = false;
    int exitCode = -1;
};
} // namespace qor::test
