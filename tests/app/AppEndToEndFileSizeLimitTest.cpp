// The real program's first start under a file-size limit, as a shell sets one for the programs
// it starts ("ulimit -f"): the built-in impulses it writes on a first start do not fit. A write
// beyond the limit must fail as a write to a full disk does, so that the program says so and
// goes on, rather than being ended by the signal the limit sends.
#include "tests/app/EndToEndSandbox.h"

#include <gtest/gtest.h>

#include <csignal>

namespace
{
using qor::test::ChildProgram;
using qor::test::lineTimeoutMs;
using qor::test::Sandbox;

TEST (ApplicationEndToEnd, AFirstStartUnderAFileSizeLimitSaysItsImpulsesCouldNotBeWrittenAndRuns)
{
#if defined(__SANITIZE_THREAD__)
    // That runtime handles every signal itself and ends the process on SIGXFSZ even when the
    // program ignores it, so this build cannot show the program going on.
    GTEST_SKIP() << "the thread sanitizer's runtime ends a process on SIGXFSZ even when it is ignored";
#endif
    Sandbox sandbox (true);
    writeInput (sandbox.input);

    // No byte at all: every write the first start makes is beyond the limit from its first
    // byte, which is when the signal comes (a write that crosses the limit is only cut short).
    ChildProgram app ("/bin/sh", { "-c", "ulimit -f 0 && exec \"$0\"", QOR_APP_BINARY }, sandbox.environment(), sandbox.root);
    ASSERT_TRUE (app.isStarted());

    // One message for the impulses that could not be written, as on a full disk: the reason,
    // then their folder.
    const auto told = app.waitForLineMatching ([] (const juce::String& l)
                                               { return l.startsWith ("alert ") && l.contains ("impulses_dravo"); },
                                               lineTimeoutMs);
    ASSERT_GE (told, 0) << app.getLines().joinIntoString ("\n");
    EXPECT_TRUE (app.getLines()[told].startsWith ("alert Write error! | ")) << app.getLines()[told];
    EXPECT_TRUE (app.getLines()[told].endsWith ("impulses_dravo")) << app.getLines()[told];

    // Still running: it quits on an interrupt as it always does.
    ASSERT_TRUE (app.sendSignal (SIGINT));
    EXPECT_EQ (app.waitForExit (lineTimeoutMs), 0) << app.getLines().joinIntoString ("\n");
    EXPECT_TRUE (app.getLines().contains ("shutdown")) << app.getLines().joinIntoString ("\n");
    int impulseMessages = 0;
    for (const auto& line : app.getLines())
        impulseMessages += line.startsWith ("alert ") && line.contains ("impulses_dravo") ? 1 : 0;
    EXPECT_EQ (impulseMessages, 1) << app.getLines().joinIntoString ("\n");
}
} // namespace
