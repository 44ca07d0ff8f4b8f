#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

namespace cmn
{
/** What the user-interface kit needs of the application's service object: settings, a question
    box, the busy count and the main windows. The service object implements it and publishes
    itself while it exists; without one the kit runs with no settings, asks nothing and counts
    nothing (see the free functions below). Every call runs on the message thread. */
class UiServices
{
public:
    virtual ~UiServices() = default;

    /** The settings file; never null while the service object lives. */
    virtual juce::PropertiesFile* getSettings() = 0;

    /** OK/Cancel question (results 1 and 0); an empty okText shows "OK". */
    virtual void showAskUser (const juce::String& text, juce::ModalComponentManager::Callback* callback,
                              const juce::String& okText = {}) const = 0;

    virtual void beginBusy() = 0;
    virtual void endBusy() = 0;

    virtual juce::Component* getMainClient() const = 0;
    virtual juce::Component* getMainWindow() const = 0;

    /** True when the main window exists and is minimised; asks the window's native peer. */
    virtual bool isMainWindowMinimised() const;

    /** Told once when the welcome page has been on screen for a moment. */
    virtual void welcomeViewShown() = 0;

    /** Whether the kit may close the modal component when the user starts a gesture elsewhere. */
    virtual bool canDismissModal (juce::Component*) { return true; }

    //==============================================================================
    /** The published services, or null. [any] */
    static UiServices* get() noexcept;

    /** Publishes the services (null unpublishes). Publishing replaces any earlier object;
        unpublish(s) clears only when s is still the published one. [message] */
    static void publish (UiServices* services) noexcept;
    static void unpublish (UiServices* services) noexcept;
};

//==============================================================================
// The kit's calls on the services, each a no-op (or null) when none are published.

juce::PropertiesFile* getUiSettings();
void beginUiBusy();
void endUiBusy();
/** True when the component is the main window itself. */
bool isMainDocumentWindow (const juce::Component* component);
/** True when the published services report a minimised main window. */
bool isMainWindowMinimised();
/** Whether the modal component may be closed; true when no services are published. */
bool canDismissModal (juce::Component* component);
} // namespace cmn
