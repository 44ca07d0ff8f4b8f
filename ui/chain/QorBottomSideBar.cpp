/*
 * Docks one tab whose ContentHolder page shows a component lent through setContent. The page
 * exists once createPages has run; until then getContentHolder gives null and setContent does
 * nothing. The holder keeps a plain pointer that its painting, layout and focus code use, so the
 * lender must call setContent with another component or null before deleting the lent one.
 */
#include "ui/chain/QorBottomSideBar.h"

#include "common/ui/lookandfeel/BaseLookAndFeel.h"

namespace qor
{
const juce::String QorBottomSideBar::settingsKey ("bottom.sidebar");

//==============================================================================
QorBottomSideBar::ContentHolder::ContentHolder()
{
    setWantsKeyboardFocus (true);
    setOpaque (true);
}

void QorBottomSideBar::ContentHolder::paint (juce::Graphics& g)
{
    if (content == nullptr)
        g.fillAll (juce::Colour (emptyColour));
}

void QorBottomSideBar::ContentHolder::resized()
{
    if (content != nullptr)
        content->setBounds (getLocalBounds());
}

void QorBottomSideBar::ContentHolder::focusGained (FocusChangeType)
{
    // JUCE can give the keyboard focus only to a component that is showing, so a collapsed page
    // keeps it from being passed on.
    if (content != nullptr && content->isShowing())
        content->grabKeyboardFocus();
}

//==============================================================================
QorBottomSideBar::QorBottomSideBar (juce::Component* parent, const juce::String& name)
    : cmn::BaseDockingPanel (parent), pageName (name)
{
}

// The lent component belongs to the centre editor: a page that goes takes its children out of
// itself without deleting them.
QorBottomSideBar::~QorBottomSideBar() = default;

int QorBottomSideBar::computeThickness()
{
    return thicknessUnits * cmn::getLookAndFeelUnitHeight();
}

void QorBottomSideBar::createPages()
{
    addTab (pageName, new ContentHolder(), true);
}

QorBottomSideBar::ContentHolder* QorBottomSideBar::getContentHolder() const
{
    auto& pages = getPages();
    return pages.getNumTabs() > 0 ? dynamic_cast<ContentHolder*> (pages.getTabContentComponent (0)) : nullptr;
}

juce::String QorBottomSideBar::getCaption() const
{
    return getPages().getTabbedButtonBar().getTabName (0);
}

bool QorBottomSideBar::setCaption (const juce::String& caption)
{
    auto& bar = getPages().getTabbedButtonBar();
    if (bar.getNumTabs() < 1 || bar.tabs.front().name == caption)
        return false;
    // The caption is held in the bar's tab entry and in the button's text; both must change
    // together.
    bar.tabs.front().name = caption;
    if (auto* button = bar.getTabButton (0))
        button->setButtonText (caption);
    bar.resized();
    bar.repaint();
    return true;
}

void QorBottomSideBar::setContent (juce::Component* component)
{
    auto* holder = getContentHolder();
    if (holder == nullptr)
        return;
    // Has to happen before the pointer is replaced, or the old component would stay a child of the
    // page.
    if (holder->content != nullptr)
        holder->removeChildComponent (holder->content);
    holder->content = component;
    if (component != nullptr)
    {
        // addChildComponent leaves visibility as it is, so a component that arrives hidden is
        // shown here.
        component->setVisible (true);
        holder->addChildComponent (component);
        // Called by hand because the holder's own size has not changed, so JUCE would not lay the
        // new component out.
        holder->resized();
    }
    holder->repaint();
}
} // namespace qor
