/*
 * Runs a bar of tabs and a container that shows one page at a time. A click on a tab goes to its
 * bar's setCurrentTabIndex, which sets the front tab, lays the bar out, tells the listeners and
 * then calls the currentTabChanged hook; in ButtonBar that hook swaps the container's page. Bar
 * and container are tied by position alone: tab i shows contentComponents[i], so a page must be
 * stored before its tab is added.
 */
#include "common/ui/panels/TabbedPagesSeam.h"

#include "common/ui/lookandfeel/BaseLookAndFeel.h"

namespace cmn
{
//==============================================================================
TabbedPagesButton::TabbedPagesButton (const juce::String& name, TabbedPagesBar& bar) : juce::Button (name), owner (bar)
{
    setButtonText (name);
    setWantsKeyboardFocus (false);
}

void TabbedPagesButton::setFrontTab (bool front)
{
    setToggleState (front, juce::dontSendNotification);
}

bool TabbedPagesButton::isFrontTab()
{
    return getToggleState();
}

int TabbedPagesButton::getBestTabLength (int depth)
{
    // The result is three depths: a depth of 30 gives limits of 60 and 240, and the 90 between
    // them stands.
    return juce::jlimit (2 * depth, 8 * depth, 3 * depth);
}

void TabbedPagesButton::clicked (const juce::ModifierKeys& modifiers)
{
    // A handler replaces the whole default action, so neither the selection nor the collapse
    // request below happens.
    if (onTabClicked)
    {
        onTabClicked (*this, modifiers);
        return;
    }

    int index = -1;
    for (int i = 0; i < owner.getNumTabs(); ++i)
        if (owner.getTabButton (i) == this)
            index = i;

    // The bar changes currentTabIndex only inside setCurrentTabIndex, so here it still tells which
    // tab was current before the click.
    if (index != owner.currentTabIndex)
        owner.setCurrentTabIndex (index, true);
    else
        owner.listeners.call ([] (TabbedPagesBar::Listener& l) { l.collapseRequested(); });
}

void TabbedPagesButton::paintButton (juce::Graphics& g, bool, bool)
{
    // Without the application's look-and-feel only the text is drawn, in whatever colour the
    // context holds.
    if (auto* lf = getAppLookAndFeel())
    {
        g.fillAll (getToggleState() ? lf->panelColour : lf->altPanelColour);
        g.setColour (lf->textColour);
    }
    g.drawText (getButtonText(), getLocalBounds(), juce::Justification::centred);
}

//==============================================================================
TabbedPagesBar::TabbedPagesBar() = default;

TabbedPagesBar::~TabbedPagesBar()
{
    // The bar registered itself with both buttons, so it takes itself off here, while they still
    // exist; the members are destroyed after this body.
    for (auto* b : { collapseButton.get(), expandButton.get() })
        if (b != nullptr)
            b->removeListener (this);
}

TabbedPagesButton* TabbedPagesBar::getTabButton (int index) const
{
    return juce::isPositiveAndBelow (index, getNumTabs()) ? tabs[(size_t) index].button.get() : nullptr;
}

juce::String TabbedPagesBar::getTabName (int index) const
{
    return juce::isPositiveAndBelow (index, getNumTabs()) ? tabs[(size_t) index].name : juce::String();
}

void TabbedPagesBar::setCurrentTabIndex (int index, bool sendChangeMessage)
{
    // An index outside the tabs becomes -1, meaning no current tab. The collapse button must be
    // hidden here because resized() leaves it alone while there is no current tab.
    if (! juce::isPositiveAndBelow (index, getNumTabs()))
    {
        index = -1;
        if (collapseButton != nullptr)
            collapseButton->setVisible (false);
    }

    // Stored before resized() runs, which reads it to decide about the collapse button. There is
    // no early return for an unchanged index, so selecting the same tab again notifies again.
    currentTabIndex = index;
    for (int i = 0; i < getNumTabs(); ++i)
        tabs[(size_t) i].button->setFrontTab (i == index);
    resized();

    // The bool parameter hides the base method of the same name, so the call has to be qualified.
    if (sendChangeMessage)
        juce::ChangeBroadcaster::sendChangeMessage();

    const auto name = getTabName (index);
    // Listeners hear of the change before the hook runs. In a ButtonBar the page is swapped by the
    // hook, so a listener that asks for the current content component still gets the previous
    // page.
    listeners.call ([index, &name] (Listener& l) { l.currentTabChanged (index, name); });
    currentTabChanged (index, name);
}

int TabbedPagesBar::addTab (const juce::String& name)
{
    if (name.isEmpty())
        return -1;

    const auto index = getNumTabs();
    tabs.push_back ({ createTabButton (name, index), name });
    addAndMakeVisible (*tabs.back().button, index);
    resized();

    // With no current tab the first one is selected, not necessarily the new one: if three tabs
    // exist and none is current, adding a fourth selects tab 0.
    if (currentTabIndex < 0)
        setCurrentTabIndex (0, true);
    return index;
}

void TabbedPagesBar::setCollapseButton (std::unique_ptr<juce::Button> button)
{
    // The bar owns the button; assigning destroys the one before it, and null just removes it.
    collapseButton = std::move (button);
    if (collapseButton != nullptr)
    {
        collapseButton->addListener (this);
        addAndMakeVisible (*collapseButton);
    }
    resized();
}

void TabbedPagesBar::setExpandButton (std::unique_ptr<juce::Button> button)
{
    expandButton = std::move (button);
    if (expandButton != nullptr)
    {
        expandButton->addListener (this);
        addAndMakeVisible (*expandButton);
    }
    resized();
}

void TabbedPagesBar::addListener (Listener* listener)
{
    listeners.add (listener);
}

void TabbedPagesBar::removeListener (Listener* listener)
{
    listeners.remove (listener);
}

void TabbedPagesBar::resized()
{
    // Depth is measured across the bar and length along it, which lets one calculation serve rows
    // and columns.
    const bool vertical = isVertical();
    const auto depth = vertical ? getWidth() : getHeight();
    const auto length = vertical ? getHeight() : getWidth();

    int pos = 0;
    for (auto& tab : tabs)
    {
        const auto l = tab.button->getBestTabLength (depth);
        tab.button->setBounds (vertical ? juce::Rectangle<int> (0, pos, getWidth(), l)
                                        : juce::Rectangle<int> (pos, 0, l, getHeight()));
        pos += l;
    }

    if (collapseButton != nullptr && currentTabIndex >= 0)
    {
        // The button needs a square of one depth after the last tab. With depth 30 and three tabs
        // of 90, pos ends at 270, so a bar of 300 shows it at 270 and a bar of 299 hides it.
        const bool fits = length >= pos + depth;
        collapseButton->setVisible (fits);
        if (fits)
            collapseButton->setBounds (vertical ? juce::Rectangle<int> (0, length - depth, depth, depth)
                                                : juce::Rectangle<int> (length - depth, 0, depth, depth));
    }

    // Leaves a third of the depth free at the far end: for depth 30 and length 300 the start is
    // 300 - 40 = 260, and the button ends at 290.
    if (expandButton != nullptr && expandButton->isVisible())
        expandButton->setBounds (vertical ? juce::Rectangle<int> (0, getHeight() - 4 * getWidth() / 3, depth, depth)
                                          : juce::Rectangle<int> (getWidth() - 4 * getHeight() / 3, 0, depth, depth));
}

void TabbedPagesBar::buttonClicked (juce::Button* button)
{
    if (button == collapseButton.get())
        listeners.call ([] (Listener& l) { l.collapseRequested(); });
    else if (button == expandButton.get())
        listeners.call ([] (Listener& l) { l.expandRequested(); });
}

void TabbedPagesBar::currentTabChanged (int, const juce::String&)
{
}

std::unique_ptr<TabbedPagesButton> TabbedPagesBar::createTabButton (const juce::String& name, int)
{
    return std::make_unique<TabbedPagesButton> (name, *this);
}

//==============================================================================
TabbedPages::ButtonBar::ButtonBar (TabbedPages& pages) : owner (pages)
{
}

void TabbedPages::ButtonBar::currentTabChanged (int index, const juce::String& name)
{
    // No current tab gives a null page, and so does a page deleted elsewhere, since the safe
    // pointer clears itself.
    juce::Component* page = juce::isPositiveAndBelow (index, (int) owner.contentComponents.size())
                                ? owner.contentComponents[(size_t) index].getComponent()
                                : nullptr;
    if (page != owner.panelComponent.getComponent())
    {
        // The old page is only detached, not deleted; contentComponents still refers to it for
        // when its tab is selected again.
        if (auto* old = owner.panelComponent.getComponent())
        {
            old->setVisible (false);
            owner.removeChildComponent (old);
        }
        owner.panelComponent = page;
        if (page != nullptr)
        {
            owner.addAndMakeVisible (page);
            page->toFront (true);
        }
        owner.repaint();
    }
    // Runs even when the page stayed the same, and decides whether the current page has room to be
    // visible.
    owner.resized();
    owner.currentTabChanged (index, name);
}

std::unique_ptr<TabbedPagesButton> TabbedPages::ButtonBar::createTabButton (const juce::String& name, int index)
{
    // Passes the choice to the container, so a subclass of TabbedPages can supply its own tab
    // buttons without deriving a bar.
    return owner.createTabButton (name, index);
}

//==============================================================================
TabbedPages::TabbedPages() : tabs (std::make_unique<ButtonBar> (*this))
{
    addAndMakeVisible (*tabs);
}

TabbedPages::~TabbedPages()
{
    // The shown page may belong to someone else and outlive the container, so it is detached
    // first.
    if (auto* shown = panelComponent.getComponent())
    {
        shown->setVisible (false);
        removeChildComponent (shown);
    }
    // The bar is emptied directly instead of through setCurrentTabIndex, which would call
    // listeners and hooks in the middle of destruction.
    tabs->tabs.clear();
    tabs->currentTabIndex = -1;
    // Only pages handed over with deleteWhenNotNeeded are deleted; one already gone reads as null,
    // and deleting null does nothing.
    for (size_t i = 0; i < contentComponents.size(); ++i)
        if (deleteWhenNotNeededFlags[i])
            delete contentComponents[i].getComponent();
}

int TabbedPages::addTab (const juce::String& name, juce::Component* page, bool deleteWhenNotNeeded)
{
    // Tested before anything is stored: the bar refuses an empty name too, and an entry without a
    // tab would shift the pages against their tabs.
    if (name.isEmpty())
        return -1;
    // Must come before the bar's addTab, which may select tab 0 at once and look its page up in
    // this vector.
    contentComponents.emplace_back (page);
    deleteWhenNotNeededFlags.push_back (deleteWhenNotNeeded);
    const auto index = tabs->addTab (name);
    resized();
    return index;
}

void TabbedPages::paint (juce::Graphics& g)
{
    auto* lf = getAppLookAndFeel();
    if (lf == nullptr)
        return;
    g.fillAll (lf->altPanelColour);
    if (outlineThickness > 0)
    {
        g.setColour (lf->frameColour);
        lf->fillBorder (g, getWidth(), getHeight(), juce::BorderSize<int> (outlineThickness));
    }
}

void TabbedPages::resized()
{
    // The page loses the outline on its three free sides and the bar's depth on the fourth. With
    // tabs at the top, a size of 400 by 300, depth 30, outline 1 and no indent, the page is 398 by
    // 269 at (1, 30).
    const auto w = getWidth();
    const auto h = getHeight();
    const auto f = outlineThickness;
    const auto e = edgeIndent;
    juce::Rectangle<int> page;

    switch (tabs->orientation)
    {
        case TabbedPagesBar::tabsAtTop:
        {
            const auto c = std::min (tabDepth, h);
            tabs->setBounds (0, 0, w, c);
            page = { f + e, c + e, w - 2 * f - 2 * e, h - c - f - 2 * e };
            break;
        }
        case TabbedPagesBar::tabsAtBottom:
        {
            const auto c = std::min (tabDepth, h);
            tabs->setBounds (0, h - c, w, c);
            page = { f + e, f + e, w - 2 * f - 2 * e, h - c - f - 2 * e };
            break;
        }
        case TabbedPagesBar::tabsAtLeft:
        {
            const auto c = std::min (tabDepth, w);
            tabs->setBounds (0, 0, c, h);
            page = { c + e, f + e, w - c - f - 2 * e, h - 2 * f - 2 * e };
            break;
        }
        case TabbedPagesBar::tabsAtRight:
        {
            const auto c = std::min (tabDepth, w);
            tabs->setBounds (w - c, 0, c, h);
            page = { f + e, f + e, w - c - f - 2 * e, h - 2 * f - 2 * e };
            break;
        }
        // The orientation is a plain int, so any other value lands here: the bar gets no area and
        // the page takes all the room inside the outline.
        default:
            tabs->setBounds ({});
            page = { f + e, f + e, w - 2 * f - 2 * e, h - 2 * f - 2 * e };
            break;
    }

    // Pages that are not shown get their bounds too, so they already have the right size when
    // selected.
    for (auto& content : contentComponents)
        if (auto* c = content.getComponent())
            c->setBounds (page);

    // A container no deeper than its bar leaves nothing for the page: at height 20 with depth 30
    // the bar takes 20 and the page height is -1, so the page is hidden until there is room again.
    if (auto* current = panelComponent.getComponent())
        current->setVisible (page.getWidth() > 0 && page.getHeight() > 0);
}

void TabbedPages::currentTabChanged (int, const juce::String&)
{
}

std::unique_ptr<TabbedPagesButton> TabbedPages::createTabButton (const juce::String& name, int)
{
    return std::make_unique<TabbedPagesButton> (name, *tabs);
}
} // namespace cmn
