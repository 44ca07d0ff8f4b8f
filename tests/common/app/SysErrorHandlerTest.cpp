#include "common/app/SysErrorHandler.h"
#include "tests/support/MessagePump.h"
#include "tests/support/TestApp.h"

#include <gtest/gtest.h>

#include <csignal>

namespace
{
using qor::test::TestApp;

// The relaunch runs this harmless program with the hook's arguments, so the test can see that
// it happened: the argument is a marker file it creates.
const juce::File touchProgram ("/usr/bin/touch");

juce::File markerFile()
{
    return juce::File::getSpecialLocation (juce::File::tempDirectory).getChildFile ("qor-sys-error-relaunch.marker");
}

class RelaunchingApp : public TestApp
{
public:
    void fatalSignalReceived (const juce::String& description, int signal, bool& restart, juce::String& arguments) override
    {
        restart = signal == SIGSEGV && description.startsWith ("Linux ") && description.endsWith (" 64-bit");
        arguments = "\"" + markerFile().getFullPathName() + "\"";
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
    void TearDown() override { markerFile().deleteFile(); }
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

TEST_F (SysErrorHandlerDeath, DefaultHookExitsWithStatusOneWithoutRelaunching)
{
    EXPECT_EXIT (
        {
            cmn::SysErrorHandler::setRelaunchExecutable (touchProgram);
            auto app = TestApp::create();
            app->initialise();
            std::raise (SIGFPE);
        },
        ::testing::ExitedWithCode (1), "");
    EXPECT_FALSE (markerFile().exists());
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

TEST (SysErrorHandler, SystemDescriptionNamesLinux)
{
    const auto description = cmn::SysErrorHandler::systemDescription();
    EXPECT_TRUE (description.startsWith ("Linux "));
    EXPECT_TRUE (description.endsWith (" 64-bit"));
}
} // namespace
