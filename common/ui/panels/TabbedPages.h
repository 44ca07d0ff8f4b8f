#pragma once

#include "common/ui/panels/TabbedPagesBar.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>
#include <vector>

namespace cmn
{
/** Pages switched by a TabbedPagesBar along one of the four edges. Only the current page is a
    child; the others stay parentless, keep their visible flag and still follow changes of the
    look-and-feel. A page added with deleteWhenNotNeeded is deleted with the pages; any other
    belongs to the caller. [message] */
class TabbedPages : public juce::Component
{
public:
    /** The bar of the pages: a change of tab switches the page. */
    class ButtonBar : public TabbedPagesBar
    {
    public:
        explicit ButtonBar (TabbedPages& pages);

        void currentTabChanged (int index, const juce::String& name) override;
        void popupMenuClickOnTab (int index, const juce::String& name) override;
        std::unique_ptr<TabbedPagesButton> createTabButton (const juce::String& name, int index) override;

    private:
        TabbedPages& owner;
        JUCE_DECLARE_NON_COPYABLE (ButtonBar)
    };

    /** Shows the current page once the pages first appear on screen. It waits without a timer
        for a change that can bring them there (their or a parent's visibility, a new parent, a
        window), then checks one period later; it polls only while the pages are in a minimised
        window (whose restoring tells no component). Done once the page is shown. */
    class InitialPanelVisiblityChecker : public juce::Timer,
                                         private juce::ComponentMovementWatcher
    {
    public:
        explicit InitialPanelVisiblityChecker (TabbedPages& pages);
        void timerCallback() override;

    private:
        void componentMovedOrResized (bool, bool) override {}
        void componentPeerChanged() override;
        void componentVisibilityChanged() override;
        void checkSoon();

        juce::Component::SafePointer<TabbedPages> owner;
        bool done = false;
        JUCE_DECLARE_NON_COPYABLE (InitialPanelVisiblityChecker)
    };

    /** The component property that marks a page for deletion with the pages. */
    static const juce::Identifier deleteWhenNotNeededProperty;
    /** Period of the visibility checker, in milliseconds. */
    static constexpr int visibilityCheckIntervalMs = 20;

    TabbedPages();
    ~TabbedPages() override;

    std::unique_ptr<ButtonBar> tabs;
    std::vector<juce::Component::SafePointer<juce::Component>> contentComponents;
    juce::Component::SafePointer<juce::Component> panelComponent;
    int tabDepth = 30;
    int outlineThickness = 1;
    /** Margin around the page. */
    int edgeIndent = 0;
    /** Set while a docking panel animates the pages. */
    bool animating = false;
    std::unique_ptr<InitialPanelVisiblityChecker> visibilityChecker;

    /** Adds a tab for the page and gives its index. An empty name adds neither tab nor page and
        gives -1, so that page indices always match tab indices. The first tab added becomes
        current and its page a child. */
    int addTab (const juce::String& name, juce::Component* page, bool deleteWhenNotNeeded);

    TabbedPagesBar& getTabbedButtonBar() { return *tabs; }
    int getNumTabs() const { return tabs->getNumTabs(); }
    int getCurrentTabIndex() const { return tabs->currentTabIndex; }
    void setCurrentTabIndex (int index, bool sendChangeMessage = true) { tabs->setCurrentTabIndex (index, sendChangeMessage); }
    juce::Component* getTabContentComponent (int index) const;
    juce::Component* getCurrentContentComponent() const { return panelComponent.getComponent(); }
    /** The area the pages take for the current orientation and size. */
    juce::Rectangle<int> getPageArea() const;

    void visibilityChanged() override;
    void lookAndFeelChanged() override;
    void paint (juce::Graphics& g) override;
    void resized() override;

    virtual void currentTabChanged (int index, const juce::String& name);
    virtual void popupMenuClickOnTab (int index, const juce::String& name);
    virtual std::unique_ptr<TabbedPagesButton> createTabButton (const juce::String& name, int index);

private:
    void showPage (int index);

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (TabbedPages)
};
} // namespace cmn
