/*
 * Fills the bar with its two pages, which it shares with the editor screen through shared
 * pointers. setPages has to come before docking, since createPages skips a page that is null.
 */
#include "ui/main/QorRightSideBar.h"

#include "common/ui/lookandfeel/BaseLookAndFeel.h"
#include "ui/main/QorEffectsListEditor.h"

namespace qor
{
QorRightSideBar::QorRightSideBar (juce::Component* parent) : cmn::BaseDockingPanel (parent) {}

QorRightSideBar::~QorRightSideBar()
{
    effectsPage.reset();
    impulsesPage.reset();
}

void QorRightSideBar::setPages (std::shared_ptr<QorEffectsListEditor> effects, std::shared_ptr<QorBaseEditor> impulses)
{
    effectsPage = std::move (effects);
    impulsesPage = std::move (impulses);
}

int QorRightSideBar::computeThickness()
{
    // A unit width of 10 gives 186.7, rounded to 187.
    return roundHalfEven (18.67f * (float) cmn::getLookAndFeelUnitWidth());
}

void QorRightSideBar::createPages()
{
    for (QorBaseEditor* page : { static_cast<QorBaseEditor*> (effectsPage.get()), impulsesPage.get() })
    {
        if (page == nullptr)
            continue;
        page->createComponents();
        addTab (page->getEditorTitle(), page, false);
    }
}

void QorRightSideBar::showImpulsesPage()
{
    // Before docking there is no second tab, and the request is ignored.
    auto& pages = getPages();
    if (pages.getNumTabs() > impulsesTab && pages.getCurrentTabIndex() != impulsesTab)
        pages.setCurrentTabIndex (impulsesTab, true);
}
} // namespace qor
