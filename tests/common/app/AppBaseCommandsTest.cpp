/*
 * Exercises how the application object finds a target for a command, runs it, and supplies its
 * names, key texts and tooltips. Fake targets linked by their next pointers form a chain that
 * begins at the main client, and their counters reveal how far a walk went and who performed.
 * Names and tooltips come instead from entries registered with the command manager. Each test
 * creates its own application and sets the main client or the manager's first target before
 * invoking anything. A posted command runs only once messages are pumped.
 */
#include "tests/support/MessagePump.h"
#include "tests/support/TestApp.h"

#include <gtest/gtest.h>

namespace
{
using qor::test::TestApp;

// A command target that handles the commands it is given and counts how often it was asked.
class Target : public juce::ApplicationCommandTarget
{
public:
    Target() = default;
    Target (std::initializer_list<juce::CommandID> handled) : commands (handled) {}

    juce::ApplicationCommandTarget* getNextCommandTarget() override { return next; }
    void getAllCommands (juce::Array<juce::CommandID>& c) override
    {
        // A walk asks a target for its list when it reaches it, so this count tells whether, and
        // how often, the target was visited.
        ++asked;
        c.addArray (commands);
    }
    void getCommandInfo (juce::CommandID, juce::ApplicationCommandInfo&) override {}
    bool perform (const InvocationInfo&) override
    {
        // Returning true marks the command as handled, which ends the walk.
        ++performed;
        return true;
    }

