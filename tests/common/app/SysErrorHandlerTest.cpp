#include "common/app/SysErrorHandler.h"
#include "tests/support/MessagePump.h"
#include "common/app/AppBase.h"

#include <gtest/gtest.h>

#include <csignal>
#include <pthread.h>
#include <unistd.h>

namespace
{
// The relaunch runs this harmless program with the hook's arguments, so the test can see that
// it happened: the argument is a marker file it creates.
const juce::File touchProgram ("/usr/bin/touch");

// Named after the test process: the crashing child (a direct child of it) uses its parent's id.
juce::File tempFileOfTestProcess (const juce::String& name, bool inCrashingChild)
{
    const auto owner = inCrashingChild ? getppid() : getpid();
    return juce::File::getSpecialLocation (juce::File::tempDirectory).getChildFile (name + "-" + juce::String (owner));
}

juce::File markerFile (bool inCrashingChild = false)
{
    return tempFileOfTestProcess ("qor-sys-error-relaunch", inCrashingChild);
}

// The crashing child cannot clean up after itself, so its data lie where the test process
// removes them.
class CrashingApp : public cmn::AppBase
{
public:
    juce::String getEditionCode() const override { return "test"; }
    juce::File getDataRoot() const override { return tempFileOfTestProcess ("qor-sys-error-data", true); }
};

class RelaunchingApp : public CrashingApp
{
public:
    void fatalSignalReceived (const juce::String& description, int signal, bool& restart, juce::String& arguments) override
    {
        restart = signal == SIGSEGV && description.startsWith ("Linux ") && description.endsWith (" 64-bit");
        arguments = "\"" + markerFile (true).getFullPathName() + "\"";
    }
};

class SysErrorHandlerDeath : public ::testing::Test
{
protected:
    void SetUp() override
    {
        GTEST_FLAG_SET (death_test_style, "threadsafe");
        markerFile().deleteFile();
    }
    void TearDown() override
    {
        markerFile().deleteFile();
        tempFileOfTestProcess ("qor-sys-error-data", false).deleteRecursively();
    }
};

TEST_F (SysErrorHandlerDeath, SignalWithoutAServiceObjectExitsWithStatusOne)
{
    EXPECT_EXIT (
        {
            cmn::SysErrorHandler handler;
            std::raise (SIGSEGV);
        },
        ::testing::ExitedWithCode (1), "Fatal signal " + std::to_string (SIGSEGV) + "\n");
}

TEST_F (SysErrorHandlerDeath, DefaultHookExitsWithStatusOne)
{
    EXPECT_EXIT (
        {
            auto* app = cmn::AppBase::getOrCreateInstance ([] { return new CrashingApp(); });
            app->initialise();
            std::raise (SIGFPE);
        },
        ::testing::ExitedWithCode (1), "Fatal signal " + std::to_string (SIGFPE) + "\n");
}

TEST_F (SysErrorHandlerDeath, HookAskingForARelaunchStartsTheProgramWithItsArguments)
{
    if (! touchProgram.existsAsFile())
        GTEST_SKIP() << "needs " << touchProgram.getFullPathName();

    EXPECT_EXIT (
        {
            cmn::SysErrorHandler::setRelaunchExecutable (touchProgram);
            auto* created = cmn::AppBase::getOrCreateInstance ([] { return new RelaunchingApp(); });
            created->initialise();
            std::raise (SIGSEGV);
        },
        ::testing::ExitedWithCode (1), "");
    EXPECT_TRUE (qor::test::pumpMessagesUntil ([] { return markerFile().exists(); }));
}

// glibc's fork() would run the process's atfork handlers inside the signal handler (and take the
// library's locks); the relaunch must not. This handler ends the process with status 3 if it runs.
TEST_F (SysErrorHandlerDeath, RelaunchRunsNoAtforkHandler)
{
    if (! touchProgram.existsAsFile())
        GTEST_SKIP() << "needs " << touchProgram.getFullPathName();

    EXPECT_EXIT (
        {
            cmn::SysErrorHandler::setRelaunchExecutable (touchProgram);
            auto* created = cmn::AppBase::getOrCreateInstance ([] { return new RelaunchingApp(); });
            created->initialise();
            pthread_atfork ([] { _exit (3); }, nullptr, nullptr);
            std::raise (SIGSEGV);
        },
        ::testing::ExitedWithCode (1), "");
    EXPECT_TRUE (qor::test::pumpMessagesUntil ([] { return markerFile().exists(); })) << "the relaunch still happens";
}

TEST (SysErrorHandler, SystemDescriptionNamesLinux)
{
    const auto description = cmn::SysErrorHandler::systemDescription();
    EXPECT_TRUE (description.startsWith ("Linux "));
    EXPECT_TRUE (description.endsWith (" 64-bit"));
}
} // namespace
