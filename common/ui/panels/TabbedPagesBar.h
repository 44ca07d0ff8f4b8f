#pragma once

#include "common/core/ListenerList.h"
#include "common/ui/panels/TabbedPagesButton.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>
#include <vector>

namespace cmn
{
/** A bar of TabbedPagesButtons along one edge. Tabs that do not fit are first squeezed down to
    minimumScale of their best length, then left out and offered by an overflow button's menu.
    A docking panel may hand it a collapse and an expand button; the collapse button sits in
    the bar's last square while every tab fits and is an entry of the overflow menu otherwise.
    [message] */
class TabbedPagesBar : public juce::Component, public juce::ChangeBroadcaster, public juce::Button::Listener
{
public:
    /** Orientations, in JUCE's order of tab-bar orientations. */
    enum Orientation
    {
        TabsAtTop = 0,
        TabsAtBottom = 1,
        TabsAtLeft = 2,
        TabsAtRight = 3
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

    /** Lies behind the front tab across the whole bar: draws the bar's edge towards the pages
        and opens the overflow menu when the overflow button is clicked. */
    class BehindFrontTabComp : public juce::Component, public juce::Button::Listener
    {
    public:
        explicit BehindFrontTabComp (TabbedPagesBar& bar);

        void enablementChanged() override;
        void paint (juce::Graphics& g) override;
        void buttonClicked (juce::Button* button) override;

    private:
        TabbedPagesBar& owner;
        JUCE_DECLARE_NON_COPYABLE (BehindFrontTabComp)
    };

    TabbedPagesBar();
    ~TabbedPagesBar() override;

    /** One of Orientation; a docking panel writes it and then lays the bar out. */
    int orientation = TabsAtTop;
    std::vector<TabInfo> tabs;
    double minimumScale = 0.7;
    int currentTabIndex = -1;
    std::unique_ptr<BehindFrontTabComp> behindFrontTab;
    /** The overflow button; exists only while tabs do not fit. */
    std::unique_ptr<juce::Button> extraTabsButton;
    std::unique_ptr<juce::Button> collapseButton, expandButton;
    /** While true no overflow button is made. */
    bool extrasButtonSuppressed = false;
    /** Called in the order added; safe against removal and deletion during a call. */
    ListenerList<Listener> listeners;

    bool isVertical() const { return orientation == TabsAtLeft || orientation == TabsAtRight; }
    int getNumTabs() const { return (int) tabs.size(); }
    TabbedPagesButton* getTabButton (int index) const;
    int indexOfTabButton (const TabbedPagesButton* button) const;
    juce::String getTabName (int index) const;

    /** An index outside the tabs selects none (-1). Runs in full even for the current index. */
    void setCurrentTabIndex (int index, bool sendChangeMessage);
    /** Appends a tab; an empty name adds none and gives -1. The first tab added becomes current. */
    int addTab (const juce::String& name);
    /** Deletes every tab and the overflow button and selects none, telling nobody. */
    void clearTabs();

    /** The bar takes the button, shows it in the last square while every tab fits and tells the
        listeners when it is clicked. */
    void setCollapseButton (std::unique_ptr<juce::Button> button);
    /** The bar takes the button (its visibility stays the caller's) and tells the listeners when
        it is clicked. */
    void setExpandButton (std::unique_ptr<juce::Button> button);

    /** The overflow menu: an item per tab left out (id = index + 1, the current one ticked), then
        the collapse entry when the collapse button has no room. */
    juce::PopupMenu createExtraItemsMenu() const;
    /** What a chosen overflow menu item does. */
    void handleExtraItemsMenuResult (int result);
    void showExtraItemsMenu();

    void addListener (Listener* listener);
    void removeListener (Listener* listener);

    void lookAndFeelChanged() override;
    void paint (juce::Graphics& g) override;
    void resized() override;
    void buttonClicked (juce::Button* button) override;

    virtual void currentTabChanged (int index, const juce::String& name);
    virtual void popupMenuClickOnTab (int index, const juce::String& name);
    virtual std::unique_ptr<TabbedPagesButton> createTabButton (const juce::String& name, int index);

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (TabbedPagesBar)
};
} // namespace cmn
