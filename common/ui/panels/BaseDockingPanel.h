#pragma once

#include "common/ui/panels/TabbedPages.h"

#include "common/core/ListenerList.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>

namespace cmn
{
/** A side panel docked to one edge of a host: its pages sit in tabs; it is expanded to its
    thickness, collapsed to a strip holding only the tab bar, or hidden. In overlap mode the
    expanded panel floats over the host's content and collapses by itself once the keyboard
    focus has left it. Its state and current tab are kept in the settings under the panel's key
    K as K + ".state" and K + ".tab". Expanding and collapsing animate through one animator shared
    by all panels while the panel is on screen, and happen at once otherwise. [message] */
class BaseDockingPanel : public juce::Component,
                         public TabbedPagesBar::Listener,
                         public juce::Timer
{
public:
    enum PanelState
    {
        noState = 0,
        expanded = 1,
        hidden = 2,
        collapsed = 3
    };

    enum DockSide
    {
        left = 0,
        right = 1,
        top = 2,
        bottom = 3
    };

    /** Collapse and expand icons of the tab bar. */
    static constexpr int collapseLeftIcon = 158;
    static constexpr int collapseRightIcon = 159;
    static constexpr int collapseTopIcon = 62;
    static constexpr int collapseBottomIcon = 157;
    static constexpr int expandBottomIcon = 160;
    static constexpr float buttonImageMargin = 0.26f;

    class Listener
    {
    public:
        virtual ~Listener() = default;
        /** Called before the panel's bounds change, with the bounds it is going to. */
        virtual void panelBoundsChanging (BaseDockingPanel* panel, const juce::Rectangle<int>& newBounds,
                                          bool animated) = 0;
        virtual void panelTabChanged (BaseDockingPanel* panel, int tabIndex);
        virtual void panelStateChanged (BaseDockingPanel* panel, int state);
        virtual void panelOverlapModeChanged (BaseDockingPanel* panel, bool overlap);
    };

    /** The panel's pages; their tab buttons come from the panel. */
    class DockingPanelTabbedPages : public TabbedPages
    {
    public:
        explicit DockingPanelTabbedPages (BaseDockingPanel& panel);
        std::unique_ptr<TabbedPagesButton> createTabButton (const juce::String& name, int index) override;

    private:
        BaseDockingPanel& owner;
        JUCE_DECLARE_NON_COPYABLE (DockingPanelTabbedPages)
    };

    /** Hears the shared animator and finishes the panel's animation when it ends. */
    class PanelAnimator : public juce::ChangeListener
    {
    public:
        explicit PanelAnimator (BaseDockingPanel& panel);
        void changeListenerCallback (juce::ChangeBroadcaster* source) override;

    private:
        BaseDockingPanel& owner;
        JUCE_DECLARE_NON_COPYABLE (PanelAnimator)
    };

    explicit BaseDockingPanel (juce::Component* host);
    ~BaseDockingPanel() override;

    /** Docks to the side: shows the panel in the host, creates the pages, restores the saved (or
        default) state and tab and applies them at once. */
    void dock (int dockSide);

    /** -1 when the panel has no pages, else the index of the new tab. */
    int addTab (const juce::String& name, juce::Component* page, bool deleteWhenNotNeeded);

    /** Places a visible panel at the side of the area and takes its space from the area: size
        when expanded, the strip thickness when collapsed or in overlap mode. */
    void layoutInArea (juce::Rectangle<int>& area, int size);

    void setOverlapMode (bool overlap);
    bool isOverlapMode() const noexcept { return overlapMode; }

    virtual void setPanelState (int state, bool animate, bool notify);
    int getPanelState() const noexcept { return panelState; }
    /** The size across the side that the state gives the panel, for layoutInArea: the strip when
        collapsed, nothing when hidden, else the thickness. */
    int getCurrentSize() const noexcept;
    int getSide() const noexcept { return side; }

    /** Collapses to the strip. */
    void collapse (bool animate);

    /** Reads state and tab from the settings when the panel persists them. */
    virtual void loadState (int* state, int* tab);

    void addListener (Listener* listener);
    void removeListener (Listener* listener);

    DockingPanelTabbedPages& getPages() const noexcept { return *pages; }
    /** True while an expand or collapse animates. */
    bool isAnimating() const noexcept { return pages->animating; }

    /** The strip thickness of a collapsed panel (and the tab depth). */
    static int getStripThickness();
    /** The animator all panels share; null when no panel exists. */
    static juce::ComponentAnimator* getSharedAnimator();

    // TabbedPagesBar::Listener
    void collapseRequested() override;
    void expandRequested() override;
    void currentTabChanged (int index, const juce::String& name) override;

    void lookAndFeelChanged() override;
    void paint (juce::Graphics& g) override;
    bool keyPressed (const juce::KeyPress& key) override;
    void resized() override;
    void childBoundsChanged (juce::Component* child) override;

    /** Thickness when expanded; dock() sets it to getDefaultThickness(). */
    int thickness = 100;
    /** The tab bar gets collapse and expand buttons at dock(). */
    bool hasCollapseButtons = true;
    /** State and tab are read from and written to the settings. */
    bool persistState = true;
    /** Period of the overlap mode's focus check, and length of an expand or collapse. */
    int autoCollapseCheckMs = 250;
    int animationMs = 100;

protected:
    virtual void createPages() = 0;
    virtual const juce::String& getSettingsKey() const = 0;
    virtual int getDefaultThickness() const = 0;
    virtual int getMinimumThickness() const = 0;
    virtual int getMaximumThickness() const = 0;
    virtual int getDefaultState() const { return expanded; }
    virtual std::unique_ptr<TabbedPagesButton> createTabButton (TabbedPagesBar& bar, const juce::String& name);

    void timerCallback() override;

private:
    void notifyListenersAboutShateChanges();
    void sizeTo (int size, bool animate);
    void animationFinished();
    /** Lays the bar and its children out, with the overflow button held back when animating. */
    void layoutBar (bool animate);
    void storeSetting (const char* suffix, int value);

    juce::Component* dockHost;
    int side = top;
    int panelState = noState;
    bool overlapMode = false;
    std::unique_ptr<DockingPanelTabbedPages> pages;
    cmn::ListenerList<Listener> listeners;
    PanelAnimator animatorListener { *this };

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (BaseDockingPanel)
};
} // namespace cmn
