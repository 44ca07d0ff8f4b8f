#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <memory>

namespace qor
{
class QorEditorManager;

/**
    Where the online preset browser makes itself known to the editor screen: it registers one
    factory that makes the browser for a screen and a cell. While none is registered the editor
    offers no way into its online mode (no "Online" tab, the "Online presets" command disabled).
    Message thread only.
*/
class QorOnlineBrowserRegistry
{
public:
    using Factory = std::function<std::shared_ptr<juce::Component> (QorEditorManager&, int cell)>;

    /** Registers the factory; an empty one unregisters. */
    static void setFactory (Factory factory);
    static const Factory& getFactory();
    static bool hasFactory();

private:
    static Factory& factoryStorage();
};
} // namespace qor