    juce::Array<juce::CommandID> commands;
    // Not owned. Null ends the chain.
    juce::ApplicationCommandTarget* next = nullptr;
    int asked = 0;
    int performed = 0;
};

// The main client: a component that is also the first target of its chain.
class ClientTarget : public juce::Component, public Target
{
public:
    using Target::Target;
};

// No target in these tests lists this id, so a walk for it has to run to the end of the chain or
// to a stop rule.
constexpr juce::CommandID unhandled = 9999;
constexpr juce::CommandID openPreset = 10001;

TEST (AppBaseCommands, CommandNoTargetHandlesDoesNothing)
{
    auto app = TestApp::create();
    ClientTarget client;
    Target second;
    client.next = &second;
    app->setMainClient (&client);

    // Passing false runs the command within the call, so the counters can be read without pumping
    // messages.
    EXPECT_FALSE (app->invokeCommand (unhandled, false));
    EXPECT_EQ (client.asked, 1);
    EXPECT_EQ (second.asked, 1);
    EXPECT_EQ (client.performed + second.performed, 0);
}

TEST (AppBaseCommands, ChainIsWalkedUntilATargetPerforms)
{
    auto app = TestApp::create();
    ClientTarget client;
    // Both third and fourth could perform the command. Only the order of the chain decides that
    // third gets it.
    Target second, third ({ openPreset }), fourth ({ openPreset });
    client.next = &second;
    second.next = &third;
    third.next = &fourth;
    app->setMainClient (&client);

    EXPECT_TRUE (app->invokeCommand (openPreset, false));
    EXPECT_EQ (third.performed, 1);
    EXPECT_EQ (fourth.asked, 0) << "the walk ends at the first target that performs";
}

TEST (AppBaseCommands, LoopBackToTheFirstTargetStops)
{
    auto app = TestApp::create();
    ClientTarget client;
    Target second;
    client.next = &second;
    // The chain closes into a ring. Without the stop at the first target the walk would go round
    // again and the counts would exceed one.
    second.next = &client;
    app->setMainClient (&client);

    EXPECT_FALSE (app->invokeCommand (unhandled, false));
    EXPECT_EQ (client.asked, 1);
    EXPECT_EQ (second.asked, 1);
}

TEST (AppBaseCommands, WalkStopsAfterOneHundredTargets)
{
    auto app = TestApp::create();
    ClientTarget client;
    std::vector<std::unique_ptr<Target>> chain;
    Target* previous = &client;
    for (int i = 0; i < 150; ++i)
    {
        // Only the target at index 120 handles the command. Counting the client as the first, it
        // is the 122nd in the chain, beyond the limit of 100.
        chain.push_back (i == 120 ? std::make_unique<Target> (std::initializer_list<juce::CommandID> { openPreset })
                                  : std::make_unique<Target>());
        // The vector owns the targets on the heap, so these raw pointers stay valid when it grows.
        previous->next = chain.back().get();
        previous = chain.back().get();
    }
    app->setMainClient (&client);

    EXPECT_FALSE (app->invokeCommand (openPreset, false));
    int asked = client.asked;
    for (auto& t : chain)
        asked += t->asked;
    // The client counts towards the limit: it and chain[0] to chain[98] make 100.
    EXPECT_EQ (asked, 100);
    EXPECT_EQ (chain[120]->performed, 0);
}

TEST (AppBaseCommands, RegisteredTargetIsReachedThroughTheCommandManager)
{
    auto app = TestApp::create();
    struct Registered : Target
    {
        using Target::Target;
        // Registration reads the command's details through this method, and JUCE requires a short
        // name there, so the empty version in Target is not enough.
        void getCommandInfo (juce::CommandID id, juce::ApplicationCommandInfo& info) override
        {
            info.setInfo ("Open", "Opens a preset", "File", 0);
            info.commandID = id;
        }
    } target ({ openPreset });

    app->getCommandManager().registerAllCommandsForTarget (&target);
    app->getCommandManager().setFirstCommandTarget (&target);
    EXPECT_TRUE (app->invokeCommand (openPreset, false));
    EXPECT_EQ (target.performed, 1);
    // The target is declared after the application and so is destroyed first. The manager keeps a
    // plain pointer to it, which must be cleared before that.
    app->getCommandManager().setFirstCommandTarget (nullptr);
}

// Registers commands directly with the manager: id, short name, description.
void registerCommand (juce::ApplicationCommandManager& manager, juce::CommandID id, const char* name, const char* description)
{
    juce::ApplicationCommandInfo info (id);
    info.setInfo (name, description, "General", 0);
    manager.registerCommand (info);
}

TEST (AppBaseCommands, NamesAndDescriptions)
{
    auto app = TestApp::create();
    auto& manager = app->getCommandManager();
    registerCommand (manager, 1, "Save", "Saves the preset");
    registerCommand (manager, 2, "Undo", "");

    EXPECT_EQ (app->getCommandShortName (1), "Save");
    EXPECT_EQ (app->getCommandDescription (1), "Saves the preset");
    EXPECT_EQ (app->getCommandDescription (2), "Undo") << "an empty description gives the short name";
    // Id 3 was never registered, so both texts are empty.
    EXPECT_EQ (app->getCommandShortName (3), "");
    EXPECT_EQ (app->getCommandDescription (3), "");
}

TEST (AppBaseCommands, TooltipsCarryTheKeyTexts)
{
    auto app = TestApp::create();
    auto& manager = app->getCommandManager();
    registerCommand (manager, 1, "Save", "Saves the preset");
    registerCommand (manager, 2, "Undo", "");
    registerCommand (manager, 3, "Nothing", "");
    manager.getKeyMappings()->addKeyPress (1, juce::KeyPress ('s', juce::ModifierKeys::ctrlModifier, 0));
    manager.getKeyMappings()->addKeyPress (1, juce::KeyPress (juce::KeyPress::F2Key));

    // The expected text is built from JUCE's own key descriptions, joined by a comma in the order
    // the key presses were added.
    const auto saveKeys = juce::KeyPress ('s', juce::ModifierKeys::ctrlModifier, 0).getTextDescription() + ", "
                          + juce::KeyPress (juce::KeyPress::F2Key).getTextDescription();
    EXPECT_EQ (app->getCommandKeysText (1), saveKeys);

    juce::TextButton save, undo, none;
    none.setTooltip ("kept");
    app->setCommandTooltip (&save, 1);
    app->setCommandTooltip (&undo, 2);
    app->setCommandTooltip (&none, 99);
    // A null component has to be accepted; the call only needs to return.
    app->setCommandTooltip (nullptr, 1);
    EXPECT_EQ (save.getTooltip(), "Saves the preset [" + saveKeys + "]");
    EXPECT_EQ (undo.getTooltip(), "Undo") << "no key presses, no brackets";
    EXPECT_EQ (none.getTooltip(), "kept") << "an unknown command leaves the tooltip";
}

TEST (AppBaseCommands, PostedCommandRunsLaterAndNeverCreatesTheService)
{
    {
        auto app = TestApp::create();
        ClientTarget client ({ openPreset });
        app->setMainClient (&client);
        cmn::postAppCommand (openPreset);
        EXPECT_EQ (client.performed, 0);
        ASSERT_TRUE (qor::test::pumpMessagesUntil ([&] { return client.performed == 1; }));
    }

    cmn::postAppCommand (openPreset);
    bool later = false;
    // Messages arrive in posting order, so once this marker has run the command posted before it
    // has been handled too.
    juce::MessageManager::callAsync ([&] { later = true; });
    ASSERT_TRUE (qor::test::pumpMessagesUntil ([&] { return later; }));
    EXPECT_EQ (cmn::AppBase::getInstance(), nullptr);
}
} // namespace
