/*
 * Lays a row of tab buttons along one edge, keeps one of them selected and offers tabs that do not
 * fit through a menu. Adding or selecting a tab runs resized(), which sets lengths, visibility and
 * stacking from currentTabIndex, so that index must be right before the layout runs. The
 * visibility it leaves on the buttons then decides what the overflow menu lists. A selection goes
 * through setCurrentTabIndex(), which tells the listeners first and the virtual hook last.
 */
#include "common/ui/panels/TabbedPagesBar.h"

#include "common/ui/lookandfeel/BaseLookAndFeel.h"

namespace cmn
{
//==============================================================================
TabbedPagesBar::BehindFrontTabComp::BehindFrontTabComp (TabbedPagesBar& bar) : owner (bar)
{
    // This component covers the whole bar and lies above the tabs that are not in front, so it has
    // to let clicks through or those tabs could not be chosen.
    setInterceptsMouseClicks (false, false);
}

void TabbedPagesBar::BehindFrontTabComp::enablementChanged()
{
    repaint();
}

void TabbedPagesBar::BehindFrontTabComp::paint (juce::Graphics& g)
{
    auto* lf = getAppLookAndFeel();
    if (lf == nullptr)
        return;

    // The line along the edge that faces the pages.
    const auto w = getWidth(), h = getHeight();
    // The front tab is stacked above this component and fills its own bounds, so it hides its
    // stretch of the line and looks joined to the page.
    g.setColour (lf->frameColour);
    switch (owner.orientation)
    {
        case TabsAtTop: g.fillRect (0, h - 1, w, 1); break;
        case TabsAtBottom: g.fillRect (0, 0, w, 1); break;
        case TabsAtLeft: g.fillRect (w - 1, 0, 1, h); break;
        case TabsAtRight: g.fillRect (0, 0, 1, h); break;
        default: break;
    }
}

void TabbedPagesBar::BehindFrontTabComp::buttonClicked (juce::Button*)
{
    owner.showExtraItemsMenu();
}

//==============================================================================
TabbedPagesBar::TabbedPagesBar() : behindFrontTab (std::make_unique<BehindFrontTabComp> (*this))
{
    addAndMakeVisible (*behindFrontTab);
}

TabbedPagesBar::~TabbedPagesBar()
{
    clearTabs();
    if (collapseButton != nullptr)
        collapseButton->removeListener (this);
    if (expandButton != nullptr)
        expandButton->removeListener (this);
}

TabbedPagesButton* TabbedPagesBar::getTabButton (int index) const
{
    return juce::isPositiveAndBelow (index, getNumTabs()) ? tabs[(size_t) index].button.get() : nullptr;
}

int TabbedPagesBar::indexOfTabButton (const TabbedPagesButton* button) const
{
    for (size_t i = 0; i < tabs.size(); ++i)
        if (tabs[i].button.get() == button)
            return (int) i;
    return -1;
}

juce::String TabbedPagesBar::getTabName (int index) const
{
    return juce::isPositiveAndBelow (index, getNumTabs()) ? tabs[(size_t) index].name : juce::String();
}

void TabbedPagesBar::setCurrentTabIndex (int index, bool sendChangeMessage)
{
    if (! juce::isPositiveAndBelow (index, getNumTabs()))
    {
        index = -1;
        // The layout touches the collapse button only while a tab is current, so with none
        // selected it has to be hidden here.
        if (collapseButton != nullptr)
            collapseButton->setVisible (false);
    }

    currentTabIndex = index;
    for (int i = 0; i < getNumTabs(); ++i)
        tabs[(size_t) i].button->setFrontTab (i == index);

    // Needs the new index for the collapse room and the stacking. It does not bring a left out tab
    // into view: such a tab stays hidden even when selected and is ticked in the menu.
    resized();

    // The flag governs just this broadcast, which JUCE delivers later from the message loop; the
    // listeners and the hook below are called at once either way.
    if (sendChangeMessage)
        this->sendChangeMessage();

    const auto name = getTabName (index);
    // A listener may delete the bar, so the hook is called only if the bar still exists. The name
    // is a local copy that outlives the tabs.
    juce::Component::SafePointer<TabbedPagesBar> self (this);
    listeners.call ([index, &name] (Listener& l) { l.currentTabChanged (index, name); });
    if (self != nullptr)
        currentTabChanged (index, name);
}

int TabbedPagesBar::addTab (const juce::String& name)
{
    if (name.isEmpty())
        return -1;

    // The selection is carried over by button. With none selected this is null, the lookup gives
    // -1 and tab 0 becomes current: adding a fourth tab to three unselected ones selects the
    // first, not the new one.
    const auto* current = getTabButton (currentTabIndex);
    const auto newIndex = getNumTabs();
    tabs.push_back ({ createTabButton (name, newIndex), name });
    currentTabIndex = indexOfTabButton (current);

    addAndMakeVisible (*tabs.back().button, newIndex);
    resized();

    if (currentTabIndex < 0)
        setCurrentTabIndex (0, true);
    return newIndex;
}

void TabbedPagesBar::clearTabs()
{
    extraTabsButton.reset();
    tabs.clear();
    currentTabIndex = -1;
}

void TabbedPagesBar::setCollapseButton (std::unique_ptr<juce::Button> button)
{
    if (collapseButton != nullptr)
        collapseButton->removeListener (this);
    collapseButton = std::move (button);
    if (collapseButton != nullptr)
    {
        collapseButton->addListener (this);
        // Starts hidden; the layout below shows it if a tab is current and the tabs fit.
        collapseButton->setVisible (false);
        addChildComponent (*collapseButton);
    }
    resized();
}

void TabbedPagesBar::setExpandButton (std::unique_ptr<juce::Button> button)
{
    if (expandButton != nullptr)
        expandButton->removeListener (this);
    expandButton = std::move (button);
    if (expandButton != nullptr)
    {
        expandButton->addListener (this);
        addChildComponent (*expandButton);
    }
    // A hidden expand button gets no bounds here, so a caller that shows it later has to lay the
    // bar out again.
    resized();
}

juce::PopupMenu TabbedPagesBar::createExtraItemsMenu() const
{
    juce::PopupMenu menu;
    // Reads the flags set by the last layout. Ids start at 1 because a dismissed menu reports 0;
    // with five tabs the collapse entry gets 6.
    for (int i = 0; i < getNumTabs(); ++i)
        if (! tabs[(size_t) i].button->isVisible())
            menu.addItem (i + 1, tabs[(size_t) i].name, true, i == currentTabIndex);

    if (collapseButton != nullptr && currentTabIndex >= 0 && ! collapseButton->isVisible())
        menu.addItem (getNumTabs() + 1, collapseButton->getTooltip());
    return menu;
}

void TabbedPagesBar::handleExtraItemsMenuResult (int result)
{
    if (result <= 0)
        return;
    if (result <= getNumTabs())
        setCurrentTabIndex (result - 1, true);
    else
        listeners.call ([] (Listener& l) { l.collapseRequested(); });
}

void TabbedPagesBar::showExtraItemsMenu()
{
    // The menu reports its result later, when the bar may be gone.
    juce::Component::SafePointer<TabbedPagesBar> self (this);
    createExtraItemsMenu().showMenuAsync (juce::PopupMenu::Options().withTargetComponent (extraTabsButton.get()),
                                          [self] (int result) {
                                              if (self != nullptr)
                                                  self->handleExtraItemsMenuResult (result);
                                          });
}

void TabbedPagesBar::addListener (Listener* listener)
{
    listeners.add (listener);
}

void TabbedPagesBar::removeListener (Listener* listener)
{
    listeners.remove (listener);
}

void TabbedPagesBar::lookAndFeelChanged()
{
    // The next layout asks the new look-and-feel for an overflow button when one is needed.
    extraTabsButton.reset();
    resized();
}

void TabbedPagesBar::paint (juce::Graphics&)
{
}

void TabbedPagesBar::resized()
{
    const auto vertical = isVertical();
    const auto length = vertical ? getHeight() : getWidth();
    const auto depth = vertical ? getWidth() : getHeight();
    auto& lf = getLookAndFeel();
    const auto overlap = lf.getTabButtonOverlap (depth) + 2 * lf.getTabButtonSpaceAroundImage();

    std::vector<int> bestLengths;
    bestLengths.reserve (tabs.size());
    // Each tab adds its length less the overlap, so one overlap is put back for the last tab:
    // three tabs of 100 with an overlap of 4 take 4 + 3 * 96 = 292.
    int total = juce::jmax (0, overlap);
    for (auto& tab : tabs)
    {
        bestLengths.push_back (tab.button->getBestTabLength (depth));
        total += bestLengths.back() - overlap;
        tab.button->overlapPixels = juce::jmax (0, overlap / 2);
    }

    const auto hasCollapseRoom = collapseButton != nullptr && currentTabIndex >= 0;
    if (hasCollapseRoom)
        total += depth;

    double scale = 1.0;
    // A total of 500 in a length of 400 gives 0.8 and just fits. In 300 it would need 0.6, is held
    // at a minimumScale of 0.7 and comes to 350, so tabs are left out.
    if (total > length)
        scale = juce::jmax (minimumScale, (double) length / (double) total);
    const auto fitted = (int) ((double) total * scale);

    auto numVisible = getNumTabs();
    if (length < fitted && ! extrasButtonSuppressed && ! tabs.empty())
    {
        if (extraTabsButton == nullptr)
        {
            extraTabsButton.reset (lf.createTabBarExtrasButton());
            addAndMakeVisible (*extraTabsButton);
            // Clicks go to behindFrontTab, which is why the bar's own buttonClicked() has no case
            // for this button.
            extraTabsButton->addListener (behindFrontTab.get());
            extraTabsButton->setAlwaysOnTop (true);
            extraTabsButton->setTriggeredOnMouseDown (true);
            extraTabsButton->setTooltip ("More...");
        }

        // On a horizontal bar of 200 by 30 the button is 21 square and its centre, kept in along,
        // is at 200 - 10 - 4 = 186.
        const auto side = juce::jmin (juce::roundToInt (0.7 * getHeight()), juce::roundToInt (0.7 * getWidth()));
        extraTabsButton->setSize (side, side);
        int along = 0;
        if (vertical)
        {
            along = getHeight() - side / 2 - 4;
            extraTabsButton->setCentrePosition (getWidth() / 2, along);
        }
        else
        {
            along = getWidth() - side / 2 - 4;
            extraTabsButton->setCentrePosition (along, getHeight() / 2);
        }

        // The first tab always shows; the others while they fit before the overflow button at
        // the smallest scale.
        numVisible = 1;
        // With no overlap, three tabs of 100, a minimumScale of 0.7 and along at 186, the second
        // tab is kept as 200 * 0.7 = 140, and the third is dropped as 300 * 0.7 = 210. The two
        // shown then get 186 / 200 = 0.93, or 93 pixels each.
        double sum = bestLengths[0] - overlap;
        for (size_t i = 1; i < bestLengths.size(); ++i)
        {
            if ((sum + bestLengths[i]) * minimumScale > along)
                break;
            ++numVisible;
            sum += bestLengths[i] - overlap;
        }
        sum += overlap;
        scale = juce::jmax (minimumScale, along / sum);
    }
    else
    {
        extraTabsButton.reset();
    }

    int pos = 0;
    TabbedPagesButton* frontTab = nullptr;
    for (int i = 0; i < getNumTabs(); ++i)
    {
        auto& button = *tabs[(size_t) i].button;
        const auto tabLength = juce::roundToInt (bestLengths[(size_t) i] * scale);
        if (i < numVisible)
        {
            auto& animator = juce::Desktop::getInstance().getAnimator();
            // A running animation would move the button away from the bounds set here; false stops
            // it without a jump to its target.
            if (animator.isAnimating (&button))
                animator.cancelAnimation (&button, false);
            if (vertical)
                button.setBounds (0, pos, getWidth(), tabLength);
            else
                button.setBounds (pos, 0, tabLength, getHeight());
            // Sending the shown tabs to the back in turn puts later ones below earlier ones where
            // they overlap.
            button.toBack();
            button.setVisible (true);
            if (i == currentTabIndex)
                frontTab = &button;
        }
        else
        {
            button.setVisible (false);
        }
        pos += tabLength - overlap;
    }

    if (hasCollapseRoom)
    {
        collapseButton->setVisible (length >= fitted);
        if (vertical)
            collapseButton->setBounds (0, length - depth, depth, depth);
        else
            collapseButton->setBounds (length - depth, 0, depth, depth);
    }

    behindFrontTab->setBounds (getLocalBounds());
    if (frontTab != nullptr)
    {
        // False leaves the keyboard focus alone. The edge component then goes directly below the
        // front tab, above the others.
        frontTab->toFront (false);
        behindFrontTab->toBehind (frontTab);
    }
    else
    {
        behindFrontTab->toBack();
    }

    if (expandButton != nullptr && expandButton->isVisible())
    {
        // The square starts four thirds of the depth before the end: on a bar 300 long and 30 deep
        // it covers 260 to 290.
        if (vertical)
            expandButton->setBounds (0, getHeight() - 4 * getWidth() / 3, depth, depth);
        else
            expandButton->setBounds (getWidth() - 4 * getHeight() / 3, 0, depth, depth);
    }
}

void TabbedPagesBar::buttonClicked (juce::Button* button)
{
    if (button != nullptr && button == collapseButton.get())
        listeners.call ([] (Listener& l) { l.collapseRequested(); });
    else if (button != nullptr && button == expandButton.get())
        listeners.call ([] (Listener& l) { l.expandRequested(); });
}

void TabbedPagesBar::currentTabChanged (int, const juce::String&)
{
}

void TabbedPagesBar::popupMenuClickOnTab (int, const juce::String&)
{
}

std::unique_ptr<TabbedPagesButton> TabbedPagesBar::createTabButton (const juce::String& name, int)
{
    // addTab() calls this before the tab is in the list, so an override has to use the index it is
    // given; getIndex() on the new button still gives -1.
    return std::make_unique<TabbedPagesButton> (name, *this);
}
} // namespace cmn
