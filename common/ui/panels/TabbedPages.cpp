/*
 * Keeps a list of page components parallel to the tabs of a button bar and shows the one whose tab
 * is current. The bar reports a tab change to showPage(), which makes the new page a child in
 * place of the old one, lays it out and then calls the currentTabChanged() hook. Pages are held by
 * safe pointers, so one deleted elsewhere simply reads as null. A timer-driven checker makes the
 * current page visible once the whole component is first showing.
 */
#include "common/ui/panels/TabbedPages.h"

#include "common/ui/lookandfeel/BaseLookAndFeel.h"

namespace cmn
{
// Stored on the page component itself, not with the tab; the destructor reads it to decide which
// pages to delete.
const juce::Identifier TabbedPages::deleteWhenNotNeededProperty ("deleteWhenNotNeeded");

//==============================================================================
TabbedPages::ButtonBar::ButtonBar (TabbedPages& pages) : owner (pages)
{
}

void TabbedPages::ButtonBar::currentTabChanged (int index, const juce::String&)
{
    owner.showPage (index);
}

void TabbedPages::ButtonBar::popupMenuClickOnTab (int index, const juce::String& name)
{
    owner.popupMenuClickOnTab (index, name);
}

std::unique_ptr<TabbedPagesButton> TabbedPages::ButtonBar::createTabButton (const juce::String& name, int index)
{
    return owner.createTabButton (name, index);
}

//==============================================================================
TabbedPages::InitialPanelVisiblityChecker::InitialPanelVisiblityChecker (TabbedPages& pages)
    : juce::ComponentMovementWatcher (&pages), owner (&pages)
{
}

void TabbedPages::InitialPanelVisiblityChecker::componentPeerChanged()
{
    checkSoon();
}

void TabbedPages::InitialPanelVisiblityChecker::componentVisibilityChanged()
{
    checkSoon();
}

void TabbedPages::InitialPanelVisiblityChecker::checkSoon()
{
    // A running timer is left alone, so a burst of visibility or parent changes doesn't keep
    // pushing the check back.
    if (! done && ! isTimerRunning())
        startTimer (visibilityCheckIntervalMs);
}

void TabbedPages::InitialPanelVisiblityChecker::timerCallback()
{
    if (owner == nullptr)
    {
        stopTimer();
        return;
    }
    if (! owner->isShowing() && ! owner->isOnDesktop())
    {
        // Visible all the way up in a minimised window: restoring it tells no component, so
        // keep looking. Anywhere else the next change of visibility or parent wakes the check.
        const auto* top = owner->getTopLevelComponent();
        const auto* peer = top != nullptr ? top->getPeer() : nullptr;
        bool visibleUpwards = true;
        for (const juce::Component* c = owner; c != nullptr && visibleUpwards; c = c->getParentComponent())
            visibleUpwards = c->isVisible();
        if (! (visibleUpwards && peer != nullptr && peer->isMinimised()))
            stopTimer();
        return;
    }

    stopTimer();
    // One success is enough: from here on checkSoon() doesn't start the timer again.
    done = true;
    if (auto* page = owner->panelComponent.getComponent(); page != nullptr && ! page->isVisible())
        page->setVisible (true);
}

//==============================================================================
TabbedPages::TabbedPages()
    : tabs (std::make_unique<ButtonBar> (*this)),
      visibilityChecker (std::make_unique<InitialPanelVisiblityChecker> (*this))
{
    // Clicks go through the bar to its buttons.
    tabs->setInterceptsMouseClicks (false, true);
    tabs->setFocusContainerType (juce::Component::FocusContainerType::keyboardFocusContainer);
    addAndMakeVisible (*tabs);
    // Started by hand, so the first check doesn't depend on a visibility or parent change
    // arriving.
    visibilityChecker->startTimer (visibilityCheckIntervalMs);
}

TabbedPages::~TabbedPages()
{
    // The shown page is detached and forgotten before the tabs are cleared, so it is no longer a
    // child when the bar and the other pages go, and a page the caller owns survives without a
    // parent.
    if (auto* page = panelComponent.getComponent())
    {
        page->setVisible (false);
        removeChildComponent (page);
    }
    panelComponent = nullptr;

    tabs->clearTabs();

    // The null test also covers a page added under two tabs: deleting it through the first entry
    // clears the safe pointer in the second.
    for (auto& page : contentComponents)
        if (page != nullptr && (bool) page->getProperties()[deleteWhenNotNeededProperty])
            delete page.getComponent();
    contentComponents.clear();

    visibilityChecker.reset();
    tabs.reset();
}

int TabbedPages::addTab (const juce::String& name, juce::Component* page, bool deleteWhenNotNeeded)
{
    // The page hasn't been touched yet, so on -1 its ownership stays with the caller even when
    // deleteWhenNotNeeded was set.
    if (name.isEmpty())
        return -1;

    // Stored before the tab is added: should the bar select the new tab at once, showPage() looks
    // the page up here by its index. The list and the tabs must therefore keep the same order.
    contentComponents.emplace_back (page);
    if (page != nullptr && deleteWhenNotNeeded)
        page->getProperties().set (deleteWhenNotNeededProperty, true);

    const auto index = tabs->addTab (name);
    resized();
    return index;
}

juce::Component* TabbedPages::getTabContentComponent (int index) const
{
    // Null can mean an index out of range (such as -1 for no tab), a tab added without a page, or
    // a page since deleted.
    return juce::isPositiveAndBelow (index, (int) contentComponents.size())
               ? contentComponents[(size_t) index].getComponent()
               : nullptr;
}

void TabbedPages::showPage (int index)
{
    auto* page = getTabContentComponent (index);
    // Selecting a tab that has the same component skips the swap, but the layout and the hook
    // below still run.
    if (page != panelComponent.getComponent())
    {
        if (auto* old = panelComponent.getComponent())
        {
            old->setVisible (false);
            // Only the shown page is a child; the others stay in the list without a parent.
            removeChildComponent (old);
        }

        panelComponent = page;
        if (page != nullptr)
        {
            addAndMakeVisible (page);
            // Passing true also lets the page take the keyboard focus, so it has to be visible by
            // now.
            page->toFront (true);
        }
        repaint();
    }

    // Runs after the swap because it sets the visibility of panelComponent, hiding the new page
    // again if there is no room for it.
    resized();
    currentTabChanged (index, tabs->getTabName (index));
}

void TabbedPages::visibilityChanged()
{
    const auto visible = isVisible();
    // Covers the pages that aren't children too; those have no parent, so the flag alone doesn't
    // put them on screen.
    for (auto& page : contentComponents)
        if (page != nullptr)
            page->setVisible (visible);
}

void TabbedPages::lookAndFeelChanged()
{
    // Pages that are not children hear of the change too, so that they match when shown.
    juce::Component::SafePointer<TabbedPages> self (this);
    // A copy, because a page's reaction to the change may add tabs and so move the list's storage
    // during the loop.
    const auto pages = contentComponents;
    for (auto& page : pages)
    {
        // A page's reaction may also delete this component; nothing of it may be used after that.
        if (self == nullptr)
            return;
        if (page != nullptr && page->getParentComponent() != this)
            page->sendLookAndFeelChange();
    }
}

void TabbedPages::paint (juce::Graphics& g)
{
    auto* lf = getAppLookAndFeel();
    if (lf == nullptr)
        return;

    g.fillAll (lf->altPanelColour);
    if (outlineThickness > 0)
    {
        const auto bounds = getLocalBounds();
        juce::RectangleList<int> frame (bounds);
        // Taking the inner rectangle out leaves only the border strips: a thickness of 2 on 100 x
        // 50 removes the 96 x 46 middle.
        frame.subtract (bounds.reduced (outlineThickness));
        g.setColour (lf->frameColour);
        g.fillRectList (frame);
    }
}

juce::Rectangle<int> TabbedPages::getPageArea() const
{
    // The outline is left out on the tab side, where the bar takes its place, while the indent
    // applies on all four sides. With tabs at the top, 200 x 100, depth 30, outline 1 and indent
    // 2, the area starts at (3, 32) and is 194 x 65, ending 3 above the bottom edge. Small sizes
    // can give negative results, which resized() clamps.
    const auto w = getWidth(), h = getHeight();
    const auto f = outlineThickness, e = edgeIndent;
    switch (tabs->orientation)
    {
        case TabbedPagesBar::TabsAtTop:
        {
            const auto c = juce::jmin (tabDepth, h);
            return { f + e, c + e, w - 2 * f - 2 * e, h - c - f - 2 * e };
        }
        case TabbedPagesBar::TabsAtBottom:
        {
            const auto c = juce::jmin (tabDepth, h);
            return { f + e, f + e, w - 2 * f - 2 * e, h - c - f - 2 * e };
        }
        case TabbedPagesBar::TabsAtLeft:
        {
            const auto c = juce::jmin (tabDepth, w);
            return { c + e, f + e, w - c - f - 2 * e, h - 2 * f - 2 * e };
        }
        case TabbedPagesBar::TabsAtRight:
        {
            const auto c = juce::jmin (tabDepth, w);
            return { f + e, f + e, w - c - f - 2 * e, h - 2 * f - 2 * e };
        }
        default: return { f + e, f + e, w - 2 * f - 2 * e, h - 2 * f - 2 * e };
    }
}

void TabbedPages::resized()
{
    // The bar's depth is capped at the size available. At a height of 20 and a depth of 30 with
    // tabs at the bottom, the bar fills the component and the page area is empty.
    const auto w = getWidth(), h = getHeight();
    switch (tabs->orientation)
    {
        case TabbedPagesBar::TabsAtTop: tabs->setBounds (0, 0, w, juce::jmin (tabDepth, h)); break;
        case TabbedPagesBar::TabsAtBottom:
        {
            const auto c = juce::jmin (tabDepth, h);
            tabs->setBounds (0, h - c, w, c);
            break;
        }
        case TabbedPagesBar::TabsAtLeft: tabs->setBounds (0, 0, juce::jmin (tabDepth, w), h); break;
        case TabbedPagesBar::TabsAtRight:
        {
            const auto c = juce::jmin (tabDepth, w);
            tabs->setBounds (w - c, 0, c, h);
            break;
        }
        default: tabs->setBounds ({}); break;
    }

    // A negative size is a page with no room: it keeps an empty rectangle.
    auto area = getPageArea();
    area.setSize (juce::jmax (0, area.getWidth()), juce::jmax (0, area.getHeight()));
    // Pages not shown are sized as well, so they already fit when their tab is selected.
    for (auto& page : contentComponents)
        if (page != nullptr)
            page->setBounds (area);

    // Hides the current page when only the bar fits, and brings it back once there is room again.
    if (auto* page = panelComponent.getComponent())
        page->setVisible (area.getWidth() > 0 && area.getHeight() > 0);
}

void TabbedPages::currentTabChanged (int, const juce::String&)
{
}

void TabbedPages::popupMenuClickOnTab (int, const juce::String&)
{
}

std::unique_ptr<TabbedPagesButton> TabbedPages::createTabButton (const juce::String& name, int)
{
    // Reached through ButtonBar::createTabButton(), so a subclass that overrides this method
    // supplies its own buttons without replacing the bar.
    return std::make_unique<TabbedPagesButton> (name, *tabs);
}
} // namespace cmn
