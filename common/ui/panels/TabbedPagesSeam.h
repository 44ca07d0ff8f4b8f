#pragma once

// Stand-in for the tabbed pages (tab bar, tab buttons and page container) while the full
// versions are built elsewhere: the same class names and the subset of their interface that the
// docking panels use, with plain drawing and no overflow menu. When the full tabbed pages land,
// this file pair goes and BaseDockingPanel.h includes "common/ui/panels/TabbedPages.h" instead.

#include "common/core/ListenerList.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <memory>
#include <vector>

namespace cmn
{
class TabbedPagesBar;

/** One tab. A click on a tab that is not current selects it; a click on the current one asks the
    bar's listeners to collapse. [message] */
class TabbedPagesButton : public juce::Button
{
public:
    TabbedPagesButton (const juce::String& name, TabbedPagesBar& bar);

    std::function<void (TabbedPagesButton&, const juce::ModifierKeys&)> onTabClicked;
    TabbedPagesBar& owner;

    virtual void setFrontTab (bool front);
    virtual bool isFrontTab();
    virtual int getBestTabLength (int depth);

    void clicked (const juce::ModifierKeys& modifiers) override;
    void paintButton (juce::Graphics& g, bool isMouseOver, bool isMouseDown) override;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (TabbedPagesButton)
};

/** A row (or column) of tabs with an optional collapse and expand button. [message] */
class TabbedPagesBar : public juce::Component,
                       public juce::ChangeBroadcaster,
                       public juce::Button::Listener
{
public:
    enum Orientation
    {
        tabsAtTop = 0,
        tabsAtBottom = 1,
        tabsAtLeft = 2,
        tabsAtRight = 3
    };

    class Listener
    {
    public:
        virtual ~Listener() = default;
        virtual void collapseRequested() = 0;
        virtual void expandRequested() = 0;
        virtual void currentTabChanged (int index, const juce::String& name) = 0;
    };

    struct TabInfo
    {
        std::unique_ptr<TabbedPagesButton> button;
        juce::String name;
    };

    TabbedPagesBar();
    ~TabbedPagesBar() override;

    int orientation = tabsAtTop;
    std::vector<TabInfo> tabs;
    double minimumScale = 0.7;
    int currentTabIndex = -1;
    std::unique_ptr<juce::Button> collapseButton, expandButton;
    bool extrasButtonSuppressed = false;
    cmn::ListenerList<Listener> listeners;

    bool isVertical() const { return orientation == tabsAtLeft || orientation == tabsAtRight; }
    int getNumTabs() const { return (int) tabs.size(); }
    TabbedPagesButton* getTabButton (int index) const;
    juce::String getTabName (int index) const;

    void setCurrentTabIndex (int index, bool sendChangeMessage);
    int addTab (const juce::String& name);
    void setCollapseButton (std::unique_ptr<juce::Button> button);
    void setExpandButton (std::unique_ptr<juce::Button> button);

    void addListener (Listener* listener);
    void removeListener (Listener* listener);

    void resized() override;
    void buttonClicked (juce::Button* button) override;

    virtual void currentTabChanged (int index, const juce::String& name);
    virtual std::unique_ptr<TabbedPagesButton> createTabButton (const juce::String& name, int index);

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (TabbedPagesBar)
};

/** A tab bar and the page of the current tab. Only the current page is a child. [message] */
class TabbedPages : public juce::Component
{
public:
    class ButtonBar : public TabbedPagesBar
    {
    public:
        explicit ButtonBar (TabbedPages& pages);
        void currentTabChanged (int index, const juce::String& name) override;
        std::unique_ptr<TabbedPagesButton> createTabButton (const juce::String& name, int index) override;

    private:
        TabbedPages& owner;
        JUCE_DECLARE_NON_COPYABLE (ButtonBar)
    };

    TabbedPages();
    ~TabbedPages() override;

    std::unique_ptr<ButtonBar> tabs;
    std::vector<juce::Component::SafePointer<juce::Component>> contentComponents;
    juce::Component::SafePointer<juce::Component> panelComponent;
    int tabDepth = 30;
    int outlineThickness = 1;
    int edgeIndent = 0;
    bool animating = false;

    int addTab (const juce::String& name, juce::Component* page, bool deleteWhenNotNeeded);
    TabbedPagesBar& getTabbedButtonBar() { return *tabs; }
    int getNumTabs() const { return tabs->getNumTabs(); }
    int getCurrentTabIndex() const { return tabs->currentTabIndex; }
    void setCurrentTabIndex (int index, bool sendChangeMessage = true) { tabs->setCurrentTabIndex (index, sendChangeMessage); }
    juce::Component* getCurrentContentComponent() const { return panelComponent.getComponent(); }

    void paint (juce::Graphics& g) override;
    void resized() override;

    virtual void currentTabChanged (int index, const juce::String& name);
    virtual std::unique_ptr<TabbedPagesButton> createTabButton (const juce::String& name, int index);

private:
    std::vector<bool> deleteWhenNotNeededFlags;
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (TabbedPages)
};
} // namespace cmn
