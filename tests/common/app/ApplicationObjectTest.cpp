// Behaviour that depends on the JUCE application object: a minimal one lives for each test.
#include "common/app/BackgroundJobManager.h"
#include "tests/support/TestApp.h"

#include <gtest/gtest.h>

namespace
{
using qor::test::TestApp;

constexpr juce::CommandID applicationCommand = 20001;

// Constructing a JUCEApplication registers it as the current application object, so a local
// instance is enough for the service to find it, and its destructor removes it again. The counters
// show whether a command lookup or a call got this far.
class CountingApplication : public juce::JUCEApplication
{
public:
    const juce::String getApplicationName() override { return "test"; }
    const juce::String getApplicationVersion() override { return "1"; }
    void initialise (const juce::String&) override {}
    void shutdown() override {}

    void getAllCommands (juce::Array<juce::CommandID>& commands) override
    {
        ++asked;
        commands.add (applicationCommand);
    }
    void getCommandInfo (juce::CommandID id, juce::ApplicationCommandInfo& info) override { info.commandID = id; }
    bool perform (const InvocationInfo& info) override
    {
        ++performed;
        return info.commandID == applicationCommand;
    }

    int asked = 0;
    int performed = 0;
};

// A link in a command chain that offers no commands and performs none, so a search passes through
// it to next. The pointer is not owned, and it may point back to form a loop.
class PassingTarget : public juce::ApplicationCommandTarget
{
public:
    juce::ApplicationCommandTarget* getNextCommandTarget() override { return next; }
    void getAllCommands (juce::Array<juce::CommandID>&) override {}
    void getCommandInfo (juce::CommandID, juce::ApplicationCommandInfo&) override {}
    bool perform (const InvocationInfo&) override { return false; }
    juce::ApplicationCommandTarget* next = nullptr;
};

// The main client is a component, so this type joins both roles: it can be set as the client and
// also be the first target of the chain.
class PassingClientTarget : public juce::Component, public PassingTarget
{
};

// How often the application object is asked for a command that only it handles, when the main
// client's chain ends in nullptr or loops back to its first target.
int timesApplicationIsAsked (bool loop, bool& performed)
{
    // Made before the service and destroyed after it, so the application object exists for the
    // service's whole life. Each call starts with fresh counters.
    CountingApplication application;
    auto app = TestApp::create();
    PassingClientTarget client;
    PassingTarget second;
    client.next = &second;
    // With loop the chain runs client, second, client and so on; without it, client, second,
    // nullptr.
    second.next = loop ? &client : nullptr;
    app->setMainClient (&client);

    // A first target whose chain loops on itself makes the command manager give up at once,
    // so only the service's own walk can reach the application object.
    PassingTarget blocker;
    blocker.next = &blocker;
    app->getCommandManager().setFirstCommandTarget (&blocker);
    performed = app->invokeCommand (applicationCommand, false);
    // The blocker is destroyed before the service, so the command manager must let go of it first.
    app->getCommandManager().setFirstCommandTarget (nullptr);
    return application.asked;
}

// A chain that ends in nullptr asks the application once and the command is performed. A chain
// that returns to its start never ends in nothing, so the application is asked 0 times and the
// command fails.
TEST (AppBaseApplicationObject, OnlyAChainEndingInNothingFallsBackToTheApplication)
{
    bool performedAfterEnd = false, performedAfterLoop = false;
    const auto askedAfterEnd = timesApplicationIsAsked (false, performedAfterEnd);
    const auto askedAfterLoop = timesApplicationIsAsked (true, performedAfterLoop);
    EXPECT_TRUE (performedAfterEnd);
    EXPECT_FALSE (performedAfterLoop);
    EXPECT_EQ (askedAfterLoop, 0);
    EXPECT_EQ (askedAfterEnd, 1);
}

TEST (AppBaseApplicationObject, CommandInfoAndPerformAreForwarded)
{
    CountingApplication application;
    auto app = TestApp::create();
    juce::Array<juce::CommandID> commands;
    app->getAllCommands (commands);
    EXPECT_TRUE (commands.contains (applicationCommand));

    juce::ApplicationCommandTarget::InvocationInfo info (applicationCommand);
    EXPECT_TRUE (app->perform (info));
    EXPECT_EQ (application.performed, 1);
}

// The smoothed progress starts at 1.0 and the job reports 0.5, so the value shows whether a tick
// did any work. It stays at 1.0 while the application is initialising and becomes 0.5 on the tick
// after the inner scope has ended.
TEST (AppBaseApplicationObject, ProgressTickDoesNothingWhileTheApplicationInitialises)
{
    struct HalfDone : cmn::BackgroundJobManager::ProgressJob
    {
        HalfDone() : ProgressJob ("half") {}
        JobStatus runJob() override { return jobHasFinished; }
        float getProgress() const override { return 0.5f; }
    } job;

    cmn::BackgroundJobManager manager;
    manager.addProgressJob (&job, "half");
    {
        // A new JUCEApplication counts as initialising until JUCE has run its start-up, which does
        // not happen here. The scope ends that state by destroying the object.
        CountingApplication application;
        ASSERT_TRUE (application.isInitialising());
        manager.updateProgress();
        EXPECT_EQ (manager.getSmoothedProgress(), 1.0f);
    }
    manager.updateProgress();
    EXPECT_EQ (manager.getSmoothedProgress(), 0.5f);
    manager.removeProgressJob (&job);
}
} // namespace
