// Command routing of the service object: the target chains, command names, key texts and
// tooltips, and the global helper that posts commands.
#include "common/app/AppBase.h"


namespace cmn
{
namespace
{
// Gets a command performed when the command manager finds no target for it, and turns the
// manager's command data into texts for the user interface. invokeCommand asks the manager first,
// then walks the main client's target chain and after it the main window's, until one target
// performs the command. The text methods look commands up in the manager of the published
// instance. maxChainSteps ends a walk caught in a loop that does not pass through its first
// target.
constexpr int maxChainSteps = 100;

// Asks one target (not its chain) to perform the command.
bool tryTarget (juce::ApplicationCommandTarget& target, const juce::ApplicationCommandTarget::InvocationInfo& info)
{
    juce::Array<juce::CommandID> commands;
    target.getAllCommands (commands);
    if (! commands.contains (info.commandID))
        return false;

    // The info starts with no flags set, so a target that lists the command but fills in nothing
    // counts as enabled.
    juce::ApplicationCommandInfo commandInfo (info.commandID);
    target.getCommandInfo (info.commandID, commandInfo);
    if ((commandInfo.flags & juce::ApplicationCommandInfo::isDisabled) != 0)
        return false;

    return target.perform (info);
}

// Walks a target chain; stops on a loop back to the first target or after 100 targets. Only a
// chain that ends in nullptr lets the application object have a go.
bool walkChain (juce::ApplicationCommandTarget* first, const juce::ApplicationCommandTarget::InvocationInfo& info)
{
    // first is dereferenced without a test, so it must not be null; both callers check the result
    // of their cast.
    auto* target = first;
    for (int step = 0; step < maxChainSteps; ++step)
    {
        if (tryTarget (*target, info))
            return true;

        target = target->getNextCommandTarget();
        // In a chain A, B, A the walk asks A and B and ends here. In A, B, C, B, C it never meets
        // A again, so only the step limit ends it.
        if (target == first)
            return false;
        if (target == nullptr)
        {
            if (auto* app = juce::JUCEApplication::getInstance())
                return tryTarget (*app, info);
            return false;
        }
    }
    return false;
}

// Gives null for an unregistered command or when no service object is published. The info belongs
// to the manager, so read it at once instead of keeping the pointer.
const juce::ApplicationCommandInfo* findCommand (juce::CommandID commandID)
{
    auto* app = AppBase::getInstance();
    if (app == nullptr)
        return nullptr;

    auto& manager = app->getCommandManager();
    for (int i = manager.getNumCommands(); --i >= 0;)
        if (auto* info = manager.getCommandForIndex (i); info != nullptr && info->commandID == commandID)
            return info;
    return nullptr;
}
} // namespace

juce::ApplicationCommandTarget* AppBase::getNextCommandTarget()
{
    // Ends the chain: a walk that reaches the service object goes on to the application object.
    return nullptr;
}

void AppBase::getAllCommands (juce::Array<juce::CommandID>& commands)
{
    if (auto* app = juce::JUCEApplication::getInstance())
        app->getAllCommands (commands);
    if (auto* client = dynamic_cast<juce::ApplicationCommandTarget*> (getMainClient()))
        client->getAllCommands (commands);
}

void AppBase::getCommandInfo (juce::CommandID commandID, juce::ApplicationCommandInfo& result)
{
    if (auto* app = juce::JUCEApplication::getInstance())
        app->getCommandInfo (commandID, result);
}

bool AppBase::perform (const InvocationInfo& info)
{
    if (auto* app = juce::JUCEApplication::getInstance())
        return app->perform (info);
    return false;
}

bool AppBase::invokeCommand (juce::CommandID commandID, bool asynchronously)
{
    InvocationInfo info (commandID);
    info.invocationMethod = InvocationInfo::direct;

    auto& manager = getCommandManager();
    // With asynchronously set, true means that the command was posted, not that it has already
    // run.
    if (manager.invoke (info, asynchronously))
        return true;

    // The walks call perform directly, so a command handled here has run before this method
    // returns, whatever asynchronously says.
    bool performed = false;
    if (auto* client = dynamic_cast<juce::ApplicationCommandTarget*> (getMainClient()))
        performed = walkChain (client, info);
    if (! performed)
        if (auto* window = dynamic_cast<juce::ApplicationCommandTarget*> (getMainWindow()))
            performed = walkChain (window, info);

    // The manager announces a status change itself for commands it invokes; after a walk it has to
    // be told, or buttons and menus keep their old state.
    if (performed)
        manager.commandStatusChanged();
    return performed;
}

juce::ApplicationCommandManager& AppBase::getCommandManager()
{
    if (commandManager == nullptr)
        commandManager = std::make_unique<juce::ApplicationCommandManager>();
    return *commandManager;
}

juce::String AppBase::getCommandShortName (juce::CommandID commandID)
{
    if (auto* info = findCommand (commandID))
        return info->shortName;
    return {};
}

juce::String AppBase::getCommandDescription (juce::CommandID commandID)
{
    if (auto* info = findCommand (commandID))
        return info->description.isNotEmpty() ? info->description : info->shortName;
    return {};
}

juce::String AppBase::getCommandKeysText (juce::CommandID commandID)
{
    auto* mappings = getCommandManager().getKeyMappings();
    if (mappings == nullptr)
        return {};

    juce::StringArray keys;
    // Two assigned keys such as F2 and F5 give "F2, F5".
    for (auto& key : mappings->getKeyPressesAssignedToCommand (commandID))
        keys.add (key.getTextDescription());
    return keys.joinIntoString (", ");
}

void AppBase::setCommandTooltip (juce::SettableTooltipClient* client, juce::CommandID commandID)
{
    if (client == nullptr)
        return;

    auto text = getCommandDescription (commandID);
    // An unknown command leaves the client's present tooltip as it is.
    if (text.isEmpty())
        return;

    const auto keys = getCommandKeysText (commandID);
    // The description "Save" with the key F2 becomes "Save [F2]"; without a key it stays "Save".
    if (keys.isNotEmpty())
        text << " [" << keys << "]";
    client->setTooltip (text);
}

//==============================================================================
void postAppCommand (int commandID, bool)
{
    // Only the ID is captured, so the call holds no pointer to a service object that may be
    // deleted before it runs.
    juce::MessageManager::callAsync ([commandID] {
        if (auto* app = AppBase::getInstance())
            app->invokeCommand (commandID, true);
    });
}
} // namespace cmn
