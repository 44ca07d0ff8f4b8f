#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>

namespace cmn
{
/** A page of the main client window. Pages are always made with std::make_shared: the client
    keeps its own shared pointer to a page through shared_from_this. The four hooks are where a
    page may react to being switched in or out; by default they do nothing. Message thread only. */
class ViewBase : public juce::Component,
                 public std::enable_shared_from_this<ViewBase>
{
public:
    ViewBase();
    ~ViewBase() override = default;

    /** Called on the page that has just become current, before it is made visible. */
    virtual void viewShown() {}

    /** The page's main menu; null keeps no menu. */
    virtual juce::MenuBarModel* getMenuBarModel() { return nullptr; }

    /** Called before a switch on the editor page, and before a slide on the current and the incoming page. */
    virtual void viewSwitchStarting() {}

    /** Called on the current page at the end of a switch, after the client was laid out. */
    virtual void viewSwitchFinished() {}

    void paint (juce::Graphics&) override {}
    void resized() override {}

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ViewBase)
};
} // namespace cmn
