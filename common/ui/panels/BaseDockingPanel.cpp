/*
 * Runs a panel docked to one side of a host that can be expanded, collapsed to a strip of tabs, or
 * hidden. dock() sets the side, restores the saved state and tab and builds the pages; after that
 * the buttons, the tabs, Escape and the focus timer all lead to setPanelState(). Expanding and
 * collapsing go on to sizeTo(), which announces the target bounds and then animates or jumps
 * there. The state is set before the bounds change, because layoutInArea() and getCurrentSize()
 * depend on it. Tab, state and overlap notifications are posted to the message loop, while the
 * bounds notification is sent directly.
 */
#include "common/ui/panels/BaseDockingPanel.h"

#include "common/ui/UiServices.h"
#include "common/ui/lookandfeel/BaseLookAndFeel.h"
#include "common/ui/panels/BarThickness.h"
#include "common/ui/widgets/SvgDrawableButton.h"

namespace cmn
{
namespace
{
// One animator for every docking panel: made with the first panel, deleted with the last.
juce::ComponentAnimator* sharedAnimator = nullptr;
// A plain count without a lock, so panels have to be created and destroyed on one thread.
int sharedAnimatorUsers = 0;

// Each call must be matched by one releaseSharedAnimator(); the constructor and destructor form
// that pair.
juce::ComponentAnimator& useSharedAnimator()
{
    if (sharedAnimatorUsers++ == 0)
        sharedAnimator = new juce::ComponentAnimator();
    return *sharedAnimator;
}

void releaseSharedAnimator()
{
    if (--sharedAnimatorUsers == 0)
    {
        // Reset to null as well, since PanelAnimator tests the pointer and the next panel creates
        // a new animator.
        delete sharedAnimator;
        sharedAnimator = nullptr;
    }
}

struct ButtonIcons
{
    int collapse, expand;
};

// Left and right use the same two icons with their roles swapped.
ButtonIcons iconsForSide (int side)
{
    switch (side)
    {
        case BaseDockingPanel::left: return { BaseDockingPanel::collapseLeftIcon, BaseDockingPanel::collapseRightIcon };
        case BaseDockingPanel::right: return { BaseDockingPanel::collapseRightIcon, BaseDockingPanel::collapseLeftIcon };
        case BaseDockingPanel::bottom: return { BaseDockingPanel::collapseBottomIcon, BaseDockingPanel::expandBottomIcon };
        // Top lands here, as does a value that is none of the four sides; the expand icon is then
        // 0.
        default: return { BaseDockingPanel::collapseTopIcon, 0 };
    }
}

std::unique_ptr<juce::Button> makeBarButton (int icon, const juce::String& tooltip)
{
    auto button = std::make_unique<SvgDrawableButton> (icon, juce::DrawableButton::ImageFitted, false,
                                                       BaseDockingPanel::buttonImageMargin, 1.0f);
    button->setWantsKeyboardFocus (false);
    button->setTooltip (tooltip);
    return button;
}

// Filters values read from the settings, where any integer may be stored, as well as the noState
// placeholder.
bool isKnownState (int state)
{
    return state == BaseDockingPanel::expanded || state == BaseDockingPanel::hidden
           || state == BaseDockingPanel::collapsed;
}
} // namespace

//==============================================================================
void BaseDockingPanel::Listener::panelTabChanged (BaseDockingPanel*, int) {}
// The empty bodies let a listener override just the calls it needs.
void BaseDockingPanel::Listener::panelStateChanged (BaseDockingPanel*, int) {}
void BaseDockingPanel::Listener::panelOverlapModeChanged (BaseDockingPanel*, bool) {}

//==============================================================================
BaseDockingPanel::DockingPanelTabbedPages::DockingPanelTabbedPages (BaseDockingPanel& panel) : owner (panel)
{
}

std::unique_ptr<TabbedPagesButton> BaseDockingPanel::DockingPanelTabbedPages::createTabButton (const juce::String& name,
                                                                                            int)
{
    return owner.createTabButton (*tabs, name);
}

//==============================================================================
BaseDockingPanel::PanelAnimator::PanelAnimator (BaseDockingPanel& panel) : owner (panel)
{
}

void BaseDockingPanel::PanelAnimator::changeListenerCallback (juce::ChangeBroadcaster*)
{
    // The animator is shared, so this message may stem from another panel or from an animation
    // that has just begun. Only when this panel is no longer moving is its own animation over.
    if (sharedAnimator != nullptr && ! sharedAnimator->isAnimating (&owner))
        owner.animationFinished();
}

//==============================================================================
BaseDockingPanel::BaseDockingPanel (juce::Component* host) : dockHost (host)
{
    // Has to precede any use of sharedAnimator, which is null until the first panel exists.
    useSharedAnimator();
    // An opaque component must cover its whole area, which paint() does with fillAll() in both of
    // its branches.
    setOpaque (true);

    pages = std::make_unique<DockingPanelTabbedPages> (*this);
    pages->outlineThickness = 0;
    // Tabs as deep as the strip is thick, so a collapsed panel has just the room for its tabs.
    pages->tabDepth = getStripThickness();
    pages->getTabbedButtonBar().minimumScale = 1.0;
    addAndMakeVisible (*pages);
}

BaseDockingPanel::~BaseDockingPanel()
{
    pages->getTabbedButtonBar().removeListener (this);
    stopTimer();
    // Both calls need the animator alive, so they come before the release, which deletes it if
    // this is the last panel. The pages go last because the bar is still used at the top.
    sharedAnimator->removeChangeListener (&animatorListener);
    sharedAnimator->cancelAnimation (this, false);
    releaseSharedAnimator();
    pages.reset();
}

int BaseDockingPanel::getStripThickness()
{
    // Rounds twice: a unit height of 20 gives 34, plus 0.67 makes 34.67, and the result is 35.
    return barThicknessForUnit (getLookAndFeelUnitHeight());
}

juce::ComponentAnimator* BaseDockingPanel::getSharedAnimator()
{
    return sharedAnimator;
}

void BaseDockingPanel::dock (int dockSide)
{
    side = dockSide;
    setVisible (true);
    if (dockHost != nullptr)
    {
        dockHost->addAndMakeVisible (this);
        toFront (false);
    }

    // loadState() leaves both values alone if the panel does not persist its state. noState then
    // fails the test below and the default state applies, or expanded if that is unknown too.
    int state = noState;
    int tab = 0;
    loadState (&state, &tab);
    if (! isKnownState (state))
        state = getDefaultState();
    if (! isKnownState (state))
        state = expanded;

    if (pages != nullptr)
    {
        // The pages must exist before the saved tab index can be checked against their number.
        createPages();
        auto& bar = pages->getTabbedButtonBar();

        if (hasCollapseButtons)
        {
            const auto icons = iconsForSide (side);
            bar.setCollapseButton (makeBarButton (icons.collapse, "Collapse panel"));
            bar.setExpandButton (makeBarButton (icons.expand, "Expand panel"));
        }

        // With three tabs, a saved index of 5 becomes 0. An index of -1 survives only for a
        // collapsed panel, where no tab is current; an expanded or hidden one needs a page to
        // show.
        if (tab >= bar.getNumTabs() || (tab < 0 && (state == expanded || state == hidden)))
            tab = 0;

        // Registered before the tab is chosen, so that a change sent by that call can reach
        // currentTabChanged().
        bar.addListener (this);
        bar.setCurrentTabIndex (tab, true);
    }

    // Needed before the state is set, because expanding sizes the panel to this thickness.
    thickness = getDefaultThickness();
    setPanelState (state, false, true);
}

int BaseDockingPanel::addTab (const juce::String& name, juce::Component* page, bool deleteWhenNotNeeded)
{
    if (pages == nullptr)
        return -1;
    return pages->addTab (name, page, deleteWhenNotNeeded);
}

// Places the panel at its side of the area and cuts the space it uses off that area, so panels
// laid out earlier get the longer edges. An invisible panel takes nothing.
void BaseDockingPanel::layoutInArea (juce::Rectangle<int>& area, int size)
{
    if (! isVisible())
        return;

    // A floating panel reserves only its strip and covers its neighbours with the rest. On the
    // left with size 250 and a strip of 28, the panel spans 0 to 250 but the remaining area starts
    // at 28; without overlap it starts at 250.
    const auto taken = (overlapMode || panelState == collapsed) ? getStripThickness() : size;

    switch (side)
    {
        case left:
            setBounds (area.getX(), area.getY(), std::min (size, area.getWidth()), area.getHeight());
            // The minimum keeps the remaining width from going below zero when the area is
            // narrower than the panel.
            area.setLeft (area.getX() + std::min (area.getWidth(), taken));
            break;
        case right:
        {
            const auto w = std::min (size, area.getWidth());
            setBounds (area.getRight() - w, area.getY(), w, area.getHeight());
            area.setWidth (area.getWidth() - std::min (area.getWidth(), taken));
            break;
        }
        case top:
            setBounds (area.getX(), area.getY(), area.getWidth(), std::min (area.getHeight(), size));
            area.setTop (area.getY() + std::min (area.getHeight(), taken));
            break;
        case bottom:
        {
            const auto h = std::min (area.getHeight(), size);
            setBounds (area.getX(), area.getBottom() - h, area.getWidth(), h);
            area.setHeight (area.getHeight() - std::min (area.getHeight(), taken));
            break;
        }
        default:
            break;
    }
}

int BaseDockingPanel::getCurrentSize() const noexcept
{
    // Tested first, so a panel hidden in the middle of an animation counts as 0 at once.
    if (panelState == hidden)
        return 0;
    // While it animates the panel keeps the size the animation gives it.
    if (isAnimating())
        return (side == left || side == right) ? getWidth() : getHeight();
    return panelState == collapsed ? getStripThickness() : thickness;
}

void BaseDockingPanel::setOverlapMode (bool overlap)
{
    if (overlap == overlapMode)
        return;

    overlapMode = overlap;
    // In the other states nothing has to start here: setPanelState() starts the timer at the next
    // expansion if overlap mode is on.
    if (panelState == expanded)
    {
        if (overlap && ! isTimerRunning())
            startTimer (autoCollapseCheckMs);
        else if (! overlap)
            stopTimer();
    }

    // The panel may be deleted before the message arrives, hence the safe pointer. The mode is
    // captured by value, so listeners get the one set by this call even if it has changed since.
    juce::Component::SafePointer<BaseDockingPanel> safeThis (this);
    juce::MessageManager::callAsync ([safeThis, overlap]
                                     {
                                         if (auto* panel = safeThis.getComponent())
                                             panel->listeners.call ([panel, overlap] (Listener& l)
                                                                    { l.panelOverlapModeChanged (panel, overlap); });
                                     });
}

void BaseDockingPanel::layoutBar (bool animate)
{
    auto& bar = pages->getTabbedButtonBar();
    // Remembered and put back rather than cleared, so a suppression already in force for a running
    // animation survives this layout.
    const auto wasSuppressed = bar.extrasButtonSuppressed;
    if (animate)
        bar.extrasButtonSuppressed = true;

    // Called directly because a new orientation does not change the bounds, so setBounds() would
    // not trigger a layout. The same goes for the bar's children.
    bar.resized();
    for (auto* child : bar.getChildren())
        child->resized();

    bar.extrasButtonSuppressed = wasSuppressed;
    pages->resized();
}

// The central state change. An unknown state or the current one returns at once, without notifying
// or storing anything.
void BaseDockingPanel::setPanelState (int state, bool animate, bool notify)
{
    if (state == panelState || ! isKnownState (state))
        return;

    if (state == collapsed)
    {
        collapse (animate);
    }
    else if (state == hidden)
    {
        // Only the state changes: the bounds stay as they are, while getCurrentSize() returns 0
        // from now on.
        panelState = hidden;
    }
    else
    {
        auto& bar = pages->getTabbedButtonBar();
        if (hasCollapseButtons && bar.expandButton != nullptr)
            bar.expandButton->setVisible (false);

        // Collapsing at the left or right turns the tabs sideways, so they are turned back before
        // the bar is laid out.
        bar.orientation = TabbedPagesBar::TabsAtTop;
        layoutBar (animate);

        // The state first: the host lays the panel out again as its bounds change.
        panelState = expanded;
        sizeTo (thickness, animate);

        if (overlapMode)
        {
            // The timer started below collapses a floating panel without focus, so the page takes
            // the focus first. It can do so only while it is showing.
            if (auto* page = pages->getCurrentContentComponent())
            {
                if (! page->isVisible())
                    page->setVisible (true);
                if (page->isShowing())
                    page->grabKeyboardFocus();
            }
            // Also without a current page: a tab chosen on the strip expands the panel before
            // its page is switched in, and the floating panel must still close once left.
            startTimer (autoCollapseCheckMs);
        }
    }

    if (notify)
        notifyListenersAboutShateChanges();
    // Stored regardless of notify, and also when dock() has just restored the same value.
    if (persistState)
        storeSetting (".state", state);
}

void BaseDockingPanel::collapse (bool animate)
{
    auto& bar = pages->getTabbedButtonBar();
    // With no tab current in the strip, choosing any of them, even the one that was open before,
    // is a change that currentTabChanged() turns into an expansion.
    bar.setCurrentTabIndex (-1, false);

    // The strip is upright at these two sides, so the tabs have to run along it; at the top and
    // bottom they keep their orientation.
    if (side == left || side == right)
    {
        bar.orientation = TabbedPagesBar::TabsAtRight;
        layoutBar (animate);
    }

    // The state first: the host lays the panel out again as its bounds change.
    panelState = collapsed;
    sizeTo (getStripThickness(), animate);
    // The timer serves to close an expanded floating panel, and that has now happened.
    stopTimer();

    if (hasCollapseButtons && bar.expandButton != nullptr)
    {
        bar.expandButton->setVisible (true);
        // Showing the button does not lay out the bar, so this gives the button its place.
        bar.resized();
    }
}

void BaseDockingPanel::loadState (int* state, int* tab)
{
    if (! persistState)
        return;

    auto* settings = getUiSettings();
    const auto& key = getSettingsKey();
    *state = settings != nullptr ? settings->getIntValue (key + ".state", getDefaultState()) : getDefaultState();
    *tab = settings != nullptr ? settings->getIntValue (key + ".tab", 0) : 0;
}

void BaseDockingPanel::storeSetting (const char* suffix, int value)
{
    // Without settings the value is dropped silently; loadState() then falls back to the default
    // state and tab 0.
    if (auto* settings = getUiSettings())
        settings->setValue (getSettingsKey() + suffix, value);
}

void BaseDockingPanel::collapseRequested()
{
    setPanelState (collapsed, true, true);
}

void BaseDockingPanel::expandRequested()
{
    auto& bar = pages->getTabbedButtonBar();
    // After a collapse no tab is current. Choosing the first one sends a change that expands the
    // panel through currentTabChanged(); if a tab is already current there would be no change, so
    // the state is set directly.
    if (bar.currentTabIndex < 0)
        bar.setCurrentTabIndex (0, true);
    else
        setPanelState (expanded, true, true);
}

void BaseDockingPanel::currentTabChanged (int index, const juce::String&)
{
    // Choosing a tab of the strip opens the panel on it.
    if (panelState == collapsed && index >= 0)
        setPanelState (expanded, true, true);

    juce::Component::SafePointer<BaseDockingPanel> safeThis (this);
    juce::MessageManager::callAsync ([safeThis, index]
                                     {
                                         if (auto* panel = safeThis.getComponent())
                                             panel->listeners.call ([panel, index] (Listener& l)
                                                                    { l.panelTabChanged (panel, index); });
                                     });

    // An index of -1 is stored as it is; dock() sorts it out when the panel is restored.
    if (persistState)
        storeSetting (".tab", index);
}

void BaseDockingPanel::notifyListenersAboutShateChanges()
{
    juce::Component::SafePointer<BaseDockingPanel> safeThis (this);
    juce::MessageManager::callAsync ([safeThis]
                                     {
                                         if (auto* panel = safeThis.getComponent())
                                         {
                                             // Read on delivery, not when the message was posted:
                                             // after two quick changes both messages report the
                                             // latest state.
                                             const auto state = panel->panelState;
                                             panel->listeners.call ([panel, state] (Listener& l)
                                                                    { l.panelStateChanged (panel, state); });
                                         }
                                     });
}

void BaseDockingPanel::sizeTo (int size, bool animate)
{
    // The docked edge stays put and the opposite one moves. A right panel from 600 to 800 that
    // goes to size 28 gets x 772 and width 28.
    auto target = getBounds();
    switch (side)
    {
        case left: target.setWidth (std::max (0, size)); break;
        case right: target = { std::max (0, target.getRight() - size), target.getY(), size, target.getHeight() }; break;
        case top: target.setHeight (std::max (0, size)); break;
        case bottom: target = { target.getX(), std::max (0, target.getBottom() - size), target.getWidth(), size }; break;
        default: break;
    }

    // Sent before the panel moves, for animated and immediate changes alike.
    listeners.call ([this, &target, animate] (Listener& l) { l.panelBoundsChanging (this, target, animate); });

    // A panel that is not on screen skips the animation and takes its target bounds at once.
    if (animate && isShowing())
    {
        sharedAnimator->addChangeListener (&animatorListener);
        pages->animating = true;
        auto& bar = pages->getTabbedButtonBar();
        if (! bar.extrasButtonSuppressed)
        {
            // Stays suppressed until animationFinished() clears it, so intermediate sizes do not
            // bring the extras button up.
            bar.extrasButtonSuppressed = true;
            bar.resized();
        }
        // Moves the real component, not a proxy image, so resized() runs as the size changes. The
        // speeds 3.0 and 0.0 make it start fast and slow down to a stop.
        sharedAnimator->animateComponent (this, target, 1.0f, animationMs, false, 3.0, 0.0);
        return;
    }

    // Also ends an earlier animation that is still running: its flags and listener are cleared
    // first, then it is stopped where it is, so that it cannot override the bounds set below.
    animationFinished();
    sharedAnimator->cancelAnimation (this, false);
    setBounds (target);
}

// Reached from the animator's change message and directly from sizeTo(), so it has to work when no
// animation was running.
void BaseDockingPanel::animationFinished()
{
    pages->animating = false;
    auto& bar = pages->getTabbedButtonBar();
    if (bar.extrasButtonSuppressed)
    {
        bar.extrasButtonSuppressed = false;
        bar.resized();
    }

    // The focus given here also keeps timerCallback() from collapsing a floating panel that has
    // just opened. A collapsed panel shows no page to focus.
    if (panelState != collapsed)
        if (auto* page = pages->getCurrentContentComponent(); page != nullptr && page->isShowing())
            page->grabKeyboardFocus();

    // Otherwise animations of other panels would keep calling back into this one.
    sharedAnimator->removeChangeListener (&animatorListener);
}

void BaseDockingPanel::timerCallback()
{
    // Counts modal components that do not contain this panel, such as an open popup menu. A modal
    // window around the panel itself does not count, or a floating panel inside it would never
    // close.
    int foreignModals = 0;
    auto& modals = *juce::ModalComponentManager::getInstance();
    for (int i = 0; i < modals.getNumModalComponents(); ++i)
        if (auto* modal = modals.getModalComponent (i); modal != nullptr && ! modal->isParentOf (this))
            ++foreignModals;

    // Focus on a child counts as the panel's own. Collapsing stops this timer.
    if (overlapMode && ! hasKeyboardFocus (true) && foreignModals == 0)
        setPanelState (collapsed, true, true);
}

std::unique_ptr<TabbedPagesButton> BaseDockingPanel::createTabButton (TabbedPagesBar& bar, const juce::String& name)
{
    return std::make_unique<TabbedPagesButton> (name, bar);
}

void BaseDockingPanel::addListener (Listener* listener)
{
    listeners.add (listener);
}

void BaseDockingPanel::removeListener (Listener* listener)
{
    listeners.remove (listener);
}

void BaseDockingPanel::lookAndFeelChanged()
{
    // The colours are fetched in paint(), so a repaint is enough to pick up new ones.
    repaint();
}

void BaseDockingPanel::paint (juce::Graphics& g)
{
    auto* lf = getAppLookAndFeel();
    if (lf == nullptr)
    {
        g.fillAll (findColour (juce::ResizableWindow::backgroundColourId));
        return;
    }

    g.fillAll (lf->altPanelColour);
    g.setColour (lf->frameColour);

    constexpr int line = 2;
    // The frame line belongs on the edge facing the rest of the host, opposite the docked side.
    juce::BorderSize<int> inner;
    switch (side)
    {
        case left: inner.setRight (line); break;
        case right: inner.setLeft (line); break;
        case top: inner.setBottom (line); break;
        case bottom: inner.setTop (line); break;
        default: return;
    }
    lf->fillBorder (g, getWidth(), getHeight(), inner);
}

bool BaseDockingPanel::keyPressed (const juce::KeyPress& key)
{
    // Escape is consumed only in overlap mode; otherwise false passes the key on to the parent
    // components.
    if (key == juce::KeyPress::escapeKey && overlapMode)
    {
        collapseRequested();
        return true;
    }
    return false;
}

void BaseDockingPanel::resized()
{
    const auto w = getWidth();
    const auto h = getHeight();
    // The pages leave one pixel free on the inner edge for the frame line: a left panel 250 wide
    // gives them 0 to 249.
    switch (side)
    {
        case left: pages->setBounds (0, 0, w - 1, h); break;
        case right: pages->setBounds (1, 0, w - 1, h); break;
        case top: pages->setBounds (0, 0, w, h - 1); break;
        case bottom: pages->setBounds (0, 1, w, h - 1); break;
        default: pages->setBounds (getLocalBounds()); break;
    }

    // Repaints the whole host at each size change, including the steps of an animation.
    if (dockHost != nullptr)
        dockHost->repaint();
}

void BaseDockingPanel::childBoundsChanged (juce::Component*)
{
}
} // namespace cmn
